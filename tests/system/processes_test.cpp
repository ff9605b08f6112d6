// Starting programs and documents, capturing console output, closing and killing the process
// behind a window, the explorer and browser calls, and the folder dialog.
#include "zuvedazaro/system/processes.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <stdlib.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/vcl/recording_dialogs.h"
#include "support/env.h"
#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "support/childprocess.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;
namespace win = zuv::win;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const rtl::TStrings& List) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < List.Count(); ++i) lines.push_back(List.Strings(i));
  return lines;
}

std::vector<std::string> Capture(const std::string& Command) {
  rtl::TStringList out;
  kf::RunDosCommand(Command, &out);
  return Lines(out);
}

std::string AwaitFile(const fs::path& Path) { return zuv::test::AwaitHostFile(Path); }

// Sets the browser's open command in the registry (a null Command: no key) for its lifetime.
class BrowserCommand {
 public:
  explicit BrowserCommand(const char* Command, win::DWORD Type = win::REG_SZ) {
    Clear();
    if (Command == nullptr) return;
    win::HKEY key = 0;
    EXPECT_EQ(win::RegCreateKeyExA(win::HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", 0, nullptr,
                                   0, win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              win::ERROR_SUCCESS);
    EXPECT_EQ(win::RegSetValueExA(key, nullptr, 0, Type, reinterpret_cast<const uint8_t*>(Command),
                                  static_cast<win::DWORD>(std::strlen(Command) + 1)),
              win::ERROR_SUCCESS);
    win::RegCloseKey(key);
  }
  ~BrowserCommand() { Clear(); }

 private:
  static void Clear() { win::RegDeleteTreeA(win::HKEY_CLASSES_ROOT, "HTTP"); }
};

// The megabyte test's output: numbered lines of 64 bytes, "line 000001 " and the filler.
constexpr int kMegabyteLines = 16384;
const std::string kMegabyteFiller(51, 'x');

void ExpectTheMegabyteLines(const std::vector<std::string>& lines) {
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kMegabyteLines));
  for (int i = 0; i < kMegabyteLines; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "line %06d ", i + 1);
    ASSERT_EQ(lines[i], head + kMegabyteFiller) << i;
  }
}

#ifndef _WIN32
// Linux: the children are scripts run through the process stand-in's interpreter, and the
// desktop opener is a recording script on PATH.

