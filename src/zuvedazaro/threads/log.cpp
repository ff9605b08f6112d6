#include "zuvedazaro/threads/log.h"

#include <algorithm>

#include <cmath>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/kernel/sync.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelLog {

namespace {

// Writes one whole line at the end of the file (appending, so that no writer overwrites
// another even without the mutex). Only when the file's folder is missing are the folders made
// and the line written again. The error names the file and says why.
void AppendLine(win::AppendOnlyFile& File, const AnsiString& Line) {
  win::DWORD code = File.Append(Line);
  if (code == win::ERROR_PATH_NOT_FOUND) {
    const AnsiString folder = rtl::ExtractFilePath(rtl::ExpandFileName(File.Name()));
    if (!folder.empty()) {
      rtl::ForceDirectories(folder);
      code = File.Append(Line);
    }
  }
  if (code != win::ERROR_SUCCESS) {
    throw rtl::EInOutError(
        "Cannot write the log file \"" + File.Name() + "\": " + win::SysErrorMessage(code), code);
  }
}

void SendTrace(const WideString& Msg) {
  if (Msg.empty()) return;
  const win::HWND viewer = win::FindWindowA(kTraceWindowClass, nullptr);
  if (viewer == 0) return;
  win::COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = static_cast<win::DWORD>(Msg.size() * sizeof(char16_t));
  data.lpData = const_cast<char16_t*>(Msg.data());
  // A viewer that stalls (or a window that only claims to be one) holds the caller at most
  // this long; a working viewer answers in microseconds.
  constexpr win::UINT kTraceTimeoutMs = 2000;
  win::SendMessageTimeoutA(viewer, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data),
                           win::SMTO_NORMAL | win::SMTO_ABORTIFHUNG, kTraceTimeoutMs, nullptr);
}

}  // namespace

AnsiString LogTimeStamp(rtl::TDateTime Now, const rtl::TFormatSettings& Settings) {
  // Years 1 to 9999 span these day numbers.
  if (!std::isfinite(Now) || Now < -693593.0 || Now >= 2958466.0) return "Failed Get Datetime ";
  return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss ", Now, Settings);
}

TLog::TLog(const AnsiString& FileName, const AnsiString& MutexName)
    : file_name_(FileName), mutex_name_(MutexName), file_(FileName) {
  mutex_ = win::CreateMutexA(nullptr, win::FALSE, MutexName.c_str());
  if (mutex_ == 0) {
    const win::DWORD code = win::GetLastError();
    throw rtl::EOSError(
        "Cannot create the log mutex \"" + MutexName + "\": " + win::SysErrorMessage(code), code);
  }
}

TLog::~TLog() {
  if (mutex_ != 0) win::CloseHandle(mutex_);
}

void TLog::LogMsg(const WideString& Msg) {
  AnsiString line = locale::WideToMultiByte(locale::CP_ACP, Msg);
  line += "\r\n";
  // A previous owner that died mid-line handed the mutex on as abandoned: ours all the same.
  const win::DWORD wait = win::WaitForMutex(mutex_, win::INFINITE);
  if (wait != win::WAIT_OBJECT_0 && wait != win::WAIT_ABANDONED) {
    const win::DWORD code = win::GetLastError();
    throw rtl::EOSError("Cannot wait for the log mutex: " + win::SysErrorMessage(code), code);
  }
  struct Releaser {
    win::HANDLE Mutex;
    ~Releaser() { win::ReleaseMutex(Mutex); }
  } releaser{mutex_};
  // A writer that died mid-line may have left part of it: that part goes, so the file keeps
  // whole lines only and this line starts on its own. A failure here leaves the file as it is;
  // the line is written all the same.
  if (wait == win::WAIT_ABANDONED) file_.CutTornTail("\r\n");
  AppendLine(file_, line);
}

void TLog::LogTimeMsg(const WideString& Msg) {
  const AnsiString stamp = LogTimeStamp(rtl::Now(), rtl::FormatSettings());
  LogMsg(locale::MultiByteToWide(locale::CP_ACP, stamp) + Msg);
}

void TLog::TraceMsg(const WideString& Msg) { SendTrace(Msg); }

AnsiString LogMutexNameFor(const AnsiString& FileName) {
  std::string full;
  if (!win::FullPathName(FileName, full)) full = FileName;
  // A backslash in a mutex name separates a namespace on Windows ("Global\\..."), so the path's
  // separators become slashes.
  std::replace(full.begin(), full.end(), '\\', '/');
  return "zuvedazaro.log:" + rtl::UpperCase(full);
}

TLog* LogObj = nullptr;

void MsgLog(const WideString& Msg, bool Trace) {
  TLog* log = LogObj;
  if (log == nullptr) throw rtl::Exception("MsgLog: LogObj is not set");
  log->LogTimeMsg(Msg);
  if (Trace) log->TraceMsg(Msg);
}

void MsgOut(const WideString& Msg) { SendTrace(Msg); }

}  // namespace zuv::kelLog
