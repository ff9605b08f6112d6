#include "zuvedazaro/platform/win/process/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/hostfiles.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/process/pipes.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/process/programs.h"
#else
#include <cstdio>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/process/cmdline.h"
// The system's calls the tests need to find themselves, and which system runs them (after the
// library's headers: the shield leaves the library's names to the library).
#include "support/hostsystem.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// Runs a command line with its standard output and error in a pipe; returns what it wrote
// and its exit code.
struct RunResult {
  // While this is false, ExitCode and Output keep their defaults, so an ExitCode of 0 means
  // success only together with Started.
  bool Started = false;
  // Filled after a successful start too, so it has a meaning only when Started is false.
  DWORD Error = 0;
  DWORD ExitCode = 0;
  std::string Output;
};

// Reads all output before it waits for the process: a child that fills the pipe blocks until
// someone reads, so waiting first could hang. Output and error share one pipe and arrive mixed in
// Output.
RunResult Capture(const std::string& CmdLine, const char* Folder = nullptr, HANDLE Input = 0) {
  RunResult run;
  SECURITY_ATTRIBUTES sa;
  sa.bInheritHandle = TRUE;
  HANDLE r = 0;
  HANDLE w = 0;
  EXPECT_TRUE(CreatePipe(&r, &w, &sa, 0));
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESTDHANDLES;
  // With the default 0 the child must get an empty input. If it read the test's own input instead,
  // a child such as cat might never end, and the read loop below would hang with it.
  si.hStdInput = Input;
  si.hStdOutput = w;
  si.hStdError = w;
  // CreateProcessA takes a writable command line, so it gets a copy and not the caller's const
  // string.
  std::string line = CmdLine;
  PROCESS_INFORMATION pi;
  run.Started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, Folder,
                               &si, &pi) != 0;
  // Fetched before CloseHandle and the other calls below, since any of them may replace the last
  // error.
  run.Error = GetLastError();
  // This process must give up its own write end before it reads. While one writer is left the pipe
  // has no end, and ReadFile would block after the child's last byte.
  CloseHandle(w);
  if (run.Started) {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(r, buffer, sizeof buffer, &n, nullptr) && n > 0) run.Output.append(buffer, n);
    // The loop ends when ReadFile fails, and a broken pipe is the regular reason: every write end
    // is closed and all data has been read.
    EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
    // A child can close its output before it ends, so the end of the pipe does not prove that the
    // exit code is set.
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &run.ExitCode));
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  CloseHandle(r);
  return run;
}

#ifndef _WIN32
// The tests below run POSIX programs (sh, cat, sleep), shell scripts on the drive map and the
// program stand-ins: all of them exist only on Linux. The Windows side of the same promises is
// tested further down, with children that exist there.

// Makes an executable shell script.
void Script(const fs::path& Path, const std::string& Body) {
  zuv::test::WriteHostScript(Path, Body);
}

std::string AwaitFile(const fs::path& Path) { return zuv::test::AwaitHostFile(Path); }

class ProcessTest : public ::testing::Test {
 protected:
  // Each test gets a fresh drive. Host gives the host path behind a path on C:, so
  // Host("Tools/hello") is the file that a test starts as C:\TOOLS\Hello.exe.
  zuv::test::TempDrive drive_;
};

TEST_F(ProcessTest, HostProgramsRunWithArgumentsSplitTheWindowsWay) {
  // Without the C++ escapes the line ends in "one two" "a\"b". Windows splitting makes these the
  // arguments one two and a"b, and sh -c hands the arguments after its script over as $0 and $1.
  const RunResult run =
      Capture("sh -c \"printf '%s|' \\\"$0\\\" \\\"$1\\\"\" \"one two\" \"a\\\"b\"");
  ASSERT_TRUE(run.Started);
  EXPECT_EQ(run.Output, "one two|a\"b|");
  EXPECT_EQ(run.ExitCode, 0u);
}

TEST_F(ProcessTest, ExitCodesAndSignals) {
  EXPECT_EQ(Capture("sh -c \"exit 3\"").ExitCode, 3u);
  // $$ is the shell's own process id, so the shell kills itself. A death by signal is reported as
  // 128 plus the signal number, here 137.
  EXPECT_EQ(Capture("sh -c \"kill -9 $$\"").ExitCode, 128u + 9u);
}

