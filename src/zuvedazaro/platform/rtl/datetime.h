// Date-time values (TDateTime: days since 1899-12-30, the time of day as the fraction, local
// time): encoding and decoding in the proleptic Gregorian calendar, the clock, and text in
// both directions through TFormatSettings with the platform's format letters.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

inline constexpr int32_t HoursPerDay = 24;
inline constexpr int32_t MinsPerDay = 24 * 60;
inline constexpr int32_t SecsPerDay = 24 * 60 * 60;
inline constexpr int32_t MSecsPerDay = SecsPerDay * 1000;
// The day of 0001-01-01 and of 9999-12-31: the range the conversions accept.
inline constexpr double MinDateTime = -693593.0;
inline constexpr double MaxDateTime = 2958465.99999999;

bool IsLeapYear(int32_t Year) noexcept;
// 28 to 31; 0 for a month outside 1..12.
int32_t DaysInMonth(int32_t Year, int32_t Month) noexcept;

// Year 1..9999, Month 1..12, Day within the month; false (Value unchanged) otherwise.
bool TryEncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime& Value) noexcept;
// Raises EConvertError "Invalid argument to date encode" for a day outside the calendar.
TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day);
// Hour 0..23, Min and Sec 0..59, MSec 0..999; false (Value unchanged) otherwise.
bool TryEncodeTime(int32_t Hour, int32_t Min, int32_t Sec, int32_t MSec, TDateTime& Value) noexcept;
// Raises EConvertError "Invalid argument to time encode" for a time outside the day.
TDateTime EncodeTime(int32_t Hour, int32_t Min, int32_t Sec, int32_t MSec);

// The calendar day of Value (its whole part; the time of day, rounded to the millisecond, can
// carry into the next day). Raises EConvertError for NaN, infinities and values outside
// MinDateTime..MaxDateTime.
void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day);
// The time of day of Value to the millisecond (the fraction taken without its sign).
void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec);
// 1 for Sunday to 7 for Saturday.
int32_t DayOfWeek(TDateTime Value);

// The local date and time from the host clock and time zone; Date() without the time of day.
TDateTime Now();
TDateTime Date();

// Value as text. Letters may be in either case:
//   c       ShortDateFormat, then a blank and LongTimeFormat unless the time is midnight
//   d dd    day; ddd dddd short and long day name; ddddd ShortDateFormat; dddddd LongDateFormat
//   m mm    month (minute right after an h or hh); mmm mmmm short and long month name
//   yy yyyy two- and four-digit year (y counts as yy, yyy as yyyy)
//   h hh    hour (12-hour when the format holds an am/pm marker)
//   n nn    minute; s ss second; z zzz millisecond
//   t tt    ShortTimeFormat, LongTimeFormat
//   am/pm a/p ampm   the marker (ampm: TimeAMString / TimePMString)
//   /  :    DateSeparator, TimeSeparator
//   "..." '...'      literal text; any other character is copied
// Raises EConvertError for a value DecodeDate refuses.
AnsiString FormatDateTime(std::string_view Format, TDateTime Value);
AnsiString FormatDateTime(std::string_view Format, TDateTime Value, const TFormatSettings& Settings);

// FormatDateTime "c", "ddddd" and "tt".
AnsiString DateTimeToStr(TDateTime Value);
AnsiString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings);
AnsiString DateToStr(TDateTime Value);
AnsiString DateToStr(TDateTime Value, const TFormatSettings& Settings);
AnsiString TimeToStr(TDateTime Value);
AnsiString TimeToStr(TDateTime Value, const TFormatSettings& Settings);

// Reads a date, a time, or a date followed by a time, with blanks around them:
//   date  two or three numbers separated by DateSeparator (blanks allowed around it, and one
//         more separator after three numbers), in the order of ShortDateFormat's first day,
//         month or year letter; two numbers are day and month of the current year;
//         a year of one or two digits falls in the TwoDigitYearCenturyWindow of this year
//   time  hours, TimeSeparator and minutes, optionally TimeSeparator and seconds and "."
//         and milliseconds, then optionally TimeAMString/TimePMString or AM/PM (hours 1..12
//         then); hours alone only with such a marker
// False (Value unchanged) for other text or a day or time outside the calendar.
bool TryStrToDateTime(std::string_view S, TDateTime& Value) noexcept;
bool TryStrToDateTime(std::string_view S, TDateTime& Value, const TFormatSettings& Settings) noexcept;
// As TryStrToDateTime; raises EConvertError "'S' is not a valid date and time" on failure.
TDateTime StrToDateTime(std::string_view S);
TDateTime StrToDateTime(std::string_view S, const TFormatSettings& Settings);

}  // namespace zuv::rtl
