// The capture sub-command: the lines a console command writes, and its usage errors.
#include <gtest/gtest.h>

#include <string>

#include "support/cli.h"

namespace {

using zuv::test::RunCli;

TEST(CaptureCli, PrintsEveryLineOfStandardOutputAndError) {
  const auto r = RunCli("capture \"cmd /c printf 'a\\r\\nb\\rc'; echo err >&2\"");
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "a\nb\ncerr\n");
  EXPECT_EQ(r.err, "");
}

TEST(CaptureCli, ManyLinesArriveWholeAndInOrder) {
  const auto r = RunCli("capture \"cmd /c seq 1 20000\"");
  ASSERT_EQ(r.code, 0) << r.err;
  std::string expected;
  for (int i = 1; i <= 20000; ++i) expected += std::to_string(i) + "\n";
  EXPECT_TRUE(r.out == expected) << r.out.size() << " bytes";
}

TEST(CaptureCli, ACommandThatCannotStartFails) {
  const auto r = RunCli("capture 'C:\\no\\such\\program.exe'");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot start C:\\no\\such\\program.exe"), std::string::npos) << r.err;
  // A command that starts and fails is no failure of capture: its lines are what it wrote.
  const auto failed = RunCli("capture \"cmd /c echo partial; exit 4\"");
  EXPECT_EQ(failed.code, 0);
  EXPECT_EQ(failed.out, "partial\n");
}

TEST(CaptureCli, UsageErrors) {
  for (const char* args : {"capture", "capture ''", "capture a b"}) {
    const auto r = RunCli(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_NE(r.err.find("capture"), std::string::npos) << args << ": " << r.err;
  }
}

}  // namespace
