// Runs the command-line program (ZUV_CLI) as a child and collects what it prints: RunCli,
// RunCliLine and RunCliArgs with one meaning on both systems.
//
// On Linux they are the shell-based runners of support/cli.h. On Windows the program is
// started with the library's CreateProcessA (the system's underneath), its standard streams on
// files: Args are split into words as the tests write them (blanks separate; '...' and "..."
// group and are removed; a backslash is an ordinary character, as in Windows paths), Env's
// NAME=VALUE assignments are set in this process for the start and put back afterwards (the
// child inherits them). RunCliLine has no shell there to read redirections, so the tests that
// redirect the program's streams through the shell are Linux tests.
#pragma once

#ifndef _WIN32
#include "support/cli.h"
#else

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/env.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::test {

struct CliRun {
  int code;         // exit code; -1 when the program could not be started or did not end
  std::string out;  // standard output
  std::string err;  // standard error
};

namespace cli_detail {

// Args as the tests write them, in words (see above).
inline std::vector<std::string> Words(const std::string& Args) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  for (const char c : Args) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '\'' || c == '"') {
      quote = c;
      in_word = true;
    } else if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// One argument as the C run-time's command-line parser reads it back unchanged.
inline std::string Quote(const std::string& Arg) {
  if (!Arg.empty() && Arg.find_first_of(" \t\n\v\"") == std::string::npos) return Arg;
  std::string out = "\"";
  size_t slashes = 0;
  for (const char c : Arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');
  out += '"';
  return out;
}

// A file for a standard stream of the child: Name read (In) or written anew.
inline win::HANDLE OpenStream(const std::string& Name, bool In) {
  return win::CreateFileA(Name.c_str(), In ? win::GENERIC_READ : win::GENERIC_WRITE,
                          win::FILE_SHARE_READ | win::FILE_SHARE_WRITE, nullptr,
                          In ? win::OPEN_EXISTING : win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL,
                          0);
}

// How the child's standard streams are given: as usual, or one of them on the null device opened
// the wrong way round (so that every write, or every read, fails).
enum class Streams { Usual, OutputRefusesWrites, InputRefusesReads };

// Starts ZUV_CLI with Args, standard input from InFile ("NUL": empty), output to the sandbox.
inline CliRun Run(const std::vector<std::string>& Args, const std::string& InFile,
                  const char* Tag, Streams How = Streams::Usual) {
  // Names built by appending (GCC 12 warns falsely of overlapping copies in "a" + "b" here).
  std::string out_name = Tag;
  out_name += "-stdout.txt";
  std::string err_name = Tag;
  err_name += "-stderr.txt";
  const std::string out_file = (Sandbox::Root() / out_name).string();
  const std::string err_file = (Sandbox::Root() / err_name).string();
  std::string line = Quote(ZUV_CLI);
  for (const std::string& a : Args) {
    line += ' ';
    line += Quote(a);
  }
  CliRun r{-1, {}, {}};
  win::STARTUPINFOA si;
  si.dwFlags = win::STARTF_USESTDHANDLES;
  si.hStdInput = How == Streams::InputRefusesReads
                     ? win::CreateFileA("NUL", win::GENERIC_WRITE, 0, nullptr, win::OPEN_EXISTING,
                                        0, 0)
                     : OpenStream(InFile, true);
  si.hStdOutput = How == Streams::OutputRefusesWrites
                      ? win::CreateFileA("NUL", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                                         0, 0)
                      : OpenStream(out_file, false);
  si.hStdError = OpenStream(err_file, false);
  win::PROCESS_INFORMATION pi;
  if (si.hStdInput != win::INVALID_HANDLE_VALUE && si.hStdOutput != win::INVALID_HANDLE_VALUE &&
      si.hStdError != win::INVALID_HANDLE_VALUE &&
      win::CreateProcessA(nullptr, line.data(), nullptr, nullptr, win::TRUE, 0, nullptr, nullptr,
                          &si, &pi)) {
    win::DWORD code = 0;
    if (win::WaitForSingleObject(pi.hProcess, 120000) == win::WAIT_OBJECT_0 &&
        win::GetExitCodeProcess(pi.hProcess, &code)) {
      r.code = static_cast<int>(code);
    }
    win::CloseHandle(pi.hThread);
    win::CloseHandle(pi.hProcess);
  } else {
    r.err = "the program could not be started";
  }
  for (const win::HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) {
    if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
  }
  if (How != Streams::OutputRefusesWrites) r.out = ReadHostFile(out_file);
  r.err += ReadHostFile(err_file);
  return r;
}

}  // namespace cli_detail

// Runs "Env ZUV_CLI Args"; Input, when given, is its standard input, else standard input is
// empty.
inline CliRun RunCli(const std::string& Args, const std::string& Input = {},
                     const std::string& Env = {}) {
  const auto in_file = Sandbox::Root() / "cli-stdin.txt";
  WriteHostFile(in_file, Input);
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
  for (const std::string& assignment : cli_detail::Words(Env)) {
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = assignment.substr(0, eq);
    const char* old = std::getenv(name.c_str());
    saved.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    SetEnv(name.c_str(), assignment.substr(eq + 1));
  }
  CliRun r = cli_detail::Run(cli_detail::Words(Args), in_file.string(), "cli");
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->second) {
      SetEnv(it->first.c_str(), *it->second);
    } else {
      UnsetEnv(it->first.c_str());
    }
  }
  return r;
}

