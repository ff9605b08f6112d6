// Runs the command-line program (ZUV_CLI, defined for every test executable) through the shell
// and collects what it prints. Header only: the macro belongs to the test, not the support
// library.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"

namespace zuv::test {

struct CliRun {
  int code;         // exit code; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs "Env ZUV_CLI Args" (as the shell reads them: Env holds variable assignments for the
// program); Input, when given, is its standard input, else standard input is empty.
inline CliRun RunCli(const std::string& Args, const std::string& Input = {},
                     const std::string& Env = {}) {
  const auto in_file = Sandbox::Root() / "cli-stdin.txt";
  const auto err_file = Sandbox::Root() / "cli-stderr.txt";
  std::ofstream(in_file, std::ios::binary) << Input;
  const std::string cmd = Env + " " + std::string(ZUV_CLI) + " " + Args + " <" + in_file.string() +
                          " 2>" + err_file.string();
  CliRun r{};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, {}, "popen failed"};
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (FILE* e = std::fopen(err_file.c_str(), "r")) {
    while ((n = std::fread(buf.data(), 1, buf.size(), e)) > 0) r.err.append(buf.data(), n);
    std::fclose(e);
  }
  return r;
}

// Runs "ZUV_CLI Line" through the shell as written, so Line may redirect the program's standard
// streams itself ("pinyin abc >/dev/full", "pinyin - <&-"); standard input is otherwise empty,
// and standard output is collected unless Line sends it elsewhere.
inline CliRun RunCliLine(const std::string& Line) {
  const auto err_file = Sandbox::Root() / "cli-line-stderr.txt";
  const std::string cmd = "exec </dev/null; " + std::string(ZUV_CLI) + " " + Line + " 2>" +
                          err_file.string();
  CliRun r{};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return {-1, {}, "popen failed"};
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadHostFile(err_file);
  return r;
}

namespace cli_detail {

// Starts Argv[0] with Argv, standard input empty, output and errors into the files Out and Err
// made anew; -1 when it could not be started.
inline pid_t SpawnWithFiles(const std::vector<std::string>& Argv, const std::string& Out,
                            const std::string& Err) {
  std::vector<std::string> args = Argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace cli_detail

// Runs ZUV_CLI with Args, each handed over as one argument without a shell, in this process's
// environment, with an empty standard input.
inline CliRun RunCliArgs(const std::vector<std::string>& Args) {
  const auto out_file = Sandbox::Root() / "cli-args-stdout.txt";
  const auto err_file = Sandbox::Root() / "cli-args-stderr.txt";
  std::vector<std::string> argv = {ZUV_CLI};
  argv.insert(argv.end(), Args.begin(), Args.end());
  CliRun r{-1, {}, {}};
  const pid_t pid = cli_detail::SpawnWithFiles(argv, out_file.string(), err_file.string());
  if (pid > 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.out = ReadHostFile(out_file);
  r.err = ReadHostFile(err_file);
  return r;
}

// A program (Argv[0], each argument handed over as one) running in the background with an empty
// standard input and its output in the files Out and Err; killed when it is left running.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& Argv, const std::string& Out,
                    const std::string& Err)
      : pid_(cli_detail::SpawnWithFiles(Argv, Out, Err)) {}
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  ~BackgroundProgram() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      WaitChild(pid_);
    }
  }
  bool Started() const { return pid_ > 0; }
  uint32_t Pid() const { return pid_ > 0 ? static_cast<uint32_t>(pid_) : 0; }
  // Its exit status once it ended within TimeoutMs; -1 when it did not (it is then killed) or
  // did not exit normally.
  int Finish(int TimeoutMs = 10000) {
    if (pid_ <= 0) return -1;
    const int code = WaitChild(pid_, TimeoutMs);
    pid_ = -1;
    return code;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace zuv::test
