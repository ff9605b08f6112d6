// Windows: child processes for the cross-process tests, as threads/spawn.h has them on Linux
// (the same names): the test program runs itself with one DISABLED_ test selected (the child's
// part), which reads its argument with EnterChild.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace zuv::test {

// A child test process that is killed when the test leaves it running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  // Starts the child part Test ("Suite.DISABLED_Name") with Arg; its output is dropped.
  bool Start(const std::string& Test, const std::string& Arg);
  // Its exit code, or -1 when it did not end within TimeoutMs (it is then killed).
  int Finish(int TimeoutMs = 30000);
  // Ends it at once (TerminateProcess) and waits until it is gone.
  void Kill();

 private:
  intptr_t process_ = 0;
};

// In the child part: the argument. False (and the part should return) when the test runs on its
// own, not as a child.
bool EnterChild(std::string& Arg);

// A name no other test process and no other call here uses: Base, the process id, a counter.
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

}  // namespace zuv::test