TEST_F(ProcessTest, ProgramsAreFoundAsWindowsPathsWithExeOptional) {
  // The script prints $0, the path it was started by, so the output proves which host file the
  // Windows path led to.
  Script(drive_.Host("Tools/hello"), "echo hello from $0");
  const RunResult byPath = Capture("C:\\TOOLS\\Hello.exe");
  ASSERT_TRUE(byPath.Started);
  EXPECT_EQ(byPath.Output, "hello from " + drive_.Host("Tools/hello").string() + "\n");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\tools"));
  // A bare name is also looked for in the current folder, which the line above has set.
  EXPECT_TRUE(Capture("hello").Started);
  EXPECT_EQ(FindProgram("hello.EXE"), drive_.Host("Tools/hello").string());

  const RunResult missing = Capture("no-such-program-here");
  EXPECT_FALSE(missing.Started);
  EXPECT_EQ(missing.Error, ERROR_FILE_NOT_FOUND);
  // WinExec returns the error code itself, and values above 31 mean success. A bare name that is
  // not found gives a missing file, while a full path through a missing folder gives a missing
  // path.
  EXPECT_EQ(WinExec("no-such-program-here", SW_HIDE), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("C:\\missing\\folder\\x.exe", SW_HIDE), ERROR_PATH_NOT_FOUND);

  // This file exists but cannot be run, which has to be told apart from a file that is missing.
  drive_.Put("Tools/plain", "not a program");
  const RunResult plain = Capture("C:\\Tools\\plain");
  EXPECT_FALSE(plain.Started);
  EXPECT_EQ(plain.Error, ERROR_ACCESS_DENIED);
}

TEST_F(ProcessTest, StandInsWinOverPlantedFiles) {
  // A "cmd" in the current folder and on PATH must never run in place of the stand-in.
  Script(drive_.Host("cmd"), "touch " + drive_.Host("planted").string());
  // Both spellings are planted because the search tries names with and without .exe. Either script
  // would leave the file "planted" behind if it ran.
  Script(drive_.Host("cmd.exe"), "touch " + drive_.Host("planted").string());
  // Copied into a string, because setenv may invalidate the pointer that getenv returns.
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (drive_.Folder().string() + ":" + oldPath).c_str(), 1);
  const RunResult run = Capture("cmd /c echo real");
  // PATH belongs to the whole process, so it is put back before the checks and later tests do not
  // search the planted folder.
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
  // A result above 31 says only that the start succeeded. The folder is checked at once, with no
  // wait between, so the test also requires the removal to be finished when WinExec returns.
  EXPECT_GT(WinExec(("cmd /c rmdir/s/q \"C:\\" + odd + "\"").c_str(), SW_HIDE), 31u);
  EXPECT_FALSE(fs::exists(drive_.Host(odd)));
  EXPECT_TRUE(fs::exists(drive_.Host("keep/k.txt")));
  for (const char* marker : {"pwned", "pwned2", "pwned3"}) {
    EXPECT_FALSE(fs::exists(drive_.Host(marker))) << marker;
  }
  // The & stands between quotes here, so it belongs to the folder's name and does not separate two
  // commands.
  drive_.Put("R&D/sub/f.txt", "x");
  EXPECT_EQ(Capture("cmd /c rmdir/s/q \"C:\\R&D\"").ExitCode, 0u);
  EXPECT_FALSE(fs::exists(drive_.Host("R&D")));

  struct Case {
    std::string Line;
    DWORD Exit;
    // Whether C:\keep must still exist after the line has run.
    bool KeepRemains;
  };
  // All cases share the one folder C:\keep, so the line that really removes it has to stay last.
  // Exit code 1 is for lines refused whole, because of a stray quote or an & or > outside quotes.
  // 145 is Windows' code for a folder that is not empty (/q without /s), and 2 its code for a name
  // that is not found.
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
    // The refused lines try to create this file with a second command, so it would show that the
    // part after the & had run.
    EXPECT_FALSE(fs::exists(drive_.Host("pwned"))) << c.Line;
  }
}

