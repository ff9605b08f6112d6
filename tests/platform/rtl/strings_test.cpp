/*
 * Runs the string primitives on literal inputs and compares the results, mostly from tables whose
 * rows are fed through one loop. Positions count from 1, and 0 means not found. Pos, Copy, the
 * trims and the case functions return a result, while Delete and Insert change the string passed
 * to them. Number parsing comes in a form that throws, one that returns a bool and one that
 * returns a caller's default.
 */
#include "zuvedazaro/platform/rtl/strings.h"

#include <gtest/gtest.h>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {
namespace {

TEST(StringPrimitives, PosFindsFirstOccurrenceAndNeverAnEmptyNeedle) {
  struct Case {
    const char* sub;
    const char* s;
    int32_t want;
  } cases[] = {{"b", "abcb", 2}, {"x", "abc", 0}, {"", "abc", 0}, {"a", "", 0},
               {"", "", 0},      {"abc", "ab", 0}, {"cb", "abcb", 3}};
  for (const auto& c : cases) EXPECT_EQ(Pos(c.sub, c.s), c.want) << c.sub << " in " << c.s;
  // The third argument is the position where the search starts, but the result still counts from
  // the start of the text: from 3, the "b" at 4 is found. A start below 1 or past the end finds
  // nothing.
  EXPECT_EQ(Pos("b", "abcb", 3), 4);
  EXPECT_EQ(Pos("b", "abcb", 0), 0);
  EXPECT_EQ(Pos("b", "abcb", 5), 0);
  EXPECT_EQ(Pos(u"\u4e2d", u"a\u4e2d"), 2);
}

// An index below 1 acts as 1 and leaves the count whole, so -3 with 4 gives "abcd" and not a
// shorter piece.
TEST(StringPrimitives, CopyClampsIndexAndCount) {
  struct Case {
    int32_t index, count;
    const char* want;
  } cases[] = {{-3, 4, "abcd"}, {6, 1, ""}, {5, 9, "e"}, {2, -1, ""},
               {0, 2, "ab"},    {1, 0, ""}, {3, 2, "cd"}};
  for (const auto& c : cases) EXPECT_EQ(Copy("abcde", c.index, c.count), c.want) << c.index;
  EXPECT_EQ(Copy(u"abc", 2, 5), u"bc");
}

// Unlike Copy, Delete does not move a bad index into range: index 0 leaves the text as it was.
// Only the count is cut, so 4 with 9 removes just "de".
TEST(StringPrimitives, DeleteIgnoresBadIndexesAndCutsTheCount) {
  struct Case {
    int32_t index, count;
    const char* want;
  } cases[] = {{0, 2, "abcde"}, {6, 1, "abcde"}, {2, 0, "abcde"}, {2, -1, "abcde"},
               {2, 2, "ade"},   {4, 9, "abc"},   {1, 5, ""}};
  for (const auto& c : cases) {
    // Delete edits in place, so each row needs a fresh string.
    AnsiString s = "abcde";
    Delete(s, c.index, c.count);
    EXPECT_EQ(s, c.want) << c.index << "," << c.count;
  }
  AnsiString empty;
  Delete(empty, 1, 1);
  EXPECT_EQ(empty, "");
}

TEST(StringPrimitives, InsertClampsThePosition) {
  AnsiString s = "ac";
  Insert("b", s, 2);
  EXPECT_EQ(s, "abc");
  Insert("<", s, -5);
  Insert(">", s, 99);
  EXPECT_EQ(s, "<abc>");
}

TEST(StringPrimitives, TrimRemovesControlsAndBlanks) {
  EXPECT_EQ(Trim(" \t\r\na b\x01 "), "a b");
  EXPECT_EQ(TrimLeft("  a "), "a ");
  EXPECT_EQ(TrimRight("  a \x1f"), "  a");
  // Byte 0x80 is negative where char is signed, so a signed comparison with the blank would strip
  // it too. U+3000 in the next case is a space by meaning but lies above the blank, so it stays.
  EXPECT_EQ(Trim("\x80 "), "\x80");
  EXPECT_EQ(Trim(u" \u3000x "), u"\u3000x");
  EXPECT_EQ(Trim("   "), "");
}

TEST(StringPrimitives, StringOfCharAndCase) {
  EXPECT_EQ(StringOfChar('x', 3), "xxx");
  EXPECT_EQ(StringOfChar('x', 0), "");
  EXPECT_EQ(StringOfChar('x', -2), "");
  EXPECT_EQ(UpperCase("abZ\xe9"), "ABZ\xe9");
  EXPECT_EQ(LowerCase("ABz\xc9"), "abz\xc9");
}

TEST(StringPrimitives, SameTextFoldsOnlyAsciiLetters) {
  EXPECT_TRUE(SameText("ReadMe.TXT", "readme.txt"));
  EXPECT_FALSE(SameText("\xc9", "\xe9"));
  EXPECT_FALSE(SameText("a", "ab"));
  // Unfolded, "a" (97) would sort after "B" (66).
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_GT(CompareText("ab", "A"), 0);
  EXPECT_EQ(CompareText("", ""), 0);
  // '_' (95) lies between the upper and lower letters; folding to lower puts it before them.
  EXPECT_LT(CompareText("_", "a"), 0);
  // Folded to upper, 'A' would stay 65 and sort before '_' (95); folded to lower it is 97 and
  // sorts after.
  EXPECT_LT(CompareText("_", "A"), 0);
}

// The default -9 marks refused text. Leading blanks pass, but a trailing blank, a tab or a sign
// before '$' does not. Hex may fill all 32 bits, so $FFFFFFFF is -1, while decimal must fit the
// signed range.
TEST(StringPrimitives, StrToIntDefReadsDecimalAndDollarHex) {
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {{"42", 42},
               {"-17", -17},
               {"+5", 5},
               {"  7", 7},
               {"$ff", 255},
               {"$FF", 255},
               {"$FFFFFFFF", -1},
               {"$7fffffff", 2147483647},
               {"2147483647", 2147483647},
               {"-2147483648", -2147483647 - 1},
               {"2147483648", -9},
               {"-2147483649", -9},
               {"$100000000", -9},
               {"", -9},
               {" ", -9},
               {"-", -9},
               {"$", -9},
               {"12 ", -9},
               {"1a", -9},
               {"0x10", -9},
               {"-$10", -9},
               {"\t5", -9}};
  for (const auto& c : cases) EXPECT_EQ(StrToIntDef(c.text, -9), c.want) << '"' << c.text << '"';
  int32_t v = 0;
  // The value decides what fits, not the number of digits: ten hex digits with leading zeros still
  // read as 16.
  EXPECT_TRUE(TryStrToInt("$0000000010", v));
  EXPECT_EQ(v, 16);
  EXPECT_THROW(StrToInt("x"), EConvertError);
  try {
    StrToInt("abc");
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'abc' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64Def("-9223372036854775808", 0), INT64_MIN);
  EXPECT_EQ(StrToInt64Def("9223372036854775808", 3), 3);
}

TEST(StringPrimitives, IntegerToText) {
  EXPECT_EQ(IntToStr(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  // The digit count is a minimum and never cuts. The width of a negative number follows the
  // argument's type: 8 digits for int, 16 for int64_t.
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(int64_t{-1}, 2), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST(StringPrimitives, StringReplaceLeftToRightWithoutRescanning) {
  // Inserted text is not searched again; otherwise replacing "a" by "aa" would never end.
  EXPECT_EQ(StringReplace("aaa", "a", "aa", rfReplaceAll), "aaaaaa");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-c");
  EXPECT_EQ(StringReplace("aXbxc", "x", "-", rfReplaceAll), "aXb-c");
  // Without rfReplaceAll only the first match is replaced.
  EXPECT_EQ(StringReplace("1.2.3", ".", "", 0), "12.3");
  EXPECT_EQ(StringReplace("abc", "", "z", rfReplaceAll), "abc");
  EXPECT_EQ(StringReplace("aaaa", "aa", "b", rfReplaceAll), "bb");
}

TEST(StringPrimitives, Quoting) {
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
}

TEST(StringPrimitives, TextToLinesFollowsTheStringListRules) {
  using V = std::vector<AnsiString>;
  EXPECT_EQ(TextToLines("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
  EXPECT_EQ(TextToLines(""), V{});
  EXPECT_EQ(TextToLines("a"), V{"a"});
  EXPECT_EQ(TextToLines("a\r\n"), V{"a"});
  // CR, LF and CR LF each end one line, but LF CR counts as two breaks, which gives the empty line
  // between "c" and "d".
  EXPECT_EQ(TextToLines("a\rb\nc\n\rd"), (V{"a", "b", "c", "", "d"}));
  // The explicit length carries the text past the NUL; reading still stops there, so "c" and "d"
  // are dropped.
  EXPECT_EQ(TextToLines(std::string_view("a\nb\0c\nd", 7)), (V{"a", "b"}));
  EXPECT_EQ(TextToLines("\r\n"), V{""});
  // The last line gets a break as well, and TextToLines adds no extra line for it, so the two
  // functions undo each other here.
  EXPECT_EQ(LinesToText({"a", "", "b"}), "a\r\n\r\nb\r\n");
  EXPECT_EQ(LinesToText({}), "");
}

}  // namespace
}  // namespace zuv::rtl
