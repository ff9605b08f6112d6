// Child processes for the cross-process tests: the test binary runs itself with one DISABLED_
// test selected (the child's part), in the parent's runtime folder, so named mutexes and
// published windows are shared while every process keeps its own sandbox otherwise.
#pragma once

#ifdef _WIN32
// Windows: the same ChildProcess, EnterChild, UniqueName and WaitUntil over CreateProcessW.
#include "support/childprocess.h"
#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zuv::test {

// Set by the parent for the child: the runtime folder to use and the child's arguments.
inline constexpr const char* kChildRuntimeVar = "ZUV_TEST_CHILD_RUNTIME";
inline constexpr const char* kChildArgVar = "ZUV_TEST_CHILD_ARG";

// Starts the child part Test ("Suite.DISABLED_Name") with Arg; its standard output is dropped.
inline pid_t SpawnChild(const std::string& Test, const std::string& Arg) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind(kChildRuntimeVar, 0) != 0 && entry.rfind(kChildArgVar, 0) != 0) {
      env.push_back(entry);
    }
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  env.push_back(std::string(kChildRuntimeVar) + "=" + (runtime != nullptr ? runtime : ""));
  env.push_back(std::string(kChildArgVar) + "=" + Arg);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string exe = "/proc/self/exe";
  std::string filter = "--gtest_filter=" + Test;
  std::string disabled = "--gtest_also_run_disabled_tests";
  char* argv[] = {exe.data(), filter.data(), disabled.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// In the child part: joins the parent's runtime folder and gives the argument. False (and
// the part should return) when the test runs on its own, not as a child.
inline bool EnterChild(std::string& Arg) {
  const char* runtime = std::getenv(kChildRuntimeVar);
  const char* arg = std::getenv(kChildArgVar);
  if (runtime == nullptr || arg == nullptr) return false;
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  Arg = arg;
  return true;
}

// The child's exit status (-1 when it did not exit normally); kills it after TimeoutMs.
inline int WaitChild(pid_t Pid, int TimeoutMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  int status = 0;
  for (;;) {
    const pid_t r = waitpid(Pid, &status, WNOHANG);
    if (r == Pid) break;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(Pid, SIGKILL);
      waitpid(Pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A child test process (SpawnChild) that is killed and reaped when the test leaves it running.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  bool Start(const std::string& Test, const std::string& Arg) {
    Kill();
    pid_ = SpawnChild(Test, Arg);
    return pid_ > 0;
  }
  // Its exit status as WaitChild gives it; the child is gone afterwards.
  int Finish(int TimeoutMs = 30000) {
    const int code = WaitChild(pid_, TimeoutMs);
    pid_ = -1;
    return code;
  }
  void Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    WaitChild(pid_);
    pid_ = -1;
  }
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// A name no other test process and no other call here uses (for mutexes, window classes and
// other objects that processes share by name): Base, the process id and a counter.
inline std::string UniqueName(const char* Base) {
  static std::atomic<int> n{0};
  return std::string(Base) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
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

#endif  // _WIN32
