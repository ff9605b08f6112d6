// Runs a piece of a test in a forked child with a time limit, for operations that could hang:
// a hang ends the child and fails the check instead of the whole suite.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace zuv::test {

inline constexpr int kChildTimedOut = -1;

// The exit status (0 to 255) of Fn's result in a child process, or kChildTimedOut when the
// child had not ended after Milliseconds (it is killed then), or -2 when it died of a signal.
inline int RunInTimedChild(const std::function<int()>& Fn, int Milliseconds = 10000) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(Fn() & 0xFF);
  if (pid < 0) return -3;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(Milliseconds);
  int status = 0;
  for (;;) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return kChildTimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

}  // namespace zuv::test
