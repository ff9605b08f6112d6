#include "zuvedazaro/platform/win/window/window.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/hostfiles.h"
#include "threads/spawn.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/win/kernel/sync.h"

namespace {

using namespace zuv::win;
using zuv::test::ReadHostFile;
using zuv::test::WaitUntil;

using zuv::test::UniqueName;

// ---------------------------------------------------------------------------------------
// A window of this process whose procedure records what it gets.

struct Seen {
  std::vector<std::string> Texts;  // WM_COPYDATA payloads, WM_USER as "user N"
  std::atomic<DWORD> HandlerThread{0};
  std::atomic<DWORD> Sender{0};
};
Seen* g_seen = nullptr;

LRESULT RecordingProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
      g_seen->Texts.emplace_back(static_cast<const char*>(cds->lpData), cds->cbData);
      g_seen->HandlerThread = GetCurrentThreadId();
      g_seen->Sender = GetSendingProcessId();
      return static_cast<LRESULT>(cds->cbData) + 1000;
    }
    case WM_USER:
      g_seen->Texts.push_back("user " + std::to_string(W));
      g_seen->HandlerThread = GetCurrentThreadId();
      return 7;
  }
  return DefWindowProcA(H, Msg, W, L);
}

class LocalWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    g_seen = &seen_;
    cls_ = UniqueName("ZuvTestWnd");
    WNDCLASSA wc;
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = cls_.c_str();
    ASSERT_NE(RegisterClassA(&wc), 0);
    hwnd_ = CreateWindowExA(0, cls_.c_str(), "title", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    ASSERT_NE(hwnd_, 0);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    UnregisterClassA(cls_.c_str(), 0);
    g_seen = nullptr;
  }

  Seen seen_;
  std::string cls_;
  HWND hwnd_ = 0;
};