TEST_F(ProcessTest, RmdirKeepsReadOnlyFilesAndDoesNotFollowLinks) {
  drive_.Put("outside/precious.txt", "p");
  drive_.Put("tree/ro.txt", "r");
  fs::permissions(drive_.Host("tree/ro.txt"), fs::perms::owner_read);
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  const RunResult run = Capture("cmd /c rmdir/s/q \"C:\\tree\"");
  // 5 is Windows' code for access denied. One file that is kept fails the whole command, although
  // the link beside it is removed.
  EXPECT_EQ(run.ExitCode, 5u);
  EXPECT_TRUE(fs::exists(drive_.Host("tree/ro.txt")));
  // The link itself goes, but the folder it points to keeps its contents.
  EXPECT_FALSE(fs::exists(drive_.Host("tree/link")));
  EXPECT_TRUE(fs::exists(drive_.Host("outside/precious.txt")));
}

TEST_F(ProcessTest, OtherStandIns) {
  const RunResult saver = Capture("rundll32.exe desk.cpl,InstallScreenSaver \"C:\\X.SCR\"");
  EXPECT_EQ(saver.ExitCode, 1u);
  EXPECT_NE(saver.Output.find("no screen-saver settings"), std::string::npos);
  // A library that is missing gives 3, and one that loads but has no registration entry gives 4
  // below.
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
  // pwd prints the folder's real spelling, so C:\WORK\inner was matched without regard to case to
  // work/inner on the host.
  EXPECT_EQ(run.Output, drive_.Host("work/inner").string() + "\n");
  const RunResult bad = Capture("sh -c pwd", "C:\\nowhere");
  EXPECT_FALSE(bad.Started);
  // A missing working folder has its own error code, which keeps it apart from a missing program.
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
  // The child sleeps for 30 seconds, so a wait of 50 milliseconds has to run out.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // Opened without the right to terminate: TerminateProcess must refuse this handle although it
  // names a process that could be ended through another one.
  const HANDLE weak = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(weak, 0);
  EXPECT_FALSE(TerminateProcess(weak, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const HANDLE strong =
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(strong, 0);
  EXPECT_TRUE(TerminateProcess(strong, 7));
  // The thread's handle is signalled as well once the process has ended.
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(weak, &code));
  EXPECT_EQ(code, 7u);
  // The process has already ended, so a second exit code is refused.
  EXPECT_FALSE(TerminateProcess(strong, 8));
  // These handles all belong to one child, yet each is a reference of its own and must close by
  // itself.
  for (const HANDLE h : {weak, strong, pi.hThread, pi.hProcess}) EXPECT_TRUE(CloseHandle(h));

  // No process can be opened by the id 0, and the failure is an invalid parameter, not a denied
  // access.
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
  // A wait for any returns WAIT_OBJECT_0 plus the index of the handle that ended it. The quick
  // child is at index 1.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
  // A wait for all times out while the slow child runs, although the quick one has ended.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(a.hProcess, 0));
  // The quick child's handle stays signalled after the earlier waits, so ending the slow child
  // completes the set.
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
  for (const HANDLE h : {a.hThread, a.hProcess, b.hThread, b.hProcess}) CloseHandle(h);
}

// A fake desktop opener on PATH that records its arguments.
class ShellTest : public ProcessTest {
 protected:
  // The script writes to opened.tmp and then renames it, so the file "opened" appears only when it
  // is complete and Opened cannot read half of it.
  void SetUp() override {
    bin_ = drive_.Host("fakebin");
    Script(bin_ / "xdg-open", "printf '%s\\n' \"$@\" > " + (bin_ / "opened.tmp").string() +
                                  " && mv " + (bin_ / "opened.tmp").string() + " " +
                                  (bin_ / "opened").string());
    oldPath_ = std::getenv("PATH");
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
    // Keeps the browser setting and the session bus of whoever runs the tests out of the opener's
    // environment.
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
  // Removed before the next start. Otherwise Opened would find the previous record at once and
  // return the wrong text.
  fs::remove(bin_ / "opened");
  // ShellExecuteA reports success with a value above 32. An empty verb works like "open", and the
  // quoted address reaches the opener as one argument without its quotes, blank included.
  EXPECT_GT(ShellExecuteA(0, "", "IEXPLORE.EXE", "\"http://example.com/a b\"", nullptr, 1), 32);
  EXPECT_EQ(Opened(), "http://example.com/a b\n");
  fs::remove(bin_ / "opened");
  // The switch /e, is cut off and the path loses its trailing backslash before it is mapped to the
  // host folder.
  EXPECT_GT(ShellExecuteA(0, "open", "Explorer.exe", "/e,C:\\docs\\", nullptr, 1), 32);
  EXPECT_EQ(Opened(), drive_.Host("docs").string() + "\n");
  fs::remove(bin_ / "opened");
  // /select names a file, but what opens is the folder that holds it.
  EXPECT_GT(ShellExecuteA(0, "open", "Explorer.exe", "/select,C:\\docs\\report.txt", nullptr, 1),
            32);
  EXPECT_EQ(Opened(), drive_.Host("docs").string() + "\n");
}

TEST_F(ShellTest, ProgramsAndFailures) {
  Script(drive_.Host("bin/rec"), "printf '%s|' \"$@\" > " + drive_.Host("rec.out").string());
  // The program's name may come in quotes, and the parameters are split the Windows way: a "b c"
  // becomes the two arguments a and b c.
  EXPECT_GT(ShellExecuteA(0, "open", "\"C:\\bin\\rec\"", "a \"b c\"", nullptr, 1), 32);
  EXPECT_EQ(AwaitFile(drive_.Host("rec.out")), "a|b c|");
  EXPECT_EQ(ShellExecuteA(0, "print", "C:\\bin\\rec", nullptr, nullptr, 1), SE_ERR_NOASSOC);
  EXPECT_EQ(ShellExecuteA(0, "open", "C:\\none.txt", nullptr, nullptr, 1), SE_ERR_FNF);
  EXPECT_EQ(ShellExecuteA(0, "open", "C:\\no\\where.txt", nullptr, nullptr, 1), SE_ERR_PNF);
  // The missing working folder is what gets reported, although no program x was set up either.
  EXPECT_EQ(ShellExecuteA(0, "open", "x", nullptr, "C:\\no-folder", 1), SE_ERR_PNF);
}

#endif  // !_WIN32

#ifdef _WIN32
// Windows: the children are this test program itself, run with one DISABLED_ child part of
// the suite ProcessChild selected (its arguments follow "--"), and the system's cmd.exe.

std::string Ansi(const wchar_t* Text) {
  const std::wstring_view wide(Text);
  // The cast relies on wchar_t being 16 bits wide on Windows. The result is in the system's ANSI
  // code page, the form the calls ending in A take.
  return locale::WideToMultiByte(
      locale::CP_ACP,
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string SelfPath() {
  wchar_t path[1024] = {};
  ::GetModuleFileNameW(nullptr, path, 1024);
  return Ansi(path);
}

// The command line that runs the child part Part with the arguments Args (already quoted).
std::string ChildLine(const std::string& Part, const std::string& Args = "") {
  // The disabled child parts run only with the first flag, and the filter keeps the run to one of
  // them. ChildLine("Exit", "3") ends in --gtest_filter=ProcessChild.DISABLED_Exit -- 3, where
  // "--" marks the start of the child's own arguments.
  return QuoteArgument(SelfPath()) +
         " --gtest_also_run_disabled_tests --gtest_filter=ProcessChild.DISABLED_" + Part + " --" +
         (Args.empty() ? "" : " " + Args);
}

// In a child part: true with its arguments when it runs as a child (false when the test
// program merely runs every disabled test).
bool ChildArgs(std::vector<std::string>& Args) {
  // Splits the process's whole command line again with the library's own splitter, so empty
  // arguments and quotes are seen just as the parent wrote them.
  const std::vector<std::string> argv = CommandLineToArgv(Ansi(::GetCommandLineW()));
  for (std::size_t i = 1; i < argv.size(); ++i) {
    if (argv[i] == "--") {
      // The first "--" counts, so a later one is an ordinary argument.
      Args.assign(argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
      return true;
    }
  }
  // No "--" means that nobody started this as a child. The parts then return at once, so a plain
  // run of all disabled tests neither sleeps for 30 seconds nor exits early.
  return false;
}

// What a child part reports, between markers so that the test framework's own output around
// it does not matter.
void Report(const std::string& Text) {
  std::fputs(("<<" + Text + ">>").c_str(), stdout);
  std::fflush(stdout);
}
// Takes the text between the first << and the first >> after it. With << at position 10 and >> at
// 14, the two characters from position 12 are returned. A report must therefore not contain >>
// itself.
std::string Reported(const std::string& Output) {
  const std::size_t from = Output.find("<<");
  const std::size_t to = Output.find(">>", from);
  return from == std::string::npos || to == std::string::npos
             ? "(nothing reported)"
             : Output.substr(from + 2, to - from - 2);
}

TEST(ProcessChild, DISABLED_Echo) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  std::string text;
  // The bar follows each argument, the last one too, so an empty argument shows up as a bar of its
  // own.
  for (const std::string& a : args) text += a + "|";
  Report(text);
}

TEST(ProcessChild, DISABLED_Exit) {
  std::vector<std::string> args;
  if (!ChildArgs(args) || args.empty()) return;
  std::fflush(stdout);
  // Leaves without returning to the test framework, whose own result would replace the exit code.
  // _Exit need not flush the streams, hence the flush above.
  std::_Exit(std::atoi(args[0].c_str()));
}

TEST(ProcessChild, DISABLED_Sleep) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  // Far longer than the short waits that must time out. The tests that use it terminate the child,
  // and the limit ends a child that is left over.
  std::this_thread::sleep_for(std::chrono::seconds(30));
}

TEST(ProcessChild, DISABLED_Folder) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  Report(std::filesystem::current_path().string());
}

TEST(ProcessChild, DISABLED_ReadInput) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  std::size_t total = 0;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) total += n;
  // Reached only at the end of the input, so a report of 0 shows that the input was both empty and
  // closed.
  Report(std::to_string(total));
}