// Runs "ZUV_CLI Line" with an empty standard input; Line holds arguments only (no shell reads
// redirections here).
inline CliRun RunCliLine(const std::string& Line) {
  return cli_detail::Run(cli_detail::Words(Line), "NUL", "cli-line");
}

// Runs "ZUV_CLI Args" with its standard output (Output true) or input on the null device opened
// the wrong way round: the Windows form of a closed stream, which every write (or read) fails.
inline CliRun RunCliWrongWay(const std::string& Args, bool Output) {
  return cli_detail::Run(cli_detail::Words(Args), "NUL", "cli-wrong-way",
                         Output ? cli_detail::Streams::OutputRefusesWrites
                                : cli_detail::Streams::InputRefusesReads);
}

// Runs ZUV_CLI with Args, each handed over as one argument, with an empty standard input.
inline CliRun RunCliArgs(const std::vector<std::string>& Args) {
  return cli_detail::Run(Args, "NUL", "cli-args");
}

// A program (Argv[0], each argument handed over as one) running in the background with an empty
// standard input and its output in the files Out and Err; killed when it is left running.
class BackgroundProgram {
 public:
  BackgroundProgram(const std::vector<std::string>& Argv, const std::string& Out,
                    const std::string& Err) {
    std::string line;
    for (const std::string& a : Argv) {
      if (!line.empty()) line += ' ';
      line += cli_detail::Quote(a);
    }
    win::STARTUPINFOA si;
    si.dwFlags = win::STARTF_USESTDHANDLES;
    si.hStdInput = cli_detail::OpenStream("NUL", true);
    si.hStdOutput = cli_detail::OpenStream(Out, false);
    si.hStdError = cli_detail::OpenStream(Err, false);
    win::PROCESS_INFORMATION pi;
    if (si.hStdInput != win::INVALID_HANDLE_VALUE && si.hStdOutput != win::INVALID_HANDLE_VALUE &&
        si.hStdError != win::INVALID_HANDLE_VALUE &&
        win::CreateProcessA(nullptr, line.data(), nullptr, nullptr, win::TRUE, 0, nullptr,
                            nullptr, &si, &pi)) {
      win::CloseHandle(pi.hThread);
      process_ = pi.hProcess;
      pid_ = pi.dwProcessId;
    }
    for (const win::HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) {
      if (h != win::INVALID_HANDLE_VALUE) win::CloseHandle(h);
    }
  }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;
  ~BackgroundProgram() {
    if (process_ != 0) {
      win::TerminateProcess(process_, 1);
      Finish();
    }
  }
  bool Started() const { return process_ != 0; }
  win::DWORD Pid() const { return pid_; }
  // Its exit code once it ended within TimeoutMs; -1 when it did not (it is then killed).
  int Finish(win::DWORD TimeoutMs = 10000) {
    if (process_ == 0) return -1;
    int code = -1;
    win::DWORD exit_code = 0;
    if (win::WaitForSingleObject(process_, TimeoutMs) == win::WAIT_OBJECT_0 &&
        win::GetExitCodeProcess(process_, &exit_code)) {
      code = static_cast<int>(exit_code);
    } else {
      win::TerminateProcess(process_, 1);
      win::WaitForSingleObject(process_, win::INFINITE);
    }
    win::CloseHandle(process_);
    process_ = 0;
    return code;
  }

 private:
  win::HANDLE process_ = 0;
  win::DWORD pid_ = 0;
};

}  // namespace zuv::test

#endif
