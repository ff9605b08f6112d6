/*
 * Starts the running test executable again with a single test selected and passes the argument
 * through an environment variable, which the parent sets on itself just around CreateProcessW.
 * Start keeps the process handle in process_; Finish or Kill waits for the end, closes the handle
 * and zeroes the field, so each handle is closed once.
 */
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>

#include "support/childprocess.h"

namespace zuv::test {

namespace {
constexpr const wchar_t* kArgVar = L"ZUV_TEST_CHILD_ARG";

// Converts UTF-8 in two calls, one to measure and one to fill. The length is passed explicitly, so
// no terminator is counted: the two bytes C3 A9 give n = 1.
std::wstring Widen(const std::string& S) {
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, S.data(), static_cast<int>(S.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, S.data(), static_cast<int>(S.size()), out.data(), n);
  return out;
}
}  // namespace

bool ChildProcess::Start(const std::string& Test, const std::string& Arg) {
  Kill();
  wchar_t exe[MAX_PATH + 1];
  const DWORD n = ::GetModuleFileNameW(nullptr, exe, MAX_PATH + 1);
  // A path that does not fit makes the call return the buffer size, 261, so n > MAX_PATH catches a
  // truncated name.
  if (n == 0 || n > MAX_PATH) return false;
  std::wstring command = L"\"" + std::wstring(exe, n) + L"\" --gtest_filter=" + Widen(Test) +
                         L" --gtest_also_run_disabled_tests";
  // The child inherits the environment; the argument travels in it (UTF-8 text).
  ::SetEnvironmentVariableW(kArgVar, Widen(Arg).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  // The TRUE makes the NUL handle inheritable; without it the child could not use it as standard
  // output, even though CreateProcessW is told to inherit handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE null = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr);
  startup.hStdInput = nullptr;
  startup.hStdOutput = null;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  const BOOL ok = ::CreateProcessW(exe, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                   &startup, &info);
  ::SetEnvironmentVariableW(kArgVar, nullptr);
  // The child holds its own inherited copy by now.
  if (null != INVALID_HANDLE_VALUE) ::CloseHandle(null);
  if (!ok) return false;
  ::CloseHandle(info.hThread);
  process_ = reinterpret_cast<intptr_t>(info.hProcess);
  pid_ = info.dwProcessId;
  return true;
}

int ChildProcess::Finish(int TimeoutMs) {
  if (process_ == 0) return -1;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  int code = -1;
  if (::WaitForSingleObject(process, static_cast<DWORD>(TimeoutMs)) == WAIT_OBJECT_0) {
    DWORD exit = 0;
    // A crash code such as 0xC0000005 turns into the negative int -1073741819, so callers should
    // compare with the exact code they expect.
    if (::GetExitCodeProcess(process, &exit)) code = static_cast<int>(exit);
  } else {
    ::TerminateProcess(process, 1);
    ::WaitForSingleObject(process, INFINITE);
  }
  ::CloseHandle(process);
  process_ = 0;
  pid_ = 0;
  return code;
}

void ChildProcess::Kill() {
  if (process_ == 0) return;
  const HANDLE process = reinterpret_cast<HANDLE>(process_);
  ::TerminateProcess(process, 1);
  ::WaitForSingleObject(process, INFINITE);
  ::CloseHandle(process);
  process_ = 0;
  pid_ = 0;
}

bool EnterChild(std::string& Arg) {
  const DWORD n = ::GetEnvironmentVariableW(kArgVar, nullptr, 0);
  if (n == 0) return false;
  std::wstring wide(n, L'\0');
  // The measuring call counts the terminator and this one does not: "abc" gives n = 4, then 3, and
  // the resize cuts the extra character.
  wide.resize(::GetEnvironmentVariableW(kArgVar, wide.data(), n));
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
  Arg.assign(static_cast<size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), Arg.data(), size,
                        nullptr, nullptr);
  return true;
}

std::string UniqueName(const char* Base) {
  // The atomic counter keeps names distinct across threads; process 4321 asking first for "m" gets
  // "m-4321-1".
  static std::atomic<int> n{0};
  return std::string(Base) + "-" + std::to_string(::GetCurrentProcessId()) + "-" +
         std::to_string(++n);
}

}  // namespace zuv::test