// A temporary C: drive with a bin folder of recording scripts, and a fake desktop opener on
// PATH that records what it is asked to open.
class Processes : public ::testing::Test {
 protected:
  void SetUp() override {
    Script("fakebin/xdg-open", "printf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"");
    // Writes its arguments, each followed by "|", to out.txt beside it.
    Script("my bin/rec",
           "d=$(dirname \"$0\"); printf '%s|' \"$@\" > \"$d/out.tmp\"; "
           "mv \"$d/out.tmp\" \"$d/out.txt\"");
    oldPath_ = std::getenv("PATH");
    setenv("PATH", (drive_.Host("fakebin").string() + ":" + oldPath_).c_str(), 1);
    unsetenv("BROWSER");
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  void Script(const std::string& Relative, const std::string& Body) {
    zuv::test::WriteHostScript(drive_.Host(Relative), Body);
  }
  std::string Opened() { return AwaitFile(drive_.Host("fakebin/xdg-open.out")); }
  std::string Recorded() { return AwaitFile(drive_.Host("my bin/out.txt")); }
  void Forget() {
    fs::remove(drive_.Host("fakebin/xdg-open.out"));
    fs::remove(drive_.Host("my bin/out.txt"));
  }

  zuv::test::TempDrive drive_;
  std::string oldPath_;
};

// ---------------------------------------------------------------------------------------
// RunDosCommand

TEST_F(Processes, CaptureAppendsStdoutAndStderrLinesBehindEarlierOnes) {
  rtl::TStringList out;
  out.Add("earlier");
  kf::RunDosCommand("cmd /c printf 'a\\nb\\r\\nc'; echo err 1>&2", &out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"earlier", "a", "b", "cerr"}));
  EXPECT_EQ(Capture("cmd /c printf 'x\\n\\ny\\r\\r\\n'"),
            (std::vector<std::string>{"x", "", "y", ""}));
  EXPECT_EQ(Capture("cmd /c printf 'a\\000b\\n'"), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(Capture("cmd /c true"), (std::vector<std::string>{}));
}

TEST_F(Processes, ALineArrivingInSeveralChunksIsOneLine) {
  // The pauses make the command's output arrive in separate reads.
  EXPECT_EQ(Capture("cmd /c printf abc; sleep 0.3; printf 'def\\r'; sleep 0.3; printf '\\nghi'"),
            (std::vector<std::string>{"abcdef", "ghi"}));
}

TEST_F(Processes, AMegabyteOfOutputArrivesLineForLineExactlyOnce) {
  ExpectTheMegabyteLines(Capture("cmd /c seq -f 'line %06g " + kMegabyteFiller + "' 1 " +
                                 std::to_string(kMegabyteLines)));
}

TEST_F(Processes, TheCommandReadsAnEmptyClosedInput) {
  EXPECT_EQ(Capture("cmd /c cat; read x; echo \"got:$x\""), (std::vector<std::string>{"got:"}));
}

TEST_F(Processes, AProgramLeftInTheBackgroundIsNotWaitedFor) {
  // The background sleep keeps the pipe open; the capture ends with the command.
  EXPECT_EQ(Capture("cmd /c sleep 30 & echo started"), (std::vector<std::string>{"started"}));
}

#else
// Windows: the children are the system's cmd.exe and this test program run again with one
// part of the suite ProcessesChild selected through the environment (GTEST_FILTER, brief
// output), so that its command line holds only what the call under test put there. The
// variable ZUV_TEST_MARKER names the file a child part writes.

constexpr const char* kChildVar = "ZUV_TEST_PROCESSES_CHILD";
constexpr const char* kMarkerVar = "ZUV_TEST_MARKER";

// This program's full name (no blank in it: some calls here take it unquoted).
std::string SelfPath() { return fs::path(__argv[0]).string(); }

// In a child part: its arguments as the C run-time split the command line. False when the
// part runs on its own, not as a child.
bool ChildArgs(std::vector<std::string>& Args) {
  if (std::getenv(kChildVar) == nullptr) return false;
  Args.assign(__argv + 1, __argv + __argc);
  return true;
}
fs::path Marker() { return fs::path(std::getenv(kMarkerVar)); }
// Writes Text to the marker file whole (through a rename, so a waiting reader never sees a part).
void Mark(const std::string& Text) {
  zuv::test::WriteHostFile(Marker().string() + ".tmp", Text);
  fs::rename(Marker().string() + ".tmp", Marker());
}
// Writes Bytes to the standard output untranslated.
void Out(std::string_view Bytes) {
  std::fwrite(Bytes.data(), 1, Bytes.size(), stdout);
  std::fflush(stdout);
}
// Ends the child at once, before the test framework writes anything more.
[[noreturn]] void Done(int Code = 0) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(Code);
}

// Writes its arguments, each followed by "|", to the marker.
TEST(ProcessesChild, DISABLED_Record) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  std::string text;
  for (const std::string& a : args) text += a + "|";
  Mark(text);
  Done();
}

// Writes the number of its arguments.
TEST(ProcessesChild, DISABLED_Count) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  Mark(std::to_string(args.size()));
  Done();
}

// Writes its working folder to the marker after a pause and fails with 3.
TEST(ProcessesChild, DISABLED_Folder) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Mark(fs::current_path().string());
  Done(3);
}

// Writes one of the canned outputs, chosen by its argument, to its standard output and error.
TEST(ProcessesChild, DISABLED_Text) {
  std::vector<std::string> args;
  if (!ChildArgs(args) || args.empty()) return;
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  const int which = std::atoi(args[0].c_str());
  if (which == 0) {
    Out("a\nb\r\nc");
    std::fputs("err\n", stderr);
  } else if (which == 1) {
    Out("x\n\ny\r\r\n");
  } else if (which == 2) {
    Out(std::string_view("a\0b\n", 4));
  } else if (which == 3) {
    // Pauses between the parts make them arrive in separate reads.
    Out("abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Out("def\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Out("\nghi");
  } else if (which == 4) {
    std::string all;
    char head[32];
    for (int i = 1; i <= kMegabyteLines; ++i) {
      std::snprintf(head, sizeof head, "line %06d ", i);
      all += head + kMegabyteFiller + "\n";
    }
    Out(all);
  }
  Done();
}

// Reads its input to its end and writes "got:" and what it read.
TEST(ProcessesChild, DISABLED_Input) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  std::string got;
  char buffer[256];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) got.append(buffer, n);
  Out("got:" + got + "\n");
  Done();
}

