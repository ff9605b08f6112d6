/*
 * Starts the running test executable again with a single test selected and hands it the runtime
 * folder and the argument in two environment variables, which EnterChild reads on the other side.
 * ChildProcess is a thin layer over SpawnChild and WaitChild: process_ is nonzero only while a
 * started child still has to be waited for, and Finish and Kill both reset it, so a later Kill
 * from the destructor does nothing.
 */
#include "support/childprocess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace zuv::test {

namespace {
// Set by the parent for the child: the runtime folder to use and the child's argument.
constexpr const char* kChildRuntimeVar = "ZUV_TEST_CHILD_RUNTIME";
constexpr const char* kChildArgVar = "ZUV_TEST_CHILD_ARG";
}  // namespace

pid_t SpawnChild(const std::string& Test, const std::string& Arg) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    // Drops inherited copies, which exist when a child part starts a child itself; otherwise the
    // stale entry would come first and getenv would return it.
    if (entry.rfind(kChildRuntimeVar, 0) != 0 && entry.rfind(kChildArgVar, 0) != 0) {
      env.push_back(entry);
    }
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  env.push_back(std::string(kChildRuntimeVar) + "=" + (runtime != nullptr ? runtime : ""));
  env.push_back(std::string(kChildArgVar) + "=" + Arg);
  std::vector<char*> envp;
  // These pointers refer into the strings of env, so env must not change from here until the
  // spawn.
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

int WaitChild(pid_t Pid, int TimeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
  int status = 0;
  for (;;) {
    // WNOHANG keeps the wait from blocking, so the deadline is checked about every 5 ms.
    const pid_t r = waitpid(Pid, &status, WNOHANG);
    if (r == Pid) break;
    if (r < 0) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(Pid, SIGKILL);
      // SIGKILL cannot be ignored, so this blocking wait ends and leaves no zombie behind.
      waitpid(Pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool ChildProcess::Start(const std::string& Test, const std::string& Arg) {
  Kill();
  const pid_t pid = SpawnChild(Test, Arg);
  if (pid <= 0) return false;
  process_ = pid;
  pid_ = static_cast<uint32_t>(pid);
  return true;
}

int ChildProcess::Finish(int TimeoutMs) {
  if (process_ == 0) return -1;
  const int code = WaitChild(static_cast<pid_t>(process_), TimeoutMs);
  process_ = 0;
  pid_ = 0;
  return code;
}

void ChildProcess::Kill() {
  if (process_ == 0) return;
  kill(static_cast<pid_t>(process_), SIGKILL);
  WaitChild(static_cast<pid_t>(process_));
  process_ = 0;
  pid_ = 0;
}

bool EnterChild(std::string& Arg) {
  const char* runtime = std::getenv(kChildRuntimeVar);
  const char* arg = std::getenv(kChildArgVar);
  if (runtime == nullptr || arg == nullptr) return false;
  // Replaces the child's own value, so EnterChild has to run before anything reads the runtime
  // folder.
  setenv("XDG_RUNTIME_DIR", runtime, 1);
  Arg = arg;
  return true;
}

std::string UniqueName(const char* Base) {
  static std::atomic<int> n{0};
  return std::string(Base) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

}  // namespace zuv::test
