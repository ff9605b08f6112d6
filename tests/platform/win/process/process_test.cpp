#include "zuvedazaro/platform/win/process/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/process/pipes.h"
#include "zuvedazaro/platform/win/process/programs.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// Runs a command line with its standard output and error in a pipe; returns what it wrote
// and its exit code.
struct RunResult {
  bool Started = false;
  DWORD Error = 0;
  DWORD ExitCode = 0;
  std::string Output;
};

RunResult Capture(const std::string& CmdLine, const char* Folder = nullptr, HANDLE Input = 0) {
  RunResult run;
  SECURITY_ATTRIBUTES sa;
  sa.bInheritHandle = TRUE;
  HANDLE r = 0;
  HANDLE w = 0;
  EXPECT_TRUE(CreatePipe(&r, &w, &sa, 0));
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = Input;
  si.hStdOutput = w;
  si.hStdError = w;
  std::string line = CmdLine;
  PROCESS_INFORMATION pi;
  run.Started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, Folder,
                               &si, &pi) != 0;
  run.Error = GetLastError();
  CloseHandle(w);
  if (run.Started) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(r, buffer, sizeof buffer, &n, nullptr) && n > 0) run.Output.append(buffer, n);
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.ExitCode));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(r);
  return run;
}

// Makes an executable shell script.
void Script(const fs::path& Path, const std::string& Body) {
  zuv::test::WriteHostScript(Path, Body);
}

std::string AwaitFile(const fs::path& Path) { return zuv::test::AwaitHostFile(Path); }

class ProcessTest : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(ProcessTest, HostProgramsRunWithArgumentsSplitTheWindowsWay) {
  const RunResult run =
      Capture("sh -c \"printf '%s|' \\\"$0\\\" \\\"$1\\\"\" \"one two\" \"a\\\"b\"");
  ASSERT_TRUE(run.Started);
  EXPECT_EQ(run.Output, "one two|a\"b|");
  EXPECT_EQ(run.ExitCode, 0u);
}

TEST_F(ProcessTest, ExitCodesAndSignals) {
  EXPECT_EQ(Capture("sh -c \"exit 3\"").ExitCode, 3u);
  EXPECT_EQ(Capture("sh -c \"kill -9 $$\"").ExitCode, 128u + 9u);
}

TEST_F(ProcessTest, ProgramsAreFoundAsWindowsPathsWithExeOptional) {
  Script(drive_.Host("Tools/hello"), "echo hello from $0");
  const RunResult byPath = Capture("C:\\TOOLS\\Hello.exe");
  ASSERT_TRUE(byPath.Started);
  EXPECT_EQ(byPath.Output, "hello from " + drive_.Host("Tools/hello").string() + "\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\tools"));
  EXPECT_TRUE(Capture("hello").Started);
  EXPECT_EQ(FindProgram("hello.EXE"), drive_.Host("Tools/hello").string());

  const RunResult missing = Capture("no-such-program-here");
  EXPECT_FALSE(missing.Started);
  EXPECT_EQ(missing.Error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("no-such-program-here", SW_HIDE), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("C:\\missing\\folder\\x.exe", SW_HIDE), ERROR_PATH_NOT_FOUND);

  drive_.Put("Tools/plain", "not a program");
  const RunResult plain = Capture("C:\\Tools\\plain");
  EXPECT_FALSE(plain.Started);
  EXPECT_EQ(plain.Error, ERROR_ACCESS_DENIED);
}

TEST_F(ProcessTest, StandInsWinOverPlantedFiles) {
  // A "cmd" in the current folder and on PATH must never run in place of the stand-in.
  Script(drive_.Host("cmd"), "touch " + drive_.Host("planted").string());
  Script(drive_.Host("cmd.exe"), "touch " + drive_.Host("planted").string());
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (drive_.Folder().string() + ":" + oldPath).c_str(), 1);
  const RunResult run = Capture("cmd /c echo real");
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(run.Output, "real\n");
  EXPECT_FALSE(fs::exists(drive_.Host("planted")));
  EXPECT_EQ(FindProgram("C:\\Windows\\System32\\CMD.EXE"), "<cmd>");
  EXPECT_EQ(FindProgram("C:\\cmd.exe"), drive_.Host("cmd.exe").string());
}

