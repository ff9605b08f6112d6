#include "zuvedazaro/platform/win/process/console.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "threads/spawn.h"
#include "zuvedazaro/platform/rtl/threads.h"

namespace {

using namespace zuv::win;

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
  zuv::rtl::Sleep(50);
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
  for (;;) zuv::rtl::Sleep(1000);
}

TEST(ConsoleCtrl, AnEventNobodyHandlesEndsTheProcess) {
  const pid_t child = zuv::test::SpawnChild("ConsoleCtrlChild.DISABLED_Declines", "");
  ASSERT_GT(child, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
