#include "zuvedazaro/platform/win/process/cmdline.h"

namespace zuv::win {

namespace {

constexpr bool IsBlank(char C) noexcept { return C == ' ' || C == '\t'; }

// The end of the program name in CmdLine (the index after it, past a closing quote).
std::size_t ProgramEnd(std::string_view CmdLine, std::string& Program) {
  std::size_t i = 0;
  if (!CmdLine.empty() && CmdLine[0] == '"') {
    const std::size_t close = CmdLine.find('"', 1);
    if (close == std::string_view::npos) {
      Program.assign(CmdLine.substr(1));
      return CmdLine.size();
    }
    Program.assign(CmdLine.substr(1, close - 1));
    return close + 1;
  }
  while (i < CmdLine.size() && !IsBlank(CmdLine[i])) ++i;
  Program.assign(CmdLine.substr(0, i));
  return i;
}

}  // namespace

std::vector<std::string> CommandLineToArgv(std::string_view CmdLine) {
  std::vector<std::string> argv;
  std::size_t start = 0;
  while (start < CmdLine.size() && IsBlank(CmdLine[start])) ++start;
  CmdLine.remove_prefix(start);
  if (CmdLine.empty()) return argv;
  std::string program;
  std::size_t i = ProgramEnd(CmdLine, program);
  argv.push_back(std::move(program));

  while (true) {
    while (i < CmdLine.size() && IsBlank(CmdLine[i])) ++i;
    if (i >= CmdLine.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < CmdLine.size() && (quoted || !IsBlank(CmdLine[i]))) {
      const char c = CmdLine[i];
      if (c == '\\') {
        std::size_t run = 0;
        while (i < CmdLine.size() && CmdLine[i] == '\\') {
          ++run;
          ++i;
        }
        if (i < CmdLine.size() && CmdLine[i] == '"') {
          arg.append(run / 2, '\\');
          if (run % 2 == 1) {
            arg += '"';
            ++i;
          }
          // An even run leaves the quote to toggle quoting below.
        } else {
          arg.append(run, '\\');
        }
        continue;
      }
      if (c == '"') {
        ++i;
        if (quoted && i < CmdLine.size() && CmdLine[i] == '"') {
          // A doubled quote inside quotes is a literal quote and ends the quoted part.
          arg += '"';
          ++i;
          quoted = false;
        } else {
          quoted = !quoted;
        }
        continue;
      }
      arg += c;
      ++i;
    }
    argv.push_back(std::move(arg));
  }
  return argv;
}

std::string_view CommandLineTail(std::string_view CmdLine) {
  std::size_t start = 0;
  while (start < CmdLine.size() && IsBlank(CmdLine[start])) ++start;
  CmdLine.remove_prefix(start);
  std::string program;
  std::size_t i = ProgramEnd(CmdLine, program);
  while (i < CmdLine.size() && IsBlank(CmdLine[i])) ++i;
  return CmdLine.substr(i);
}

std::string QuoteArgument(std::string_view Arg) {
  if (!Arg.empty() && Arg.find_first_of(" \t\"") == std::string_view::npos) return std::string(Arg);
  std::string out = "\"";
  std::size_t backslashes = 0;
  for (const char c : Arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Every backslash before a quote is doubled, and the quote itself escaped.
      out.append(backslashes * 2 + 1, '\\');
    } else {
      out.append(backslashes, '\\');
    }
    backslashes = 0;
    out += c;
  }
  // Backslashes before the closing quote are doubled so that it stays a quote.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string ArgvToCommandLine(const std::vector<std::string>& Argv) {
  std::string out;
  for (std::size_t i = 0; i < Argv.size(); ++i) {
    if (i == 0) {
      const bool blank = Argv[0].empty() || Argv[0].find_first_of(" \t") != std::string::npos;
      out += blank ? "\"" + Argv[0] + "\"" : Argv[0];
    } else {
      out += ' ';
      out += QuoteArgument(Argv[i]);
    }
  }
  return out;
}

}  // namespace zuv::win