// Stays until the marker file exists (at most 30 s).
TEST(ProcessesChild, DISABLED_Stay) {
  std::vector<std::string> args;
  if (!ChildArgs(args)) return;
  for (int i = 0; i < 3000 && !fs::exists(Marker()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  Done();
}

// A fresh folder as the current one; the environment that makes a start of this program run
// the child part Part, with the marker in the folder.
class Processes : public ::testing::Test {
 protected:
  void Child(const char* Part) {
    filter_.emplace("GTEST_FILTER", std::string("ProcessesChild.DISABLED_") + Part);
  }
  fs::path Mark() const { return drive_.Host("marker.txt"); }
  std::string Recorded() { return AwaitFile(Mark()); }
  void Forget() { fs::remove(Mark()); }
  std::string Self() const { return SelfPath(); }
  std::string QuotedSelf() const { return "\"" + SelfPath() + "\""; }

  zuv::test::TempDrive drive_;
  zuv::test::ScopedEnv child_{kChildVar, "1"};
  zuv::test::ScopedEnv marker_{kMarkerVar, drive_.Host("marker.txt").string()};
  zuv::test::ScopedEnv disabled_{"GTEST_ALSO_RUN_DISABLED_TESTS", "1"};
  zuv::test::ScopedEnv brief_{"GTEST_BRIEF", "1"};
  std::optional<zuv::test::ScopedEnv> filter_;
};

TEST_F(Processes, CaptureAppendsStdoutAndStderrLinesBehindEarlierOnes) {
  Child("Text");
  rtl::TStringList out;
  out.Add("earlier");
  kf::RunDosCommand(Self() + " 0", &out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"earlier", "a", "b", "cerr"}));
  EXPECT_EQ(Capture(Self() + " 1"), (std::vector<std::string>{"x", "", "y", ""}));
  EXPECT_EQ(Capture(Self() + " 2"), (std::vector<std::string>{"ab"}));
  EXPECT_EQ(Capture("cmd /c exit 0"), (std::vector<std::string>{}));
}

TEST_F(Processes, ALineArrivingInSeveralChunksIsOneLine) {
  Child("Text");
  EXPECT_EQ(Capture(Self() + " 3"), (std::vector<std::string>{"abcdef", "ghi"}));
}

TEST_F(Processes, AMegabyteOfOutputArrivesLineForLineExactlyOnce) {
  Child("Text");
  ExpectTheMegabyteLines(Capture(Self() + " 4"));
}

TEST_F(Processes, TheCommandReadsAnEmptyClosedInput) {
  Child("Input");
  EXPECT_EQ(Capture(Self()), (std::vector<std::string>{"got:"}));
}

TEST_F(Processes, AProgramLeftInTheBackgroundIsNotWaitedFor) {
  // The program started in the background keeps the pipe open (until the marker exists); the
  // capture ends with the command.
  Child("Stay");
  EXPECT_EQ(Capture("cmd /c start \"\" /b " + QuotedSelf() + "& echo started"),
            (std::vector<std::string>{"started"}));
  drive_.Put("marker.txt", "stop");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}
#endif  // _WIN32

TEST_F(Processes, TheHourglassShowsWhileCapturingAndTheDefaultCursorAfterwards) {
  rtl::TStringList out;
  std::vector<vcl::TCursor> seen;
  out.SetOnChange([&](rtl::TObject*) { seen.push_back(vcl::Screen->Cursor()); });
  vcl::Screen->SetCursor(vcl::crArrow);
  kf::RunDosCommand("cmd /c echo one", &out);
  EXPECT_EQ(seen, (std::vector<vcl::TCursor>{vcl::crHourGlass}));
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);

  // A command that cannot start leaves the list as it was, and the default cursor.
  vcl::Screen->SetCursor(vcl::crArrow);
  kf::RunDosCommand("C:\\no\\such\\program.exe", &out);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"one"}));
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
  kf::RunDosCommand("cmd /c echo ignored", nullptr);
  EXPECT_FALSE(kf::CaptureDosCommand("C:\\no\\such\\program.exe", &out));
  EXPECT_TRUE(kf::CaptureDosCommand("cmd /c exit 5", &out));
  EXPECT_EQ(out.Count(), 1);
}

