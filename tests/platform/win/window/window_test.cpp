// Windows and messages. The contract tests run on both systems; the tests of the socket window
// table (how a hostile or silent peer meets a window's socket, the folder of the entries, the
// rights of another user) exist only on Linux, where that table stands in for the system's
// windows, and are built there only.
#include "zuvedazaro/platform/win/window/window.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/hostfiles.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "support/childprocess.h"
#include "support/hostsystem.h"
#ifndef _WIN32
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/win/kernel/sync.h"
#endif

namespace {

using namespace zuv::win;
using zuv::test::ReadHostFile;
using zuv::test::WaitUntil;

using zuv::test::UniqueName;

// Lets the messages sent and posted to this thread through.
void Pump() {
#ifdef _WIN32
  // The class library is not in the Windows build yet: the plain message loop.
  MSG msg;
  while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
#else
  zuv::vcl::Application->ProcessMessages();
#endif
}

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
      g_seen->Sender = GetSendingProcessId();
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
#ifdef _WIN32
  if (zuv::test::UnderWine()) {
    // Wine: ERROR_CLASS_DOES_NOT_EXIST (1411) for a class nobody registered.
    EXPECT_EQ(GetLastError(), 1411u);
  } else {
    // Windows: ERROR_CANNOT_FIND_WND_CLASS.
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
  }
#else
  EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
#endif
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
    Pump();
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
  Pump();
  EXPECT_EQ(seen_.Texts, (std::vector<std::string>{"user 1", "user 2", "user 3"}));
  // Copy data needs the sender's memory while it is handled: it cannot be posted.
  EXPECT_FALSE(PostMessageA(hwnd_, WM_COPYDATA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(LocalWindow, TheSenderIsKnownOnlyWhileASentMessageIsHandled) {
  EXPECT_EQ(GetSendingProcessId(), 0u) << "no message";
  seen_.Sender = 12345;
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER, 1, 0), 7);
  EXPECT_EQ(seen_.Sender.load(), GetCurrentProcessId()) << "sent by this thread";
  seen_.Sender = 12345;
  ASSERT_TRUE(PostMessageA(hwnd_, WM_USER, 2, 0));
  Pump();
  EXPECT_EQ(seen_.Sender.load(), 0u) << "posted";
  EXPECT_EQ(seen_.Texts, (std::vector<std::string>{"user 1", "user 2"}));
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
  Pump();
  EXPECT_TRUE(seen_.Texts.empty());
}

TEST_F(LocalWindow, CloseFromAnotherThreadDestroysTheWindow) {
  std::thread closer([&] { SendMessageA(hwnd_, WM_CLOSE, 0, 0); });
  ASSERT_TRUE(WaitUntil([&] {
    Pump();
    return !IsWindow(hwnd_);
  }));
  closer.join();
}

#ifndef _WIN32
// The class library's loop; the class library is not in the Windows build yet.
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
#endif

TEST(MessageLoop, GetMessageGivesThePostedMessagesThenZeroForTheQuit) {
  std::thread([] {
    EXPECT_TRUE(PostMessageA(0, WM_USER + 1, 11, 12));
    PostQuitMessage(3);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, 0, 0, 0), TRUE);
    EXPECT_EQ(msg.message, WM_USER + 1);
    EXPECT_EQ(msg.wParam, 11u);
    EXPECT_EQ(msg.lParam, 12);
    EXPECT_EQ(GetMessageA(&msg, 0, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) << "the quit is taken";
  }).join();
}

// A procedure that records what WM_CREATE brought and throws on WM_USER + 2.
std::string g_created_name;
std::string g_created_class;
void* g_created_param = nullptr;

LRESULT CreatingProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_CREATE) {
    const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(L);
    g_created_name = cs->lpszName != nullptr ? cs->lpszName : "(null)";
    g_created_class = cs->lpszClass != nullptr ? cs->lpszClass : "(null)";
    g_created_param = cs->lpCreateParams;
    return 0;
  }
  if (Msg == WM_USER + 2) throw std::runtime_error("from the procedure");
  return DefWindowProcA(H, Msg, W, L);
}