TEST_F(LocalWindow, FindIsWindowAndOwner) {
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(FindWindowA(cls_.c_str(), nullptr), hwnd_);
  // Class names compare without regard to case; a given title must match exactly.
  std::string upper = cls_;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(FindWindowA(upper.c_str(), "title"), hwnd_);
  EXPECT_EQ(FindWindowA(cls_.c_str(), "other"), 0);
  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(hwnd_, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  char name[64];
  EXPECT_EQ(GetClassNameA(hwnd_, name, sizeof name), static_cast<int>(cls_.size()));
  EXPECT_EQ(std::string(name), cls_);

  EXPECT_TRUE(DestroyWindow(hwnd_));
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(FindWindowA(cls_.c_str(), nullptr), 0);
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST(WindowClass, RegistrationErrors) {
  const std::string cls = UniqueName("ZuvDup");
  WNDCLASSA wc;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = cls.c_str();
  ASSERT_NE(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  WNDCLASSA noproc;
  noproc.lpszClassName = "ZuvNoProc";
  EXPECT_EQ(RegisterClassA(&noproc), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateWindowExA(0, "ZuvNoSuchClass", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  EXPECT_TRUE(UnregisterClassA(cls.c_str(), 0));
}

TEST_F(LocalWindow, SendFromAnotherThreadWaitsForTheOwnersMessageProcessing) {
  std::atomic<bool> done{false};
  std::atomic<LRESULT> result{0};
  std::thread sender([&] {
    const std::string text = "hello";
    COPYDATASTRUCT cds;
    cds.cbData = static_cast<DWORD>(text.size());
    cds.lpData = const_cast<char*>(text.data());
    result = SendMessageA(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
    done = true;
  });
  // Nothing is handled until this thread lets its messages through.
  zuv::rtl::Sleep(50);
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(seen_.Texts.empty());
  ASSERT_TRUE(WaitUntil([&] {
    zuv::vcl::Application->ProcessMessages();
    return done.load();
  }));
  sender.join();
  EXPECT_EQ(result.load(), 1005);
  ASSERT_EQ(seen_.Texts.size(), 1u);
  EXPECT_EQ(seen_.Texts[0], "hello");
  EXPECT_EQ(seen_.HandlerThread.load(), GetCurrentThreadId());
  EXPECT_EQ(seen_.Sender.load(), GetCurrentProcessId());
}

TEST_F(LocalWindow, PostReturnsAtOnceAndKeepsOrder) {
  std::thread([&] {
    for (WPARAM i = 1; i <= 3; ++i) EXPECT_TRUE(PostMessageA(hwnd_, WM_USER, i, 0));
  }).join();
  EXPECT_TRUE(seen_.Texts.empty());
  zuv::vcl::Application->ProcessMessages();
  EXPECT_EQ(seen_.Texts, (std::vector<std::string>{"user 1", "user 2", "user 3"}));
  // Copy data needs the sender's memory while it is handled: it cannot be posted.
  EXPECT_FALSE(PostMessageA(hwnd_, WM_COPYDATA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocalWindow, SendTimeoutGivesUpOnAThreadThatDoesNotPump) {
  std::atomic<LRESULT> ok{1};
  std::atomic<DWORD> error{0};
  std::thread([&] {
    DWORD_PTR r = 0;
    ok = SendMessageTimeoutA(hwnd_, WM_USER, 9, 0, SMTO_NORMAL, 50, &r);
    error = GetLastError();
  }).join();
  EXPECT_EQ(ok.load(), 0);
  EXPECT_EQ(error.load(), ERROR_TIMEOUT);
  // The abandoned message is not delivered later.
  zuv::vcl::Application->ProcessMessages();
  EXPECT_TRUE(seen_.Texts.empty());
}

TEST_F(LocalWindow, CloseFromAnotherThreadDestroysTheWindow) {
  std::thread closer([&] { SendMessageA(hwnd_, WM_CLOSE, 0, 0); });
  ASSERT_TRUE(WaitUntil([&] {
    zuv::vcl::Application->ProcessMessages();
    return !IsWindow(hwnd_);
  }));
  closer.join();
}

TEST(MessageLoop, RunEndsOnQuit) {
  zuv::vcl::TApplication app;
  std::thread([&] {
    HWND h = app.Handle();
    ASSERT_NE(h, 0);
    PostQuitMessage(0);
    app.Run();
    EXPECT_TRUE(app.Terminated());
    DestroyWindow(h);
  }).join();
}

// ---------------------------------------------------------------------------------------
// Windows of another process

// The child's part: owns a top-level window of class CLASS, appends what it receives to LOG,
// and runs its message loop until the window is closed. With MODE "stall" it lets no message
// through for 1.5 seconds after the window exists.
std::string g_child_log;

LRESULT ChildProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  switch (Msg) {
    case WM_COPYDATA: {
      const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(L);
      std::ofstream(g_child_log, std::ios::app)
          << "data " << cds->dwData << " "
          << std::string(static_cast<const char*>(cds->lpData), cds->cbData) << "\n";
      return static_cast<LRESULT>(GetSendingProcessId());
    }
    case WM_USER:
      std::ofstream(g_child_log, std::ios::app) << "user " << W << " " << L << "\n";
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(H, Msg, W, L);
}

TEST(WindowChild, DISABLED_Owner) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) GTEST_SKIP();
  std::istringstream parts(arg);
  std::string cls, mode;
  std::getline(parts, cls, '|');
  std::getline(parts, g_child_log, '|');
  std::getline(parts, mode, '|');
  WNDCLASSA wc;
  wc.lpfnWndProc = &ChildProc;
  wc.lpszClassName = cls.c_str();
  ASSERT_NE(RegisterClassA(&wc), 0);
  ASSERT_NE(CreateWindowExA(0, cls.c_str(), "child", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  if (mode == "stall") zuv::rtl::Sleep(1500);
  MSG msg;
  while (GetMessageA(&msg, 0, 0, 0) > 0) DispatchMessageA(&msg);
}

class OtherProcess : public ::testing::Test {
 protected:
  void Start(const char* Mode = "") {
    cls_ = UniqueName("ZuvRemote");
    log_ = std::string(std::getenv("TMPDIR")) + "/" + cls_ + ".log";
    ASSERT_TRUE(child_.Start("WindowChild.DISABLED_Owner", cls_ + "|" + log_ + "|" + Mode));
    ASSERT_TRUE(WaitUntil([&] { return (hwnd_ = FindWindowA(cls_.c_str(), nullptr)) != 0; }));
  }
  int Finish() { return child_.Finish(); }

  std::string cls_;
  std::string log_;
  zuv::test::ChildProcess child_;
  HWND hwnd_ = 0;
};

TEST_F(OtherProcess, CopyDataPostAndCloseReachItsWindow) {
  Start();
  EXPECT_TRUE(IsWindow(hwnd_));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(hwnd_, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(child_.Pid()));
  char text[16];
  EXPECT_EQ(GetWindowTextA(hwnd_, text, sizeof text), 5);
  EXPECT_EQ(std::string(text), "child");

  // The record is copied into the receiver, which sees who sent it.
  const std::string first = "first text";
  COPYDATASTRUCT cds;
  cds.dwData = 42;
  cds.cbData = static_cast<DWORD>(first.size());
  cds.lpData = const_cast<char*>(first.data());
  EXPECT_EQ(SendMessageA(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds)),
            static_cast<LRESULT>(GetCurrentProcessId()));
  EXPECT_TRUE(PostMessageA(hwnd_, WM_USER, 5, -6));
  // A posted message waits in the queue while sent ones go first, and the window's close would
  // drop it: let the owner take it before sending more.
  EXPECT_TRUE(
      WaitUntil([&] { return ReadHostFile(log_).find("user 5 -6\n") != std::string::npos; }));
  const std::string second(100000, 'x');
  cds.dwData = 7;
  cds.cbData = static_cast<DWORD>(second.size());
  cds.lpData = const_cast<char*>(second.data());
  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                5000, &result),
            0);
  EXPECT_EQ(result, static_cast<DWORD_PTR>(GetCurrentProcessId()));

  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, &result), 0);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(ReadHostFile(log_), "data 42 first text\nuser 5 -6\ndata 7 " + second + "\n");
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(FindWindowA(cls_.c_str(), nullptr), 0);
}

TEST_F(OtherProcess, SendWaitsUntilTheOwnerHandlesIt) {
  Start("stall");
  DWORD_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutA(hwnd_, WM_USER, 1, 0, SMTO_NORMAL, 100, &result), 0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Without a time limit the sender waits out the stall.
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER, 2, 0), 0);
  EXPECT_NE(ReadHostFile(log_).find("user 2 0\n"), std::string::npos);
  SendMessageA(hwnd_, WM_CLOSE, 0, 0);
  EXPECT_EQ(Finish(), 0);
}

TEST_F(OtherProcess, AWindowWhoseProcessDiedIsDropped) {
  Start();
  const std::string folder = UserRuntimeFolder("windows");
  child_.Kill();
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(FindWindowA(cls_.c_str(), nullptr), 0);
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    EXPECT_EQ(e.path().filename().string().rfind(
                  [&] {
                    char buf[24];
                    std::snprintf(buf, sizeof buf, "%016llx",
                                  static_cast<unsigned long long>(hwnd_));
                    return std::string(buf);
                  }(),
                  0),
              std::string::npos)
        << e.path();
  }
}

