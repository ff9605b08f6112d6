// Trace output: texts sent with MsgOut and TLog.TraceMsg reach a "TTraceForm" window of another
// process in order, and nothing blocks when no viewer runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/hostfiles.h"
#include "support/childprocess.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/threads/log.h"

namespace {

namespace win = zuv::win;
using zuv::test::WaitUntil;

std::string g_out;

// Each received text is stored as its byte count (4 bytes) and its UTF-16 code units.
win::LRESULT ViewerProc(win::HWND H, win::UINT Msg, win::WPARAM W, win::LPARAM L) {
  if (Msg == win::WM_COPYDATA) {
    const auto* cds = reinterpret_cast<const win::COPYDATASTRUCT*>(L);
    std::ofstream out(g_out, std::ios::app | std::ios::binary);
    const uint32_t size = cds->cbData;
    out.write(reinterpret_cast<const char*>(&size), 4);
    out.write(static_cast<const char*>(cds->lpData), size);
    out << (cds->dwData == 0 && W == 0 ? "" : "?");  // the record's fixed fields
    return 1;
  }
  if (Msg == win::WM_DESTROY) win::PostQuitMessage(0);
  return win::DefWindowProcA(H, Msg, W, L);
}

// The child's part: a trace viewer window that stores what it receives until it is closed.
TEST(TraceChild, DISABLED_Viewer) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  g_out = arg;
  win::WNDCLASSA wc;
  wc.lpfnWndProc = &ViewerProc;
  wc.lpszClassName = "TTraceForm";
  ASSERT_NE(win::RegisterClassA(&wc), 0);
  ASSERT_NE(win::CreateWindowExA(0, "TTraceForm", "any title", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  win::MSG msg;
  while (win::GetMessageA(&msg, 0, 0, 0) > 0) win::DispatchMessageA(&msg);
}

std::vector<std::u16string> ReadTexts(const std::string& Path) {
  const std::string all = zuv::test::ReadHostFile(Path);
  std::vector<std::u16string> texts;
  std::size_t p = 0;
  while (p + 4 <= all.size()) {
    uint32_t size = 0;
    std::memcpy(&size, all.data() + p, 4);
    p += 4;
    std::u16string t(size / 2, u'\0');
    std::memcpy(t.data(), all.data() + p, size);
    texts.push_back(t);
    p += size;
    if (p < all.size() && all[p] == '?') {
      texts.back() += u"(bad record)";
      ++p;
    }
  }
  return texts;
}

TEST(Trace, TextsReachTheViewerOfAnotherProcessInOrder) {
  const std::string out = (std::filesystem::path(std::getenv("TMPDIR")) / "received.bin").string();
  zuv::test::ChildProcess child;
  ASSERT_TRUE(child.Start("TraceChild.DISABLED_Viewer", out));
  win::HWND viewer = 0;
  ASSERT_TRUE(WaitUntil([&] { return (viewer = win::FindWindowA("TTraceForm", nullptr)) != 0; }));

  zuv::kelLog::TLog log("Z:\\tmp\\unused.log", "trace-test-unused");
  const std::vector<std::u16string> sent = {
      u"plain",
      u"\u4E2D\u6587 and \U0001F600",  // a surrogate pair travels as two code units
      u"line\r\nbreak",
      std::u16string(20000, u'w'),
  };
  zuv::kelLog::MsgOut(sent[0]);
  log.TraceMsg(sent[1]);
  zuv::kelLog::MsgOut(u"");  // empty texts are not sent
  log.TraceMsg(u"");
  zuv::kelLog::MsgOut(sent[2]);
  log.TraceMsg(sent[3]);
  // Each call waited until the viewer handled it: everything is there already.
  EXPECT_EQ(ReadTexts(out), sent);

  win::SendMessageA(viewer, win::WM_CLOSE, 0, 0);
  EXPECT_EQ(child.Finish(), 0);
}

TEST(Trace, WithoutAViewerMsgOutReturnsAtOnce) {
  // A viewer that died without closing its window leaves an entry behind; it is skipped.
  const std::string out = (std::filesystem::path(std::getenv("TMPDIR")) / "dead.bin").string();
  zuv::test::ChildProcess child;
  ASSERT_TRUE(child.Start("TraceChild.DISABLED_Viewer", out));
  ASSERT_TRUE(WaitUntil([] { return win::FindWindowA("TTraceForm", nullptr) != 0; }));
  child.Kill();

  // No window is found, so nothing is sent and nothing waits (a wait would hang the test
  // until its time-out).
  for (int i = 0; i < 100; ++i) zuv::kelLog::MsgOut(u"nobody listens");
  zuv::kelLog::TLog("Z:\\tmp\\unused.log", "trace-test-unused").TraceMsg(u"nor here");
  EXPECT_EQ(win::FindWindowA("TTraceForm", nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
}

// The child's part: a "TTraceForm" window whose thread never handles a message.
TEST(TraceChild, DISABLED_StalledViewer) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  win::WNDCLASSA wc;
  wc.lpfnWndProc = &win::DefWindowProcA;
  wc.lpszClassName = "TTraceForm";
  ASSERT_NE(win::RegisterClassA(&wc), 0);
  ASSERT_NE(win::CreateWindowExA(0, "TTraceForm", "stalled", 0, 0, 0, 0, 0, 0, 0, 0, nullptr), 0);
  zuv::rtl::Sleep(120000);
}

// The child's part: traces to whatever viewer runs, and ends.
TEST(TraceChild, DISABLED_Sender) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  zuv::kelLog::MsgOut(u"first");
  zuv::kelLog::TLog("Z:\\tmp\\unused.log", "trace-test-unused").TraceMsg(u"second");
}

TEST(Trace, AStalledViewerHoldsTheSenderOnlyForABoundedTime) {
  zuv::test::ChildProcess viewer;
  ASSERT_TRUE(viewer.Start("TraceChild.DISABLED_StalledViewer", ""));
  ASSERT_TRUE(WaitUntil([] { return win::FindWindowA("TTraceForm", nullptr) != 0; }));
  // Each text gives up after the sender's time limit; without one the sender hangs and the
  // parent's limit ends it.
  zuv::test::ChildProcess sender;
  ASSERT_TRUE(sender.Start("TraceChild.DISABLED_Sender", ""));
  EXPECT_EQ(sender.Finish(30000), 0);
}

}  // namespace
