#include "zuvedazaro/threads/traceviewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "support/childprocess.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/window/window.h"
#include "zuvedazaro/threads/log.h"

namespace {

using zuv::kelLog::TTraceViewer;

TEST(TraceViewerLine, TimePidAndAPrintableText) {
  const double t = 45296 + (13 * 3600 + 7 * 60 + 9.25) / 86400.0;
  const struct {
    std::u16string Text;
    uint32_t CodePage;
    const char* Expected;
  } cases[] = {
      {u"plain", 65001, "13:07:09.250 [42] plain\n"},
      {u"", 65001, "13:07:09.250 [42] \n"},
      {u"\u4E2D\u6587", 65001, "13:07:09.250 [42] \xE4\xB8\xAD\xE6\x96\x87\n"},
      {u"\u4E2D\u6587", 936, "13:07:09.250 [42] \xD6\xD0\xCE\xC4\n"},
      {u"\u4E2D", 1252, "13:07:09.250 [42] ?\n"},  // the terminal cannot show it
      {u"a\r\nb\tc\x1B[2J\x7F\u009B", 65001,
       "13:07:09.250 [42] a\\r\\nb\\tc\\x1B[2J\\x7F\\u009B\n"},
      // Characters that turn the direction of what follows are escaped too.
      {u"txt.\u202Eexe", 65001, "13:07:09.250 [42] txt.\\u202Eexe\n"},
      {u"\u061C\u200E\u200F\u202A\u202B\u202C\u202D\u2066\u2067\u2068\u2069", 65001,
       "13:07:09.250 [42] \\u061C\\u200E\\u200F\\u202A\\u202B\\u202C\\u202D\\u2066\\u2067\\u2068"
       "\\u2069\n"},
      // Their neighbours are ordinary text.
      {u"\u2065\u206A\u2029", 65001, "13:07:09.250 [42] \xE2\x81\xA5\xE2\x81\xAA\xE2\x80\xA9\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTraceViewer::FormatLine(t, 42, c.Text, c.CodePage), c.Expected) << c.Expected;
  }
}

TEST(TraceViewer, PrintsWhatMsgOutSendsAndStops) {
  std::ostringstream out;
  TTraceViewer viewer(out, 65001);
  ASSERT_TRUE(viewer.Open());
  std::thread sender([&] {
    zuv::kelLog::MsgOut(u"from a thread");
    zuv::kelLog::MsgOut(u"second");
    viewer.Stop();
  });
  viewer.Run();  // returns once Stop closed the window
  sender.join();
  const std::string text = out.str();
  std::string pid = "[";
  pid += std::to_string(zuv::win::GetCurrentProcessId());
  pid += "] ";
  EXPECT_NE(text.find(pid + "from a thread\n"), std::string::npos) << text;
  EXPECT_LT(text.find("from a thread"), text.find("second"));
  EXPECT_FALSE(zuv::win::IsWindow(viewer.Window()));
}

TEST(TraceViewer, StopBeforeRunReturnsAtOnce) {
  std::ostringstream out;
  TTraceViewer viewer(out, 65001);
  ASSERT_TRUE(viewer.Open());
  viewer.Stop();
  viewer.Run();
  EXPECT_FALSE(zuv::win::IsWindow(viewer.Window()));
}

#ifndef _WIN32
// Linux (host): the runtime folder is where the Linux stand-in keeps the socket of each
// published window; Windows finds windows through the system.
// The child's part: the viewer with a runtime folder whose window folder is a link, so its
// window stays private to the process. Passes when the viewer says so and ends with 1; a
// viewer that waits for texts nobody can send hangs here until the parent's time limit.
TEST(TraceViewerChild, DISABLED_RefusedSocketFolder) {
  std::string arg;
  if (!zuv::test::EnterChild(arg)) return;  // a child part, run by its parent test
  const std::filesystem::path runtime = arg;
  std::filesystem::create_directories(runtime / "elsewhere");
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  std::filesystem::create_directory_symlink(runtime / "elsewhere", runtime / "zuvedazaro");
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::ostringstream out, err;
  EXPECT_EQ(zuv::kelLog::RunTraceViewer(out, err), 1);
  EXPECT_NE(err.str().find("nothing can reach this trace window"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("waiting for trace texts"), std::string::npos) << err.str();
  EXPECT_EQ(zuv::win::FindWindowA(zuv::kelLog::kTraceWindowClass, nullptr), 0);
}

TEST(TraceViewer, SaysNothingCanReachItWhenItsSocketFolderIsRefused) {
  zuv::test::ChildProcess child;
  const std::string runtime = std::string(std::getenv("TMPDIR")) + "/refused-runtime";
  ASSERT_TRUE(child.Start("TraceViewerChild.DISABLED_RefusedSocketFolder", runtime));
  EXPECT_EQ(child.Finish(20000), 0);
}
#endif  // _WIN32

}  // namespace