LRESULT ReplacementProc(HWND H, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_USER + 3) return 33;
  return CreatingProc(H, Msg, W, L);
}

class CreatedWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Names in the ANSI code page, beyond ASCII (1252: an e with an acute accent).
    saved_acp_ = zuv::locale::GetACP();
    ASSERT_TRUE(zuv::locale::SetACP(1252));
    cls_ = UniqueName("ZuvCreated\xE9");
    WNDCLASSA wc;
    wc.lpfnWndProc = &CreatingProc;
    wc.lpszClassName = cls_.c_str();
    ASSERT_NE(RegisterClassA(&wc), 0);
    hwnd_ = CreateWindowExA(0, cls_.c_str(), "caf\xE9", 0, 0, 0, 10, 10, 0, 0, 0, &param_);
    ASSERT_NE(hwnd_, 0);
  }
  void TearDown() override {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    UnregisterClassA(cls_.c_str(), 0);
    zuv::locale::SetACP(saved_acp_);
  }
  uint32_t saved_acp_ = 0;
  int param_ = 0;
  std::string cls_;
  HWND hwnd_ = 0;
};

TEST_F(CreatedWindow, CreateSeesTheNamesAndParameterAndTheyReadBack) {
  EXPECT_EQ(g_created_name, "caf\xE9");
  EXPECT_EQ(g_created_class, cls_);
  EXPECT_EQ(g_created_param, &param_);
  char buf[64];
  EXPECT_EQ(GetWindowTextA(hwnd_, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf), "caf\xE9");
  EXPECT_EQ(GetClassNameA(hwnd_, buf, sizeof buf), static_cast<int>(cls_.size()));
  EXPECT_EQ(std::string(buf), cls_);
  // Texts are cut to the buffer, NUL included.
  EXPECT_EQ(GetWindowTextA(hwnd_, buf, 3), 2);
  EXPECT_EQ(std::string(buf), "ca");
  EXPECT_TRUE(SetWindowTextA(hwnd_, "new \xE9"));
  EXPECT_EQ(GetWindowTextA(hwnd_, buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "new \xE9");
  EXPECT_EQ(FindWindowA(cls_.c_str(), "new \xE9"), hwnd_);
}

TEST_F(CreatedWindow, AnExceptionOfTheProcedureReachesTheCallerThatLetTheMessageThrough) {
  EXPECT_THROW(SendMessageA(hwnd_, WM_USER + 2, 0, 0), std::runtime_error);
  ASSERT_TRUE(PostMessageA(hwnd_, WM_USER + 2, 0, 0));
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, hwnd_, 0, 0, PM_REMOVE));
  EXPECT_THROW(DispatchMessageA(&msg), std::runtime_error);
  // The window lives on and the next message is handled as usual.
  EXPECT_TRUE(IsWindow(hwnd_));
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER + 3, 0, 0), 0);
}

TEST_F(CreatedWindow, TheProcedureCanBeReplacedAndTheUserDataKept) {
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&CreatingProc));
  EXPECT_EQ(SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&ReplacementProc)),
            reinterpret_cast<intptr_t>(&CreatingProc));
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER + 3, 0, 0), 33);
  EXPECT_EQ(SetWindowLongPtrA(hwnd_, GWLP_WNDPROC, 0), 0) << "no procedure is no procedure";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_USERDATA), 1234);
  EXPECT_EQ(SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 5), 1234);
  EXPECT_TRUE(DestroyWindow(hwnd_));
  EXPECT_EQ(GetWindowLongPtrA(hwnd_, GWLP_USERDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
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
      std::ofstream(g_child_log, std::ios::app | std::ios::binary)
          << "data " << cds->dwData << " "
          << std::string(static_cast<const char*>(cds->lpData), cds->cbData) << "\n";
      return static_cast<LRESULT>(GetSendingProcessId());
    }
    case WM_USER:
      std::ofstream(g_child_log, std::ios::app | std::ios::binary) << "user " << W << " " << L << "\n";
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(H, Msg, W, L);
}