TEST_F(Processes, ErrorsOfTheListPassThroughAndTheCursorIsReset) {
  rtl::TStringList out;
  out.SetSorted(true);
  out.SetDuplicates(rtl::dupError);
#ifdef _WIN32
  const char* twice = "cmd /c echo same& echo same";
#else
  const char* twice = "cmd /c echo same; echo same";
#endif
  EXPECT_THROW(kf::RunDosCommand(twice, &out), rtl::EStringListError);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"same"}));
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

#ifndef _WIN32
// ---------------------------------------------------------------------------------------
// Starting programs

TEST_F(Processes, WinExecExWRunsInTheFolderOfTheCommandLineAndWaits) {
  // Writes its working folder to the host file named by its argument and fails.
  Script("tools/where", "sleep 0.2; pwd > \"$1\"; exit 3");
  const std::string mark = drive_.Host("mark.txt").string();
  EXPECT_EQ(kf::WinExecExW("C:\\tools\\where " + mark, 1), 1);
  std::ifstream in(mark);  // already there: the call waited
  std::string folder;
  std::getline(in, folder);
  EXPECT_EQ(folder, drive_.Host("tools").string());
  in.close();

  fs::remove(mark);
  EXPECT_EQ(kf::CmdEx("C:\\tools\\where " + mark, 1), 1);
  in.open(mark);
  std::getline(in, folder);
  EXPECT_EQ(fs::path(folder), drive_.Folder());

  EXPECT_EQ(kf::WinExecExW("C:\\tools\\missing.exe", 1), 0);
  EXPECT_EQ(kf::CmdEx("no-such-program-anywhere", 1), 0);
}

TEST_F(Processes, RunExeStartsTheFileWithoutATrailingBlank) {
  // The file name is not quoted: a name without blanks only.
  Script("bin/count",
         "printf '%s' \"$#\" > \"$(dirname \"$0\")/n.tmp\"; "
         "mv \"$(dirname \"$0\")/n.tmp\" \"$(dirname \"$0\")/n.txt\"");
  kf::RunExe("C:\\bin\\count", "");
  EXPECT_EQ(AwaitFile(drive_.Host("bin/n.txt")), "0");
  fs::remove(drive_.Host("bin/n.txt"));
  kf::RunExe("C:\\bin\\count", "a \"b c\"");
  EXPECT_EQ(AwaitFile(drive_.Host("bin/n.txt")), "2");
}

TEST_F(Processes, RunExe2AndRunFileGoThroughTheShell) {
  kf::RunExe2("C:\\my bin\\rec", "x \"y z\"", 1);
  EXPECT_EQ(Recorded(), "x|y z|");
  Forget();
  EXPECT_GT(kf::RunFile("C:\\my bin\\rec", "w"), 32);
  EXPECT_EQ(Recorded(), "w|");
  drive_.Put("docs/report.txt", "r");
  EXPECT_GT(kf::RunFile("C:\\docs\\report.txt", ""), 32);
  EXPECT_EQ(Opened(), drive_.Host("docs/report.txt").string() + "\n");
  EXPECT_EQ(kf::RunFile("C:\\docs\\missing.txt", ""), 2);
  EXPECT_EQ(kf::RunFile("C:\\nowhere\\missing.txt", ""), 3);
}

TEST_F(Processes, RunDosRunsTheCommandThroughTheInterpreter) {
  const fs::path marker = drive_.Host("dos.txt");
  kf::RunDos("echo dos > '" + marker.string() + "'", 0);
  EXPECT_EQ(AwaitFile(marker), "dos\n");
}

// ---------------------------------------------------------------------------------------
// Explorer and browser

TEST_F(Processes, OpenDirAndOpenFileDirOpenTheFolder) {
  drive_.Put("data/file.txt", "f");
  kf::OpenDir("C:\\data", true);
  EXPECT_EQ(Opened(), drive_.Host("data").string() + "\n");
  Forget();
  kf::OpenDir("C:\\data\\", false);
  EXPECT_EQ(Opened(), drive_.Host("data").string() + "\n");
  Forget();
  // Without a file manager on the session bus, the folder that holds the file opens.
  kf::OpenFileDir("C:\\data\\file.txt", false);
  EXPECT_EQ(Opened(), drive_.Host("data").string() + "\n");
}

