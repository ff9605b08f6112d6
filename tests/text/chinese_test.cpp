/*
 * Checks the Chinese text helpers against values listed by hand or worked out by slower code. The
 * pinyin tests compare every two-byte code with kBlocks; the mapping tests set a code page and
 * locale, convert, and compare text and byte length. The similarity tests form a chain: the
 * recursion vouches for the plain table on short texts, the table vouches for the bit-parallel
 * version on long ones, and the expected rate is computed from the table. Random input comes from
 * fixed seeds, so a failing round can be repeated. The last test cuts text to a length.
 */
#include "zuvedazaro/text/chinese.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/locale.h"
#include "zuvedazaro/platform/locale/codepage.h"

namespace zuv::kelfunction {
namespace {

using test::ScopedLocale;

// The pinyin blocks of GB2312 level 1, written out here on their own so that the library's
// table is checked against an independent copy.
struct Block {
  char initial;
  uint16_t from;
  uint16_t to;
};
// Each block starts one past the end of the one before, so every code from 0xB0A1 to 0xD7F9 has an
// initial, even one such as 0xB100 whose second byte GB2312 never uses.
constexpr Block kBlocks[] = {
    {'A', 0xB0A1, 0xB0C4}, {'B', 0xB0C5, 0xB2C0}, {'C', 0xB2C1, 0xB4ED}, {'D', 0xB4EE, 0xB6E9},
    {'E', 0xB6EA, 0xB7A1}, {'F', 0xB7A2, 0xB8C0}, {'G', 0xB8C1, 0xB9FD}, {'H', 0xB9FE, 0xBBF6},
    {'J', 0xBBF7, 0xBFA5}, {'K', 0xBFA6, 0xC0AB}, {'L', 0xC0AC, 0xC2E7}, {'M', 0xC2E8, 0xC4C2},
    {'N', 0xC4C3, 0xC5B5}, {'O', 0xC5B6, 0xC5BD}, {'P', 0xC5BE, 0xC6D9}, {'Q', 0xC6DA, 0xC8BA},
    {'R', 0xC8BB, 0xC8F5}, {'S', 0xC8F6, 0xCBF9}, {'T', 0xCBFA, 0xCDD9}, {'W', 0xCDDA, 0xCEF3},
    {'X', 0xCEF4, 0xD1B8}, {'Y', 0xD1B9, 0xD4D0}, {'Z', 0xD4D1, 0xD7F9},
};

char ExpectedInitial(uint32_t Code) {
  for (const Block& b : kBlocks) {
    if (Code >= b.from && Code <= b.to) return b.initial;
  }
  return '\0';
}

std::string Bytes(uint32_t Code) {
  // The braces build the string from two characters, so its size is two even where a byte is NUL:
  // code 0x0041 gives a NUL and then 'A'.
  return {static_cast<char>(Code >> 8), static_cast<char>(Code & 0xFF)};
}

TEST(Pinyin, EveryTwoByteCodeGetsTheInitialOfItsBlock) {
  // The counter is wider than 16 bits because a uint16_t would wrap to 0 after 0xFFFF and the loop
  // would not end.
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    ASSERT_EQ(GetPYIndexChar(Bytes(code)), ExpectedInitial(code)) << std::hex << code;
  }
  // Further bytes after the first two do not count.
  EXPECT_EQ(GetPYIndexChar("\xD1\xA1\xB0\xA1"), 'X');
}

TEST(Pinyin, BlockEdgesAndShortInput) {
  // A lone byte is read as the high half with a low half of 0: 0xD7 becomes 0xD700 and falls in Z,
  // while 0xD8 becomes 0xD800, past the last block.
  struct Case {
    std::string s;
    char want;
  } cases[] = {
      {"\xD1\xA1", 'X'}, {"\xD7\xFA", '\0'}, {"\xB0\xA0", '\0'}, {"\xB0\xA1", 'A'},
      {"\xD7\xF9", 'Z'}, {"\xB1", 'B'},      {"\xD7", 'Z'},      {"", '\0'},
      {"\xD8", '\0'},    {"\xC5\xB6", 'O'},  {"\xC5\xBD", 'O'},  {"\xC5\xBE", 'P'},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPYIndexChar(c.s), c.want) << testing::PrintToString(c.s);
  // No block gives I, U or V.
  for (uint32_t code = 0xB0A1; code <= 0xD7F9; ++code) {
    const char c = GetPYIndexChar(Bytes(code));
    ASSERT_TRUE(c != 'I' && c != 'U' && c != 'V') << std::hex << code;
  }
}

TEST(Pinyin, GetPYStrWalksGb2312BytesWhateverTheCodePage) {
  // 中 华 人 (Z H R), a full-width comma (no initial), 啊 (A), a level-2 character (none).
  const std::string word = "\xD6\xD0\xBB\xAA\xC8\xCB";
  struct Case {
    std::string s;
    std::string want;
  } cases[] = {
      {word + "abc", "ZHRabc"},
      {"\xD6\xD0\xA3\xAC\xBB\xAA", "ZH"},
      {"Go " + word + "!\r\n", "Go ZHR!\r\n"},
      {"\xB0\xA1\xD8\xA1x", "Ax"},
      {"ab\xB1", "abB"},  // a last lone high byte counts as code 0xB100
      {"\xB1"
       "a",
       "B"},  // a high byte takes the next byte along, even ASCII
      {"", ""},
  };
  for (uint32_t cp : {1252u, 65001u, 936u, 950u, 932u}) {
    ScopedLocale loc(cp, 0);
    for (const Case& c : cases) {
      EXPECT_EQ(GetPYStr(c.s), c.want) << cp << " " << testing::PrintToString(c.s);
    }
  }
}

TEST(Pinyin, IsHZFollowsTheLeadBytesOfTheCodePage) {
  struct Case {
    uint32_t cp;
    unsigned char byte;
    bool want;
  } cases[] = {
      {936, 0x81, true}, {936, 0xFE, true},   {936, 0x80, false},   {936, 0xFF, false},
      {936, 'A', false}, {950, 0xA4, true},   {932, 0x81, true},    {932, 0xA0, false},
      {932, 0xE0, true}, {1252, 0xB0, false}, {65001, 0xE4, false}, {949, 0xB0, true},
  };
  for (const Case& c : cases) {
    ScopedLocale loc(c.cp, 0);
    EXPECT_EQ(IsHZ(static_cast<char>(c.byte)), c.want) << c.cp << " " << int{c.byte};
  }
}

// Real simplified and traditional text with unambiguous pairs: 简体 电脑 软件 学习 书 汉字 and
// 簡體 電腦 軟件 學習 書 漢字.
const std::u16string kSimplified =
    u"\u7B80\u4F53 \u7535\u8111\u8F6F\u4EF6, \u5B66\u4E60\u4E66 "
    u"\u6C49\u5B57 OK";
// Matches kSimplified unit for unit; 件, 字, the punctuation and OK are the same in both, so a
// mapping must also leave the right characters alone.
const std::u16string kTraditional =
    u"\u7C21\u9AD4 \u96FB\u8166\u8EDF\u4EF6, \u5B78\u7FD2\u66F8 "
    u"\u6F22\u5B57 OK";

TEST(ChineseMapping, SimplifiedAndTraditionalInGbkAndUtf8) {
  for (uint32_t cp : {936u, 65001u}) {
    ScopedLocale loc(cp, 2052);
    const std::string simplified = locale::WideToMultiByte(cp, kSimplified);
    const std::string traditional = locale::WideToMultiByte(cp, kTraditional);
    // Makes sure the code page can hold every traditional character; otherwise a lossy conversion
    // here would look like a mapping fault below.
    ASSERT_EQ(locale::MultiByteToWide(cp, traditional), kTraditional) << cp;
    const std::string to_traditional = Simplified2Traditional(simplified);
    // Each Chinese character keeps its width, two bytes in GBK and three in UTF-8, so the size
    // must not move.
    EXPECT_EQ(to_traditional.size(), simplified.size());
    EXPECT_EQ(locale::MultiByteToWide(cp, to_traditional), kTraditional) << cp;
    const std::string to_simplified = Traditional2Simplified(traditional);
    EXPECT_EQ(to_simplified.size(), traditional.size());
    EXPECT_EQ(locale::MultiByteToWide(cp, to_simplified), kSimplified) << cp;
    // Text already in the target form stays as it is.
    EXPECT_EQ(Simplified2Traditional(traditional), traditional);
    EXPECT_EQ(Traditional2Simplified(simplified), simplified);
  }
}

TEST(ChineseMapping, TraditionalCodePageKeepsCharactersItCannotHold) {
  // Big5 lacks the simplified forms of 電腦軟 (it has 体 for 體, which does map), so those
  // keep their traditional bytes.
  ScopedLocale loc(950, 1028);
  const std::string traditional = locale::WideToMultiByte(950, u"\u96FB\u8166\u8EDF \u9AD4");
  EXPECT_EQ(locale::MultiByteToWide(950, Traditional2Simplified(traditional)),
            u"\u96FB\u8166\u8EDF \u4F53");
}

TEST(ChineseMapping, OtherLocalesAndCodePagesAreLeftAlone) {
  ScopedLocale loc(1252, 1033);
  // The literal is split because the e after \xDF would otherwise be read as one more hex digit.
  const std::string text =
      "Stra\xDF"
      "e \xB0\xA1";
  EXPECT_EQ(Simplified2Traditional(text), text);
  EXPECT_EQ(Traditional2Simplified(text), text);
  // Only the code page changes here. The same UTF-8 text is converted under locale 2052 above, so
  // the locale must decide that it now stays as it is.
  locale::SetACP(65001);
  const std::string utf8 = locale::WideToMultiByte(65001, kSimplified);
  EXPECT_EQ(Simplified2Traditional(utf8), utf8);
}

TEST(ChineseMapping, ResultAlwaysHasTheByteLengthOfTheInput) {
  std::mt19937 rng(7);
  for (uint32_t cp : {936u, 950u, 65001u}) {
    ScopedLocale loc(cp, 2052);
    for (int round = 0; round < 300; ++round) {
      std::string s(rng() % 40, '\0');
      // About a third of the bytes are ASCII and the rest high, so lead bytes without a valid
      // partner and broken UTF-8 sequences turn up often.
      for (char& c : s) c = static_cast<char>(rng() % 3 == 0 ? rng() % 128 : 0x80 + rng() % 128);
      ASSERT_EQ(Simplified2Traditional(s).size(), s.size());
      ASSERT_EQ(Traditional2Simplified(s).size(), s.size());
    }
  }
}

TEST(SameCharRate, DefinitionCases) {
  struct Case {
    std::u16string a, b;
    // The value is twice the common length over both lengths after trimming the ends: "a b" and
    // "ab" share 2 units, giving 4 / 5 = 0.8, as inner spaces count. Two texts that trim to
    // nothing are equal, which avoids 0 / 0.
    double want;
  } cases[] = {
      {u"abc", u"abc", 1.0},    {u"abc", u"xyz", 0.0},
      {u"ab", u"ba", 0.5},      {u"   ", u"\t \r\n", 1.0},
      {u"abc", u"", 0.0},       {u"", u"abc", 0.0},
      {u"", u"", 1.0},          {u"  abc\t", u"abc", 1.0},
      {u"ABC", u"abc", 0.0},    {u"a b", u"ab", 0.8},
      {u"abcd", u"acbd", 0.75}, {u"\u7B80\u4F53\u4E2D\u6587", u"\u7E41\u4F53\u4E2D\u6587", 0.75},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(SameCharRate(c.a, c.b), c.want)
        << testing::PrintToString(std::string(c.a.begin(), c.a.end())) << " / "
        << testing::PrintToString(std::string(c.b.begin(), c.b.end()));
  }
}

// The recursion that defines the common-subsequence length, memoised: for the first character
// of A, either skip it or match it at its first occurrence in B.
int32_t ByDefinition(std::u16string_view A, std::u16string_view B,
                     std::map<std::pair<size_t, size_t>, int32_t>& Memo) {
  if (A.empty() || B.empty()) return 0;
  // A and B are always tails of the same two texts, so their lengths identify them; a memo must
  // not be shared between pairs.
  const auto key = std::make_pair(A.size(), B.size());
  if (auto it = Memo.find(key); it != Memo.end()) return it->second;
  int32_t best = ByDefinition(A.substr(1), B, Memo);
  // The first occurrence is enough, since it leaves the longest rest of B to match.
  const size_t p = B.find(A[0]);
  if (p != std::u16string_view::npos) {
    best = std::max(best, ByDefinition(A.substr(1), B.substr(p + 1), Memo) + 1);
  }
  Memo[key] = best;
  return best;
}

std::u16string RandomText(std::mt19937& Rng, size_t Length, uint32_t Alphabet) {
  std::u16string s(Length, u'\0');
  // Alphabet must be at least 1 for the remainder, and at most 65536 - 0x4E00 so the sum stays
  // within 16 bits.
  for (char16_t& c : s) c = static_cast<char16_t>(0x4E00 + Rng() % Alphabet);
  return s;
}

TEST(SameCharRate, PlainTableFollowsTheDefinition) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const std::u16string a = RandomText(rng, rng() % 14, 1 + rng() % 5);
    const std::u16string b = RandomText(rng, rng() % 14, 1 + rng() % 5);
    std::map<std::pair<size_t, size_t>, int32_t> memo;
    ASSERT_EQ(CommonSubsequenceLengthTable(a, b), ByDefinition(a, b, memo)) << round;
  }
}

