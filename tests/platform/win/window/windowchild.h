// Child processes for the cross-process window tests on Windows: the test program runs itself
// with one DISABLED_ test selected (the child's part) and the child's argument in the
// environment, as tests/threads/spawn.h does on Linux, with the same names. The system's
// header stays out (its type names would clash with the library's in the tests): the C
// run-time's spawn and the few kernel calls needed are declared here.
#pragma once

#ifndef _WIN32
#error "windowchild.h is for the Windows build; Linux has tests/threads/spawn.h"
#endif

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::test {

namespace kernel {
extern "C" {
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* Handle,
                                                                  unsigned long Ms);
__declspec(dllimport) int __stdcall TerminateProcess(void* Process, unsigned int Code);
__declspec(dllimport) int __stdcall GetExitCodeProcess(void* Process, unsigned long* Code);
__declspec(dllimport) unsigned long __stdcall GetProcessId(void* Process);
__declspec(dllimport) int __stdcall CloseHandle(void* Handle);
__declspec(dllimport) unsigned long __stdcall GetModuleFileNameA(void* Module, char* Name,
                                                                 unsigned long Size);
__declspec(dllimport) void* __stdcall GetModuleHandleW(const wchar_t* Name);
__declspec(dllimport) void* __stdcall GetProcAddress(void* Module, const char* Name);
}
}  // namespace kernel

inline constexpr const char* kChildArgVar = "ZUV_TEST_CHILD_ARG";

// A child test process that is killed when the test leaves it running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // Starts the child part Test ("Suite.DISABLED_Name") with Arg; its standard output goes
  // nowhere.
  bool Start(const std::string& Test, const std::string& Arg) {
    Kill();
    char exe[1024];
    const unsigned long n = kernel::GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (n == 0 || n >= sizeof exe) return false;
    const std::string quoted = "\"" + std::string(exe) + "\"";
    const std::string filter = "--gtest_filter=" + Test;
    const char* argv[] = {quoted.c_str(), filter.c_str(), "--gtest_also_run_disabled_tests",
                          nullptr};
    if (_putenv_s(kChildArgVar, Arg.c_str()) != 0) return false;
    const int saved = _dup(1);
    const int nul = _open("NUL", _O_WRONLY);
    if (nul >= 0) _dup2(nul, 1);
    const intptr_t h = _spawnv(_P_NOWAIT, exe, argv);
    if (saved >= 0) {
      _dup2(saved, 1);
      _close(saved);
    }
    if (nul >= 0) _close(nul);
    _putenv_s(kChildArgVar, "");
    if (h == -1) return false;
    process_ = reinterpret_cast<void*>(h);
    pid_ = kernel::GetProcessId(process_);
    return true;
  }
  // Its exit code, or -1 when it did not end within TimeoutMs (then it is killed).
  int Finish(int TimeoutMs = 30000) {
    if (process_ == nullptr) return -1;
    int code = -1;
    if (kernel::WaitForSingleObject(process_, static_cast<unsigned long>(TimeoutMs)) == 0) {
      unsigned long status = 0;
      if (kernel::GetExitCodeProcess(process_, &status)) code = static_cast<int>(status);
    } else {
      kernel::TerminateProcess(process_, 255);
      kernel::WaitForSingleObject(process_, 0xFFFFFFFFul);
    }
    kernel::CloseHandle(process_);
    process_ = nullptr;
    return code;
  }
  void Kill() {
    if (process_ == nullptr) return;
    kernel::TerminateProcess(process_, 255);
    kernel::WaitForSingleObject(process_, 0xFFFFFFFFul);
    kernel::CloseHandle(process_);
    process_ = nullptr;
  }
  uint32_t Pid() const { return pid_; }

 private:
  void* process_ = nullptr;
  uint32_t pid_ = 0;
};

// In the child part: the argument. False (and the part should return) when the test runs on
// its own, not as a child.
inline bool EnterChild(std::string& Arg) {
  const char* arg = std::getenv(kChildArgVar);
  if (arg == nullptr || *arg == '\0') return false;
  Arg = arg;
  return true;
}

// True under Wine (ntdll exports wine_get_version there), as support/hostsystem.h tells it;
// that header brings the system's type names, which clash with the library's here.
inline bool RunsUnderWine() {
  void* ntdll = kernel::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && kernel::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// A name no other test process and no other call here uses: Base, the process id and a counter.
inline std::string UniqueName(const char* Base) {
  static std::atomic<int> n{0};
  return std::string(Base) + "-" + std::to_string(zuv::win::GetCurrentProcessId()) + "-" +
         std::to_string(++n);
}

// Waits until Ready() is true or TimeoutMs passed.
template <class F>
bool WaitUntil(F Ready, int TimeoutMs = 10000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  while (!Ready()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace zuv::test