TEST_F(ProcessTest, RmdirIsCarriedOutWithoutAShell) {
  // A folder name full of shell syntax is only ever a name.
  const std::string odd = "victim $(touch pwned); touch pwned2 `touch pwned3`";
  drive_.Put(odd + "/sub/f.txt", "x");
  drive_.Put("keep/k.txt", "k");
  EXPECT_GT(WinExec(("cmd /c rmdir/s/q \"C:\\" + odd + "\"").c_str(), SW_HIDE), 31u);
  EXPECT_FALSE(fs::exists(drive_.Host(odd)));
  EXPECT_TRUE(fs::exists(drive_.Host("keep/k.txt")));
  for (const char* marker : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(drive_.Host(marker))) << marker;
  }
  drive_.Put("R&D/sub/f.txt", "x");
  EXPECT_EQ(Capture("cmd /c rmdir/s/q \"C:\\R&D\"").ExitCode, 0u);
  EXPECT_FALSE(fs::exists(drive_.Host("R&D")));

  struct Case {
    std::string Line;
    DWORD Exit;
    bool KeepRemains;
  };
  const Case cases[] = {
      {"cmd /c rmdir/s/q \"C:\\keep\" & touch pwned", 1, true},
      {"cmd /c rmdir /s /q \"C:\\keep\"\"", 1, true},
      {"cmd /c rd /q C:\\keep", 145, true},
      {"cmd /c rmdir/s/q \"C:\\nothing\"", 2, true},
      {"cmd /c rd /q C:\\keep&touch", 1, true},
      {"cmd /c rd /q C:\\keep>out", 1, true},
      {"cmd /c rmdir/s/q \"C:\\keep\"&touch pwned", 1, true},
      // Between quotes & < > | are part of the name.
      {"cmd /c rmdir/s/q \"C:\\k&e<e>p|\"", 2, true},
      {"cmd /c RD /S /Q C:\\KEEP", 0, false},
  };
  for (const Case& c : cases) {
    const RunResult run = Capture(c.Line);
    EXPECT_EQ(run.ExitCode, c.Exit) << c.Line;
    EXPECT_EQ(fs::exists(drive_.Host("keep")), c.KeepRemains) << c.Line;
    EXPECT_FALSE(fs::exists(drive_.Host("pwned"))) << c.Line;
  }
}

TEST_F(ProcessTest, RmdirKeepsReadOnlyFilesAndDoesNotFollowLinks) {
  drive_.Put("outside/precious.txt", "p");
  drive_.Put("tree/ro.txt", "r");
  fs::permissions(drive_.Host("tree/ro.txt"), fs::perms::owner_read);
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  const RunResult run = Capture("cmd /c rmdir/s/q \"C:\\tree\"");
  EXPECT_EQ(run.ExitCode, 5u);
  EXPECT_TRUE(fs::exists(drive_.Host("tree/ro.txt")));
  EXPECT_FALSE(fs::exists(drive_.Host("tree/link")));
  EXPECT_TRUE(fs::exists(drive_.Host("outside/precious.txt")));
}

TEST_F(ProcessTest, OtherStandIns) {
  const RunResult saver = Capture("rundll32.exe desk.cpl,InstallScreenSaver \"C:\\X.SCR\"");
  EXPECT_EQ(saver.ExitCode, 1u);
  EXPECT_NE(saver.Output.find("no screen-saver settings"), std::string::npos);
  EXPECT_EQ(Capture("RegSvr32 /s \"C:\\missing.dll\"").ExitCode, 3u);
#ifdef ZUV_SHARED_LIB
  // A library without the registration entry.
  const std::string lib = HostToWinPath(ZUV_SHARED_LIB);
  EXPECT_EQ(Capture("regsvr32 /u /s \"" + lib + "\"").ExitCode, 4u);
#endif
}

TEST_F(ProcessTest, WorkingFolderAndEmptyInput) {
  fs::create_directories(drive_.Host("work/inner"));
  const RunResult run = Capture("sh -c pwd", "C:\\WORK\\inner");
  EXPECT_EQ(run.Output, drive_.Host("work/inner").string() + "\n");
  const RunResult bad = Capture("sh -c pwd", "C:\\nowhere");
  EXPECT_FALSE(bad.Started);
  EXPECT_EQ(bad.Error, ERROR_DIRECTORY);
  // No input handle: the program reads an empty, closed input and ends.
  const RunResult cat = Capture("cat");
  EXPECT_TRUE(cat.Started);
  EXPECT_EQ(cat.Output, "");
}