TEST(SameCharRate, BitParallelMatchesThePlainTableOnRandomPairs) {
  std::mt19937 rng(2024);
  // Lengths around the 64-bit word edges, short and long texts, narrow and wide alphabets.
  const size_t lengths[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 191, 300, 1000};
  const uint32_t alphabets[] = {1, 2, 4, 26, 3000, 65536 - 0x4E00};
  int pairs = 0;
  for (size_t la : lengths) {
    for (size_t lb : lengths) {
      for (uint32_t alpha : alphabets) {
        const std::u16string a = RandomText(rng, la, alpha);
        const std::u16string b = RandomText(rng, lb, alpha);
        ASSERT_EQ(CommonSubsequenceLength(a, b), CommonSubsequenceLengthTable(a, b))
            << la << "x" << lb << " alphabet " << alpha;
        ++pairs;
      }
    }
  }
  for (int round = 0; round < 2000; ++round) {
    const std::u16string a = RandomText(rng, rng() % 200, 1 + rng() % 8);
    const std::u16string b = RandomText(rng, rng() % 200, 1 + rng() % 8);
    ASSERT_EQ(CommonSubsequenceLength(a, b), CommonSubsequenceLengthTable(a, b)) << round;
    ++pairs;
  }
  // Long ones, where carries run across many words; one text a near copy of the other.
  for (int round = 0; round < 6; ++round) {
    const std::u16string a = RandomText(rng, 3000 + rng() % 3000, round < 3 ? 4 : 500);
    std::u16string b = a;
    for (int k = 0; k < 200; ++k) b[rng() % b.size()] = static_cast<char16_t>(0x4E00 + rng() % 4);
    b.insert(rng() % b.size(), RandomText(rng, 100, 4));
    ASSERT_EQ(CommonSubsequenceLength(a, b), CommonSubsequenceLengthTable(a, b)) << round;
    const std::u16string c = RandomText(rng, 4000 + rng() % 4000, round < 3 ? 2 : 64);
    ASSERT_EQ(CommonSubsequenceLength(a, c), CommonSubsequenceLengthTable(a, c)) << round;
    pairs += 2;
  }
  // Guards against loops that do not run: 12 * 12 * 6 + 2000 + 6 * 2 = 2876 pairs are expected.
  EXPECT_GT(pairs, 2000);
}

