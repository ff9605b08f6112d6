/*
 * Checks the mapping between simplified and traditional Chinese on byte strings in the ANSI code
 * page. LCMapStringA works on the caller's buffers and reports failure as 0, MapChinese returns a
 * string, and ChineseMappingActive tells whether the settings call for mapping. Code page and
 * locale are process state, so each test sets both through a ScopedLocale before it maps.
 */
#include "zuvedazaro/platform/locale/lcmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/locale.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::locale {
namespace {

using test::ScopedLocale;

TEST(LCMapStringA, MapsOneCharacterForOneInTheSameBytes) {
  ScopedLocale loc(936, 2052);
  // 电脑 -> 電腦 in GBK.
  const char src[] = "\xB5\xE7\xC4\xD4!";
  char out[16] = {};
  // A null buffer of size 0 asks for the length only: two characters of two bytes and the ! make
  // 5.
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_TRADITIONAL_CHINESE, src, 5, nullptr, 0), 5);
  ASSERT_EQ(LCMapStringA(0x0804, LCMAP_TRADITIONAL_CHINESE, src, 5, out, 16), 5);
  // The trail byte 0x58 is also ASCII X, so the bytes must be walked by character and not taken
  // one at a time.
  EXPECT_EQ(std::string(out, 5), "\xEB\x8A\xC4\x58!");
  // Source and destination are the same buffer, so mapping in place has to work.
  ASSERT_EQ(LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SIMPLIFIED_CHINESE, out, 5, out, 16), 5);
  EXPECT_EQ(std::string(out, 5), "\xB5\xE7\xC4\xD4!");
  // -1 takes the text up to its NUL and counts the NUL.
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_TRADITIONAL_CHINESE, src, -1, out, 16), 6);
  // The explicit length keeps the final NUL, which a plain C string constructor would drop.
  EXPECT_EQ(std::string(out, 6), std::string("\xEB\x8A\xC4\x58!\0", 6));
}

TEST(LCMapStringA, RefusesOtherFlagsAndBadBuffers) {
  ScopedLocale loc(936, 2052);
  char out[4];
  const char src[] = "ab";
  EXPECT_EQ(LCMapStringA(0x0804, 0x00000100, src, 2, out, 4), 0);  // LCMAP_LOWERCASE
  EXPECT_EQ(
      LCMapStringA(0x0804, LCMAP_SIMPLIFIED_CHINESE | LCMAP_TRADITIONAL_CHINESE, src, 2, out, 4),
      0);
  // Two bytes don't fit into one: the call fails instead of cutting the text short.
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_SIMPLIFIED_CHINESE, src, 2, out, 1), 0);
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_SIMPLIFIED_CHINESE, nullptr, 2, out, 4), 0);
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_SIMPLIFIED_CHINESE, src, 0, out, 4), 0);
  // A null buffer is accepted only together with size 0.
  EXPECT_EQ(LCMapStringA(0x0804, LCMAP_SIMPLIFIED_CHINESE, src, 2, nullptr, 4), 0);
  EXPECT_THROW(MapChinese(0x0804, 0, "x"), rtl::EConvertError);
}

TEST(MapChinese, ActiveForChineseLocalesOrCodePages) {
  // Either setting is enough: 936 with 1033 is active by its code page, 1252 with 2052 by its
  // locale. Japanese 932 with 1041 is not.
  struct Case {
    uint32_t cp, lcid;
    bool want;
  } cases[] = {
      {1252, 1033, false}, {65001, 1033, false}, {65001, 2052, true}, {65001, 1028, true},
      {936, 1033, true},   {950, 1031, true},    {1252, 2052, true},  {932, 1041, false},
  };
  for (const Case& c : cases) {
    ScopedLocale loc(c.cp, c.lcid);
    EXPECT_EQ(ChineseMappingActive(LOCALE_USER_DEFAULT), c.want) << c.cp << " " << c.lcid;
  }
  // A single-byte code page holds no Chinese characters: nothing maps even when active.
  ScopedLocale loc(1252, 2052);
  // Under 1252 these bytes are two Latin letters, though in GBK they would be 电.
  EXPECT_EQ(MapChinese(LOCALE_USER_DEFAULT, LCMAP_TRADITIONAL_CHINESE, "\xB5\xE7"), "\xB5\xE7");
}

TEST(MapChinese, BrokenBytesStayAndDoNotHideTheNextCharacter) {
  ScopedLocale loc(65001, 2052);
  const std::string dian = WideToMultiByte(65001, u"\u7535");  // 电
  const std::string tian = WideToMultiByte(65001, u"\u96FB");  // 電
  // 电 is E7 94 B5 in UTF-8. A stray E4 before it must be copied as it is, without taking E7 for
  // its continuation, or 电 would stay unmapped. Cut-off characters at the end are copied too.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"\xE4" + dian, "\xE4" + tian},
      {"\xE4\xB8" + dian + "\x80", "\xE4\xB8" + tian + "\x80"},
      {dian.substr(0, 2), dian.substr(0, 2)},
      {"\xFF" + dian + "\xF0\x9F", "\xFF" + tian + "\xF0\x9F"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MapChinese(LOCALE_USER_DEFAULT, LCMAP_TRADITIONAL_CHINESE, c.in), c.want)
        << testing::PrintToString(c.in);
  }
  SetACP(936);
  EXPECT_EQ(MapChinese(LOCALE_USER_DEFAULT, LCMAP_TRADITIONAL_CHINESE, "\xB5\xE7\xB5"),
            "\xEB\x8A\xB5");
}

TEST(MapChinese, IsSafeFromManyThreads) {
  ScopedLocale loc(65001, 2052);
  // The last character, U+4EF6, is the same in both forms, so the round trip also covers one that
  // must stay.
  const std::string s = WideToMultiByte(65001, u"\u7B80\u4F53\u7535\u8111\u8F6F\u4EF6");
  const std::string t = WideToMultiByte(65001, u"\u7C21\u9AD4\u96FB\u8166\u8EDF\u4EF6");
  std::vector<std::thread> threads;
  // Atomic because all the threads add to this one counter.
  std::atomic<int> bad{0};
  for (int k = 0; k < 4; ++k) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (MapChinese(LOCALE_USER_DEFAULT, LCMAP_TRADITIONAL_CHINESE, s) != t) ++bad;
        if (MapChinese(LOCALE_USER_DEFAULT, LCMAP_SIMPLIFIED_CHINESE, t) != s) ++bad;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
}  // namespace zuv::locale
