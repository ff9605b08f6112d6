/*
 * Checks helpers that turn text into numbers, dates and colours and back, compare versions and
 * fill placeholders. The tables feed one row after another to the function under test and use
 * non-fatal expectations, so a failing row does not hide the rows after it. Float parsing and
 * formatting depend on format settings held outside those functions. The fixture therefore
 * installs known settings before each test, and a test that needs another separator sets it before
 * the call.
 */
#include "zuvedazaro/text/conversions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/locale.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/win/system/syscolors.h"
#include "zuvedazaro/system/localeinfo.h"

namespace zuv::kelfunction {
namespace {

using rtl::Variant;
using test::ScopedLocale;

// English settings with the given decimal separator, in an English user locale.
class Conversions : public ::testing::Test {
 protected:
  // Builds on the invariant settings at each call, so nothing set for an earlier row survives. The
  // thousand separator takes the other character (',' gives '.', anything else gives ','), so the
  // two can never be equal.
  void UseSeparator(char Sep) {
    rtl::TFormatSettings fs = rtl::InvariantFormatSettings();
    fs.DecimalSeparator = Sep;
    fs.ThousandSeparator = Sep == ',' ? '.' : ',';
    rtl::SetFormatSettings(fs);
  }
  // Runs before each test, so a test that ended with ',' does not pass it on to the next one in
  // this fixture.
  void SetUp() override { UseSeparator('.'); }
  ScopedLocale locale_{1252, 1033};
};

// Holds both functions to the same answers. Decimal text must fit a signed 32-bit integer, so
// 2147483648 fails, yet hex may use all 32 bits, so $FFFFFFFF passes and the nine-digit $100000000
// fails. Leading blanks are accepted, trailing ones are not.
TEST_F(Conversions, IntegerTests) {
  struct Case {
    const char* s;
    bool want;
  } cases[] = {
      {"0", true},         {"-2147483648", true}, {"2147483647", true}, {"2147483648", false},
      {"  42", true},      {"42 ", false},        {"+7", true},         {"$7FFFFFFF", true},
      {"$FFFFFFFF", true}, {"$100000000", false}, {"1.0", false},       {"", false},
      {"abc", false},      {"-", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsInt(c.s), c.want) << c.s;
    EXPECT_EQ(IsInteger(c.s), c.want) << c.s;
  }
}

// The two functions differ in range: 1e400 is beyond a double (about 1.8e308) but within an 80-bit
// extended (about 1.2e4932), so only IsFloat accepts it. 1e5000 is too large for both. Blanks at
// either end are allowed here, unlike in the integer tests.
TEST_F(Conversions, FloatTestsUseTheLocaleSeparatorAndTheirPrecision) {
  struct Case {
    const char* s;
    char sep;
    bool is_float, is_numeric;
  } cases[] = {
      {"1.5", '.', true, true},      {"1,5", '.', false, false},  {"1,5", ',', true, true},
      {"1.5", ',', false, false},    {" -2e3 ", '.', true, true}, {"1e400", '.', true, false},
      {"1e5000", '.', false, false}, {"", '.', false, false},     {"abc", '.', false, false},
      {"12", ',', true, true},
  };
  for (const Case& c : cases) {
    UseSeparator(c.sep);
    EXPECT_EQ(IsFloat(c.s), c.is_float) << c.s << " " << c.sep;
    EXPECT_EQ(IsNumeric(c.s), c.is_numeric) << c.s << " " << c.sep;
  }
}

// The month comes first: 2/29/2024 is valid only in that order, and in a leap year. A time alone
// counts as a date, while '-' is not taken as the date separator.
TEST_F(Conversions, IsDateReadsTheShortFormats) {
  for (const char* s : {"5/6/2024", "12:30", "5/6/2024 13:45:10", " 2/29/2024 ", "1:05 PM"}) {
    EXPECT_TRUE(IsDate(s)) << s;
  }
  for (const char* s : {"", "abc", "13/13/2024", "2/30/2023", "5/6/2024 25:00", "5-6-2024"}) {
    EXPECT_FALSE(IsDate(s)) << s;
  }
}

TEST_F(Conversions, IsInternetIPTestsOnlyThePrivatePrefixes) {
  for (const char* s : {"192.168.1.5", "10.0.0.1", "172.200.1.1", "127.0.0.1", "x.x.x.x", "172.",
                        "10.", "127.0.0.1:80"}) {
    EXPECT_FALSE(IsInternetIP(s)) << s;
  }
  for (const char* s : {"8.8.8.8", "", "192.169.0.1", "100.1.1.1", "127.0.0.2", "hello"}) {
    EXPECT_TRUE(IsInternetIP(s)) << s;
  }
}

// With ',' set, "1.5" is no number by the settings and is read by the dot rule instead. That rule
// keeps the sign of "-0.25", lets either side of the dot be empty, and refuses a second dot. Its
// range is limited: 2147483.647 is read, but 12345678901.5 gives the default.
TEST_F(Conversions, StrToFloatDefExFallsBackToTheDotRule) {
  struct Case {
    const char* s;
    char sep;
    rtl::Extended want;
  } cases[] = {
      {"1.5", ',', 1.5L},     {"1.2.3", ',', -9.0L},
      {"-0.25", ',', -0.25L}, {"12345678901.5", ',', -9.0L},
      {"3,25", ',', 3.25L},   {"3.25", '.', 3.25L},
      {"5.", ',', 5.0L},      {".5", ',', 0.5L},
      {"abc", ',', -9.0L},    {"", '.', -9.0L},
      {"1.5x", ',', -9.0L},   {"2147483.647", ',', 2147483.647L},
  };
  for (const Case& c : cases) {
    UseSeparator(c.sep);
    // The default -9 is spelled by no row, so it shows that parsing failed. The values are
    // narrowed because EXPECT_DOUBLE_EQ compares doubles.
    EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatDefEx(c.s, -9.0L)), static_cast<double>(c.want))
        << c.s << " " << c.sep;
  }
}