TEST(WindowChild, DISABLED_Owner) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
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

// The word parameter of a copy-data record: the sending window. Windows tells the receiver no
// more than that a message came from another thread, so the sender's process is known from
// the window that the record names, as the system's convention has it; the Linux window table
// knows the sender of every message and the record names none.
WPARAM CopyDataSender() {
#ifdef _WIN32
  static const HWND sender = [] {
    WNDCLASSA wc;
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "ZuvCopyDataSender";
    RegisterClassA(&wc);
    return CreateWindowExA(0, "ZuvCopyDataSender", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  }();
  return static_cast<WPARAM>(sender);
#else
  return 0;
#endif
}

class OtherProcess : public ::testing::Test {
 protected:
  void Start(const char* Mode = "") {
    cls_ = UniqueName("ZuvRemote");
#ifdef _WIN32
    log_ = (std::filesystem::temp_directory_path() / (cls_ + ".log")).string();
#else
    log_ = std::string(std::getenv("TMPDIR")) + "/" + cls_ + ".log";
#endif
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
  EXPECT_EQ(SendMessageA(hwnd_, WM_COPYDATA, CopyDataSender(), reinterpret_cast<LPARAM>(&cds)),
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
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_COPYDATA, CopyDataSender(), reinterpret_cast<LPARAM>(&cds),
                                SMTO_NORMAL, 5000, &result),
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
#ifndef _WIN32
  const std::string folder = UserRuntimeFolder("windows");
#endif
  child_.Kill();
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(FindWindowA(cls_.c_str(), nullptr), 0);
  EXPECT_EQ(SendMessageA(hwnd_, WM_USER, 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
#ifndef _WIN32
  // The Linux window table's entries of the dead process are gone too.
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
#endif
}

#ifndef _WIN32
// ---------------------------------------------------------------------------------------
// The socket as a hostile peer sees it: requests written to it byte by byte. Linux only: the
// socket window table stands in there for the system's windows, which Windows has itself.

std::string SocketOf(HWND H) {
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(H));
  return UserRuntimeFolder("windows") + "/" + hex + ".sock";
}

// A connected socket to H's window (-1 when it cannot connect); non-blocking when asked.
int ConnectTo(HWND H, bool NonBlocking = false) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | (NonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketOf(H).c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EAGAIN) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The request layout of the window socket.
struct RawRequest {
  uint32_t Magic = 0x314D575A;
  uint32_t Flags = 0;  // 1: posted
  uint32_t Msg = 0;
  uint32_t CbData = 0;
  uint64_t WParam = 0;
  int64_t LParam = 0;
  uint64_t DwData = 0;
};
static_assert(sizeof(RawRequest) == 40);

struct RawAnswer {
  bool Answered = false;
  uint32_t Error = 0;
  int64_t Result = 0;
};

// Writes Req and Data to H's socket and reads the answer (at most 10 s).
RawAnswer SendRaw(HWND H, const RawRequest& Req, const std::string& Data = {}) {
  RawAnswer answer;
  const int fd = ConnectTo(H);
  if (fd < 0) return answer;
  std::string bytes(reinterpret_cast<const char*>(&Req), sizeof Req);
  bytes += Data;
  if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size())) {
    char reply[16];
    std::size_t got = 0;
    pollfd pfd{fd, POLLIN, 0};
    while (got < sizeof reply && ::poll(&pfd, 1, 10000) == 1) {
      const ssize_t n = ::recv(fd, reply + got, sizeof reply - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == sizeof reply) {
      answer.Answered = true;
      std::memcpy(&answer.Error, reply, 4);
      std::memcpy(&answer.Result, reply + 8, 8);
    }
  }
  ::close(fd);
  return answer;
}

TEST_F(OtherProcess, EveryMessageKindCarriesOnlyWhatTheReceiverBuilt) {
  Start();
  constexpr int64_t kHostile = 0x414141414140;  // a pointer into nowhere
  constexpr uint32_t kPostedFlag = 1;
  const uint32_t pid = GetCurrentProcessId();
  struct Case {
    const char* Label;
    RawRequest Req;
    std::string Data;
    bool Answered;
    uint32_t Error;
    const char* Logged;  // the line the child's procedure writes, or null
  };
  const Case cases[] = {
      // A copy-data record is rebuilt by the receiver from the bytes it read, so it is only
      // taken when sent; the peer's long parameter never reaches the procedure.
      {"posted copy-data", {.Flags = kPostedFlag, .Msg = WM_COPYDATA, .LParam = kHostile}, "",
       true, ERROR_INVALID_PARAMETER, nullptr},
      {"posted copy-data with data",
       {.Flags = kPostedFlag, .Msg = WM_COPYDATA, .CbData = 3, .LParam = kHostile}, "abc", true,
       ERROR_INVALID_PARAMETER, nullptr},
      {"sent copy-data", {.Msg = WM_COPYDATA, .CbData = 3, .LParam = kHostile, .DwData = 9},
       "abc", true, 0, "data 9 abc"},
      {"sent empty copy-data", {.Msg = WM_COPYDATA, .LParam = kHostile}, "", true, 0, "data 0 "},
      {"oversized copy-data", {.Msg = WM_COPYDATA, .CbData = (16u << 20) + 1}, "", true,
       ERROR_INVALID_PARAMETER, nullptr},
      // System messages whose parameters are pointers, or not known to be numbers.
      {"sent set-text", {.Msg = WM_SETTEXT, .LParam = kHostile}, "", true,
       ERROR_INVALID_PARAMETER, nullptr},
      {"posted set-text", {.Flags = kPostedFlag, .Msg = WM_SETTEXT, .LParam = kHostile}, "",
       true, ERROR_INVALID_PARAMETER, nullptr},
      {"sent create", {.Msg = WM_CREATE, .LParam = kHostile}, "", true, ERROR_INVALID_PARAMETER,
       nullptr},
      {"sent unknown system message", {.Msg = 0x0024, .LParam = kHostile}, "", true,
       ERROR_INVALID_PARAMETER, nullptr},
      {"data on another message", {.Msg = WM_USER, .CbData = 3}, "abc", true,
       ERROR_INVALID_PARAMETER, nullptr},
      // Application messages travel as numbers.
      {"posted user message", {.Flags = kPostedFlag, .Msg = WM_USER, .WParam = 3, .LParam = kHostile},
       "", true, 0, "user 3 71748523475264"},
      {"sent user message", {.Msg = WM_USER, .WParam = 4, .LParam = -5}, "", true, 0,
       "user 4 -5"},
      {"not a request", {.Magic = 0x12345678, .Msg = WM_USER}, "", false, 0, nullptr},
  };
  std::string expected_log;
  for (const Case& c : cases) {
    const RawAnswer answer = SendRaw(hwnd_, c.Req, c.Data);
    EXPECT_EQ(answer.Answered, c.Answered) << c.Label;
    EXPECT_EQ(answer.Error, c.Error) << c.Label;
    if (c.Logged != nullptr) {
      expected_log += std::string(c.Logged) + "\n";
      // A posted message is taken in its turn: wait for it before the next request.
      EXPECT_TRUE(WaitUntil([&] { return ReadHostFile(log_) == expected_log; })) << c.Label;
    }
    if (c.Answered && c.Error == 0 && c.Req.Msg == WM_COPYDATA) {
      EXPECT_EQ(answer.Result, static_cast<int64_t>(pid)) << c.Label;  // the sender, seen
    }
  }
  // The senders' side refuses the same before it connects.
  EXPECT_FALSE(PostMessageA(hwnd_, WM_SETTEXT, 0, kHostile));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendMessageA(hwnd_, WM_CREATE, 0, kHostile), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The window's process lived through all of it.
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, nullptr), 0);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(ReadHostFile(log_), expected_log);
}