TEST_F(Processes, OpenUrlStartsTheRegisteredBrowserWithTheQuotedAddressAlone) {
  for (const win::DWORD type : {win::REG_SZ, win::REG_EXPAND_SZ}) {
    const BrowserCommand command("\"C:\\my bin\\rec\" -osint -url \"%1\"", type);
    EXPECT_TRUE(kf::OpenUrl("http://example.com/a b?c=1&d=2"));
    // One argument, the address: the value's own arguments are not passed on.
    EXPECT_EQ(Recorded(), "http://example.com/a b?c=1&d=2|");
    Forget();
  }
}

TEST_F(Processes, OpenUrlFallsBackToTheShellsBrowser) {
  struct Case {
    const char* Why;
    const char* Command;
    win::DWORD Type;
  };
  const Case cases[] = {
      {"no key", nullptr, win::REG_SZ},
      {"no quoted path", "C:\\my bin\\rec \"%1\"", win::REG_SZ},
      {"quote at the start only", "\" C:\\my bin\\rec", win::REG_SZ},
      {"no such file", "\"C:\\nowhere\\browser.exe\" \"%1\"", win::REG_SZ},
      {"a folder", "\"C:\\my bin\" \"%1\"", win::REG_SZ},
      {"not a string", "\"C:\\my bin\\rec\" \"%1\"", win::REG_BINARY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Why);
    const BrowserCommand command(c.Command, c.Type);
    EXPECT_TRUE(kf::OpenUrl("http://example.com/x"));
    EXPECT_EQ(Opened(), "http://example.com/x\n");
    EXPECT_FALSE(fs::exists(drive_.Host("my bin/out.txt")));
    Forget();
  }
}

