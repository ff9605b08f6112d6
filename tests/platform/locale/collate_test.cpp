/*
 * Checks locale-aware comparison of UTF-16 text and of byte strings, which are read in the ANSI
 * code page. The answers are the Windows CSTR_ codes, where 0 means failure and not equality, so
 * they can't be used as signed differences. The default locale and the code page are process
 * state, so the tests that depend on them set them first.
 */
#include "zuvedazaro/platform/locale/collate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"

namespace zuv::locale {
namespace {

constexpr uint32_t kEnUs = 1033, kDeDe = 1031, kFrFr = 1036, kZhCn = 2052, kSvSe = 1053;

TEST(CompareString, CaseIsIgnoredOnlyWithTheFlagAndAccentsAlwaysCount) {
  // Case decides only when nothing stronger differs, and small letters come first. With
  // NORM_IGNORENONSPACE alone, E against é loses the accent, so the case difference remains and E
  // is greater. A decomposed é equals the precomposed one even without flags.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    uint32_t flags;
    int32_t want;
  } cases[] = {
      {u"a", u"A", NORM_IGNORECASE, CSTR_EQUAL},
      {u"a", u"A", 0, CSTR_LESS_THAN},
      {u"a", u"B", 0, CSTR_LESS_THAN},
      {u"B", u"c", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"e", u"\u00e9", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"E", u"\u00e9", NORM_IGNORECASE, CSTR_LESS_THAN},
      {u"\u00c9", u"\u00e9", NORM_IGNORECASE, CSTR_EQUAL},
      {u"e", u"\u00e9", NORM_IGNORENONSPACE | NORM_IGNORECASE, CSTR_EQUAL},
      {u"E", u"\u00e9", NORM_IGNORENONSPACE, CSTR_GREATER_THAN},
      {u"e\u0301", u"\u00e9", 0, CSTR_EQUAL},
      {u"", u"a", 0, CSTR_LESS_THAN},
      {u"abc", u"ab", NORM_IGNORECASE, CSTR_GREATER_THAN},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareStringW(kEnUs, c.flags, c.a, c.b), c.want)
        << std::string(c.a, c.a + std::char_traits<char16_t>::length(c.a)).size() << " flags "
        << c.flags;
  }
}

TEST(CompareString, OrdersByTheLocaleNotByCodeUnits) {
  // German: umlauts sort with their base letter.
  EXPECT_EQ(CompareStringW(kDeDe, NORM_IGNORECASE, u"\u00c4pfel", u"Zebra"), CSTR_LESS_THAN);
  // Swedish: å, ä and ö come after z.
  EXPECT_EQ(CompareStringW(kSvSe, NORM_IGNORECASE, u"\u00e4pple", u"zebra"), CSTR_GREATER_THAN);
  // French: accents are distinct but secondary to the letters.
  EXPECT_EQ(CompareStringW(kFrFr, 0, u"\u00e9clair", u"zebre"), CSTR_LESS_THAN);
  std::vector<std::u16string> fr = {u"c\u00f4t\u00e9", u"c\u00f4te", u"cot\u00e9", u"cote"};
  // The predicate must test for CSTR_LESS_THAN: each of the three answers is nonzero, so the bare
  // result would count as true for equal strings too.
  std::sort(fr.begin(), fr.end(), [](const auto& a, const auto& b) {
    return CompareStringW(kFrFr, 0, a, b) == CSTR_LESS_THAN;
  });
  // The first accent difference from the left decides: coté comes before côte because o and ô
  // differ ahead of the final letter.
  EXPECT_EQ(fr,
            (std::vector<std::u16string>{u"cote", u"cot\u00e9", u"c\u00f4te", u"c\u00f4t\u00e9"}));
  // Chinese in zh_CN by pinyin: a (啊) < bu (不) < zhong (中); code points give 不 < 中 < 啊.
  EXPECT_EQ(CompareStringW(kZhCn, 0, u"\u554a", u"\u4e0d"), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringW(kZhCn, 0, u"\u4e0d", u"\u4e2d"), CSTR_LESS_THAN);
}

TEST(CompareString, UserDefaultLocaleAndUnknownFlags) {
  ASSERT_TRUE(SetUserDefaultLCID(kSvSe));
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"\u00e4", u"z"), CSTR_GREATER_THAN);
  ASSERT_TRUE(SetUserDefaultLCID(kDeDe));
  // The same call gives the opposite answer once the default changes, so the default must be
  // resolved on each call and not kept from the first.
  EXPECT_EQ(CompareStringW(LOCALE_USER_DEFAULT, 0, u"\u00e4", u"z"), CSTR_LESS_THAN);
  // An unknown flag bit fails the call instead of being ignored.
  EXPECT_EQ(CompareStringW(kEnUs, 0x80000000u, u"a", u"b"), 0);
  EXPECT_EQ(CompareStringA(kEnUs, 0x80000000u, "a", "b"), 0);
}

TEST(CompareString, ByteStringsAreReadInTheAnsiCodePage) {
  // 中 (zhong) and 啊 (a) in GBK and in UTF-8.
  ASSERT_TRUE(SetACP(936));
  EXPECT_EQ(CompareStringA(kZhCn, 0, "\xB0\xA1", "\xD6\xD0"), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(kZhCn, NORM_IGNORECASE, "A\xD6\xD0", "a\xD6\xD0"), CSTR_EQUAL);
  ASSERT_TRUE(SetACP(CP_UTF8));
  // In UTF-8 啊 starts with E5 and 中 with E4, so plain byte order would give the opposite answer.
  EXPECT_EQ(CompareStringA(kZhCn, 0, "\xE5\x95\x8A", "\xE4\xB8\xAD"), CSTR_LESS_THAN);
  ASSERT_TRUE(SetACP(1252));
  EXPECT_EQ(CompareStringA(kDeDe, NORM_IGNORECASE, "\xC4pfel", "Zebra"), CSTR_LESS_THAN);
  EXPECT_EQ(CompareStringA(kDeDe, NORM_IGNORECASE, "\xE4", "\xC4"), CSTR_EQUAL);
}

TEST(CompareString, SharedCollatorsGiveTheSameAnswersOnManyThreads) {
  // Set before the threads start, since they all read this one code page.
  ASSERT_TRUE(SetACP(1252));
  std::vector<std::thread> threads;
  // Each thread counts in its own element, so no lock is needed; the sums are read after the
  // joins.
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &wrong] {
      for (int i = 0; i < 3000; ++i) {
        if (CompareStringA(kDeDe, NORM_IGNORECASE, "\xC4pfel", "Zebra") != CSTR_LESS_THAN) {
          ++wrong[t];
        }
        // A second locale with other flags makes each thread alternate between two kinds of
        // comparison while the others do the same.
        if (CompareStringW(kZhCn, 0, u"\u554a", u"\u4e2d") != CSTR_LESS_THAN) ++wrong[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

}  // namespace
}  // namespace zuv::locale