TEST_F(OtherProcess, StalledPeersHoldUpNoOtherSender) {
  Start();
  // More silent connections than are served at once, and one that stops half-way through
  // its request: none of them may keep the window from others.
  std::vector<int> idle;
  for (int i = 0; i < 40; ++i) {
    const int fd = ConnectTo(hwnd_, true);
    if (fd >= 0) idle.push_back(fd);
  }
  const int half = ConnectTo(hwnd_);
  ASSERT_GE(half, 0);
  const RawRequest req{.Msg = WM_USER};
  ASSERT_EQ(::send(half, &req, 10, MSG_NOSIGNAL), 10);

  DWORD_PTR result = 0;
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_USER, 8, 0, SMTO_NORMAL, 3000, &result), 0)
      << GetLastError();
  EXPECT_EQ(result, 0u);
  const std::string text = "still served";
  COPYDATASTRUCT cds;
  cds.cbData = static_cast<DWORD>(text.size());
  cds.lpData = const_cast<char*>(text.data());
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds),
                                SMTO_NORMAL, 3000, &result),
            0)
      << GetLastError();
  for (int fd : idle) ::close(fd);
  ::close(half);
  EXPECT_NE(SendMessageTimeoutA(hwnd_, WM_CLOSE, 0, 0, SMTO_NORMAL, 5000, nullptr), 0);
  EXPECT_EQ(Finish(), 0);
  EXPECT_EQ(ReadHostFile(log_), "user 8 0\ndata 0 still served\n");
}