// Writes its arguments after the first to the file named by the first.
TEST(ProcessChild, DISABLED_Record) {
  std::vector<std::string> args;
  if (!ChildArgs(args) || args.empty()) return;
  std::string text;
  for (std::size_t i = 1; i < args.size(); ++i) text += args[i] + "|";
  const std::filesystem::path file(args[0]);
  // Written under another name and then renamed, so that the parent waiting for the file never
  // finds it half written.
  zuv::test::WriteHostFile(file.string() + ".tmp", text);
  std::filesystem::rename(file.string() + ".tmp", file);
}

// A fresh folder of its own under the system's temporary folder.
class WinProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    // The process id keeps test programs that run at the same time apart, and the counter
    // separates the tests of one run: the second test of process 1234 gets zuv-process-1234-2.
    folder_ = std::filesystem::temp_directory_path() /
              ("zuv-process-" + std::to_string(::GetCurrentProcessId()) + "-" +
               std::to_string(++counter));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    // The overload with an error code does not throw, so a file that is still in use cannot turn
    // the clean-up into a failure.
    std::filesystem::remove_all(folder_, ignored);
  }
  std::filesystem::path folder_;
};

TEST_F(WinProcessTest, ArgumentsReachTheChildSplitTheWindowsWay) {
  const RunResult run = Capture(ChildLine("Echo", "\"one two\" \"a\\\"b\" C:\\x\\ \"\""));
  ASSERT_TRUE(run.Started) << run.Error;
  EXPECT_EQ(Reported(run.Output), "one two|a\"b|C:\\x\\||");
  EXPECT_EQ(run.ExitCode, 0u);
  // The library's own quoting gives every argument back unchanged.
  const std::vector<std::string> args = {"two words", "quote\"inside", "C:\\dir with blank\\", ""};
  std::string quoted;
  for (const std::string& a : args) {
    if (!quoted.empty()) quoted += ' ';
    // The argument that ends in a backslash is the hard case. Put in quotes because of its blanks,
    // it needs that backslash doubled, or it would escape the closing quote and swallow the next
    // argument.
    quoted += QuoteArgument(a);
  }
  EXPECT_EQ(Reported(Capture(ChildLine("Echo", quoted)).Output),
            "two words|quote\"inside|C:\\dir with blank\\||");
}