// Each occurrence of the given separator is replaced, which may be longer than one character:
// "2dot5" becomes "2,5" under German settings. "1,2,3" turns into "1.2.3", which is no number, so
// the default comes back. An empty separator replaces nothing.
TEST_F(Conversions, StrToFloatDef2ReplacesTheGivenSeparator) {
  struct Case {
    uint32_t lcid;
    char settings_sep;
    const char* s;
    const char* sep;
    double want;
  } cases[] = {
      {1033, '.', "1,5", ",", 1.5},    {1033, '.', "1.5", ".", 1.5},
      {1033, '.', "1;5", ";", 1.5},    {1033, '.', "x", ",", -9.0},
      {1033, '.', "1,5", "", -9.0},    {1031, ',', "1.5", ".", 1.5},
      {1031, ',', "1,5", ",", 1.5},    {1031, ',', "2dot5", "dot", 2.5},
      {1033, '.', "1,2,3", ",", -9.0},
  };
  for (const Case& c : cases) {
    // The user locale and the format settings are changed together, so that both name the same
    // decimal separator in each row.
    locale::SetUserDefaultLCID(c.lcid);
    UseSeparator(c.settings_sep);
    EXPECT_DOUBLE_EQ(static_cast<double>(StrToFloatDef2(c.s, c.sep, -9.0L)), c.want)
        << c.lcid << " " << c.s << " " << c.sep;
  }
}

