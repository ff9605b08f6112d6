/*
 * Keeps the table of sub-commands, which static initializers fill through RegisterCommand, and
 * serves lookups and a sorted copy from it. The two error printers return the exit code, so a
 * command can report and leave in one statement.
 */
#include "commands/commands.h"

#include <algorithm>
#include <iostream>

#include "common/winpaths.h"

namespace zuv::cli {

namespace {
// Created on first use, because initializers in other source files may run before this file's own.
std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}
}  // namespace

bool RegisterCommand(const char* Name, const char* Synopsis, CommandFn Run) {
  Registry().push_back({Name, Synopsis, Run});
  return true;
}

const Command* FindCommand(std::string_view Name) {
  // The pointer returned aims into the vector, so a later registration may invalidate it.
  for (const auto& c : Registry()) {
    if (Name == c.Name) return &c;
  }
  return nullptr;
}

std::vector<Command> Commands() {
  auto list = Registry();
  std::sort(list.begin(), list.end(),
            [](const Command& a, const Command& b) { return std::string_view(a.Name) < b.Name; });
  return list;
}

int UsageError(const std::string& Message) {
  std::cerr << "zuvedazaro: " << Message << " (try 'zuvedazaro --help')\n";
  return kExitUsage;
}

int CommandFailed(std::string_view Command, std::string_view Message) {
  std::cerr << "zuvedazaro: " << Command << ": " << AsGiven(std::string(Message)) << "\n";
  return kExitFailed;
}

}  // namespace zuv::cli