TEST_F(WinProcessTest, ExitCodes) {
  // The test framework itself ends with 0 or 1, so 3 and 255 can only come from the child part.
  EXPECT_EQ(Capture(ChildLine("Exit", "3")).ExitCode, 3u);
  EXPECT_EQ(Capture(ChildLine("Exit", "255")).ExitCode, 255u);
  EXPECT_EQ(Capture("cmd /c exit 5").ExitCode, 5u);
}

TEST_F(WinProcessTest, ProgramsAreFoundWithExeOptional) {
  const std::string cmd = FindProgram("cmd");
  // Stops here on a short or empty result, because the substr below would start before the
  // beginning of the string.
  ASSERT_GE(cmd.size(), 8u);
  EXPECT_TRUE(rtl::SameText(cmd.substr(cmd.size() - 8), "\\cmd.exe")) << cmd;
  EXPECT_EQ(FindProgram("no-such-program-here"), "");
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  const RunResult echo = Capture("cmd /c echo hello");
  ASSERT_TRUE(echo.Started);
  EXPECT_EQ(echo.Output, "hello\r\n");

  const RunResult missing = Capture("no-such-program-here");
  EXPECT_FALSE(missing.Started);
  EXPECT_EQ(missing.Error, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("no-such-program-here", SW_HIDE), ERROR_FILE_NOT_FOUND);
  // A program in a folder that does not exist: Windows reports the missing path; Wine 8.0
  // reports a missing file (its CreateProcessW gives ERROR_FILE_NOT_FOUND there).
  const DWORD noFolder = zuv::test::UnderWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  EXPECT_EQ(WinExec("C:\\missing\\folder\\x.exe", SW_HIDE), noFolder);
  EXPECT_EQ(Capture("C:\\missing\\folder\\x.exe").Error, noFolder);
  EXPECT_GT(WinExec("cmd /c exit 0", SW_HIDE), 31u);

  // A file that is no program: the system refuses its format.
  zuv::test::WriteHostFile(folder_ / "plain.exe", "not a program");
  const RunResult plain = Capture(QuoteArgument((folder_ / "plain.exe").string()));
  EXPECT_FALSE(plain.Started);
  EXPECT_EQ(plain.Error, ERROR_BAD_EXE_FORMAT);
}

