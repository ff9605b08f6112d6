// Runs an independent host program (a reader or writer of a file format the library handles)
// through the shell and collects its standard output, for interop tests.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zuv::test {

struct HostRun {
  int code;         // exit code; -1 when the program did not exit normally
  std::string out;  // standard output (standard error joins it when asked)
};

// Runs Command with /bin/sh; standard error is dropped unless MergeErrors.
inline HostRun RunHost(const std::string& Command, bool MergeErrors = false) {
  const std::string cmd = Command + (MergeErrors ? " 2>&1" : " 2>/dev/null");
  HostRun r{-1, {}};
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  std::array<char, 4096> buf{};
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Whether Program is on PATH.
inline bool HostHas(const std::string& Program) {
  return RunHost("command -v " + Program + " >/dev/null").code == 0;
}

// Quotes Text as one shell word.
inline std::string ShellQuote(const std::string& Text) {
  std::string q = "'";
  for (char c : Text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace zuv::test
