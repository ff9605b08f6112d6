#include "zuvedazaro/threads/traceviewer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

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

}  // namespace
