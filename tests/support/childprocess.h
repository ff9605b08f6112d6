// Child processes for the cross-process tests: the test program runs itself with one DISABLED_
// test selected (the child's part), which reads its argument with EnterChild. On Linux the
// child also joins the parent's runtime folder, so named mutexes and published windows are
// shared while every process keeps its own sandbox otherwise. No system header here: the
// library's headers after it keep their own names.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace zuv::test {

// A child test process that is killed when the test leaves it running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // Starts the child part Test ("Suite.DISABLED_Name") with Arg; its standard output is dropped.
  bool Start(const std::string& Test, const std::string& Arg);
  // Its exit code, or -1 when it did not end within TimeoutMs (it is then killed) or, on Linux,
  // did not exit normally. The child is gone afterwards.
  int Finish(int TimeoutMs = 30000);
  // Ends it at once (SIGKILL, TerminateProcess) and waits until it is gone.
  void Kill();
  // Its process id; 0 when none runs.
  uint32_t Pid() const { return pid_; }

 private:
  intptr_t process_ = 0;  // Linux: the pid; Windows: the process handle
  uint32_t pid_ = 0;
};

// In the child part: the argument. False (and the part should return) when the test runs on its
// own, not as a child.
bool EnterChild(std::string& Arg);

// A name no other test process and no other call here uses (for mutexes, window classes and
// other objects that processes share by name): Base, the process id and a counter.
std::string UniqueName(const char* Base);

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

#ifndef _WIN32
// Linux, for the host tests that signal a child themselves: starts the child part as
// ChildProcess::Start does and gives its pid (-1 when it could not start).
pid_t SpawnChild(const std::string& Test, const std::string& Arg);
// The child's exit status (-1 when it did not exit normally); kills it after TimeoutMs.
int WaitChild(pid_t Pid, int TimeoutMs = 30000);
#endif

}  // namespace zuv::test
