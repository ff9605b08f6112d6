// Runs a host command line through /bin/sh and collects its standard output, for the checks
// against independent Debian tools. Header only.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace zuv::test {

struct HostRun {
  int code;         // exit code; -1 when it did not exit normally or could not start
  std::string out;  // standard output
};

inline HostRun RunHostCommand(const std::string& Command) {
  HostRun r{-1, {}};
  FILE* p = popen(Command.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Whether a program is on the host's PATH.
inline bool HostHasProgram(const std::string& Name) {
  std::string command = "command -v ";
  command.append(Name).append(" >/dev/null 2>&1");
  return RunHostCommand(command).code == 0;
}

}  // namespace zuv::test