TEST(SameCharRate, IsTwiceTheCommonLengthOverBothLengths) {
  std::mt19937 rng(5);
  for (int round = 0; round < 100; ++round) {
    // Lengths start at 1 so the divisor is not 0, and the units hold no white space, so trimming
    // does not change the sizes used here.
    const std::u16string a = RandomText(rng, 1 + rng() % 300, 6);
    const std::u16string b = RandomText(rng, 1 + rng() % 300, 6);
    const double want =
        2.0 * CommonSubsequenceLengthTable(a, b) / static_cast<double>(a.size() + b.size());
    ASSERT_DOUBLE_EQ(SameCharRate(a, b), want);
    ASSERT_DOUBLE_EQ(SameCharRate(b, a), want);
  }
}

TEST(CompressStr, CutsToMaxLenWithTheSuffix) {
  struct Case {
    std::u16string s;
    // A longer text keeps max_len minus the suffix's length: 8 - 3 = 5 units. When that is not
    // positive the suffix stands alone, even if it is longer than max_len. The subtraction needs
    // more than 32 bits: INT32_MIN - 2 would otherwise wrap to 2147483646 and keep the whole text.
    int32_t max_len;
    std::u16string suffix;
    std::u16string want;
  } cases[] = {
      {u"0123456789", 8, u"...", u"01234..."},
      {u"0123456789", 10, u"...", u"0123456789"},
      {u"0123456789", 9, u"...", u"012345..."},
      {u"0123456789", 3, u"...", u"..."},
      {u"0123456789", 2, u"...", u"..."},
      {u"0123456789", 0, u"...", u"..."},
      {u"0123456789", 4, u"", u"0123"},
      {u"\u4E2D\u6587\u5B57\u7B26", 3, u"\u2026", u"\u4E2D\u6587\u2026"},
      {u"", 0, u"...", u""},
      // MaxLen minus the suffix's length goes below the 32-bit range: nothing of S is kept.
      {u"abc", INT32_MIN, u"..", u".."},
      {u"abc", INT32_MIN + 1, u"..", u".."},
      {u"abc", -1, u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompressStr(c.s, c.max_len, c.suffix), c.want)
        << c.max_len << " " << std::string(c.s.begin(), c.s.end());
  }
}

}  // namespace
}  // namespace zuv::kelfunction
