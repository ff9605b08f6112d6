// The shell's confirmation provider of fileops.h as both hosts' sources use it. Internal:
// included only by the platform's own sources.
#pragma once

#include <string>

namespace zuv::win {

// Asks the installed provider the question; true (go on) when none is installed.
bool AskShellConfirmation(const std::string& Question);
// True while an application or test has a provider installed.
bool HasShellConfirmation();

// The shell's questions: before replacing Name, and before deleting Name for good or moving it
// to the Recycle Bin.
std::string ReplaceQuestion(const std::string& Name);
std::string DeleteQuestion(const std::string& Name, bool ToRecycleBin);

}  // namespace zuv::win