TEST_F(WinProcessTest, WorkingFolderAndEmptyInput) {
  std::filesystem::create_directories(folder_ / "work" / "inner");
  const std::string inner = (folder_ / "work" / "inner").string();
  const RunResult run = Capture(ChildLine("Folder"), inner.c_str());
  ASSERT_TRUE(run.Started);
  // Compares the folders and not their spelling, since the temporary path may be written in
  // another case or with short names.
  EXPECT_TRUE(std::filesystem::equivalent(Reported(run.Output), inner)) << run.Output;
  const std::string nowhere = (folder_ / "nowhere").string();
  const RunResult bad = Capture(ChildLine("Folder"), nowhere.c_str());
  EXPECT_FALSE(bad.Started);
  EXPECT_EQ(bad.Error, ERROR_DIRECTORY);
  // No input handle: the program reads an empty, closed input (NUL) and ends.
  const RunResult read = Capture(ChildLine("ReadInput"));
  ASSERT_TRUE(read.Started);
  EXPECT_EQ(Reported(read.Output), "0");
}

TEST_F(WinProcessTest, WaitsTimeOutAndTerminateSetsTheExitCode) {
  std::string line = ChildLine("Sleep");
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetProcessIdOfHandle(pi.hProcess), pi.dwProcessId);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, STILL_ACTIVE);

  // Windows demands the SYNCHRONIZE right for a wait, and this handle is waited on below. The
  // strong handle is not, so it goes without.
  const HANDLE weak = OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, pi.dwProcessId);
  ASSERT_NE(weak, 0);
  EXPECT_FALSE(TerminateProcess(weak, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  const HANDLE strong =
      OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId);
  ASSERT_NE(strong, 0);
  EXPECT_TRUE(TerminateProcess(strong, 7));
  EXPECT_EQ(WaitForSingleObject(pi.hThread, 5000), WAIT_OBJECT_0);
  // The main thread can be signalled a moment before the process, so the exit code is read only
  // after a wait on the process itself.
  EXPECT_EQ(WaitForSingleObject(weak, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeProcess(weak, &code));
  EXPECT_EQ(code, 7u);
  if (zuv::test::UnderWine()) {
    // Wine 8.0 fault: TerminateProcess of a process that has ended succeeds (and changes
    // nothing: the exit code stays).
    EXPECT_TRUE(TerminateProcess(strong, 8));
  } else {
    // Windows refuses to terminate a process that has ended (ERROR_ACCESS_DENIED).
    EXPECT_FALSE(TerminateProcess(strong, 8));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  // Whichever way the second call went, the first exit code must stand: 7, not 8.
  EXPECT_TRUE(GetExitCodeProcess(weak, &code));
  EXPECT_EQ(code, 7u);
  for (const HANDLE h : {weak, strong, pi.hThread, pi.hProcess}) EXPECT_TRUE(CloseHandle(h));

  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WaitForSingleObject(0x7ffffff0, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(WinProcessTest, WaitForAnyOfSeveral) {
  std::string slow = ChildLine("Sleep");
  std::string quick = ChildLine("Exit", "0");
  STARTUPINFOA si;
  PROCESS_INFORMATION a, b;
  ASSERT_TRUE(
      CreateProcessA(nullptr, slow.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &a));
  ASSERT_TRUE(
      CreateProcessA(nullptr, quick.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &b));
  const HANDLE both[2] = {a.hProcess, b.hProcess};
  // Exit is at index 1 and Sleep at index 0, so any other result means that the wrong handle ended
  // the wait.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 10000), WAIT_OBJECT_0 + 1);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 30), WAIT_TIMEOUT);
  EXPECT_TRUE(TerminateProcess(a.hProcess, 0));
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 10000), WAIT_OBJECT_0);
  for (const HANDLE h : {a.hThread, a.hProcess, b.hThread, b.hProcess}) CloseHandle(h);
}

TEST_F(WinProcessTest, AProcessAndItsOutputPipeWaitedForTogether) {
  // The pattern of a caller that reads a child's output as it comes: a wait on the process and
  // the pipe's read end wakes for the output first, then for the end.
  SECURITY_ATTRIBUTES sa;
  HANDLE r = 0;
  HANDLE w = 0;
  ASSERT_TRUE(CreatePipe(&r, &w, &sa, 0));
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdOutput = w;
  si.hStdError = w;
  std::string line = ChildLine("Echo", "x");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  // Once the child ends no writer is left, so the peeks below can fail at the end of the pipe.
  CloseHandle(w);
  const HANDLE waits[2] = {pi.hProcess, r};
  std::string output;
  // The bound keeps a pipe that wakes the wait again and again without data from looping forever.
  for (int rounds = 0; rounds < 1000; ++rounds) {
    const DWORD which = WaitForMultipleObjects(2, waits, FALSE, 10000);
    ASSERT_NE(which, WAIT_TIMEOUT);
    ASSERT_NE(which, WAIT_FAILED);
    DWORD avail = 0;
    // The pipe is looked at whatever handle woke the wait. When both are ready the lower index
    // wins, which is the process, and leaving on that alone would lose output still in the pipe.
    if (!PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr) || avail == 0) {
      if (which == WAIT_OBJECT_0) break;
      continue;
    }
    // Sized by the peek, so that ReadFile asks only for bytes that are already there and does not
    // block.
    std::string buffer(avail, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(r, buffer.data(), avail, &got, nullptr));
    output.append(buffer, 0, got);
  }
  // Whatever is left once the process has ended.
  DWORD avail = 0;
  while (PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr) && avail > 0) {
    std::string buffer(avail, '\0');
    DWORD got = 0;
    ASSERT_TRUE(ReadFile(r, buffer.data(), avail, &got, nullptr));
    output.append(buffer, 0, got);
  }
  EXPECT_EQ(Reported(output), "x|");
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  for (const HANDLE h : {r, pi.hThread, pi.hProcess}) CloseHandle(h);
}

