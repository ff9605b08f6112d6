// The log, trace and traceview sub-commands, and the trace viewer program, as a user meets them.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <signal.h>
#endif

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/sandbox.h"
#include "tools/cli.h"
#include "support/childprocess.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::WaitUntil;

using Run = zuv::test::CliRun;
using zuv::test::ReadHostFile;

// Runs the program with Args (each passed as one argument) in a UTF-8 locale.
Run RunCli(const std::vector<std::string>& Args) {
  zuv::test::SetEnv("LANG", "C.UTF-8");
  return zuv::test::RunCliArgs(Args);
}

std::vector<std::string> Lines(const std::string& Text, const char* End = "\n") {
  std::vector<std::string> lines;
  std::size_t start = 0;
  const std::size_t n = std::strlen(End);
  for (std::size_t p; (p = Text.find(End, start)) != std::string::npos; start = p + n) {
    lines.push_back(Text.substr(start, p - start));
  }
  return lines;
}

TEST(LogCli, AppendsOneStampedLinePerText) {
  const fs::path file = zuv::test::Sandbox::Root() / "cli" / "logs" / "app.log";
  auto r = RunCli({"log", file.string(), "first", "two words"});
  ASSERT_EQ(r.code, 0) << r.err;
#ifdef _WIN32
  // On Windows the arguments reach the program in the system's ANSI code page (1252 in a fresh
  // Wine prefix), and the log is written in it: a text of that code page.
  const char* const other = "\xE9t\xE9";
#else
  const char* const other = "\xE4\xB8\xAD";  // UTF-8 terminal, UTF-8 code page
#endif
  r = RunCli({"log", file.string(), other});
  ASSERT_EQ(r.code, 0) << r.err;
  const auto lines = Lines(ReadHostFile(file), "\r\n");
  ASSERT_EQ(lines.size(), 3u);
  const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d (.*))");
  std::smatch m;
  const char* texts[] = {"first", "two words", other};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::regex_match(lines[i], m, stamp)) << lines[i];
    EXPECT_EQ(m[1].str(), texts[i]);
  }
}

