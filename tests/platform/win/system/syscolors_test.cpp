#include "zuvedazaro/platform/win/system/syscolors.h"

#include <gtest/gtest.h>

#include "support/hostsystem.h"

namespace zuv::win {
namespace {

#ifndef _WIN32
// Linux stands in with the default scheme; on Windows the colours are the user's own scheme.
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
#else
// Windows: the user's scheme. A fresh Wine 8 prefix has Wine's own, which is not the Windows
// default (button faces 0xF5F5F5, white scroll bars).
TEST(SysColors, TheSystemsScheme) {
  if (zuv::test::UnderWine()) {
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0x000000u);
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), 0xF5F5F5u);
    EXPECT_EQ(GetSysColor(COLOR_SCROLLBAR), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), 0xFA9630u);
  } else {
    EXPECT_NE(GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)) << "text shows";
  }
}
#endif

TEST(SysColors, IndexesOutsideTheElementsGiveZero) {
  for (const int32_t index : {-1, 31, 255, 0x7FFFFFFF}) EXPECT_EQ(GetSysColor(index), 0u) << index;
  EXPECT_EQ(GetSysColor(COLOR_WINDOW) >> 24, 0u) << "0x00BBGGRR";
}

TEST(SysColors, ColorToRgbResolvesOnlySystemColours) {
  struct Case {
    uint32_t color, want;
  } cases[] = {
      {0x00123456, 0x00123456}, {0x1FFFFFFF, 0x1FFFFFFF},  // clNone stays as it is
      {0x80000005, GetSysColor(COLOR_WINDOW)},
      {0x8000000D, GetSysColor(COLOR_HIGHLIGHT)},
      {0x80000008, GetSysColor(COLOR_WINDOWTEXT)},
      {0xFF00000F, GetSysColor(COLOR_BTNFACE)},
      {0x800000FF, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<uint32_t>(ColorToRGB(static_cast<rtl::TColor>(c.color))), c.want)
        << std::hex << c.color;
  }
}

}  // namespace
}  // namespace zuv::win