// The child's part: a window entry of another live process (the parent's id) whose socket
// listens but never answers, never accepts, never reads. Passes when every send gives up at
// its time limit; a sender that waits without one hangs here until the parent's limit.
TEST(WindowChild, DISABLED_SilentSocket) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  const HWND h = static_cast<HWND>((static_cast<uint64_t>(::getppid()) << 32) | 0x7FFF0001u);
  const std::string folder = UserRuntimeFolder("windows");
  ASSERT_FALSE(folder.empty());
  char hex[24];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  std::ofstream(folder + "/" + hex + ".info") << "zuvwin1\n" << ::getppid() << "\n1\n"
                                              << "73696c656e74\n\n";  // class "silent"
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", SocketOf(h).c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(listener, 1), 0);
  ASSERT_EQ(FindWindowA("silent", nullptr), h);

  // A record larger than the socket's buffers: the send itself must give up.
  const std::string big(4 << 20, 'b');
  COPYDATASTRUCT cds;
  cds.cbData = static_cast<DWORD>(big.size());
  cds.lpData = const_cast<char*>(big.data());
  DWORD_PTR result = 0;
  EXPECT_EQ(SendMessageTimeoutA(h, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL,
                                300, &result),
            0);
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  // Small requests wait for an answer, then for room in the full listening queue.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(SendMessageTimeoutA(h, WM_USER, 0, 0, SMTO_NORMAL, 200, &result), 0) << i;
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT) << i;
  }
  ::close(listener);
  ::unlink(SocketOf(h).c_str());
  ::unlink((folder + "/" + hex + ".info").c_str());
}

TEST(WindowSender, GivesUpOnASilentPeerAtItsTimeLimit) {
  zuv::test::ChildProcess child;
  ASSERT_TRUE(child.Start("WindowChild.DISABLED_SilentSocket", ""));
  EXPECT_EQ(child.Finish(30000), 0);
}

// The other user's part: exit code 0 when none of this user's windows can be reached.
TEST(WindowChild, DISABLED_OtherUser) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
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
  // scripts/test.sh runs the tests as root (through sudo for a user), as CI does.
  if (::geteuid() != 0) GTEST_FAIL() << "needs root to run a part as another user";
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

#endif  // !_WIN32

}  // namespace
