// The command-line program as a user meets it: exit codes, usage errors, and the tour.
#include "tools/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/sandbox.h"

namespace {

using zuv::test::RunCli;
#ifndef _WIN32
using zuv::test::RunCliLine;
#endif
namespace fs = std::filesystem;

fs::path Dir() { return zuv::test::Sandbox::Root(); }

// One line on standard error, holding Text.
void ExpectOneLine(const zuv::test::CliRun& R, const std::string& Text, const std::string& What) {
  EXPECT_EQ(R.code, 1) << What << ": " << R.err;
  EXPECT_NE(R.err.find(Text), std::string::npos) << What << ": " << R.err;
  EXPECT_EQ(R.err.find('\n'), R.err.size() - 1) << What << ": " << R.err;
}

TEST(Cli, VersionAndHelpSucceed) {
  auto v = RunCli("--version");
  EXPECT_EQ(v.code, 0);
  EXPECT_EQ(v.out.rfind("zuvedazaro ", 0), 0u);
  auto h = RunCli("--help");
  EXPECT_EQ(h.code, 0);
  EXPECT_NE(h.out.find("tour"), std::string::npos);
}

TEST(Cli, UsageErrorsExitTwoWithOneLine) {
  for (const char* args : {"", "--bogus", "frobnicate", "tour a b"}) {
    auto r = RunCli(args);
    EXPECT_EQ(r.code, 2) << args;
    EXPECT_TRUE(r.out.empty()) << args;
    ASSERT_FALSE(r.err.empty()) << args;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << args << ": " << r.err;
  }
}

TEST(Cli, TourOfAMissingFolderFails) {
  auto r = RunCli("tour /nonexistent/zuv-samples");
  EXPECT_EQ(r.code, 1);
}

TEST(Cli, TourOfTheShippedSamplesSucceeds) {
  auto r = RunCli(std::string("tour ") + ZUV_SAMPLES_DIR);
  EXPECT_NE(r.out.find("tour of"), std::string::npos);
  if (!zuv::test::UnderWine()) {
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    return;
  }
  // Wine 8.0's shell-link object saves a relative path without its flag, never saves on
  // Resolve(SLR_UPDATE) and reads a link whose item list runs past its end: under Wine the
  // shell-link section fails, and only that one (Windows and Linux: every section succeeds).
  EXPECT_EQ(r.code, 1) << r.err;
  const size_t failed = r.out.find("(failed)");
  ASSERT_NE(failed, std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("(failed)", failed + 1), std::string::npos) << r.out;
  const size_t section = r.out.rfind("== ", failed);
  ASSERT_NE(section, std::string::npos);
  const std::string heading = "== Shell links ==";
  EXPECT_EQ(r.out.compare(section, heading.size(), heading), 0) << r.out.substr(section, 40);
}

// The next two close or fill the program's standard streams through the shell (">/dev/full",
// ">&-", "<&-"): Linux only, where that shell and the full device exist.
#ifndef _WIN32
// Whatever a command prints, a closed or full standard output fails the run with one line.
TEST(Cli, AClosedOrFullStandardOutputFailsWithOneLine) {
  const fs::path z = Dir() / "out-check.z";
  ASSERT_EQ(RunCli("compress " + std::string(ZUV_SAMPLES_DIR) + "/streams/report.txt " +
                   z.string()).code, 0);
  const fs::path host = Dir() / "out-check-host.bin";
  zuv::test::WriteHostFile(Dir() / "carried.txt", "carried");
  zuv::test::WriteHostFile(host, "HOST");
  ASSERT_EQ(RunCli("append " + host.string() + " " + (Dir() / "carried.txt").string()).code, 0);
  const std::string commands[] = {
      "--help",
      "--version",
      "pinyin abc",
      "s2t abc",
      "t2s abc",
      "similarity abc abd",
      "compare-version 1.2 1.3",
      "image-type " + std::string(ZUV_SAMPLES_DIR) + "/images/sunset.jpg",
      "decompress " + z.string() + " -",
      "compress " + z.string() + " -",
      "extract " + host.string() + " " + (Dir() / "extracted.txt").string(),
      "find '*.jpg' " + std::string(ZUV_SAMPLES_DIR),
  };
  for (const std::string& c : commands) {
    for (const char* redirect : {" >/dev/full", " >&-"}) {
      ExpectOneLine(RunCliLine(c + redirect), "cannot write standard output", c + redirect);
    }
  }
}

// A closed standard input is an error, not an empty text.
TEST(Cli, AClosedStandardInputFailsWithOneLine) {
  const fs::path out = Dir() / "from-closed-stdin.z";
  for (const std::string& c :
       {std::string("pinyin -"), std::string("s2t -"), std::string("similarity - abc"),
        std::string("compare-version 1.0 -"), "compress - " + out.string(),
        "decompress - " + out.string(), std::string("component -")}) {
    ExpectOneLine(RunCliLine(c + " <&-"), "cannot read standard input", c);
  }
  EXPECT_FALSE(fs::exists(out));
}
#else
// Windows has neither that shell nor a full device: the program's standard output or input is
// the null device opened the wrong way round, which every write or read fails.
TEST(Cli, AStandardOutputThatRefusesWritesFailsWithOneLine) {
  const fs::path z = Dir() / "out-check.z";
  ASSERT_EQ(RunCli("compress " + std::string(ZUV_SAMPLES_DIR) + "/streams/report.txt " +
                   z.string()).code, 0);
  for (const std::string& c :
       {std::string("--help"), std::string("--version"), std::string("pinyin abc"),
        std::string("compare-version 1.2 1.3"), "decompress " + z.string() + " -",
        "find *.jpg " + std::string(ZUV_SAMPLES_DIR)}) {
    ExpectOneLine(zuv::test::RunCliWrongWay(c, true), "cannot write standard output", c);
  }
}

TEST(Cli, AStandardInputThatRefusesReadsFailsWithOneLine) {
  const fs::path out = Dir() / "from-refused-stdin.z";
  for (const std::string& c : {std::string("pinyin -"), std::string("similarity - abc"),
                               "compress - " + out.string(), std::string("component -")}) {
    ExpectOneLine(zuv::test::RunCliWrongWay(c, false), "cannot read standard input", c);
  }
  EXPECT_FALSE(fs::exists(out));
}
#endif

}  // namespace

