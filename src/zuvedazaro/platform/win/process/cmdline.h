// Windows command lines: a command line is one text holding the program and its arguments.
// The program name ends at the first blank or tab unless it starts with a double quote (then
// it runs to the next quote, backslashes taken literally); the arguments are split as
// CommandLineToArgvW splits them (2n backslashes before a quote give n backslashes and the
// quote toggles quoting, 2n+1 give n backslashes and a literal quote, a doubled quote inside
// quotes gives one literal quote, other backslashes are literal).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zuv::win {

// The program name followed by the arguments; an empty or blank command line gives nothing.
std::vector<std::string> CommandLineToArgv(std::string_view CmdLine);

// The text after the program name with the blanks and tabs after it removed: what a program
// that reads its command line raw (the command interpreter) sees.
std::string_view CommandLineTail(std::string_view CmdLine);

// One argument quoted so that CommandLineToArgv gives it back unchanged (when it is not the
// program name); an argument without blanks, tabs or quotes stays as it is.
std::string QuoteArgument(std::string_view Arg);

// The program name (quoted when it holds a blank or tab; it must not hold a quote) and the
// quoted arguments, joined by blanks.
std::string ArgvToCommandLine(const std::vector<std::string>& Argv);

}  // namespace zuv::win
