#include "zuvedazaro/threads/log.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "zuvedazaro/platform/locale/codepage.h"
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

// Days from 1970-01-01 to the civil date, and back (proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t Y, unsigned M, unsigned D) {
  Y -= M <= 2;
  const int64_t era = (Y >= 0 ? Y : Y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(Y - era * 400);
  const unsigned doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t Z, int64_t& Y, unsigned& M, unsigned& D) {
  Z += 719468;
  const int64_t era = (Z >= 0 ? Z : Z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(Z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  D = doy - (153 * mp + 2) / 5 + 1;
  M = mp < 10 ? mp + 3 : mp - 9;
  Y = static_cast<int64_t>(yoe) + era * 400 + (M <= 2);
}

// 1899-12-30, day 0 of the date-time value, counted from 1970-01-01.
constexpr int64_t kDateDelta = -25569;

}  // namespace

AnsiString LogTimeStamp(rtl::TDateTime Now, const rtl::TFormatSettings& Settings) {
  // Years 1 to 9999 span these day numbers.
  if (!std::isfinite(Now) || Now < -693593.0 || Now >= 2958466.0) return "Failed Get Datetime ";
  // As the platform decodes a value: whole days, then the time of day in rounded
  // milliseconds (negative values count their fraction forward from the day).
  double days = std::trunc(Now);
  int64_t ms = std::llround(std::fabs(Now - days) * 86400000.0);
  if (ms >= 86400000) {
    ms -= 86400000;
    days += Now < 0 ? -1 : 1;
  }
  int64_t year = 0;
  unsigned month = 0;
  unsigned day = 0;
  CivilFromDays(static_cast<int64_t>(days) + kDateDelta, year, month, day);
  const int64_t secs = ms / 1000;
  char buf[64];
  const char sep = Settings.TimeSeparator;
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02lld%c%02lld%c%02lld ",
                static_cast<long long>(year), month, day, static_cast<long long>(secs / 3600), sep,
                static_cast<long long>(secs / 60 % 60), sep, static_cast<long long>(secs % 60));
  return buf;
}

rtl::TDateTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  if (::localtime_r(&t, &local) == nullptr) return std::nan("");
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()) % 1000;
  const int64_t days = DaysFromCivil(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                                     static_cast<unsigned>(local.tm_mday)) -
                       kDateDelta;
  const double time =
      ((local.tm_hour * 60.0 + local.tm_min) * 60.0 + local.tm_sec + ms.count() / 1000.0) / 86400.0;
  return static_cast<double>(days) + time;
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
  const AnsiString stamp = LogTimeStamp(LocalNow(), rtl::FormatSettings());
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