TEST_F(ProcessTest, WaitsTimeOutAndTerminateSetsTheExitCode) {
  std::string line = "sleep 30";
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  const HANDLE weak = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(weak, 0);
  EXPECT_FALSE(TerminateProcess(weak, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const HANDLE strong =
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(strong, 0);
  EXPECT_TRUE(TerminateProcess(strong, 7));
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(weak, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(TerminateProcess(strong, 8));
  for (const HANDLE h : {weak, strong, pi.hThread, pi.hProcess}) EXPECT_TRUE(CloseHandle(h));

  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(0x7ffffff0, 0), WAIT_FAILED);
}

TEST_F(ProcessTest, WaitForAnyOfSeveral) {
  std::string slow = "sleep 30";
  std::string quick = "sh -c \"exit 0\"";
  STARTUPINFOA si;
  PROCESS_INFORMATION a, b;
  ASSERT_TRUE(
      CreateProcessA(nullptr, slow.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &a));
  ASSERT_TRUE(
      CreateProcessA(nullptr, quick.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &b));
  const HANDLE both[2] = {a.hProcess, b.hProcess};
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(a.hProcess, 0));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
  for (const HANDLE h : {a.hThread, a.hProcess, b.hThread, b.hProcess}) CloseHandle(h);
}

// A fake desktop opener on PATH that records its arguments.
class ShellTest : public ProcessTest {
 protected:
  void SetUp() override {
    bin_ = drive_.Host("fakebin");
    Script(bin_ / "xdg-open", "printf '%s\\n' \"$@\" > " + (bin_ / "opened.tmp").string() +
                                  " && mv " + (bin_ / "opened.tmp").string() + " " +
                                  (bin_ / "opened").string());
    oldPath_ = std::getenv("PATH");
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    unsetenv("BROWSER");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }
  std::string Opened() { return AwaitFile(bin_ / "opened"); }

  fs::path bin_;
  std::string oldPath_;
};

TEST_F(ShellTest, DocumentsFoldersAndAddressesOpenWithTheDesktop) {
  drive_.Put("docs/report.txt", "r");
  EXPECT_GT(ShellExecuteA(0, "open", "C:\\DOCS\\report.txt", nullptr, nullptr, SW_SHOWNORMAL), 32);
  EXPECT_EQ(Opened(), drive_.Host("docs/report.txt").string() + "\n");
  fs::remove(bin_ / "opened");
  EXPECT_GT(ShellExecuteA(0, "", "IEXPLORE.EXE", "\"http://example.com/a b\"", nullptr, 1), 32);
  EXPECT_EQ(Opened(), "http://example.com/a b\n");
  fs::remove(bin_ / "opened");
  EXPECT_GT(ShellExecuteA(0, "open", "Explorer.exe", "/e,C:\\docs\\", nullptr, 1), 32);
  EXPECT_EQ(Opened(), drive_.Host("docs").string() + "\n");
  fs::remove(bin_ / "opened");
  EXPECT_GT(ShellExecuteA(0, "open", "Explorer.exe", "/select,C:\\docs\\report.txt", nullptr, 1),
            32);
  EXPECT_EQ(Opened(), drive_.Host("docs").string() + "\n");
}

TEST_F(ShellTest, ProgramsAndFailures) {
  Script(drive_.Host("bin/rec"), "printf '%s|' \"$@\" > " + drive_.Host("rec.out").string());
  EXPECT_GT(ShellExecuteA(0, "open", "\"C:\\bin\\rec\"", "a \"b c\"", nullptr, 1), 32);
  EXPECT_EQ(AwaitFile(drive_.Host("rec.out")), "a|b c|");
  EXPECT_EQ(ShellExecuteA(0, "print", "C:\\bin\\rec", nullptr, nullptr, 1), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(0, "open", "C:\\none.txt", nullptr, nullptr, 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(0, "open", "C:\\no\\where.txt", nullptr, nullptr, 1), SE_ERR_PNF);
  EXPECT_EQ(ShellExecuteA(0, "open", "x", nullptr, "C:\\no-folder", 1), SE_ERR_PNF);
}

}  // namespace
}  // namespace zuv::win
