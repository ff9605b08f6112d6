// The command-line program as a user meets it: exit codes, usage errors, and the tour.
#include "support/cli.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zuv::test::RunCli;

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
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tour of"), std::string::npos);
}

}  // namespace
