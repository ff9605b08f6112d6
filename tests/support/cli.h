// Runs the command-line program (ZUV_CLI, defined for every test executable) through the shell
// and collects what it prints. Header only: the macro belongs to the test, not the support
// library.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/sandbox.h"

namespace zuv::test {

struct CliRun {
  int code;         // exit code; -1 when the program did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs "ZUV_CLI Args" (Args as the shell reads them); Input, when given, is its standard
// input, else standard input is empty.
inline CliRun RunCli(const std::string& Args, const std::string& Input = {}) {
  const auto in_file = Sandbox::Root() / "cli-stdin.txt";
  const auto err_file = Sandbox::Root() / "cli-stderr.txt";
  std::ofstream(in_file, std::ios::binary) << Input;
  const std::string cmd = std::string(ZUV_CLI) + " " + Args + " <" + in_file.string() + " 2>" +
                          err_file.string();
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

}  // namespace zuv::test