TEST_F(Processes, OpenUrlRefusesAnAddressWithAQuoteAndStartsNothing) {
  const BrowserCommand command("\"C:\\my bin\\rec\" \"%1\"");
  EXPECT_FALSE(kf::OpenUrl("http://example.com/\" & touch pwned"));
  EXPECT_FALSE(kf::OpenUrl("\""));
  const BrowserCommand none(nullptr);
  EXPECT_FALSE(kf::OpenUrl("x\"y"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(drive_.Host("my bin/out.txt")));
  EXPECT_FALSE(fs::exists(drive_.Host("fakebin/xdg-open.out")));
}

TEST_F(Processes, OpenUrlWithIEQuotesTheAddressAndRefusesQuotes) {
  EXPECT_TRUE(kf::OpenUrlWithIE("http://example.com/a b?c=1&d=2"));
  EXPECT_EQ(Opened(), "http://example.com/a b?c=1&d=2\n");
  Forget();
  EXPECT_FALSE(kf::OpenUrlWithIE("http://example.com/\" & touch pwned"));
  EXPECT_FALSE(kf::OpenUrlWithIE("\""));
}

#else
// ---------------------------------------------------------------------------------------
// Starting programs (Windows: this program as the child)

TEST_F(Processes, WinExecExWRunsInTheFolderOfTheCommandLineAndWaits) {
  Child("Folder");
  // The folder of the command line is the text before its last backslash: the program's name
  // goes unquoted and without arguments.
  ASSERT_EQ(Self().find(' '), std::string::npos) << Self();
  EXPECT_EQ(kf::WinExecExW(Self(), 1), 1);
  const std::string folder = zuv::test::ReadHostFile(Mark());  // already there: the call waited
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(fs::equivalent(folder, fs::path(Self()).parent_path())) << folder;

  Forget();
  EXPECT_EQ(kf::CmdEx(Self(), 1), 1);
  const std::string own = zuv::test::ReadHostFile(Mark());
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(fs::equivalent(own, drive_.Folder())) << own;

  EXPECT_EQ(kf::WinExecExW(drive_.Name("tools/missing.exe"), 1), 0);
  EXPECT_EQ(kf::CmdEx("no-such-program-anywhere", 1), 0);
}

TEST_F(Processes, RunExeStartsTheFileWithoutATrailingBlank) {
  Child("Count");
  // The file name is not quoted: a name without blanks only.
  ASSERT_EQ(Self().find(' '), std::string::npos) << Self();
  kf::RunExe(Self(), "");
  EXPECT_EQ(Recorded(), "0");
  Forget();
  kf::RunExe(Self(), "a \"b c\"");
  EXPECT_EQ(Recorded(), "2");
}

TEST_F(Processes, RunExe2AndRunFileGoThroughTheShell) {
  Child("Record");
  kf::RunExe2(Self(), "x \"y z\"", 1);
  EXPECT_EQ(Recorded(), "x|y z|");
  Forget();
  EXPECT_GT(kf::RunFile(Self(), "w"), 32);
  EXPECT_EQ(Recorded(), "w|");
  EXPECT_EQ(kf::RunFile(drive_.Name("docs/missing.txt"), ""), 2);
  // A document in a folder that does not exist: Windows reports the missing path (3); Wine
  // 8.0 reports a missing file (2).
  EXPECT_EQ(kf::RunFile(drive_.Name("nowhere/missing.txt"), ""), zuv::test::UnderWine() ? 2 : 3);
}

TEST_F(Processes, RunDosRunsTheCommandThroughTheInterpreter) {
  const fs::path marker = drive_.Host("dos.txt");
  kf::RunDos("echo dos>\"" + marker.string() + "\"", 0);
  EXPECT_EQ(AwaitFile(marker), "dos\r\n");
}

// ---------------------------------------------------------------------------------------
// Browser (Windows: the registered browser is this program; what opens the shell's own
// browser or explorer opens real windows, which only the Linux tests watch)

TEST_F(Processes, OpenUrlStartsTheRegisteredBrowserWithTheQuotedAddressAlone) {
  Child("Record");
  const std::string value = QuotedSelf() + " -osint -url \"%1\"";
  for (const win::DWORD type : {win::REG_SZ, win::REG_EXPAND_SZ}) {
    const BrowserCommand command(value.c_str(), type);
    EXPECT_TRUE(kf::OpenUrl("http://example.com/a b?c=1&d=2"));
    // One argument, the address: the value's own arguments are not passed on.
    EXPECT_EQ(Recorded(), "http://example.com/a b?c=1&d=2|");
    Forget();
  }
}

TEST_F(Processes, OpenUrlRefusesAnAddressWithAQuoteAndStartsNothing) {
  Child("Record");
  const std::string value = QuotedSelf() + " \"%1\"";
  const BrowserCommand command(value.c_str());
  EXPECT_FALSE(kf::OpenUrl("http://example.com/\" & touch pwned"));
  EXPECT_FALSE(kf::OpenUrl("\""));
  const BrowserCommand none(nullptr);
  EXPECT_FALSE(kf::OpenUrl("x\"y"));
  EXPECT_FALSE(kf::OpenUrlWithIE("http://example.com/\" & touch pwned"));
  EXPECT_FALSE(kf::OpenUrlWithIE("\""));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(fs::exists(Mark()));
}
#endif  // _WIN32

// ---------------------------------------------------------------------------------------
// Processes behind windows

#ifdef _WIN32
constexpr int kClosedOnItsOwn = 9;  // the Windows child's exit code after its window closed
#endif

uint32_t OwnProcessId() {
#ifdef _WIN32
  return win::GetCurrentProcessId();
#else
  return static_cast<uint32_t>(::getpid());
#endif
}

// The child's part: owns a top-level window of the class given; "stubborn" ignores WM_CLOSE.
TEST(ProcessWindowChild, DISABLED_Owner) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  const std::size_t bar = arg.find('|');
  static std::string cls;
  cls = arg.substr(0, bar);
  static bool stubborn;
  stubborn = arg.substr(bar + 1) == "stubborn";
  win::WNDCLASSA wc;
  wc.lpfnWndProc = [](win::HWND H, win::UINT Msg, win::WPARAM W, win::LPARAM L) -> win::LRESULT {
    if (Msg == win::WM_CLOSE && stubborn) return 0;
    if (Msg == win::WM_DESTROY) win::PostQuitMessage(0);
    return win::DefWindowProcA(H, Msg, W, L);
  };
  wc.lpszClassName = cls.c_str();
  ASSERT_NE(win::RegisterClassA(&wc), 0);
  // Its title is its process id.
  const std::string title = std::to_string(OwnProcessId());
  ASSERT_NE(win::CreateWindowExA(0, cls.c_str(), title.c_str(), 0, 0, 0, 0, 0, 0, 0, 0, nullptr),
            0);
  win::MSG msg;
  while (win::GetMessageA(&msg, 0, 0, 0) > 0) win::DispatchMessageA(&msg);
#ifdef _WIN32
  // Windows gives a terminated process the exit code its killer chose (0 from KillProcess), so
  // a child that ended on its own says so with a code of its own.
  std::fflush(stdout);
  std::_Exit(kClosedOnItsOwn);
#endif
}

