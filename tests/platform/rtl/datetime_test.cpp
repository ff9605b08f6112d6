/*
 * Checks encoding, decoding, formatting and parsing of date-time values, which are doubles
 * counting days from 1899-12-30 with the time of day as the fraction. Fixed tables pin known
 * results, and round trips check that encoding and decoding, or writing and reading, agree with
 * each other. Most format tests start from the invariant settings and change single fields, so
 * they don't depend on the machine's locale. Where a result depends on the current year, the
 * expected value is worked out from Date().
 */
#include "zuvedazaro/platform/rtl/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "support/locale.h"
#include "support/raises.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {
namespace {

using test::MessageOf;
using test::ScopedLocale;

TEST(DateTime, EncodesTheCalendarFromDayZero) {
  struct Case {
    int32_t y, m, d;
    double want;
  } cases[] = {
      {1899, 12, 30, 0},  {1899, 12, 31, 1},       {1900, 1, 1, 2},
      {1899, 12, 29, -1}, {2000, 1, 1, 36526},     {2024, 2, 29, 45351},
      {1, 1, 1, -693593}, {9999, 12, 31, 2958465}, {1970, 1, 1, 25569},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(c.want, y, m, d);
    // Year, month and day are packed into one number, so one comparison covers all three:
    // 2024-02-29 becomes 20240229.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.want;
  }
}

TEST(DateTime, EveryDayOfTheRangeRoundTrips) {
  int32_t prev = -1;
  // Whole days are exact in a double, so adding 1 collects no rounding error over the whole range.
  for (double v = MinDateTime; v <= 2958465; v += 1) {
    uint16_t y = 0, m = 0, d = 0;
    DecodeDate(v, y, m, d);
    TDateTime back = 0;
    ASSERT_TRUE(TryEncodeDate(y, m, d, back)) << v;
    ASSERT_EQ(back, v);
    const int32_t key = y * 10000 + m * 100 + d;
    // The packed date must rise with every day, which shows that the calendar runs forward without
    // a repeat.
    ASSERT_GT(key, prev) << v;
    prev = key;
  }
}

TEST(DateTime, RefusesDaysOutsideTheCalendar) {
  // 1900 is divisible by 100 but not by 400, so it has no 29 February. Years 0 and 10000 lie just
  // outside the accepted range.
  struct Case {
    int32_t y, m, d;
  } cases[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 4, 31}, {0, 1, 1},
               {10000, 1, 1}, {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0}};
  for (const Case& c : cases) {
    TDateTime v = 123;
    EXPECT_FALSE(TryEncodeDate(c.y, c.m, c.d, v)) << c.y << "-" << c.m << "-" << c.d;
    // A refused date leaves the caller's value untouched.
    EXPECT_EQ(v, 123);
  }
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(2100));
  EXPECT_EQ(DaysInMonth(2024, 2), 29);
  // A month outside 1 to 12 gives 0 days here instead of raising.
  EXPECT_EQ(DaysInMonth(2024, 13), 0);
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeDate(2023, 2, 29); }),
            "Invalid argument to date encode");
  EXPECT_EQ(MessageOf<EConvertError>([] { EncodeTime(24, 0, 0, 0); }),
            "Invalid argument to time encode");
}