TEST(LogCli, UsageAndFailures) {
  EXPECT_EQ(RunCli({"log"}).code, 2);
  EXPECT_EQ(RunCli({"log", "only-a-file.log"}).code, 2);
  EXPECT_EQ(RunCli({"trace"}).code, 2);
  EXPECT_EQ(RunCli({"traceview", "extra"}).code, 2);
  // A folder is no log file.
  const fs::path dir = zuv::test::Sandbox::Root() / "cli-dir";
  fs::create_directories(dir);
  const auto r = RunCli({"log", dir.string(), "x"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("zuvedazaro: log: "), std::string::npos) << r.err;
}

TEST(TraceCli, WithoutAViewerSaysSoAndSucceeds) {
  const auto r = RunCli({"trace", "nobody"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("no trace viewer runs"), std::string::npos) << r.err;
}

// A viewer program running in the background with its output in a file, in a UTF-8 locale (as
// RunCli's programs).
class Viewer {
 public:
  explicit Viewer(const std::vector<std::string>& Argv)
      : out_(NextOutput()), err_(out_.string() + ".err"),
        program_(Argv, out_.string(), err_.string()) {}
  bool Ready() {
    return program_.Started() && WaitUntil([&] {
             window_ = zuv::win::FindWindowA("TTraceForm", nullptr);
             return window_ != 0;
           });
  }
  int Finish() { return program_.Finish(); }
  uint32_t Pid() const { return program_.Pid(); }
  zuv::win::HWND Window() const { return window_; }
  std::string Output() const { return ReadHostFile(out_); }
  std::string Errors() const { return ReadHostFile(err_); }

 private:
  static fs::path NextOutput() {
    zuv::test::SetEnv("LANG", "C.UTF-8");
    return zuv::test::Sandbox::Root() / ("viewer-" + std::to_string(++count_) + ".txt");
  }
  static inline int count_ = 0;
  fs::path out_;
  fs::path err_;
  zuv::test::BackgroundProgram program_;
  zuv::win::HWND window_ = 0;
};

// Ends with a POSIX signal (Ctrl+C as SIGINT): Linux only.
#ifndef _WIN32
TEST(TraceViewCli, ShowsEachTextAsOneLineAndEndsOnCtrlC) {
  Viewer viewer({ZUV_CLI, "traceview"});
  ASSERT_TRUE(viewer.Ready());
  zuv::win::DWORD pid = 0;
  zuv::win::GetWindowThreadProcessId(viewer.Window(), &pid);
  EXPECT_EQ(pid, viewer.Pid());

  auto r = RunCli({"trace", "one", "\xE4\xB8\xAD\xE6\x96\x87", "red \x1B[31m\r\nline"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;
  // Each MsgOut waited for the viewer, so its lines are written already.
  const auto lines = Lines(viewer.Output());
  ASSERT_EQ(lines.size(), 3u) << viewer.Output();
  const std::regex line(R"((\d\d):(\d\d):(\d\d)\.(\d{3}) \[(\d+)\] (.*))");
  const char* texts[] = {"one", "\xE4\xB8\xAD\xE6\x96\x87", "red \\x1B[31m\\r\\nline"};
  std::string sender;
  for (int i = 0; i < 3; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, line)) << lines[i];
    EXPECT_EQ(m[6].str(), texts[i]);
    if (i == 0) sender = m[5].str();
    EXPECT_EQ(m[5].str(), sender);  // one sending process
  }
  EXPECT_NE(sender, std::to_string(viewer.Pid()));

  kill(static_cast<pid_t>(viewer.Pid()), SIGINT);
  EXPECT_EQ(viewer.Finish(), 0);
  EXPECT_EQ(zuv::win::FindWindowA("TTraceForm", nullptr), 0);
}

#endif

TEST(TraceViewCli, TheViewerProgramEndsOnWmClose) {
#ifdef _WIN32
  const char* kViewerName = "traceview.exe";
#else
  const char* kViewerName = "traceview";
#endif
  const fs::path program =
      fs::path(ZUV_CLI).parent_path().parent_path() / "traceview" / kViewerName;
  if (!fs::exists(program)) GTEST_FAIL() << "no viewer program at " << program;
  Viewer viewer({program.string()});
  ASSERT_TRUE(viewer.Ready());
  // Only this section's lines matter here; the other sections have tests of their own.
  const auto r = RunCli({"tour", ZUV_SAMPLES_DIR});
  EXPECT_NE(r.out.find("traced 5 events to the trace viewer"), std::string::npos) << r.out;
  EXPECT_NE(viewer.Output().find("] tour: warehouse opened\n"), std::string::npos);
  zuv::win::SendMessageA(viewer.Window(), zuv::win::WM_CLOSE, 0, 0);
  EXPECT_EQ(viewer.Finish(), 0) << viewer.Errors();
}

// The stand-in's windows are published in the XDG runtime folder: Linux only.
#ifndef _WIN32
TEST(TraceViewCli, SaysNothingCanReachItAndEndsWhenItsSocketFolderIsRefused) {
  // The runtime folder's own folder is a link: no window of the viewer can be published.
  const fs::path runtime = zuv::test::Sandbox::Root() / "refused-runtime";
  fs::create_directories(runtime / "elsewhere");
  fs::permissions(runtime, fs::perms::owner_all);
  fs::create_directory_symlink(runtime / "elsewhere", runtime / "zuvedazaro");
  // A viewer that waited anyway would run until the time limit ends it with 124.
  const zuv::test::CliRun r = zuv::test::RunCli("traceview", {},
                                  "XDG_RUNTIME_DIR='" + runtime.string() + "' timeout 20");
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_NE(r.err.find("nothing can reach this trace window"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("waiting"), std::string::npos) << r.err;
}
#endif

}  // namespace