class WindowProcess : public ::testing::Test {
 protected:
  win::HWND Start(const std::string& Mode) {
    cls_ = "ZuvKill" + std::to_string(OwnProcessId()) + Mode;
    EXPECT_TRUE(child_.Start("ProcessWindowChild.DISABLED_Owner", cls_ + "|" + Mode));
    win::HWND h = 0;
    EXPECT_TRUE(
        zuv::test::WaitUntil([&] { return (h = win::FindWindowA(cls_.c_str(), nullptr)) != 0; }));
    return h;
  }
  int Finish() { return child_.Finish(); }

  std::string cls_;
  zuv::test::ChildProcess child_;
};

TEST_F(WindowProcess, GetProcessIdNamesTheWindowsProcess) {
  const win::HWND h = Start("polite");
#ifdef _WIN32
  // The Windows child process has no id outside it: the window's title carries it.
  char title[32] = {};
  ASSERT_GT(win::GetWindowTextA(h, title, sizeof title), 0);
  EXPECT_EQ(std::to_string(kf::GetProcessId(h)), title);
#else
  EXPECT_EQ(kf::GetProcessId(h), static_cast<uint32_t>(child_.Pid()));
#endif
  EXPECT_EQ(kf::GetProcessId(0), 0u);
  EXPECT_EQ(kf::GetProcessId(0x7ffffff0), 0u);
}

TEST_F(WindowProcess, KillProcessFirstAsksTheWindowToClose) {
  const win::HWND h = Start("polite");
  kf::KillProcess(h);
#ifdef _WIN32
  EXPECT_EQ(Finish(), kClosedOnItsOwn);  // it closed and ended on its own
#else
  EXPECT_EQ(Finish(), 0);   // it closed and ended on its own
#endif
}

TEST_F(WindowProcess, KillProcessKillsAProcessWhoseWindowStays) {
  const win::HWND h = Start("stubborn");
  kf::KillProcess(h);
#ifdef _WIN32
  EXPECT_EQ(Finish(), 0);  // killed: TerminateProcess with the code 0 KillProcess gives
#else
  EXPECT_EQ(Finish(), -1);  // killed
#endif
  kf::KillProcess(0);  // an invalid window: nothing happens
}

// ---------------------------------------------------------------------------------------
// Folder dialog

TEST_F(Processes, SelectPathAsksTheDialogServiceAndAddsTheBackslash) {
  fs::create_directories(drive_.Host("data/sub"));
  zuv::test::RecordingDialogs dialogs;
  dialogs.Answer({vcl::IDOK, drive_.Name("data/sub")});
  EXPECT_EQ(kf::SelectPath("Choose", drive_.Name("data"), drive_.Name("data/sub")),
            drive_.Name("data/sub") + "\\");
  dialogs.Answer({vcl::IDCANCEL, {}});
  EXPECT_EQ(kf::SelectPath("Choose", "", drive_.Name("missing")), "");
  // The dialog cannot leave its root.
  dialogs.Answer({vcl::IDOK, drive_.Name("elsewhere")});
  EXPECT_EQ(kf::SelectPath("Choose", drive_.Name("data"), ""), "");
  // A root that names no folder leaves the dialog without one.
  dialogs.Answer({vcl::IDOK, drive_.Name("elsewhere") + "\\"});
  EXPECT_EQ(kf::SelectPath("Choose", drive_.Name("nothing"), ""), drive_.Name("elsewhere") + "\\");

  const auto& r = dialogs.Requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Kind, vcl::TDialogKind::Folder);
  EXPECT_EQ(r[0].Caption, "Choose");
  EXPECT_EQ(r[0].Root, drive_.Name("data") + "\\");
  EXPECT_EQ(r[0].InitialDir, drive_.Name("data/sub") + "\\");
  EXPECT_EQ(r[1].InitialDir, "");  // not an existing folder: the dialog's own default
  EXPECT_EQ(r[3].Root, "");
}

}  // namespace
