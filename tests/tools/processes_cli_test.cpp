// The capture sub-command: the lines a console command writes, and its usage errors.
#include <gtest/gtest.h>

#include <string>

#include "tools/cli.h"

namespace {

using zuv::test::RunCli;

// The commands are the host's: on Linux the stand-in's "cmd /c" runs the POSIX shell (printf
// writes bare CRs as well), on Windows it is the system's command processor.
#ifdef _WIN32
constexpr const char* kTwoStreams = "capture \"cmd /c echo a& echo b& echo err>&2\"";
constexpr const char* kTwoStreamsOut = "a\nb\nerr\n";
constexpr const char* kManyLines = "capture \"cmd /c for /l %i in (1,1,20000) do @echo %i\"";
constexpr const char* kFailingCommand = "capture \"cmd /c echo partial& exit 4\"";
#else
constexpr const char* kTwoStreams = "capture \"cmd /c printf 'a\\r\\nb\\rc'; echo err >&2\"";
constexpr const char* kTwoStreamsOut = "a\nb\ncerr\n";
constexpr const char* kManyLines = "capture \"cmd /c seq 1 20000\"";
constexpr const char* kFailingCommand = "capture \"cmd /c echo partial; exit 4\"";
#endif

TEST(CaptureCli, PrintsEveryLineOfStandardOutputAndError) {
  const auto r = RunCli(kTwoStreams);
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, kTwoStreamsOut);
  EXPECT_EQ(r.err, "");
}

TEST(CaptureCli, ManyLinesArriveWholeAndInOrder) {
  const auto r = RunCli(kManyLines);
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
  const auto failed = RunCli(kFailingCommand);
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