TEST(DateTime, TimeOfDayToTheMillisecond) {
  uint16_t h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(EncodeTime(13, 45, 30, 250), h, n, s, ms);
  // Seconds and milliseconds share the last five digits: 30 s and 250 ms give 30250.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 13 * 10000000 + 45 * 100000 + 30250);
  // Negative values: the day is the whole part, the time the fraction without its sign.
  DecodeTime(-1.25, h, n, s, ms);
  // -1.25 is day -1 plus a quarter of a day, so the hour is 6 and the date is 1899-12-29.
  EXPECT_EQ(h, 6);
  uint16_t y = 0, m = 0, d = 0;
  DecodeDate(-1.25, y, m, d);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  struct Bad {
    int32_t h, n, s, ms;
  } bad[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
  for (const Bad& b : bad) {
    TDateTime t = 5;
    EXPECT_FALSE(TryEncodeTime(b.h, b.n, b.s, b.ms, t)) << b.h << ":" << b.n << ":" << b.s;
    EXPECT_EQ(t, 5);
  }
  TDateTime t = 0;
  EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
  // Even the last millisecond of a day must stay below 1.0, or adding it to a date would reach the
  // next day.
  EXPECT_LT(t, 1.0);
}

TEST(DateTime, ATimeRoundingToMidnightCarriesToTheNextDay) {
  // Date and time are decoded by separate calls, so both must round alike. 0.9999999999 is about 9
  // microseconds short of midnight, which rounds up to the next day; if only the time rounded, the
  // result would be a whole day early.
  struct Case {
    double v;
    int32_t date;
  } cases[] = {
      {0.9999999999, 18991231},   // 1899-12-30 23:59:59.99999 rounds to 12-31 00:00
      {-1.9999999999, 18991230},  // 1899-12-29 23:59:59.99999 rounds to 12-30 00:00
      {-0.9999999999, 18991231},  // day 0 again, its time rounding up
      {45351.5, 20240229},
  };
  for (const Case& c : cases) {
    uint16_t y = 0, m = 0, d = 0, h = 0, n = 0, s = 0, ms = 0;
    DecodeDate(c.v, y, m, d);
    EXPECT_EQ(y * 10000 + m * 100 + d, c.date) << c.v;
    DecodeTime(c.v, h, n, s, ms);
    EXPECT_LT(h, 24) << c.v;
  }
}

TEST(DateTime, DayOfWeekAndInvalidValues) {
  EXPECT_EQ(DayOfWeek(0), 7);                       // a Saturday
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 5, 6)), 2);  // a Monday
  // Day -1 is a Friday. A plain remainder of a negative day number would be negative, so it has to
  // be brought back into 1 to 7.
  EXPECT_EQ(DayOfWeek(-1), 6);
  uint16_t y = 0, m = 0, d = 0;
  // Comparisons with NaN are false, so a range check must be written so that NaN fails it. The
  // last value is the day after 9999-12-31.
  for (double v : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(), MinDateTime - 1, 2958466.0}) {
    EXPECT_THROW(DecodeDate(v, y, m, d), EConvertError) << v;
    EXPECT_THROW(FormatDateTime("yyyy", v, InvariantFormatSettings()), EConvertError) << v;
  }
}

TEST(DateTime, NowIsTheLocalClock) {
  const TDateTime now = Now();
  EXPECT_GT(now, EncodeDate(2024, 1, 1));
  EXPECT_LT(now, EncodeDate(2200, 1, 1));
  const TDateTime today = Date();
  EXPECT_EQ(today, std::trunc(today));
  // The clock is read in the order now, today, then Now() again, so the checks hold even if
  // midnight passes between the calls. Reading the date first could leave now a day ahead of it.
  EXPECT_LE(today, Now());
  EXPECT_GT(today + 1, now);
}