// The other user's part: exit code 0 when none of this user's windows can be reached.
TEST(WindowChild, DISABLED_OtherUser) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) GTEST_SKIP();
  const std::string cls = arg.substr(0, arg.find('|'));
  const std::string socket_path = arg.substr(arg.find('|') + 1);
  if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(10);
  if (FindWindowA(cls.c_str(), nullptr) != 0) std::_Exit(1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", socket_path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) std::_Exit(2);
  std::_Exit(0);
}

TEST(WindowRights, AnotherUserCannotReachTheWindows) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a part as another user";
  const std::string cls = UniqueName("ZuvPrivate");
  WNDCLASSA wc;
  wc.lpfnWndProc = &DefWindowProcA;
  wc.lpszClassName = cls.c_str();
  ASSERT_NE(RegisterClassA(&wc), 0);
  const HWND h = CreateWindowExA(0, cls.c_str(), "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(h, 0);
  const std::string folder = UserRuntimeFolder("windows");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  const std::string sock = folder + "/" + hex + ".sock";
  ASSERT_EQ(::lstat(sock.c_str(), &st), 0);
  const pid_t child = zuv::test::SpawnChild("WindowChild.DISABLED_OtherUser", cls + "|" + sock);
  ASSERT_GT(child, 0);
  EXPECT_EQ(zuv::test::WaitChild(child), 0);
  DestroyWindow(h);
}

}  // namespace
