/*
 * Answers metric queries from fixed numbers, the environment and the scroll-bar sizes of
 * sysinfo.h. ZUV_SCREEN is parsed afresh on each screen query and nothing is cached, so a changed
 * value shows at the next call, and width and height come from two separate reads.
 */
#include "zuvedazaro/platform/win/system/metrics.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::win {

namespace {

struct ScreenSize {
  int Width = 1920;
  int Height = 1080;
};

// ZUV_SCREEN "WxH"; a malformed or absurd value keeps the default.
ScreenSize Screen() {
  ScreenSize size;
  const char* v = std::getenv("ZUV_SCREEN");
  if (v == nullptr) return size;
  const std::string_view text(v);
  const size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return size;
  int w = 0, h = 0;
  const auto [e1, c1] = std::from_chars(text.data(), text.data() + x, w);
  const auto [e2, c2] = std::from_chars(text.data() + x + 1, text.data() + text.size(), h);
  // Both numbers must end exactly at the separator and at the end of the text. "1280x720" gives
  // 1280 by 720, while "1280x720p", "1280 x720" and "x720" keep the default for both sides, never
  // for one alone.
  if (c1 != std::errc() || c2 != std::errc() || e1 != text.data() + x ||
      e2 != text.data() + text.size() || w <= 0 || h <= 0 || w > 65535 || h > 65535) {
    return size;
  }
  return ScreenSize{w, h};
}

}  // namespace

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    case SM_CXSCREEN: return Screen().Width;
    case SM_CYSCREEN: return Screen().Height;
    case SM_CXVSCROLL: return ScrollBarSize().VScrollWidth;
    case SM_CYHSCROLL: return ScrollBarSize().HScrollHeight;
    case SM_CYVSCROLL: return ScrollBarSize().VScrollWidth;  // the arrow of a vertical bar
    case SM_CXHSCROLL: return ScrollBarSize().HScrollHeight;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

}  // namespace zuv::win