TEST(DateTime, FormatsWithThePlatformLetters) {
  const TFormatSettings fs = InvariantFormatSettings();
  const TDateTime v = EncodeDate(2024, 5, 6) + EncodeTime(13, 4, 9, 7);
  const TDateTime midnight = EncodeDate(2024, 12, 25);
  // The letter m means minutes after an hour and months elsewhere. An am/pm mark anywhere in the
  // format switches the hour to the 12-hour clock, so 13 becomes 1 and midnight becomes 12.
  // Without a mark "H:MM" gives 13:04. The format "c" leaves out the time when it is midnight, an
  // empty format acts like "c", and quoted text is copied as it stands.
  struct Case {
    const char* fmt;
    TDateTime value;
    const char* want;
  } cases[] = {
      {"yyyy-mm-dd hh:nn:ss.zzz", v, "2024-05-06 13:04:09.007"},
      {"d/m/yy", v, "6/5/24"},
      {"dddd, mmmm d", v, "Monday, May 6"},
      {"ddd mmm", v, "Mon May"},
      {"h:mm am/pm", v, "1:04 pm"},
      {"hh:mm AMPM", v, "01:04 PM"},
      {"h A/P", midnight, "12 A"},
      {"H:MM", v, "13:04"},
      {"h:m", v, "13:4"},
      {"c", v, "5/6/2024 1:04:09 PM"},
      {"c", midnight, "12/25/2024"},
      {"", midnight, "12/25/2024"},
      {"ddddd", v, "5/6/2024"},
      {"dddddd", v, "Monday, May 6, 2024"},
      {"t|tt", v, "1:04 PM|1:04:09 PM"},
      {"\"yyyy\" 'mm' yyyy", v, "yyyy mm 2024"},
      {"z", v, "7"},
      {"y yyy", v, "24 2024"},
      {"[d]", v, "[6]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTime(c.fmt, c.value, fs), c.want) << c.fmt;
  EXPECT_EQ(DateToStr(v, fs), "5/6/2024");
  EXPECT_EQ(TimeToStr(v, fs), "1:04:09 PM");
  EXPECT_EQ(DateTimeToStr(v, fs), "5/6/2024 1:04:09 PM");
}

TEST(DateTime, FormatsWithTheSettingsSeparatorsAndNames) {
  TFormatSettings fs = InvariantFormatSettings();
  fs.DateSeparator = '.';
  // The ':' and '/' in a format stand for the separators in the settings, so "hh:nn:ss" writes
  // 07-08-09 here.
  fs.TimeSeparator = '-';
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.LongTimeFormat = "hh:nn:ss";
  // Month names count from 0, so index 4 is May.
  fs.LongMonthNames[4] = "Mai";
  const TDateTime v = EncodeDate(2024, 5, 6) + EncodeTime(7, 8, 9, 0);
  EXPECT_EQ(FormatDateTime("c", v, fs), "06.05.2024 07-08-09");
  EXPECT_EQ(FormatDateTime("mmmm", v, fs), "Mai");
}

TEST(DateTime, ParsesDatesAndTimesInTheShortFormats) {
  const TFormatSettings fs = InvariantFormatSettings();
  uint16_t this_year = 0, m = 0, d = 0;
  DecodeDate(Date(), this_year, m, d);
  // This works out the century independently of the parser, for a window of 50 years. If this year
  // is 2024, century is 1900; 24 gives 1924, which is before 1974 and so becomes 2024, while 80
  // stays 1980.
  const int32_t century = (this_year - 50) / 100 * 100;
  const auto two_digit = [&](int32_t yy) {
    int32_t y = century + yy;
    if (y < this_year - 50) y += 100;
    return EncodeDate(y, 5, 6);
  };
  // A year written with four digits is taken literally, so "0024" is the year 24. A missing year
  // means the current one. Before day zero the time still counts away from zero, so 1899-12-29
  // 6:00 is -1.25.
  struct Case {
    const char* s;
    TDateTime want;
  } cases[] = {
      {"5/6/2024", EncodeDate(2024, 5, 6)},
      {" 5/6/2024 13:45 ", EncodeDate(2024, 5, 6) + EncodeTime(13, 45, 0, 0)},
      {"5/6/2024 1:45:30 PM", EncodeDate(2024, 5, 6) + EncodeTime(13, 45, 30, 0)},
      {"13:45:30.5", EncodeTime(13, 45, 30, 500)},
      {"12:00 AM", 0},
      {"12 PM", EncodeTime(12, 0, 0, 0)},
      {"5/6", EncodeDate(this_year, 5, 6)},
      {"5/6/24", two_digit(24)},
      {"5/6/80", two_digit(80)},
      {"5/6/0024", EncodeDate(24, 5, 6)},
      {"12/30/1899 6:00", EncodeTime(6, 0, 0, 0)},
      {"12/29/1899 6:00", -1.25},
  };
  for (const Case& c : cases) {
    TDateTime v = 0;
    EXPECT_TRUE(TryStrToDateTime(c.s, v, fs)) << c.s;
    // Sums of day fractions can differ in their last bits, so a small tolerance is allowed.
    EXPECT_NEAR(v, c.want, 1e-9) << c.s;
  }
  // A lone "13" is neither a date nor a time, a fraction needs seconds before it, and an hour of
  // 13 can't go with PM.
  for (const char* s : {"", "abc", "2/30/2024", "5/6/2024 25:00", "5/6/2024 x", "13 PM", "5/6/",
                        "13", "1:2:3:4", "12:30.5", "5/6/2024 12:30 XM"}) {
    TDateTime v = 77;
    EXPECT_FALSE(TryStrToDateTime(s, v, fs)) << s;
    EXPECT_EQ(v, 77) << s;
  }
  EXPECT_EQ(MessageOf<EConvertError>([&] { StrToDateTime("nope", fs); }),
            "'nope' is not a valid date and time");
}

TEST(DateTime, TwoDigitYearsFallInTheCenturyWindow) {
  uint16_t now = 0, m = 0, d = 0;
  DecodeDate(Date(), now, m, d);
  TFormatSettings fs = InvariantFormatSettings();
  // A window of 0 keeps two-digit years in the current century; other values set how many years
  // back the range starts.
  for (uint16_t window : {0, 1, 30, 50, 99}) {
    fs.TwoDigitYearCenturyWindow = window;
    for (int32_t yy = 0; yy < 100; ++yy) {
      TDateTime v = 0;
      // Years below 10 are written with one digit here, so "1/2/5" must be expanded too.
      ASSERT_TRUE(TryStrToDateTime("1/2/" + std::to_string(yy), v, fs));
      uint16_t y = 0;
      DecodeDate(v, y, m, d);
      ASSERT_EQ(y % 100, yy);
      if (window == 0) {
        ASSERT_EQ(y / 100, now / 100) << yy;
      } else {
        // The year lies in the hundred years that start window years before this one.
        ASSERT_GE(y, now - window) << window << " " << yy;
        // In 2024 with a window of 30 the range is 1994 to 2093, so 94 reads as 1994 and 93 as
        // 2093.
        ASSERT_LT(y, now - window + 100) << window << " " << yy;
      }
    }
  }
}

TEST(DateTime, ParsesInTheOrderOfTheShortDateFormat) {
  TFormatSettings fs = InvariantFormatSettings();
  fs.DateSeparator = '.';
  fs.ShortDateFormat = "dd/mm/yyyy";
  TDateTime v = 0;
  EXPECT_TRUE(TryStrToDateTime("6.5.2024", v, fs));
  EXPECT_EQ(v, EncodeDate(2024, 5, 6));
  // One separator after the date is accepted, as some locales write it, but two are refused below.
  EXPECT_TRUE(TryStrToDateTime("6.5.2024.", v, fs));
  EXPECT_EQ(v, EncodeDate(2024, 5, 6));
  fs.DateSeparator = '-';
  // The format supplies the order of the parts; the text itself uses the separator from the
  // settings.
  fs.ShortDateFormat = "yyyy/mm/dd";
  EXPECT_TRUE(TryStrToDateTime("2024-05-06", v, fs));
  EXPECT_EQ(v, EncodeDate(2024, 5, 6));
  EXPECT_TRUE(TryStrToDateTime("2024 - 05 - 06 -", v, fs));
  EXPECT_EQ(v, EncodeDate(2024, 5, 6));
  EXPECT_FALSE(TryStrToDateTime("2024-05-06--", v, fs));
}

// Text written with a locale's settings reads back as the same value under them.
TEST(DateTime, LocaleSettingsReadBackWhatTheyWrite) {
  ScopedLocale loc(65001, 0);
  // The day is above 12, so swapping day and month would give an invalid date instead of passing
  // unnoticed. The milliseconds are zero, so text that stops at seconds loses nothing.
  const TDateTime v = EncodeDate(2024, 11, 23) + EncodeTime(15, 7, 42, 0);
  for (uint32_t lcid : {1033u, 1031u, 1036u, 2057u, 1041u, 2052u, 1028u, 1049u, 1042u}) {
    const TFormatSettings fs = FormatSettingsOfLocale(lcid);
    const AnsiString text = DateTimeToStr(v, fs);
    TDateTime back = 0;
    EXPECT_TRUE(TryStrToDateTime(text, back, fs)) << lcid << " " << text;
    EXPECT_NEAR(back, v, 1e-9) << lcid << " " << text;
    const AnsiString date = DateToStr(v, fs);
    EXPECT_TRUE(TryStrToDateTime(date, back, fs)) << lcid << " " << date;
    // The text holds only the date, so the value read back has no time part and must match
    // exactly.
    EXPECT_EQ(back, EncodeDate(2024, 11, 23)) << lcid << " " << date;
  }
}

TEST(DateTime, SettingsOfTheUserLocale) {
  ScopedLocale loc(1252, 0);
  const TFormatSettings de = FormatSettingsOfLocale(1031);
  EXPECT_EQ(de.DecimalSeparator, ',');
  EXPECT_EQ(de.ThousandSeparator, '.');
  EXPECT_EQ(de.DateSeparator, '.');
  EXPECT_EQ(de.TimeSeparator, ':');
  EXPECT_EQ(FormatDateTime("ddddd", EncodeDate(2024, 5, 6), de), "06.05.2024");
  // Names come as bytes of the current code page, set to 1252 above, where the umlaut is the
  // single byte E4. Index 2 is March.
  EXPECT_EQ(de.LongMonthNames[2], "M\xE4rz");
  // Day names start with Sunday at index 0, so Monday is 1.
  EXPECT_EQ(de.LongDayNames[1], "Montag");
  const TFormatSettings us = FormatSettingsOfLocale(1033);
  EXPECT_EQ(us.DecimalSeparator, '.');
  EXPECT_EQ(us.DateSeparator, '/');
  EXPECT_EQ(us.LongDayNames[0], "Sunday");
  EXPECT_EQ(us.ShortMonthNames[11], "Dec");
  EXPECT_EQ(us.TimeAMString, "AM");
  ASSERT_TRUE(locale::SetUserDefaultLCID(1031));
  // The default settings must follow a change of the user locale instead of keeping values from an
  // earlier one.
  EXPECT_EQ(DefaultFormatSettings().DecimalSeparator, ',');
}

}  // namespace
}  // namespace zuv::rtl
