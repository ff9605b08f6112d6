// zuvedazaro find as a user meets it: host and Windows paths in and out, the upward search and
// its bounds, exit codes and usage errors.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/cli.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;

struct CliRun {
  int Code;
  std::vector<std::string> Lines;  // standard output, sorted
  std::string Err;
};

// Runs the program through the shell with Args (already quoted where needed), with the
// environment assignments Env before it.
CliRun RunCli(const std::string& Args, const std::string& Env = "") {
  const zuv::test::CliRun run = zuv::test::RunCli(Args, {}, Env);
  CliRun r{run.code, {}, run.err};
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);) r.Lines.push_back(line);
  std::sort(r.Lines.begin(), r.Lines.end());
  return r;
}

std::string Quote(const std::string& S) { return "'" + S + "'"; }

// The Windows form of a host path: on Linux on the default Z: drive (the host root), on Windows
// the path itself.
std::string OnZ(const fs::path& Host) {
#ifndef _WIN32
  std::string s = "Z:" + Host.string();
#else
  std::string s = Host.string();
#endif
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

class FindCli : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = zuv::test::Sandbox::Root() / "find-tree";
    fs::remove_all(root_);
    for (const char* rel : {"top.txt", "a/one.txt", "a/b/c/deep.txt", "a/b/c/Other.TXT",
                            "a/side/two.txt", "a/b/c/d/e/x.log"}) {
      fs::create_directories((root_ / rel).parent_path());
      std::ofstream(root_ / rel) << rel;
    }
  }
  void TearDown() override { fs::remove_all(root_); }
  // The host path of Rel (given with '/'), in the host's own separators.
  std::string H(const char* Rel) const { return (root_ / Rel).make_preferred().string(); }
  fs::path root_;
};

TEST_F(FindCli, PrintsHostPathsOfTheTreeSearch) {
  const CliRun r = RunCli("find '*.txt' " + Quote(H("a/b")));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Lines, (std::vector<std::string>{H("a/b/c/Other.TXT"), H("a/b/c/deep.txt")}));
  EXPECT_TRUE(r.Err.empty());
}

TEST_F(FindCli, WindowsFlagPrintsWindowsPaths) {
  const CliRun r = RunCli("find --windows DEEP.TXT " + Quote(H("a")));
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Lines, (std::vector<std::string>{OnZ(root_ / "a/b/c/deep.txt")}));
}

#ifndef _WIN32
// Linux only: the drive D: comes from the drive map (ZUV_DRIVES).
TEST_F(FindCli, TakesWindowsPathsOfMappedDrives) {
  const std::string env = "ZUV_DRIVES=" + Quote("D=" + root_.string());
  const CliRun r = RunCli("find one.txt 'd:\\A\\SIDE' --up", env);
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Lines, (std::vector<std::string>{H("a/one.txt")}));
  const CliRun w = RunCli("find one.txt 'D:\\a' --root 'D:\\' --windows", env);
  EXPECT_EQ(w.Lines, (std::vector<std::string>{"D:\\a\\one.txt"}));
}
#endif

TEST_F(FindCli, UpwardSearchAndItsBounds) {
  const struct {
    const char* Args;
    std::vector<std::string> Want;
  } cases[] = {
      {"two.txt {c} --up", {H("a/side/two.txt")}},
      {"two.txt {c} --up --levels 1", {}},
      {"two.txt {c} --up --levels 2", {H("a/side/two.txt")}},
      {"top.txt {c} --up", {H("top.txt")}},
      {"top.txt {c} --up --root {a}", {}},
      {"one.txt {c} --up --levels 9 --root {a}", {H("a/one.txt")}},
      {"two.txt {c}", {}},
  };
  for (const auto& c : cases) {
    std::string args = c.Args;
    for (const auto& [key, rel] :
         {std::pair<std::string, const char*>{"{c}", "a/b/c"}, {"{a}", "a"}}) {
      for (size_t at; (at = args.find(key)) != std::string::npos;) {
        args.replace(at, key.size(), Quote(H(rel)));
      }
    }
    const CliRun r = RunCli("find " + args);
    EXPECT_EQ(r.Lines, c.Want) << c.Args;
    EXPECT_EQ(r.Code, c.Want.empty() ? 1 : 0) << c.Args;
  }
}

TEST_F(FindCli, MissingFoldersFail) {
  for (const std::string& args :
       std::vector<std::string>{"find x " + Quote(H("nowhere")),
                                "find x " + Quote(H("a")) + " --root " + Quote(H("nowhere")),
                                "find x " + Quote(H("top.txt"))}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.Code, 1) << args;
    EXPECT_TRUE(r.Lines.empty()) << args;
    EXPECT_NE(r.Err.find("no such folder"), std::string::npos) << r.Err;
  }
}

TEST_F(FindCli, UsageErrorsExitTwoWithOneLine) {
  const std::string a = Quote(H("a"));
  for (const std::string& args : std::vector<std::string>{
           std::string("find"), "find x", "find x " + a + " extra", "find x " + a + " --levels",
           "find x " + a + " --levels two", "find x " + a + " --levels 1x",
           "find x " + a + " --root", "find x " + a + " --deep", "find 'a\\b.txt' " + a,
           "find a/b.txt " + a, "find '' " + a}) {
    const CliRun r = RunCli(args);
    EXPECT_EQ(r.Code, 2) << args;
    EXPECT_TRUE(r.Lines.empty()) << args;
    ASSERT_FALSE(r.Err.empty()) << args;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << args << ": " << r.Err;
  }
}

}  // namespace
