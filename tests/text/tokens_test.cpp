// Searching, splitting and building byte strings, with the edge results that follow from the
// string primitives.
#include "zuvedazaro/text/tokens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace kf = zuv::kelfunction;
using zuv::rtl::AnsiString;

namespace {

// Copies the list into a vector so that one comparison checks count, order and content.
std::vector<AnsiString> Items(const zuv::rtl::TStrings& List) {
  std::vector<AnsiString> items;
  for (int32_t i = 0; i < List.Count(); ++i) items.push_back(List.Strings(i));
  return items;
}

// Ten bytes of 128 or above: five double-byte characters.
const AnsiString kWide5 = "\xD6\xD0\xCE\xC4\xD6\xD0\xCE\xC4\xB1\xED";

// Shared by three tables. Expected is a 1-based position with 0 for none, or a count in the
// SubCount table; N is read only by the PosEx test.
struct SearchCase {
  const char* Sub;
  AnsiString S;
  int32_t N;
  int32_t Expected;
};

// The search goes on after the whole match, so the second "aa" in "aaaa" is at 3 and "aaa" has
// none. N below 1 and an empty Sub give 0.
TEST(PosEx, FindsTheNthNonOverlappingOccurrence) {
  const SearchCase cases[] = {
      {"ab", "abcab", 1, 1}, {"ab", "abcab", 2, 4}, {"ab", "abcab", 3, 0},  {"aa", "aaaa", 2, 3},
      {"aa", "aaa", 2, 0},   {"ab", "abcab", 0, 0}, {"ab", "abcab", -1, 0}, {"", "abc", 1, 0},
      {"a", "", 1, 0},       {"c", "abcab", 1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::PosEx(c.Sub, c.S, c.N), c.Expected) << c.Sub << " in " << c.S << " N=" << c.N;
  }
}

// The last match of the left-to-right scan counts, so "aa" in "aaa" is at 1, although a search
// from the right would find 2. An empty Sub gives 1, even in empty text, where PosEx gives 0.
TEST(LastPos, ScansNonOverlappingFromTheLeft) {
  const SearchCase cases[] = {
      {"ab", "abcab", 0, 4}, {"aa", "aaa", 0, 1}, {"aa", "aaaa", 0, 3},  {"x", "abc", 0, 0},
      {"", "abc", 0, 1},     {"", "", 0, 1},      {"abcd", "abc", 0, 0}, {"c", "abc", 0, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::LastPos(c.Sub, c.S), c.Expected) << c.Sub << " in " << c.S;
  }
}

TEST(SubCount, CountsNonOverlappingOccurrences) {
  const SearchCase cases[] = {
      {"aa", "aaaa", 0, 2}, {"aa", "aaa", 0, 1}, {"", "aaa", 0, 0}, {"", "", 0, 0},
      {"b", "abcb", 0, 2},  {"x", "abc", 0, 0},  {"a", "", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::SubCount(c.Sub, c.S), c.Expected) << c.Sub << " in " << c.S;
  }
}

// A missing marker, or an end marker that stands only before the start marker, gives an empty
// string, the same result as markers with nothing between them.
TEST(GetStrBetween, CutsBetweenTheFirstMarkers) {
  struct Case {
    const char *S, *Start, *End, *Expected;
  } cases[] = {
      {"a[bc]d", "[", "]", "bc"}, {"]a[b", "[", "]", ""}, {"[b]", "[", "]", "b"},
      {"[]", "[", "]", ""},       {"ab]", "[", "]", ""},  {"[ab", "[", "]", ""},
      {"<<x>>", "<<", ">>", "x"}, {"]", "[", "]", ""},    {"x[y]z[w]", "[", "]", "y"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::GetStrBetween(c.S, c.Start, c.End), c.Expected) << c.S;
  }
}

// A separator ends an item, and one is appended if the text does not end with it, so "a,b," has no
// empty last item even with KeepEmpty. "a;" at ";;" becomes "a;;;", which gives "a" and a dropped
// ";". "aaa" already ends with "aa", so nothing is appended: the match at 1 gives "" and the last
// "a" is lost.
TEST(DivStrToList, SplitsAtTheSeparator) {
  struct Case {
    AnsiString S, Sep;
    bool KeepEmpty;
    std::vector<AnsiString> Expected;
  } cases[] = {
      {"a,,b", ",", false, {"a", "b"}},
      {"a,,b", ",", true, {"a", "", "b"}},
      {"a,b,", ",", true, {"a", "b"}},
      {",a", ",", true, {"", "a"}},
      {" a , b ", ",", false, {" a ", " b "}},
      {"a::b::", "::", false, {"a", "b"}},
      {"a;", ";;", false, {"a"}},  // the appended separator overlaps the last byte
      {"aaa", "aa", true, {""}},   // ends with the separator: the short rest is dropped
      {"xaab", "aa", false, {"x", "b"}},
      {"abc", "", false, {}},
  };
  for (const auto& c : cases) {
    zuv::rtl::TStringList list;
    // The old item must be gone afterwards: the list is replaced, not extended, even when an empty
    // separator yields no items.
    list.Add("old");
    kf::DivStrToList(c.S, c.Sep, &list, c.KeepEmpty);
    EXPECT_EQ(Items(list), c.Expected) << "'" << c.S << "' at '" << c.Sep << "'";
  }
}

// Blank text is the exception to the clearing: the earlier items stay, so a caller that reuses a
// list cannot take them for the result.
TEST(DivStrToList, LeavesTheListAloneForBlankText) {
  for (const AnsiString s : {"", "   ", " \t\r\n "}) {
    zuv::rtl::TStringList list;
    list.Add("kept");
    kf::DivStrToList(s, ",", &list, true);
    EXPECT_EQ(Items(list), std::vector<AnsiString>{"kept"});
  }
}

// The index is 0-based and empty items keep their place, so "" is found at 1 in "a;;b". An empty
// list has no items, not even an empty one.
TEST(IndexOfSepStr, FindsTheItemIgnoringCase) {
  struct Case {
    const char *Item, *List, *Sep;
    int32_t Expected;
  } cases[] = {
      {"B", "a;b;c", ";", 1},  {"c", "a;b;c", ";", 2},     {"", "a;;b", ";", 1},
      {"d", "a;b;c", ";", -1}, {"a", "", ";", -1},         {"", "", ";", -1},
      {"b", "a;b;", ";", 1},   {"a b", "x, A B", ", ", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::IndexOfSepStr(c.Item, c.List, c.Sep), c.Expected) << c.Item << " in " << c.List;
  }
}

TEST(WordCount, SeparatesAtBlanksAndLineBreaksOnly) {
  struct Case {
    AnsiString S;
    int32_t Expected;
  } cases[] = {
      {"  one  two\r\nthree ", 3},
      {"", 0},
      {" \r\n ", 0},
      {"a\tb", 1},     // a tab inside a line is part of a word
      {"a \t b", 3},   // a lone tab between blanks is a word
      {"\ta b\t", 2},  // trimming removes control characters at the ends
      {"a\nb\rc\r\nd", 4},
      {AnsiString("a b\0c d", 7), 2},  // a NUL ends the text
  };
  for (const auto& c : cases) EXPECT_EQ(kf::WordCount(c.S), c.Expected) << c.S;
}

// Words are numbered from 1, and an index past the last word gives an empty string, whereas one
// below 1 raises, as the next test shows.
TEST(GetWordIndexOf, ReturnsTheNthWord) {
  const AnsiString s = "  one  two\r\nthree ";
  EXPECT_EQ(kf::GetWordIndexOf(s, 1), "one");
  EXPECT_EQ(kf::GetWordIndexOf(s, 3), "three");
  EXPECT_EQ(kf::GetWordIndexOf(s, 4), "");
  EXPECT_EQ(kf::GetWordIndexOf("", 1), "");
  EXPECT_EQ(kf::GetWordIndexOf("a\tb c", 1), "a\tb");
}

TEST(GetWordIndexOf, IndexBelowOneIsTheStringListIndexError) {
  // The list is asked for item Index - 1, which wraps for the smallest index.
  const std::pair<int32_t, const char*> cases[] = {
      {0, "(-1)"}, {-3, "(-4)"}, {INT32_MIN, "(2147483647)"}};
  for (const auto& [index, shown] : cases) {
    // The error is caught by hand because EXPECT_THROW alone would not check the index shown in
    // its message.
    try {
      kf::GetWordIndexOf("one two", index);
      FAIL() << "no error for index " << index;
    } catch (const zuv::rtl::EStringListError& e) {
      EXPECT_NE(e.Message().find(shown), std::string::npos) << e.Message();
    }
  }
}

// CR, LF and CR LF each end one line. A break at the very end starts no further line, but an empty
// line in the middle counts.
TEST(LinesCount, CountsLinesAsAStringListDoes) {
  struct Case {
    AnsiString S;
    int32_t Expected;
  } cases[] = {
      {"", 0}, {"a\r\nb", 2}, {"a\r\n", 1}, {"a\r\n\r\nb\r\n", 3}, {"a\rb\nc", 3}, {"\r\n", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(kf::LinesCount(c.S), c.Expected) << c.S;
}

// Width counts bytes, and a cut that would fall inside a double-byte character moves back before
// it: at width 3 the five characters come out two bytes at a time. No CR follows the last piece,
// even when it is exactly full. The "c" is a literal of its own because \xD0c would be read as one
// escape.
TEST(SepStr, WrapsWithoutSplittingDoubleByteCharacters) {
  struct Case {
    AnsiString S;
    int32_t Width;
    AnsiString Expected;
  } cases[] = {
      {"abcdefg", 3, "abc\rdef\rg"},
      {"abc", 3, "abc"},
      {"abcdef", 3, "abc\rdef"},
      {"", 3, ""},
      {kWide5, 3, "\xD6\xD0\r\xCE\xC4\r\xD6\xD0\r\xCE\xC4\r\xB1\xED"},
      {AnsiString("a").append(kWide5, 0, 4), 2, "a\r\xD6\xD0\r\xCE\xC4"},
      {"ab\xD6\xD0"
       "c",
       3,
       "ab\r\xD6\xD0"
       "c"},
      {"abc", 1, "a\rb\rc"},
  };
  for (const auto& c : cases) EXPECT_EQ(kf::SepStr(c.S, c.Width), c.Expected) << c.S;
}

// A piece must take at least one byte, and a double-byte character cannot fit into width 1. The
// whole text then comes back without any CR, even if an earlier piece had already been cut off.
TEST(SepStr, WidthThatCannotProgressReturnsTheTextUnchanged) {
  EXPECT_EQ(kf::SepStr("abc", 0), "abc");
  EXPECT_EQ(kf::SepStr("abc", -5), "abc");
  EXPECT_EQ(kf::SepStr(kWide5, 1), kWide5);
  EXPECT_EQ(kf::SepStr("a" + kWide5, 1), "a" + kWide5);  // stuck after the first piece
}

// Counts beyond the length differ: CopyEnd returns the whole text, and DeleteEnd removes nothing,
// though a count equal to the length empties it. Zero and negative counts copy or delete nothing.
TEST(Builders, CopyEndDeleteEndAndSpace) {
  EXPECT_EQ(kf::CopyEnd("abc", 5), "abc");
  EXPECT_EQ(kf::CopyEnd("abc", 2), "bc");
  EXPECT_EQ(kf::CopyEnd("abc", 0), "");
  EXPECT_EQ(kf::CopyEnd("abc", INT32_MIN), "");
  for (auto [n, expected] : std::vector<std::pair<int32_t, const char*>>{
           {5, "abc"}, {3, ""}, {1, "ab"}, {0, "abc"}, {-1, "abc"}, {INT32_MIN, "abc"}}) {
    AnsiString s = "abc";
    kf::DeleteEnd(s, n);
    EXPECT_EQ(s, expected) << n;
  }
  EXPECT_EQ(kf::Space(3), "   ");
  EXPECT_EQ(kf::Space(0), "");
  EXPECT_EQ(kf::Space(-2), "");
}

// The text is trimmed first, then gets (width div 6 - length) div 2 blanks in front: (10 - 2) div
// 2 = 4 for width 60. A negative result adds none, and nothing is added on the right.
TEST(Builders, GetCenterTextPadsAtSixUnitsPerCharacter) {
  EXPECT_EQ(kf::GetCenterText(60, "ab"), "    ab");
  EXPECT_EQ(kf::GetCenterText(6, "abcdef"), "abcdef");
  EXPECT_EQ(kf::GetCenterText(60, "  ab \t"), "    ab");
  EXPECT_EQ(kf::GetCenterText(-60, "ab"), "ab");
  EXPECT_EQ(kf::GetCenterText(17, "a"), "a");  // (2 - 1) div 2 = 0
}

// There is no letter for zero: A to Z stand for 1 to 26. So 53 = 2*26 + 1 is "BA", and 702 = 26*26
// + 26 is "ZZ", the last two-letter name. Numbers below 1 have no name.
TEST(Builders, Intto26NamesLetterColumns) {
  struct Case {
    int32_t N;
    const char* Expected;
  } cases[] = {{1, "A"},    {26, "Z"},    {27, "AA"}, {52, "AZ"}, {53, "BA"},
               {702, "ZZ"}, {703, "AAA"}, {0, ""},    {-1, ""},   {INT32_MAX, "FXSHRXW"}};
  for (const auto& c : cases) EXPECT_EQ(kf::intto26(c.N), c.Expected) << c.N;
}

// Text that is no number counts as 0, so "abc" plus 5 is "5". "$10" is read as 16 but the sum is
// written in decimal, and it may pass the 32-bit limit.
TEST(Builders, IncStrAndIncChar) {
  EXPECT_EQ(kf::IncStr("41", 1), "42");
  EXPECT_EQ(kf::IncStr("abc", 5), "5");
  EXPECT_EQ(kf::IncStr("$10", -1), "15");
  EXPECT_EQ(kf::IncStr("2147483647", 1), "2147483648");
  // IncChar wraps at 256: 255 + 1 gives 0, and adding 256 changes nothing.
  EXPECT_EQ(static_cast<uint8_t>(kf::IncChar('\xFF', 1)), 0);
  EXPECT_EQ(kf::IncChar('a', 1), 'b');
  EXPECT_EQ(kf::IncChar('a', -1), '`');
  EXPECT_EQ(kf::IncChar('a', 256), 'a');
}

// Matches are taken from the left without overlap, so "aaa" gives "b" for the first two characters
// and keeps the last. An empty Old matches nothing.
TEST(WideReplaceStr, ReplacesEveryOccurrenceOnce) {
  struct Case {
    std::u16string S, Old, New, Expected;
  } cases[] = {
      {u"abcab", u"ab", u"x", u"xcx"},   {u"aaa", u"aa", u"b", u"ba"},
      {u"aa", u"a", u"aa", u"aaaa"},  // replaced text is not searched again
      {u"abc", u"", u"x", u"abc"},       {u"abc", u"B", u"x", u"abc"},  // case-sensitive
      {u"中文中", u"中", u"Z", u"Z文Z"}, {u"", u"a", u"b", u""},
  };
  for (const auto& c : cases) EXPECT_EQ(kf::WideReplaceStr(c.S, c.Old, c.New), c.Expected);
}

}  // namespace
