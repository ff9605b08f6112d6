/*
 * Checks Format, the TVarRec arguments it takes and the default settings behind it. A TVarRec
 * records the kind of the C++ value it was built from, and each directive accepts only certain
 * kinds; a mismatch raises EConvertError instead of converting. Widths, precisions and argument
 * indexes may stand in the format or be taken from the arguments with "*". Two tests change
 * process-wide settings and restore them before they end.
 */
#include "zuvedazaro/platform/rtl/format.h"

#include <gtest/gtest.h>

#include <limits>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {
namespace {

// An index moves the running argument: in "%1:s %0:s %s" the last directive follows argument 0 and
// so prints argument 1, giving "b a b". A "*" uses up an argument itself: "%*:s" with 1, "x", "y"
// reads 1 as the index and prints "x". A negative "*" width aligns to the left. For %u and %x the
// width of the argument counts: -1 gives 4294967295 as a 32-bit value but 18446744073709551615 as
// int64_t. In %e the precision counts significant digits, not decimals.
TEST(Format, Directives) {
  const AnsiString name = "abc";
  const char* pchars = "xyz";
  struct Case {
    const char* fmt;
    std::vector<TVarRec> args;
    const char* want;
  } cases[] = {
      {"plain", {}, "plain"},
      {"100%%", {}, "100%"},
      {"%s=%d", {name, 5}, "abc=5"},
      {"%d|%d", {-42, int64_t{-9000000000}}, "-42|-9000000000"},
      {"%d", {std::numeric_limits<int64_t>::min()}, "-9223372036854775808"},
      {"%d", {std::numeric_limits<uint64_t>::max()}, "18446744073709551615"},
      {"%u", {-1}, "4294967295"},
      {"%u", {int64_t{-1}}, "18446744073709551615"},
      {"%x", {255}, "FF"},
      {"%X", {-1}, "FFFFFFFF"},
      {"%x", {int64_t{-2}}, "FFFFFFFFFFFFFFFE"},
      {"%x", {0xABCDEF12u}, "ABCDEF12"},
      {"%.2d:%.2d:%.2d", {1, 2, 30}, "01:02:30"},
      {"%.3d", {-5}, "-005"},
      {"%5.3d|", {7}, "  007|"},
      {"%.4x", {10}, "000A"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%*d|%-*d|", {4, 1, 4, 2}, "   1|2   |"},
      {"%*d|", {-4, 3}, "3   |"},
      {"%.*d", {3, 9}, "009"},
      {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},
      {"%*:s", {1, "x", "y"}, "x"},
      {"%2:s%s", {"a", "b", "c", "d"}, "cd"},
      {"%s|%s|%s", {'c', pchars, static_cast<const char*>(nullptr)}, "c|xyz|"},
      {"%.2s|%6s|%-4s|", {"abcdef", "ab", "ab"}, "ab|    ab|ab  |"},
      {"%s", {WideString(u"w\u4e2dx")}, "w?x"},
      {"%s%s", {u'q', AnsiString("moved")}, "qmoved"},
      {"%S", {std::string_view("view")}, "view"},
      {"%f", {1.0}, "1.00"},
      {"%.3f", {-2.5}, "-2.500"},
      {"%.0f", {2.5}, "3"},
      {"%f", {0.125L}, "0.13"},
      {"%e", {1.0}, "1.00000000000000E+000"},
      {"%.3e", {-1234.5}, "-1.23E+003"},
      {"%E", {1.5e-10}, "1.50000000000000E-010"},
      {"%g", {0.1}, "0.1"},
      {"%g", {1e20}, "1E020"},
      {"%.3g", {3.14159}, "3.14"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {-999.5}, "-1,000"},
      {"%m", {-12.5}, "($12.50)"},
      {"%.1m", {1234.0f}, "$1,234.0"},
      {"%10.1f|%-8.1f|", {3.14159, 3.14159}, "       3.1|3.1     |"},
      {"%p", {reinterpret_cast<const void*>(uintptr_t{0xBEEF})}, "000000000000BEEF"},
      {"%p", {nullptr}, "0000000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.want) << c.fmt;
}

TEST(Format, UsesTheGivenSettings) {
  TFormatSettings fs;
  fs.DecimalSeparator = ',';
  fs.ThousandSeparator = '.';
  fs.CurrencyString = "EUR";
  // By the expected text, layout 3 puts the symbol after the number with a space, and 8 does the
  // same for negatives with a leading minus.
  fs.CurrencyFormat = 3;
  fs.NegCurrFormat = 8;
  EXPECT_EQ(Format("%f %n %m %m", {1.5, 1234.5, 7.0, -7.0}, fs),
            "1,50 1.234,50 7,00 EUR -7,00 EUR");
  // A zero character means no grouping; it must not end up in the text.
  fs.ThousandSeparator = '\0';
  EXPECT_EQ(Format("%n", {1234567.0}, fs), "1234567,00");
}

TEST(Format, ProcessSettingsAreUsedByDefault) {
  const TFormatSettings saved = FormatSettings();
  TFormatSettings fs = saved;
  fs.DecimalSeparator = ',';
  SetFormatSettings(fs);
  // 2.25 is exact in binary, so this is a true half and rounds away from zero to 2,3.
  EXPECT_EQ(Format("%.1f", {2.25}), "2,3");
  SetFormatSettings(saved);
  EXPECT_EQ(Format("%.1f", {2.25}), "2.3");
}

// A null message marks a case that must not raise. The error quotes the whole format string, not
// only the directive at fault, and running out of arguments has its own message. Kinds are strict
// both ways: %d refuses 1.5 and %f refuses 1. Too large a width is refused whether written out or
// passed through "*", and 99999999999, which does not fit in 32 bits, must not wrap to a small
// width.
TEST(Format, BadFormatsAndArgumentsRaiseConvertError) {
  struct Case {
    const char* fmt;
    std::vector<TVarRec> args;
    const char* message;
  } cases[] = {
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {"1"}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {true}, "Format '%d' invalid or incompatible with argument"},
      {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
      {"%s", {2}, "Format '%s' invalid or incompatible with argument"},
      {"%s",
       {static_cast<const void*>(nullptr)},
       "Format '%s' invalid or incompatible with argument"},
      {"%p", {"x"}, nullptr},  // a pointer to chars is a pointer
      {"%p", {5}, "Format '%p' invalid or incompatible with argument"},
      {"%*d", {1.0, 2}, "Format '%*d' invalid or incompatible with argument"},
      {"abc%", {}, "Format 'abc%' invalid or incompatible with argument"},
      {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
      {"%k", {1}, "Format '%k' invalid or incompatible with argument"},
      {"%-", {1}, "Format '%-' invalid or incompatible with argument"},
      {"%d %d", {1}, "No argument for format '%d %d'"},
      {"%3:d", {1, 2}, "No argument for format '%3:d'"},
      {"%*d", {}, "No argument for format '%*d'"},
      {"%99999999999d", {1}, "Format '%99999999999d' invalid or incompatible with argument"},
      {"%2000000s", {"a"}, "Format '%2000000s' invalid or incompatible with argument"},
      {"%*s", {5000000, "a"}, "Format '%*s' invalid or incompatible with argument"},
  };
  for (const auto& c : cases) {
    if (!c.message) {
      EXPECT_NO_THROW(Format(c.fmt, c.args)) << c.fmt;
      continue;
    }
    try {
      Format(c.fmt, c.args);
      ADD_FAILURE() << c.fmt << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

// The upper bound is 2 to the power of 20; the single character is padded with 1048575 blanks.
TEST(Format, LargestWidthIsAccepted) { EXPECT_EQ(Format("%1048576s", {"a"}).size(), 1048576u); }

// A TVarRec built from a temporary string owns its text, while one built from a named string
// refers to it, so the named string has to outlive the argument.
TEST(TVarRec, CopiesKeepOwnedTextAndReferToBorrowedText) {
  AnsiString borrowed = "borrowed";
  // The two lengths matter: common string implementations keep a short text inside the object and
  // a 40-character one on the heap, and a pointer into the object would go stale on a copy.
  std::vector<TVarRec> v{TVarRec(AnsiString("short")), TVarRec(AnsiString(40, 'L')),
                         TVarRec(borrowed)};
  std::vector<TVarRec> copy = v;  // copies must not point into the originals
  // Destroys the originals, so a copy that still pointed into them would show in the checks below.
  v.clear();
  EXPECT_EQ(copy[0].AsString(), "short");
  EXPECT_EQ(copy[1].AsString(), AnsiString(40, 'L'));
  // The change is visible through the copy, which proves that it refers to borrowed and holds no
  // text of its own.
  borrowed[0] = 'B';
  EXPECT_EQ(copy[2].AsString(), "Borrowed");
  TVarRec moved = std::move(copy[0]);
  EXPECT_EQ(moved.AsString(), "short");
  // Assigns over a value that already owns text; the old "short" has to give way to the longer
  // one.
  moved = copy[1];
  EXPECT_EQ(moved.AsString(), AnsiString(40, 'L'));
}

// Unsigned values take the smallest signed kind that holds them. 5 as uint32_t is vtInteger, but
// 0x80000000 is one above the 32-bit signed maximum and becomes vtInt64. Likewise only values from
// 2 to the power of 63 upwards are vtUInt64.
TEST(TVarRec, IntegerKinds) {
  EXPECT_EQ(TVarRec(int8_t{-3}).VType(), vtInteger);
  EXPECT_EQ(TVarRec(uint8_t{200}).VType(), vtInteger);
  EXPECT_EQ(TVarRec(int64_t{5}).VType(), vtInt64);
  EXPECT_EQ(TVarRec(uint64_t{5}).VType(), vtInt64);
  EXPECT_EQ(TVarRec(uint32_t{5}).VType(), vtInteger);
  EXPECT_EQ(TVarRec(uint32_t{0x80000000u}).VType(), vtInt64);
  EXPECT_EQ(TVarRec(0x8000000000000000ull).VType(), vtUInt64);
  EXPECT_EQ(TVarRec(2.0f).VType(), vtExtended);
  EXPECT_EQ(TVarRec('c').VType(), vtChar);
  EXPECT_EQ(TVarRec(true).VType(), vtBoolean);
}

TEST(FormatSettingsDefaults, AreInvariantEnglish) {
  const TFormatSettings fs = InvariantFormatSettings();
  EXPECT_EQ(fs.DecimalSeparator, '.');
  EXPECT_EQ(fs.ThousandSeparator, ',');
  EXPECT_EQ(fs.TimeSeparator, ':');
  EXPECT_EQ(fs.DateSeparator, '/');
  EXPECT_EQ(fs.ShortDateFormat, "M/d/yyyy");
  // Month names count from 0, so December is 11.
  EXPECT_EQ(fs.LongMonthNames[11], "December");
  EXPECT_EQ(HexDisplayPrefix(), "$");
  // The prefix is process-wide, so it is set back to "$" at the end for the tests that follow.
  SetHexDisplayPrefix("0x");
  EXPECT_EQ(HexDisplayPrefix(), "0x");
  SetHexDisplayPrefix("$");
}

}  // namespace
}  // namespace zuv::rtl