TEST_F(WinProcessTest, OnlyTheStandardHandlesAreInherited) {
  // An inheritable pipe that is no standard handle of the child: once this process closes its
  // write end, no writer is left, although the child still runs.
  SECURITY_ATTRIBUTES sa;
  sa.bInheritHandle = TRUE;
  HANDLE otherRead = 0;
  HANDLE otherWrite = 0;
  ASSERT_TRUE(CreatePipe(&otherRead, &otherWrite, &sa, 0));
  HANDLE r = 0;
  HANDLE w = 0;
  ASSERT_TRUE(CreatePipe(&r, &w, nullptr, 0));  // not inheritable: passed on all the same
  STARTUPINFOA si;
  si.dwFlags = STARTF_USESTDHANDLES;
  // Only the standard output is set, and that pipe is the one the child must hold.
  si.hStdOutput = w;
  std::string line = ChildLine("Sleep");
  PROCESS_INFORMATION pi;
  ASSERT_TRUE(
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(otherWrite);
  CloseHandle(w);
  DWORD avail = 0;
  // Had the child inherited the other write end, this peek would succeed with no data, because the
  // child would still count as a writer.
  EXPECT_FALSE(PeekNamedPipe(otherRead, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  // The child holds its standard output: that pipe still has a writer.
  EXPECT_TRUE(PeekNamedPipe(r, nullptr, 0, nullptr, &avail, nullptr));
  EXPECT_TRUE(TerminateProcess(pi.hProcess, 0));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  for (const HANDLE h : {otherRead, r, pi.hThread, pi.hProcess}) CloseHandle(h);

  // A standard handle that is not open.
  si.hStdOutput = 0x7ffffff0;
  EXPECT_FALSE(
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // pi still held the handles of the first child, closed above, so a failed start must clear them.
  EXPECT_EQ(pi.hProcess, 0);
}

TEST_F(WinProcessTest, RunHostProgramCollectsOutputAndExitCode) {
  const std::string cmd = FindProgram("cmd");
  ASSERT_FALSE(cmd.empty());
  std::string out;
  EXPECT_EQ(RunHostProgram({cmd, "/c", "echo", "hi"}, &out), 0);
  EXPECT_EQ(out, "hi\r\n");
  // A null output pointer is allowed, and the exit code comes back all the same.
  EXPECT_EQ(RunHostProgram({cmd, "/c", "exit", "4"}, nullptr), 4);
  // Emptied first, so that the text of the earlier run cannot be mistaken for output of the failed
  // start.
  out.clear();
  EXPECT_EQ(RunHostProgram({(folder_ / "missing.exe").string()}, &out), -1);
  EXPECT_EQ(out, "");
  // An empty argument list names no program and gives -1, like a program that cannot be started.
  EXPECT_EQ(RunHostProgram({}, &out), -1);
}

TEST_F(WinProcessTest, ShellExecuteStartsProgramsAndReportsFailures) {
  const std::filesystem::path out = folder_ / "rec.out";
  const std::string params =
      "--gtest_also_run_disabled_tests "
      "--gtest_filter=ProcessChild.DISABLED_Record -- " +
      QuoteArgument(out.string()) + " a \"b c\"";
  // The program's name in double quotes counts as the name inside them.
  std::string program = "\"";
  program += SelfPath();
  program += '"';
  EXPECT_GT(ShellExecuteA(0, "open", program.c_str(), params.c_str(), nullptr, SW_HIDE), 32);
  // ShellExecuteA hands back no process handle to wait on, so the finished file is the sign that
  // the child has run.
  EXPECT_EQ(zuv::test::AwaitHostFile(out, 20000), "a|b c|");
  // The program exists, so the failure comes from the verb and not from the path.
  EXPECT_EQ(ShellExecuteA(0, "print", SelfPath().c_str(), nullptr, nullptr, 1), SE_ERR_NOASSOC);
  const std::string none = (folder_ / "none.txt").string();
  EXPECT_EQ(ShellExecuteA(0, "open", none.c_str(), nullptr, nullptr, 1), SE_ERR_FNF);
  const std::string nowhere = (folder_ / "no" / "where.txt").string();
  // A document in a folder that does not exist: Windows reports the missing path; Wine 8.0
  // reports a missing file.
  EXPECT_EQ(ShellExecuteA(0, "open", nowhere.c_str(), nullptr, nullptr, 1),
            zuv::test::UnderWine() ? SE_ERR_FNF : SE_ERR_PNF);
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::win