// Eight digits fill the 32 bits, so FFFFFFFF comes back as -1. Prefixes, signs, blanks and a ninth
// digit give 0, which a caller cannot tell from a real zero.
TEST_F(Conversions, HextoIntReadsBareHexDigits) {
  struct Case {
    const char* s;
    int32_t want;
  } cases[] = {
      {"ff", 255},      {"FF", 255},      {"$ff", 0}, {"", 0},     {"7fffffff", 0x7FFFFFFF},
      {"FFFFFFFF", -1}, {"100000000", 0}, {"1g", 0},  {"0x1f", 0}, {" ff", 0},
      {"-1", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(HextoInt(c.s), c.want) << c.s;
}

// 0.49999999999999994 is the largest double below 0.5: adding 0.5 and truncating would give 1,
// because the sum itself rounds up to 1.0. The result -0.4 rounds to carries no minus sign.
TEST_F(Conversions, RoundToStrRoundsHalvesToEven) {
  struct Case {
    double x;
    const char* want;
  } cases[] = {
      {2.5, "2"},
      {3.5, "4"},
      {-2.5, "-2"},
      {-3.5, "-4"},
      {0.49999999999999994, "0"},
      {1e15, "1000000000000000"},
      {-0.4, "0"},
      {9.2e18, "9200000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToStr(c.x), c.want) << c.x;
  // NaN and values outside the signed 64-bit range raise instead of giving text: 9.2e18 is still
  // below the limit of about 9.223e18, 1e19 is not.
  EXPECT_THROW(RoundToStr(std::numeric_limits<double>::quiet_NaN()), rtl::EInvalidOp);
  EXPECT_THROW(RoundToStr(1e19), rtl::EInvalidOp);
}

// A TColor keeps red in its lowest byte, while the hex text read by Hex2Color starts with red, so
// "123456" becomes 0x00563412. Short text fills red first, characters after the sixth are ignored,
// and bad digits give 0, the same value as black. ColorToHex does not swap: it prints the number
// as it stands, system colours included.
TEST_F(Conversions, ColorTextBothWays) {
  EXPECT_EQ(ColorToHex(0x000000FF), "$000000FF");
  EXPECT_EQ(ColorToHex(static_cast<rtl::TColor>(0x80000005u)), "$80000005");
  EXPECT_EQ(ColorToHex(0x00ABCDEF), "$00ABCDEF");
  // The prefix outlives the call, so it is saved here and put back below; otherwise later code
  // would see "0x" where "$" is expected.
  const rtl::AnsiString prefix = rtl::HexDisplayPrefix();
  rtl::SetHexDisplayPrefix("0x");
  EXPECT_EQ(ColorToHex(0x12), "0x00000012");
  rtl::SetHexDisplayPrefix(prefix);

  struct Case {
    const char* s;
    rtl::TColor want;
  } cases[] = {
      {"FF0000", 0x000000FF}, {"00FF00", 0x0000FF00},  {"0000FF", 0x00FF0000},
      {"123456", 0x00563412}, {"FF", 0x000000FF},      {"FFFF", 0x0000FFFF},
      {"abcdef", 0x00EFCDAB}, {"GG0000", 0},           {"", 0},
      {"#FF0000", 0},         {"1234567", 0x00563412},
  };
  for (const Case& c : cases) EXPECT_EQ(Hex2Color(c.s), c.want) << c.s;
}

TEST_F(Conversions, ColorArithmeticResolvesSystemColours) {
  const auto clWindow = static_cast<rtl::TColor>(0x80000005u);
  const auto clHighlight = static_cast<rtl::TColor>(0x8000000Du);
  // The system's colours: on Linux the platform's defaults (window 0xFFFFFF, highlight
  // 0xFF9933), on Windows the desktop's scheme.
  const auto window = static_cast<rtl::TColor>(win::GetSysColor(win::COLOR_WINDOW));
  const auto highlight = static_cast<rtl::TColor>(win::GetSysColor(win::COLOR_HIGHLIGHT));
  // Color2ARGB puts red above blue, the reverse of TColor, so the parts are needed singly. With
  // the Linux default 0xFF9933 they are r=0x33, g=0x99, b=0xFF, and the opaque result is
  // 0xFF3399FF.
  const auto r = static_cast<uint32_t>(highlight & 0xFF),
             g = static_cast<uint32_t>(highlight >> 8 & 0xFF),
             b = static_cast<uint32_t>(highlight >> 16 & 0xFF);
#ifndef _WIN32
  EXPECT_EQ(window, 0xFFFFFF);
  EXPECT_EQ(highlight, 0xFF9933);
#endif
  // Only the low 24 bits are inverted and the top byte is cleared, whatever it held. A system
  // colour is resolved to its real value first.
  EXPECT_EQ(RGBNot(0x00123456), 0x00EDCBA9);
  EXPECT_EQ(RGBNot(0x7F000000), 0x00FFFFFF);
  EXPECT_EQ(RGBNot(clWindow), ~window & 0xFFFFFF);
  EXPECT_EQ(RGBOr(0x01000001, 0x00000010), 0x01000011);
  EXPECT_EQ(RGBOr(clHighlight, 0x02000000), 0x02000000 | highlight);
  // The top byte is the first operand's 01, not the 03 that a plain XOR of 01 and 02 would give.
  EXPECT_EQ(RGBXOr(0x01FFFFFF, 0x02000001), 0x01FFFFFE);
  EXPECT_EQ(RGBXOr(clHighlight, clWindow), highlight ^ window);
  EXPECT_EQ(Color2ARGB(0x00332211, 0x80), 0x80112233u);
  EXPECT_EQ(Color2ARGB(clHighlight, 255), 0xFF000000u | r << 16 | g << 8 | b);
  EXPECT_EQ(Color2ARGB(0x00000000, 0), 0u);
}

// Hours are not wrapped into days and may grow past two digits: 360000 / 3600 = 100. Month numbers
// outside 1 to 12 give an empty string instead of an error.
TEST_F(Conversions, DurationsAndMonthNames) {
  struct Case {
    int32_t secs;
    const char* want;
  } cases[] = {
      {0, "00:00:00"},  {3725, "01:02:05"},  {360000, "100:00:00"},
      {59, "00:00:59"}, {86399, "23:59:59"}, {86400, "24:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatSecond(c.secs), c.want) << c.secs;
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 1; m <= 12; ++m) EXPECT_EQ(MonthAbbr(m), names[m - 1]);
  for (int m : {0, 13, -1, 1000}) EXPECT_EQ(MonthAbbr(m), "") << m;
}

// Parts compare as numbers, so 1.10 is above 1.9. Missing, empty or non-numeric parts count as 0,
// a negative part sorts below 0, and a fifth part is ignored. In the long rows the "5" is byte
// 256, which is cut, or byte 255, which still counts.
TEST_F(Conversions, CompareVersionByTheFirstFourParts) {
  struct Case {
    std::string a, b;
    int32_t want;
  } cases[] = {
      {"1.2", "1.2.0.0", 0},
      {"1.10", "1.9", 1},
      {"2", "10", -1},
      {"1.2.3.4.9", "1.2.3.4.1", 0},
      {"1.2.3.5", "1.2.3.4", 1},
      {"", "0", 0},
      {"1.a", "1.0", 0},
      {"1..2", "1.0.2", 0},
      {"3.0", "2.99", 1},
      {"1.-1", "1.0", -1},
      {"1. 2", "1.2", 0},
      {"", "0.0.0.1", -1},
      // Only the first 255 bytes of a version count: the "5" below falls off.
      {"1." + std::string(253, '0') + "5", "1.0", 0},
      {"1." + std::string(252, '0') + "5", "1.0", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareVersion(c.a, c.b), c.want) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, which also covers the opposite result for each
    // row.
    EXPECT_EQ(CompareVersion(c.b, c.a), -c.want) << c.b << " vs " << c.a;
  }
}

// %v puts text in quotes and doubles the quotes inside it, while %s inserts it bare. Inserted text
// is not scanned again, so "50%s" stays. An unknown letter stays in the output but still uses up
// an argument, as in "%x %s". In "%%s" the first '%' takes argument 1 that way, then "%s" takes
// argument 2, giving "%2". Null is empty for %s but leaves %v standing.
TEST_F(Conversions, MyFormatFillsEachPlaceholderAtItsOwnPlace) {
  struct Case {
    const char* fmt;
    std::vector<Variant> args;
    const char* want;
  } cases[] = {
      {"name=%v and id=%d",
       {Variant(rtl::AnsiString("O'Neil")), Variant(7)},
       "name='O''Neil' and id=7"},
      {"%s then %s",
       {Variant(rtl::AnsiString("50%s")), Variant(rtl::AnsiString("x"))},
       "50%s then x"},
      {"%s|%s", {Variant::Null(), Variant()}, "|"},
      {"%f", {Variant(2.5)}, "2.5"},
      {"%d", {Variant(rtl::AnsiString("12"))}, "12"},
      {"%v %v %v", {Variant(true), Variant(1.25), Variant(int64_t{-9})}, "-1 1.25 -9"},
      {"%v,%v", {Variant::Null(), Variant()}, "%v,%v"},
      {"%x %s", {Variant(1), Variant(2)}, "%x 2"},
      {"%S %s", {Variant(1), Variant(2)}, "%S 2"},
      {"%s %s %s", {Variant(1)}, "1 %s %s"},
      {"100%", {Variant(1)}, "100%"},
      {"%%s", {Variant(1), Variant(2)}, "%2"},
      {"no placeholders", {}, "no placeholders"},
      {"%v", {Variant(rtl::WideString(u"wide's"))}, "'wide''s'"},
  };
  for (const Case& c : cases) EXPECT_EQ(MyFormat(c.fmt, c.args), c.want) << c.fmt;
}

TEST_F(Conversions, MyFormatFloatsUseTheLocaleSeparator) {
  UseSeparator(',');
  EXPECT_EQ(MyFormat("%f/%v", {Variant(2.5), Variant(0.125)}), "2,5/0,125");
}

// Null raises for %d, although %s turns it into empty text.
TEST_F(Conversions, MyFormatRaisesForNumbersThatDoNotConvert) {
  EXPECT_THROW(MyFormat("%d", {Variant(rtl::AnsiString("abc"))}), rtl::EVariantTypeCastError);
  EXPECT_THROW(MyFormat("%f", {Variant(rtl::AnsiString("1.2.3"))}), rtl::EVariantTypeCastError);
  EXPECT_THROW(MyFormat("%d", {Variant::Null()}), rtl::EVariantTypeCastError);
}

}  // namespace
}  // namespace zuv::kelfunction
