#include "zuvedazaro/threads/log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/drives.h"
#include "zuvedazaro/platform/win/fileops.h"
#include "zuvedazaro/platform/win/files.h"
#include "zuvedazaro/platform/win/paths.h"
#include "zuvedazaro/platform/win/sync.h"
#include "zuvedazaro/platform/win/window.h"

namespace zuv::kelLog {

namespace {

constexpr const char* kTraceClass = "TTraceForm";

[[noreturn]] void RaiseInOut(win::DWORD Code) {
  throw rtl::EInOutError(win::SysErrorMessage(Code), Code);
}

// Creates every missing folder above FileName. Failures are left for the file's creation to
// report.
void ForceFolders(const AnsiString& FileName) {
  win::WinPath path;
  win::DWORD error = 0;
  if (!win::ParseFullPath(FileName, win::GetCurrentDir(), path, error)) return;
  if (path.Components.size() < 2) return;
  win::WinPath folder = path;
  folder.TrailingSeparator = false;
  folder.Components.clear();
  for (std::size_t i = 0; i + 1 < path.Components.size(); ++i) {
    folder.Components.push_back(path.Components[i]);
    const std::string name = win::FormatWinPath(folder);
    if (!win::DirectoryExistsWin(name)) win::CreateDirectoryA(name.c_str(), nullptr);
  }
}

// Writes one whole line at the end of the file (appending, so that no writer overwrites
// another even without the mutex). The file is opened, or made when it is missing; only when
// its folder is missing too are the folders made and the file made again, so the common case
// resolves the path once.
void AppendLine(const AnsiString& FileName, const AnsiString& Line) {
  auto open = [&] {
    return win::CreateFileA(FileName.c_str(), win::FILE_APPEND_DATA,
                            win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr, win::OPEN_ALWAYS,
                            win::FILE_ATTRIBUTE_NORMAL, 0);
  };
  win::HANDLE file = open();
  if (file == win::INVALID_HANDLE_VALUE && win::GetLastError() == win::ERROR_PATH_NOT_FOUND) {
    ForceFolders(FileName);
    file = open();
  }
  if (file == win::INVALID_HANDLE_VALUE) RaiseInOut(win::GetLastError());
  win::DWORD written = 0;
  const bool ok = win::WriteFile(file, Line.data(), static_cast<win::DWORD>(Line.size()), &written,
                                 nullptr) != 0 &&
                  written == Line.size();
  const win::DWORD error =
      ok ? 0 : (win::GetLastError() != 0 ? win::GetLastError() : win::ERROR_DISK_FULL);
  const bool closed = win::CloseHandle(file) != 0;
  if (!ok) RaiseInOut(error);
  if (!closed) RaiseInOut(win::GetLastError());
}

void SendTrace(const WideString& Msg) {
  if (Msg.empty()) return;
  const win::HWND viewer = win::FindWindowA(kTraceClass, nullptr);
  if (viewer == 0) return;
  win::COPYDATASTRUCT data;
  data.dwData = 0;
  data.cbData = static_cast<win::DWORD>(Msg.size() * sizeof(char16_t));
  data.lpData = const_cast<char16_t*>(Msg.data());
  win::SendMessageA(viewer, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&data));
}

}  // namespace

AnsiString LogTimeStamp(rtl::TDateTime Now, const rtl::TFormatSettings& Settings) {
  // Years 1 to 9999 span these day numbers.
  if (!std::isfinite(Now) || Now < -693593.0 || Now >= 2958466.0) return "Failed Get Datetime ";
  return rtl::FormatDateTime("yyyy-mm-dd hh:nn:ss ", Now, Settings);
}

TLog::TLog(const AnsiString& FileName, const AnsiString& MutexName)
    : file_name_(FileName), mutex_name_(MutexName) {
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
  AppendLine(file_name_, line);
}

void TLog::LogTimeMsg(const WideString& Msg) {
  const AnsiString stamp = LogTimeStamp(rtl::Now(), rtl::FormatSettings());
  LogMsg(locale::MultiByteToWide(locale::CP_ACP, stamp) + Msg);
}

void TLog::TraceMsg(const WideString& Msg) { SendTrace(Msg); }

AnsiString LogMutexNameFor(const AnsiString& FileName) {
  std::string full;
  if (!win::FullPathName(FileName, full)) full = FileName;
  return "zuvedazaro.log:" + rtl::UpperCase(full);
}

void MsgLog(const WideString& Msg, bool Trace) {
  TLog* log = LogObj;
  if (log == nullptr) throw rtl::Exception("MsgLog: LogObj is not set");
  log->LogTimeMsg(Msg);
  if (Trace) log->TraceMsg(Msg);
}

void MsgOut(const WideString& Msg) { SendTrace(Msg); }

}  // namespace zuv::kelLog
