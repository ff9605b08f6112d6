/*
 * Checks that command lines are split into arguments, that the raw text after the program name can
 * be taken, and that quoted arguments survive being joined and split again.
 */
#include "zuvedazaro/platform/win/process/cmdline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zuv::win {
namespace {

struct SplitCase {
  const char* Line;
  std::vector<std::string> Argv;
};

TEST(CommandLine, SplitsAsTheWindowsRulesDo) {
  // In an argument, two backslashes before a quote give one, and an odd one left over makes the
  // quote literal: three give a backslash and a quote, four give two backslashes and open a quoted
  // part.
  const SplitCase cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"prog", {"prog"}},
      {"  prog  a   b ", {"prog", "a", "b"}},
      {"\"abc\" d e", {"abc", "d", "e"}},
      // The program name takes backslashes literally, arguments only before quotes.
      {"a\\\\b d\"e f\"g h", {"a\\\\b", "de fg", "h"}},
      {"p a\\\\\\\"b c d", {"p", "a\\\"b", "c", "d"}},
      {"p a\\\\\\\\\"b c\" d e", {"p", "a\\\\b c", "d", "e"}},
      {"p a\\b\\c", {"p", "a\\b\\c"}},
      {"p \"a\"\"b\"", {"p", "a\"b"}},
      {"p \"\"", {"p", ""}},
      {"p \"unterminated arg", {"p", "unterminated arg"}},
      {"\"C:\\Program Files\\x.exe\" -v", {"C:\\Program Files\\x.exe", "-v"}},
      {"\"C:\\Program Files\\x.exe\"-v", {"C:\\Program Files\\x.exe", "-v"}},
      {"p \"C:\\dir\\\\\"", {"p", "C:\\dir\\"}},
      {"p\ta\tb", {"p", "a", "b"}},
  };
  for (const SplitCase& c : cases) {
    EXPECT_EQ(CommandLineToArgv(c.Line), c.Argv) << c.Line;
  }
}

TEST(CommandLine, TailIsTheRawTextAfterTheProgram) {
  EXPECT_EQ(CommandLineTail("cmd /c echo \"a  b\""), "/c echo \"a  b\"");
  EXPECT_EQ(CommandLineTail("  \"C:\\a b\\cmd.exe\"   /c x"), "/c x");
  EXPECT_EQ(CommandLineTail("prog"), "");
}

TEST(CommandLine, QuotedArgumentsComeBackUnchanged) {
  const std::vector<std::string> args = {
      "plain", "", "two words", "quote\"inside", "trailing\\", "C:\\dir with blank\\",
      "\\\\\"", "tab\there", "\"", "a\\\\b"};
  // The program name takes the first place because it is split by different rules; the arguments
  // under test must follow it.
  std::vector<std::string> argv = {"C:\\Program Files\\tool.exe"};
  argv.insert(argv.end(), args.begin(), args.end());
  EXPECT_EQ(CommandLineToArgv(ArgvToCommandLine(argv)), argv);
  EXPECT_EQ(QuoteArgument("plain"), "plain");
  EXPECT_EQ(QuoteArgument("a b"), "\"a b\"");
  // The last backslash is doubled, or it would turn the closing quote into a literal one.
  EXPECT_EQ(QuoteArgument("C:\\x y\\"), "\"C:\\x y\\\\\"");
}

}  // namespace
}  // namespace zuv::win
