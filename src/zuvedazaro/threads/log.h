// Unit kelLog: a log file shared by threads and processes, and trace texts sent to a trace
// viewer window (a top-level window of class "TTraceForm", in any process of the user).
//
// TLog serialises the writers of every process that uses the same mutex name. Lines are bytes
// in the ANSI code page ended by CR LF; the file is only ever appended to. The log finds and
// opens its file once and keeps it open for appending (win::AppendOnlyFile): before each line
// it checks that the name still leads to that file, and opens the name afresh when it does
// not (deleted, renamed, replaced), so lines go where reopening for every line would put
// them, and other processes may read, move or delete the file at any time between lines.
// Each line is one write: a line the disk cannot take whole is cut off again, so the file
// never ends in a torn line that the next one would be glued to; and a writer that takes the
// mutex from one that died holding it first cuts off what that writer may have left of a line
// (win::AppendOnlyFile::CutTornTail).
#pragma once

#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::kelLog {

using rtl::AnsiString;
using rtl::WideString;

// The class of the trace viewer's window, which MsgOut and TraceMsg look for.
inline constexpr const char* kTraceWindowClass = "TTraceForm";

class TLog : public rtl::TObject {
  ZUV_CLASS(TLog, rtl::TObject)

 public:
  // Creates (or opens) the operating-system mutex MutexName, not owned. Raises rtl::EOSError
  // when it cannot be made.
  TLog(const AnsiString& FileName, const AnsiString& MutexName);
  // Closes the mutex handle.
  ~TLog() override;

  // Appends Msg (converted to the ANSI code page) and CR LF, holding the mutex; a missing file
  // is created with every missing folder of its path. Raises rtl::EInOutError with the
  // system error code and a message naming the file and the cause when the file cannot be
  // opened, created or written whole (nothing of the line stays then); the mutex is released
  // in every case.
  void LogMsg(const WideString& Msg);
  // LogMsg of the local time stamp ("YYYY-MM-DD HH:NN:SS ") followed by Msg.
  void LogTimeMsg(const WideString& Msg);
  // Sends Msg to the trace viewer and waits until it is handled; nothing when no viewer runs
  // or Msg is empty. Uses no field of the log.
  void TraceMsg(const WideString& Msg);

  const AnsiString& FileName() const noexcept { return file_name_; }
  const AnsiString& MutexName() const noexcept { return mutex_name_; }

 private:
  AnsiString file_name_;
  AnsiString mutex_name_;
  win::HANDLE mutex_ = 0;
  win::AppendOnlyFile file_;
};

// The application's log for MsgLog. The library never creates, assigns or frees it. Defined
// in the library (not inline), so a program and the shared library see one variable.
extern TLog* LogObj;

// LogObj->LogTimeMsg(Msg), then, when Trace, LogObj->TraceMsg(Msg). Raises rtl::Exception
// "MsgLog: LogObj is not set" when there is no log.
void MsgLog(const WideString& Msg, bool Trace);
// Sends Msg as a trace text, as TraceMsg does; works whether or not LogObj is set.
void MsgOut(const WideString& Msg);

// A mutex name for the log file FileName that every spelling of the same file gives (relative
// or full, in any letter case): "zuvedazaro.log:" and the upper-case full Windows name with
// its backslashes turned to slashes (a backslash would name a namespace of the system). For
// programs that serialise their writers of a file without agreeing on a name beforehand.
AnsiString LogMutexNameFor(const AnsiString& FileName);

// The stamp LogTimeMsg puts before a message: "YYYY-MM-DD HH:NN:SS " with the time separator
// of Settings, or "Failed Get Datetime " when Now is not a number (or outside the years 1 to
// 9999).
AnsiString LogTimeStamp(rtl::TDateTime Now, const rtl::TFormatSettings& Settings);

}  // namespace zuv::kelLog
