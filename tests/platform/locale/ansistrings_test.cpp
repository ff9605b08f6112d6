/*
 * Checks the string comparison and case mapping routines that depend on the ANSI code page and the
 * default locale of the process. The fixture sets these to 1252 and 1033 before each test, so a
 * test that needs others switches them itself and leaves them changed. String literals are raw
 * bytes: é is one byte under 1252 and two under UTF-8.
 */
#include "zuvedazaro/platform/rtl/ansistrings.h"

#include <gtest/gtest.h>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {
namespace {

class AnsiStrings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(locale::SetACP(1252));
    ASSERT_TRUE(locale::SetUserDefaultLCID(1033));
  }
};

// The magnitude of a comparison result carries no meaning here, so only its sign is checked.
int Sign(int32_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

TEST_F(AnsiStrings, CompareTextIgnoresCaseAndOrdersLikeTheLocale) {
  struct Case {
    const char* a;
    const char* b;
    int text;  // AnsiCompareText
    int str;   // AnsiCompareStr
  } cases[] = {
      {"a", "B", -1, -1},     {"B", "c", -1, -1},     {"a", "A", 0, -1},
      {"ABC", "abc", 0, 1},   {"", "", 0, 0},         {"", "a", -1, -1},
      {"e", "\xE9", -1, -1},  {"\xC9", "\xE9", 0, 1}, {"\xE9t\xE9", "ete", 1, 1},
      {"abc", "abd", -1, -1}, {"a-b", "a-b", 0, 0},
  };
  // Text is compared both ways round: {"a", "B", -1} also demands 1 for ("B", "a"). The Same
  // functions must be true exactly where their Compare partners give zero.
  for (const Case& c : cases) {
    EXPECT_EQ(Sign(AnsiCompareText(c.a, c.b)), c.text) << c.a << " / " << c.b;
    EXPECT_EQ(Sign(AnsiCompareText(c.b, c.a)), -c.text) << c.b << " / " << c.a;
    EXPECT_EQ(Sign(AnsiCompareStr(c.a, c.b)), c.str) << c.a << " / " << c.b;
    EXPECT_EQ(AnsiSameText(c.a, c.b), c.text == 0);
    EXPECT_EQ(AnsiSameStr(c.a, c.b), c.str == 0);
  }
}

TEST_F(AnsiStrings, CompareStrSeparatesStringsTheCollatorFindsEqual) {
  // A control character is ignorable for the collator, but the strings differ.
  ASSERT_TRUE(locale::SetACP(65001));
  // The literal is split after \x01 because a hex escape takes in each hex digit that follows, and
  // b is one.
  EXPECT_NE(AnsiCompareStr("ab", std::string("a\x01"
                                             "b")),
            0);
  // Swapping the arguments must flip the sign, or a sort using this comparison would have no
  // consistent order.
  EXPECT_EQ(Sign(AnsiCompareStr("ab", std::string("a\x01"
                                                  "b"))),
            -Sign(AnsiCompareStr(std::string("a\x01"
                                             "b"),
                                 "ab")));
  // Precomposed and decomposed é are the same letter to the collator.
  EXPECT_NE(AnsiCompareStr("\xC3\xA9", "e\xCC\x81"), 0);
  EXPECT_EQ(AnsiCompareText("\xC3\xA9", "e\xCC\x81"), 0);
}

TEST_F(AnsiStrings, GermanAndChineseInTheirLocales) {
  ASSERT_TRUE(locale::SetUserDefaultLCID(1031));
  EXPECT_LT(AnsiCompareText("\xC4pfel", "Zebra"), 0);  // byte order would put Ä after Z
  EXPECT_LT(CompareText("Zebra", "\xC4pfel"), 0);
  ASSERT_TRUE(locale::SetUserDefaultLCID(2052));
  ASSERT_TRUE(locale::SetACP(65001));
  // 啊 (a) < 不 (bu) < 中 (zhong) by pinyin.
  EXPECT_LT(AnsiCompareStr("\xE5\x95\x8A", "\xE4\xB8\x8D"), 0);
  EXPECT_LT(AnsiCompareText("\xE4\xB8\x8D", "\xE4\xB8\xAD"), 0);
}

TEST_F(AnsiStrings, CaseMappingFollowsTheCodePageAndTheLocale) {
  EXPECT_EQ(AnsiUpperCase("caf\xE9 abc"), "CAF\xC9 ABC");
  EXPECT_EQ(AnsiLowerCase("CAF\xC9 ABC"), "caf\xE9 abc");
  EXPECT_EQ(AnsiUpperCase(""), "");
  ASSERT_TRUE(locale::SetACP(936));
  EXPECT_EQ(AnsiUpperCase("a\xD6\xD0z"), "A\xD6\xD0Z");  // the Chinese character stays
  ASSERT_TRUE(locale::SetACP(65001));
  ASSERT_TRUE(locale::SetUserDefaultLCID(1055));  // Turkish
  EXPECT_EQ(AnsiUpperCase("i"), "\xC4\xB0");
  EXPECT_EQ(AnsiLowerCase("I"), "\xC4\xB1");
  ASSERT_TRUE(locale::SetUserDefaultLCID(1033));
  EXPECT_EQ(AnsiUpperCase("i"), "I");
  // ß becomes two letters, so the character count may change under case mapping.
  EXPECT_EQ(AnsiUpperCase("\xC3\x9F"), "SS");
}

}  // namespace
}  // namespace zuv::rtl
