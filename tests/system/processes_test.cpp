// Starting programs and documents, capturing console output, closing and killing the process
// behind a window, the explorer and browser calls, and the folder dialog.
#include "zuvedazaro/system/processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/recording_dialogs.h"
#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "threads/spawn.h"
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
  const int count = 16384;  // lines of 64 bytes: 1 MiB
  const std::string filler(51, 'x');
  const std::vector<std::string> lines =
      Capture("cmd /c seq -f 'line %06g " + filler + "' 1 " + std::to_string(count));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    char head[32];
    std::snprintf(head, sizeof head, "line %06d ", i + 1);
    ASSERT_EQ(lines[i], head + filler) << i;
  }
}

TEST_F(Processes, TheCommandReadsAnEmptyClosedInput) {
  EXPECT_EQ(Capture("cmd /c cat; read x; echo \"got:$x\""), (std::vector<std::string>{"got:"}));
}

TEST_F(Processes, AProgramLeftInTheBackgroundIsNotWaitedFor) {
  // The background sleep keeps the pipe open; the capture ends with the command.
  EXPECT_EQ(Capture("cmd /c sleep 30 & echo started"), (std::vector<std::string>{"started"}));
}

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
  EXPECT_THROW(kf::RunDosCommand("cmd /c echo same; echo same", &out), rtl::EStringListError);
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"same"}));
  EXPECT_EQ(vcl::Screen->Cursor(), vcl::crDefault);
}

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

// ---------------------------------------------------------------------------------------
// Processes behind windows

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
  ASSERT_NE(win::CreateWindowExA(0, cls.c_str(), "w", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  win::MSG msg;
  while (win::GetMessageA(&msg, 0, 0, 0) > 0) win::DispatchMessageA(&msg);
}

class WindowProcess : public ::testing::Test {
 protected:
  win::HWND Start(const std::string& Mode) {
    cls_ = "ZuvKill" + std::to_string(::getpid()) + Mode;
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
  EXPECT_EQ(kf::GetProcessId(h), static_cast<uint32_t>(child_.Pid()));
  EXPECT_EQ(kf::GetProcessId(0), 0u);
  EXPECT_EQ(kf::GetProcessId(0x7ffffff0), 0u);
}

TEST_F(WindowProcess, KillProcessFirstAsksTheWindowToClose) {
  const win::HWND h = Start("polite");
  kf::KillProcess(h);
  EXPECT_EQ(Finish(), 0);  // it closed and ended on its own
}

TEST_F(WindowProcess, KillProcessKillsAProcessWhoseWindowStays) {
  const win::HWND h = Start("stubborn");
  kf::KillProcess(h);
  EXPECT_EQ(Finish(), -1);  // killed
  kf::KillProcess(0);       // an invalid window: nothing happens
}

// ---------------------------------------------------------------------------------------
// Folder dialog

TEST_F(Processes, SelectPathAsksTheDialogServiceAndAddsTheBackslash) {
  fs::create_directories(drive_.Host("data/sub"));
  zuv::test::RecordingDialogs dialogs;
  dialogs.Answer({vcl::IDOK, "C:\\data\\sub"});
  EXPECT_EQ(kf::SelectPath("Choose", "C:\\data", "C:\\data\\sub"), "C:\\data\\sub\\");
  dialogs.Answer({vcl::IDCANCEL, {}});
  EXPECT_EQ(kf::SelectPath("Choose", "", "C:\\missing"), "");
  // The dialog cannot leave its root.
  dialogs.Answer({vcl::IDOK, "C:\\elsewhere"});
  EXPECT_EQ(kf::SelectPath("Choose", "C:\\data", ""), "");
  // A root that names no folder leaves the dialog without one.
  dialogs.Answer({vcl::IDOK, "C:\\elsewhere\\"});
  EXPECT_EQ(kf::SelectPath("Choose", "C:\\nothing", ""), "C:\\elsewhere\\");

  const auto& r = dialogs.Requests();
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].Kind, vcl::TDialogKind::Folder);
  EXPECT_EQ(r[0].Caption, "Choose");
  EXPECT_EQ(r[0].Root, "C:\\data\\");
  EXPECT_EQ(r[0].InitialDir, "C:\\data\\sub\\");
  EXPECT_EQ(r[1].InitialDir, "");  // not an existing folder: the dialog's own default
  EXPECT_EQ(r[3].Root, "");
}

}  // namespace
