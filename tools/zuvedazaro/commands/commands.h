// Sub-commands of the command-line program. Each job registers itself with ZUV_COMMAND in its
// own cmd_*.cpp file; main() dispatches on the first argument and lists them in --help.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

// Receives the arguments after the command name; returns the exit code.
using CommandFn = int (*)(const std::vector<std::string_view>& Args);

struct Command {
  const char* Name;
  const char* Synopsis;  // "NAME ARGS   what it does", one line for --help
  CommandFn Run;
};

bool RegisterCommand(const char* Name, const char* Synopsis, CommandFn Run);
const Command* FindCommand(std::string_view Name);
// Registered commands sorted by name.
std::vector<Command> Commands();

// Prints "zuvedazaro: MESSAGE (try 'zuvedazaro --help')" on standard error; returns kExitUsage.
int UsageError(const std::string& Message);
// Prints "zuvedazaro: COMMAND: MESSAGE" on standard error, the quoted Windows paths in MESSAGE
// written as the user gave them (AsGiven); returns kExitFailed.
int CommandFailed(std::string_view Command, std::string_view Message);

#define ZUV_COMMAND(Name, Synopsis, Fn) \
  static const bool zuv_command_registered_##Fn = ::zuv::cli::RegisterCommand(Name, Synopsis, Fn)

}  // namespace zuv::cli
