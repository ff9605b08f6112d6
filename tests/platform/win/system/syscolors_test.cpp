#include "zuvedazaro/platform/win/system/syscolors.h"

#include <gtest/gtest.h>

namespace zuv::win {
namespace {

TEST(SysColors, TheWindowsDefaultScheme) {
  struct Case {
    int32_t index;
    uint32_t want;
  } cases[] = {
      {COLOR_SCROLLBAR, 0xC8C8C8},
      {COLOR_WINDOW, 0xFFFFFF},
      {COLOR_WINDOWTEXT, 0x000000},
      {COLOR_HIGHLIGHT, 0xFF9933},
      {COLOR_HIGHLIGHTTEXT, 0xFFFFFF},
      {COLOR_BTNFACE, 0xF0F0F0},
      {COLOR_BTNSHADOW, 0xA0A0A0},
      {COLOR_GRAYTEXT, 0x6D6D6D},
      {COLOR_INFOBK, 0xE1FFFF},
      {COLOR_ACTIVECAPTION, 0xD1B499},
      {COLOR_MENUBAR, 0xF0F0F0},
      {-1, 0},
      {31, 0},
      {255, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(GetSysColor(c.index), c.want) << c.index;
}

TEST(SysColors, ColorToRgbResolvesOnlySystemColours) {
  struct Case {
    uint32_t color, want;
  } cases[] = {
      {0x00123456, 0x00123456}, {0x1FFFFFFF, 0x1FFFFFFF},  // clNone stays as it is
      {0x80000005, 0xFFFFFF},   {0x8000000D, 0xFF9933},   {0x80000008, 0},
      {0xFF00000F, 0xF0F0F0},   {0x800000FF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ColorToRGB(static_cast<rtl::TColor>(c.color))), c.want)
        << std::hex << c.color;
  }
}

}  // namespace
}  // namespace zuv::win
