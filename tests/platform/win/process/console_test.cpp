#include "zuvedazaro/platform/win/process/console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/threads.h"

#ifndef _WIN32
#include <signal.h>

#include "support/childprocess.h"
#else
#include <cstdlib>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/process/cmdline.h"
#include "zuvedazaro/platform/win/process/process.h"
// The system's console calls that raise the events (after the library's headers: the shield
// leaves the library's names to the library).
#include "support/hostsystem.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

std::mutex g_lock;
std::vector<int> g_calls;  // handler number * 10 + event

template <int N, BOOL Result>
BOOL Handler(DWORD Event) {
  std::lock_guard guard(g_lock);
  g_calls.push_back(N * 10 + static_cast<int>(Event));
  return Result;
}

std::vector<int> Calls() {
  std::lock_guard guard(g_lock);
  return g_calls;
}

#ifndef _WIN32
// Linux: the events come from the host's signals (raise), which is what stands in for the
// console there.
TEST(ConsoleCtrl, HandlersRunLastAddedFirstUntilOneHandlesTheEvent) {
  ASSERT_TRUE(SetConsoleCtrlHandler(&Handler<1, TRUE>, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(&Handler<2, FALSE>, TRUE));
  ::raise(SIGINT);
  ASSERT_TRUE(zuv::test::WaitUntil([] { return Calls().size() == 2; }));
  EXPECT_EQ(Calls(), (std::vector<int>{20 + CTRL_C_EVENT, 10 + CTRL_C_EVENT}));
  ::raise(SIGTERM);
  ::raise(SIGQUIT);
  ASSERT_TRUE(zuv::test::WaitUntil([] { return Calls().size() == 6; }));
  EXPECT_EQ(Calls()[2], 20 + static_cast<int>(CTRL_CLOSE_EVENT));
  EXPECT_EQ(Calls()[5], 10 + static_cast<int>(CTRL_BREAK_EVENT));

  // Ctrl+C can be ignored, and handled again.
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  ::raise(SIGINT);
  rtl::Sleep(50);
  EXPECT_EQ(Calls().size(), 6u);
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));

  EXPECT_TRUE(SetConsoleCtrlHandler(&Handler<2, FALSE>, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(&Handler<2, FALSE>, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SetConsoleCtrlHandler(&Handler<1, TRUE>, FALSE));
}

// The child's part: a handler that declines, so the signal ends the process as usual.
TEST(ConsoleCtrlChild, DISABLED_Declines) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  SetConsoleCtrlHandler(&Handler<3, FALSE>, TRUE);
  ::raise(SIGTERM);
  for (;;) rtl::Sleep(1000);
}

TEST(ConsoleCtrl, AnEventNobodyHandlesEndsTheProcess) {
  const pid_t child = zuv::test::SpawnChild("ConsoleCtrlChild.DISABLED_Declines", "");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

#endif  // !_WIN32

#ifdef _WIN32
// Windows: the events come from the console. A test program run by the test driver has none,
// so each test makes one of its own; GenerateConsoleCtrlEvent raises an event in every process
// of the console (here only this one).
template <class F>
bool WaitUntil(F Ready, int TimeoutMs = 10000) {
  for (int waited = 0; !Ready(); waited += 2) {
    if (waited > TimeoutMs) return false;
    rtl::Sleep(2);
  }
  return true;
}

void OwnConsole() {
  ::FreeConsole();
  ASSERT_TRUE(::AllocConsole());
}

TEST(ConsoleCtrl, HandlersRunLastAddedFirstUntilOneHandlesTheEvent) {
  OwnConsole();
  ASSERT_TRUE(SetConsoleCtrlHandler(&Handler<1, TRUE>, TRUE));
  ASSERT_TRUE(SetConsoleCtrlHandler(&Handler<2, FALSE>, TRUE));
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  ASSERT_TRUE(WaitUntil([] { return Calls().size() == 2; }));
  EXPECT_EQ(Calls(), (std::vector<int>{20 + CTRL_C_EVENT, 10 + CTRL_C_EVENT}));
  if (zuv::test::UnderWine()) {
    // Wine 8.0 fault: GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, ...) fails with
    // ERROR_INVALID_HANDLE, for process group 0 as for this process's own id, so no Ctrl+Break
    // can be raised there.
    EXPECT_FALSE(::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
  } else {
    // Windows delivers Ctrl+Break to every process of the console.
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0));
    ASSERT_TRUE(WaitUntil([] { return Calls().size() == 4; }));
    EXPECT_EQ(Calls()[3], 10 + static_cast<int>(CTRL_BREAK_EVENT));
  }
  const std::size_t before = Calls().size();

  // Ctrl+C can be ignored, and handled again.
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, TRUE));
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  rtl::Sleep(100);
  EXPECT_EQ(Calls().size(), before);
  EXPECT_TRUE(SetConsoleCtrlHandler(nullptr, FALSE));
  ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  ASSERT_TRUE(WaitUntil([&] { return Calls().size() == before + 2; }));

  EXPECT_TRUE(SetConsoleCtrlHandler(&Handler<2, FALSE>, FALSE));
  EXPECT_FALSE(SetConsoleCtrlHandler(&Handler<2, FALSE>, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(SetConsoleCtrlHandler(&Handler<1, TRUE>, FALSE));
}

// The child's part: a handler that declines, so the event ends the process as usual.
TEST(ConsoleCtrlChild, DISABLED_Declines) {
  if (std::getenv("ZUV_TEST_CONSOLE_CHILD") == nullptr) return;  // run by its parent test
  OwnConsole();
  SetConsoleCtrlHandler(&Handler<3, FALSE>, TRUE);
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  rtl::Sleep(20000);
  std::_Exit(1);
}

TEST(ConsoleCtrl, AnEventNobodyHandlesEndsTheProcess) {
  wchar_t self[1024] = {};
  ::GetModuleFileNameW(nullptr, self, 1024);
  const std::wstring_view wide(self);
  const std::string path = locale::WideToMultiByte(
      locale::CP_ACP,
      std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
  std::string line =
      QuoteArgument(path) +
      " --gtest_also_run_disabled_tests --gtest_filter=ConsoleCtrlChild.DISABLED_Declines";
  ASSERT_TRUE(::SetEnvironmentVariableW(L"ZUV_TEST_CONSOLE_CHILD", L"1"));
  STARTUPINFOA si;
  PROCESS_INFORMATION pi;
  const BOOL started =
      CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi);
  ::SetEnvironmentVariableW(L"ZUV_TEST_CONSOLE_CHILD", nullptr);
  ASSERT_TRUE(started);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 15000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  // The system's default handler ends the process (long before the child part's own end after
  // 20 s, with exit code 1): on Windows with STATUS_CONTROL_C_EXIT; Wine 8.0 ends it with 0.
  EXPECT_EQ(code, zuv::test::UnderWine() ? 0u : 0xC000013Au);
  TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::win
