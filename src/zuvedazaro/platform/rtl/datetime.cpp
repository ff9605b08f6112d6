/*
 * Converts TDateTime values, which count days from 1899-12-30 with the time of day as the
 * fraction, to and from calendar fields and text. Decoding and formatting go through Split, which
 * checks the range and rounds to whole milliseconds once, so date and time fields agree when a
 * time rounds up to midnight. DateFormatter then walks the format string and calls itself for the
 * formats held in the settings. Parsing moves one Scanner over the text, ScanDate first and
 * ScanTime after it; each puts the position back when it fails, so the next can read the same
 * characters.
 */
#include "zuvedazaro/platform/rtl/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/calendar.h"

namespace zuv::rtl {
namespace {

// Day 0 is 1899-12-30, which is day 693594 counted from 0001-01-01 as day 1.
constexpr int64_t kDateDelta = 693594;

// Days since 0001-01-01 (day 0) of a civil date, and back.
constexpr int64_t kDaysTo1970 = 719162;
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  return win::DaysFromCivil(y, static_cast<int32_t>(m), static_cast<int32_t>(d)) + kDaysTo1970;
}

void CivilFromDays(int64_t Days, int32_t& Year, int32_t& Month, int32_t& Day) {
  const win::CivilDate date = win::CivilFromDays(Days - kDaysTo1970);
  Year = static_cast<int32_t>(date.Year);
  Month = date.Month;
  Day = date.Day;
}

// A value split into its day (relative to 1899-12-30) and its milliseconds of the day.
struct Stamp {
  int64_t day;
  int32_t msec;
};

Stamp ToStamp(TDateTime Value) {
  // NaN and infinities must be refused before the integer conversions below, which have no defined
  // result for them. The 1e-8 of slack is just under one millisecond.
  if (!std::isfinite(Value) || Value < MinDateTime || Value >= MaxDateTime + 1e-8) {
    throw EConvertError("Invalid date value");
  }
  // Truncation, not floor: the fraction counts forward from midnight for negative values too. So
  // -1.25 gives day -1 and 0.25 * 86400000 = 21600000 ms, which is 1899-12-29 06:00.
  const double whole = std::trunc(Value);
  auto ms = static_cast<int64_t>(std::llround(std::fabs(Value - whole) * MSecsPerDay));
  auto day = static_cast<int64_t>(whole);
  // A time that rounds up to midnight belongs to the next calendar day, which is the next
  // day number for negative values too (-1.9999999999 is 1899-12-29 23:59:59.999...).
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    day += 1;
  }
  return Stamp{day, static_cast<int32_t>(ms)};
}

struct Parts {
  int32_t year, month, day, dow;
  int32_t hour, min, sec, msec;
};

Parts Split(TDateTime Value) {
  const Stamp st = ToStamp(Value);
  Parts p{};
  // The day number is relative to 1899-12-30, while CivilFromDays wants 0001-01-01 as day 0, hence
  // the one less than kDateDelta.
  CivilFromDays(st.day + kDateDelta - 1, p.year, p.month, p.day);
  // 1899-12-30 was a Saturday (7).
  p.dow = static_cast<int32_t>(((st.day + 6) % 7 + 7) % 7) + 1;
  p.hour = st.msec / 3600000;
  p.min = st.msec / 60000 % 60;
  p.sec = st.msec / 1000 % 60;
  p.msec = st.msec % 1000;
  return p;
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

bool StartsWithText(std::string_view S, size_t I, std::string_view Word) {
  return S.size() - I >= Word.size() && SameText(S.substr(I, Word.size()), Word);
}

class DateFormatter {
 public:
  DateFormatter(const TFormatSettings& Fs, const Parts& P, bool HasTime)
      : fs_(Fs), p_(P), has_time_(HasTime) {}

  // Writes F token by token, a token being a run of one letter in either case. Depth counts the
  // nested expansions of formats from the settings: levels 0 and 1 expand, level 2 writes nothing
  // for them, so a setting that refers to itself cannot recurse without end.
  void Append(std::string_view F, int Depth) {
    char last = 0;
    for (size_t i = 0; i < F.size();) {
      const char c = F[i];
      char tok = Upper(c);
      if (tok >= 'A' && tok <= 'Z') {
        // An M whose previous letter token was H means minutes, so "hh:mm" prints the minutes but
        // "dd/mm" the month. Separators and quoted text leave last alone; after the minutes it is
        // N, so a further M is a month again.
        if (tok == 'M' && last == 'H') tok = 'N';
        last = tok;
      }
      size_t run = 1;
      while (i + run < F.size() && Upper(F[i + run]) == Upper(c)) ++run;
      switch (tok) {
        case '"':
        case '\'': {
          size_t j = i + 1;
          while (j < F.size() && F[j] != c) ++j;
          // Without a closing quote, j stops at the end of F and the rest is copied as literal
          // text.
          out_.append(F.substr(i + 1, j - i - 1));
          i = j + 1;
          continue;
        }
        case '/':
          out_ += fs_.DateSeparator;
          break;
        case ':':
          out_ += fs_.TimeSeparator;
          break;
        case 'C':
          // Each C is a token of its own, so "cc" writes the value twice.
          run = 1;
          if (Depth < 2) {
            Append(fs_.ShortDateFormat, Depth + 1);
            if (has_time_) {
              out_ += ' ';
              Append(fs_.LongTimeFormat, Depth + 1);
            }
          }
          break;
        case 'D':
          // The cap also limits how far i advances: the letters past it start a new token, so
          // seven Ds give the long date followed by the day number.
          run = std::min<size_t>(run, 6);
          if (run <= 2) {
            Number(p_.day, static_cast<int>(run));
          } else if (run == 3) {
            out_ += fs_.ShortDayNames[static_cast<size_t>(p_.dow - 1)];
          } else if (run == 4) {
            out_ += fs_.LongDayNames[static_cast<size_t>(p_.dow - 1)];
          } else if (Depth < 2) {
            Append(run == 5 ? fs_.ShortDateFormat : fs_.LongDateFormat, Depth + 1);
          }
          break;
        case 'M':
          run = std::min<size_t>(run, 4);
          if (run <= 2) {
            Number(p_.month, static_cast<int>(run));
          } else {
            const auto& names = run == 3 ? fs_.ShortMonthNames : fs_.LongMonthNames;
            out_ += names[static_cast<size_t>(p_.month - 1)];
          }
          break;
        case 'Y':
          run = std::min<size_t>(run, 4);
          // One or two letters give two digits, three or four give the full year: for 2024, "y"
          // prints 24 and "yyy" prints 2024.
          if (run <= 2) {
            Number(p_.year % 100, 2);
          } else {
            Number(p_.year, 4);
          }
          break;
        case 'H': {
          run = std::min<size_t>(run, 2);
          int h = p_.hour;
          // The marker is looked for in this format string alone, so a nested time format decides
          // for itself. On the 12-hour clock 0 becomes 12, 12 stays and 13 becomes 1.
          if (HasMarker(F)) {
            h %= 12;
            if (h == 0) h = 12;
          }
          Number(h, static_cast<int>(run));
          break;
        }
        case 'N':
          run = std::min<size_t>(run, 2);
          Number(p_.min, static_cast<int>(run));
          break;
        case 'S':
          run = std::min<size_t>(run, 2);
          Number(p_.sec, static_cast<int>(run));
          break;
        case 'Z':
          run = std::min<size_t>(run, 3);
          // A single Z prints 7 ms as 7; two or three print 007, since two digits could not hold
          // every value.
          Number(p_.msec, run == 1 ? 1 : 3);
          break;
        case 'T':
          run = std::min<size_t>(run, 2);
          if (Depth < 2) Append(run == 1 ? fs_.ShortTimeFormat : fs_.LongTimeFormat, Depth + 1);
          break;
        case 'A':
          run = Marker(F, i);
          // No marker starts here, so the letter is copied as text and the scan goes on with the
          // very next character.
          if (run == 0) {
            out_ += c;
            run = 1;
          }
          break;
        default:
          out_.append(F.substr(i, run));
          break;
      }
      i += run;
    }
  }

  AnsiString Take() { return std::move(out_); }

 private:
  // Width is a minimum filled with zeros; a longer number is written whole.
  void Number(int32_t V, int Width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", Width, V);
    out_ += buf;
  }

  // The length of the am/pm marker at F[I] after writing it; 0 when there is none.
  size_t Marker(std::string_view F, size_t I) {
    const bool pm = p_.hour >= 12;
    if (StartsWithText(F, I, "AMPM")) {
      out_ += pm ? fs_.TimePMString : fs_.TimeAMString;
      return 4;
    }
    if (StartsWithText(F, I, "AM/PM")) {
      // The text comes from the format itself, which keeps its case: "am/pm" writes am or pm, the
      // latter starting three characters in.
      const std::string_view w = F.substr(pm ? I + 3 : I, 2);
      out_.append(w);
      return 5;
    }
    if (StartsWithText(F, I, "A/P")) {
      out_ += F[pm ? I + 2 : I];
      return 3;
    }
    return 0;
  }

  // Whether F (outside its quoted text) holds an am/pm marker, which makes its hours 12-hour
  // ones wherever the marker stands.
  static bool HasMarker(std::string_view F) {
    for (size_t i = 0; i < F.size(); ++i) {
      const char c = F[i];
      if (c == '"' || c == '\'') {
        const size_t j = F.find(c, i + 1);
        // An unclosed quote makes the rest literal, just as Append treats it, so no marker can
        // follow.
        if (j == std::string_view::npos) return false;
        i = j;
        continue;
      }
      if (StartsWithText(F, i, "AMPM") || StartsWithText(F, i, "AM/PM") ||
          StartsWithText(F, i, "A/P")) {
        return true;
      }
    }
    return false;
  }

  // Held by reference: the settings must outlive the formatter.
  const TFormatSettings& fs_;
  Parts p_;
  bool has_time_;
  AnsiString out_;
};

// A small cursor over the text being parsed.
struct Scanner {
  std::string_view s;
  size_t i = 0;

  void Blanks() {
    while (i < s.size() && s[i] == ' ') ++i;
  }
  // Reads one to nine digits, which always fit an int32_t. A longer run of digits fails as a whole
  // instead of being cut in two. On failure neither the position nor the outputs change.
  bool Number(int32_t& V, int& Digits) {
    size_t j = i;
    int64_t v = 0;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9' && j - i < 9) v = v * 10 + (s[j++] - '0');
    if (j == i || (j < s.size() && s[j] >= '0' && s[j] <= '9')) return false;
    Digits = static_cast<int>(j - i);
    V = static_cast<int32_t>(v);
    i = j;
    return true;
  }
  bool Char(char C) {
    if (i < s.size() && s[i] == C) {
      ++i;
      return true;
    }
    return false;
  }
  bool Word(std::string_view W) {
    // An empty word would match anywhere, so a locale without marker strings must not count as
    // having found one.
    if (!W.empty() && StartsWithText(s, i, W)) {
      i += W.size();
      return true;
    }
    return false;
  }
  bool End() const { return i == s.size(); }
};

enum class Order { MDY, DMY, YMD };

// The first D, M or Y of the format decides the order: "yyyy-MM-dd" gives YMD. A format with none
// of them counts as MDY.
Order DateOrder(std::string_view Format) {
  for (char c : Format) {
    switch (Upper(c)) {
      case 'D':
        return Order::DMY;
      case 'Y':
        return Order::YMD;
      case 'M':
        return Order::MDY;
      default:
        break;
    }
  }
  return Order::MDY;
}

int32_t CurrentYear() {
  uint16_t y = 0, m = 0, d = 0;
  DecodeDate(Date(), y, m, d);
  return y;
}

// Reads two or three numbers joined by the date separator. Two numbers are a day and month of the
// current year. When fewer are found or the date does not exist, the position returns to the
// start, which lets a text such as "12:30" be read as a time.
bool ScanDate(Scanner& sc, const TFormatSettings& fs, TDateTime& Value) {
  int32_t n[3] = {};
  int digits[3] = {};
  int count = 0;
  const size_t start = sc.i;
  if (!sc.Number(n[0], digits[0])) return false;
  count = 1;
  // Blanks may stand around a separator ("2024. 11. 23." in Korean).
  const auto separator = [&] {
    const size_t at = sc.i;
    // When the separator is itself a blank, skipping blanks would swallow it before Char could
    // match it.
    if (fs.DateSeparator != ' ') sc.Blanks();
    if (sc.Char(fs.DateSeparator)) {
      if (fs.DateSeparator != ' ') sc.Blanks();
      return true;
    }
    sc.i = at;
    return false;
  };
  while (count < 3) {
    const size_t at = sc.i;
    if (!separator()) break;
    if (!sc.Number(n[count], digits[count])) {
      // A separator with no number after it is given back, leaving it to the code that follows.
      sc.i = at;
      break;
    }
    ++count;
  }
  if (count < 2) {
    sc.i = start;
    return false;
  }
  int32_t y = 0, m = 0, d = 0;
  int ydigits = 0;
  const Order order = DateOrder(fs.ShortDateFormat);
  if (count == 2) {
    y = CurrentYear();
    ydigits = 4;
    // Without a year, YMD and MDY both put the month first.
    if (order == Order::DMY) {
      d = n[0];
      m = n[1];
    } else {
      m = n[0];
      d = n[1];
    }
  } else {
    switch (order) {
      case Order::MDY:
        m = n[0], d = n[1], y = n[2], ydigits = digits[2];
        break;
      case Order::DMY:
        d = n[0], m = n[1], y = n[2], ydigits = digits[2];
        break;
      case Order::YMD:
        y = n[0], m = n[1], d = n[2], ydigits = digits[0];
        break;
    }
    // A separator may end a full date ("5.6.2024.", "2024. 11. 23.").
    const size_t at = sc.i;
    if (!separator()) sc.i = at;
  }
  // Only years typed with one or two digits are expanded; "0024" stays the year 24.
  if (ydigits <= 2 && count == 3) {
    // The window's start year picks the century: with a window of 50 in 2026 the years run
    // from 1976 to 2075; a window of 0 puts every short year in the current century.
    const int32_t now = CurrentYear();
    const int32_t base = now - fs.TwoDigitYearCenturyWindow;
    // With a base of 1976, 80 becomes 1980 and stays, while 30 becomes 1930, falls below the base
    // and moves on to 2030.
    y += base / 100 * 100;
    if (fs.TwoDigitYearCenturyWindow > 0 && y < base) y += 100;
  }
  if (!TryEncodeDate(y, m, d, Value)) {
    sc.i = start;
    return false;
  }
  return true;
}

// Reads an AM or PM marker; 0 none, 1 AM, 2 PM.
int ScanMarker(Scanner& sc, const TFormatSettings& fs) {
  sc.Blanks();
  if (sc.Word(fs.TimeAMString) || sc.Word("AM")) return 1;
  if (sc.Word(fs.TimePMString) || sc.Word("PM")) return 2;
  return 0;
}

// Reads hours with optional minutes, seconds and milliseconds, and an AM or PM marker before or
// after them. Each failure puts the position back to the start, including the blanks and marker
// already taken.
bool ScanTime(Scanner& sc, const TFormatSettings& fs, TDateTime& Value) {
  const size_t start = sc.i;
  int32_t h = 0, m = 0, s = 0, ms = 0;
  int digits = 0;
  int marker = ScanMarker(sc, fs);  // some locales write the marker first
  sc.Blanks();
  if (!sc.Number(h, digits)) {
    sc.i = start;
    return false;
  }
  bool has_minutes = false;
  if (sc.Char(fs.TimeSeparator)) {
    if (!sc.Number(m, digits)) {
      sc.i = start;
      return false;
    }
    has_minutes = true;
    if (sc.Char(fs.TimeSeparator)) {
      if (!sc.Number(s, digits)) {
        sc.i = start;
        return false;
      }
      if (sc.Char('.')) {
        if (!sc.Number(ms, digits) || digits > 3) {
          sc.i = start;
          return false;
        }
        // The digits are a decimal fraction of a second, so ".5" becomes 500 ms and ".05" becomes
        // 50 ms.
        for (; digits < 3; ++digits) ms *= 10;
      }
    }
  }
  if (marker == 0) marker = ScanMarker(sc, fs);
  // A bare number is too vague to be a time: "5" is refused, while "5 PM" and "5:00" are accepted.
  if (marker == 0 && !has_minutes) {
    sc.i = start;
    return false;
  }
  if (marker != 0) {
    if (h < 1 || h > 12) {
      sc.i = start;
      return false;
    }
    // 12 AM becomes 0 and 12 PM becomes 12; 5 PM becomes 17.
    h = h % 12 + (marker == 2 ? 12 : 0);
  }
  if (!TryEncodeTime(h, m, s, ms, Value)) {
    sc.i = start;
    return false;
  }
  return true;
}

}  // namespace

bool IsLeapYear(int32_t Year) noexcept {
  return Year % 4 == 0 && (Year % 100 != 0 || Year % 400 == 0);
}

int32_t DaysInMonth(int32_t Year, int32_t Month) noexcept {
  static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (Month < 1 || Month > 12) return 0;
  return Month == 2 && IsLeapYear(Year) ? 29 : kDays[Month - 1];
}

bool TryEncodeDate(int32_t Year, int32_t Month, int32_t Day, TDateTime& Value) noexcept {
  if (Year < 1 || Year > 9999 || Month < 1 || Month > 12 || Day < 1 ||
      Day > DaysInMonth(Year, Month)) {
    return false;
  }
  // For 1970-01-01 this is 719162 + 1 - 693594 = 25569.
  Value = static_cast<double>(DaysFromCivil(Year, Month, Day) + 1 - kDateDelta);
  return true;
}

TDateTime EncodeDate(int32_t Year, int32_t Month, int32_t Day) {
  TDateTime v = 0;
  if (!TryEncodeDate(Year, Month, Day, v)) throw EConvertError("Invalid argument to date encode");
  return v;
}

bool TryEncodeTime(int32_t Hour, int32_t Min, int32_t Sec, int32_t MSec,
                   TDateTime& Value) noexcept {
  if (Hour < 0 || Hour > 23 || Min < 0 || Min > 59 || Sec < 0 || Sec > 59 || MSec < 0 ||
      MSec > 999) {
    return false;
  }
  // The result is at least 0 and below 1, as 18:00 gives 0.75. The 60.0 keeps the sum in floating
  // point.
  Value = (((Hour * 60.0 + Min) * 60.0 + Sec) * 1000.0 + MSec) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(int32_t Hour, int32_t Min, int32_t Sec, int32_t MSec) {
  TDateTime v = 0;
  if (!TryEncodeTime(Hour, Min, Sec, MSec, v)) {
    throw EConvertError("Invalid argument to time encode");
  }
  return v;
}

void DecodeDate(TDateTime Value, uint16_t& Year, uint16_t& Month, uint16_t& Day) {
  const Parts p = Split(Value);
  Year = static_cast<uint16_t>(p.year);
  Month = static_cast<uint16_t>(p.month);
  Day = static_cast<uint16_t>(p.day);
}

void DecodeTime(TDateTime Value, uint16_t& Hour, uint16_t& Min, uint16_t& Sec, uint16_t& MSec) {
  const Parts p = Split(Value);
  Hour = static_cast<uint16_t>(p.hour);
  Min = static_cast<uint16_t>(p.min);
  Sec = static_cast<uint16_t>(p.sec);
  MSec = static_cast<uint16_t>(p.msec);
}

int32_t DayOfWeek(TDateTime Value) { return Split(Value).dow; }

TDateTime Date() { return std::trunc(Now()); }

AnsiString FormatDateTime(std::string_view Format, TDateTime Value,
                          const TFormatSettings& Settings) {
  const Parts p = Split(Value);
  // At exactly midnight, after rounding to milliseconds, the "c" format leaves the time out.
  DateFormatter f(Settings, p, p.hour != 0 || p.min != 0 || p.sec != 0 || p.msec != 0);
  f.Append(Format.empty() ? std::string_view("c") : Format, 0);
  return f.Take();
}

AnsiString FormatDateTime(std::string_view Format, TDateTime Value) {
  return FormatDateTime(Format, Value, FormatSettings());
}

AnsiString DateTimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  return FormatDateTime("c", Value, Settings);
}
AnsiString DateTimeToStr(TDateTime Value) { return DateTimeToStr(Value, FormatSettings()); }
AnsiString DateToStr(TDateTime Value, const TFormatSettings& Settings) {
  // Five Ds expand to the short date format of the settings.
  return FormatDateTime("ddddd", Value, Settings);
}
AnsiString DateToStr(TDateTime Value) { return DateToStr(Value, FormatSettings()); }
AnsiString TimeToStr(TDateTime Value, const TFormatSettings& Settings) {
  // Two Ts expand to the long time format of the settings.
  return FormatDateTime("tt", Value, Settings);
}
AnsiString TimeToStr(TDateTime Value) { return TimeToStr(Value, FormatSettings()); }

bool TryStrToDateTime(std::string_view S, TDateTime& Value,
                      const TFormatSettings& Settings) noexcept {
  // The function is noexcept, so an exception leaving it would end the program; it is turned into
  // a failed parse. Value is written only on success.
  try {
    Scanner sc{S};
    sc.Blanks();
    TDateTime date = 0, time = 0;
    const bool has_date = ScanDate(sc, Settings, date);
    sc.Blanks();
    bool has_time = false;
    if (!sc.End()) {
      has_time = ScanTime(sc, Settings, time);
      // Text left after the date must be a time, so "5/6/2024 x" fails instead of losing its tail.
      if (!has_time) return false;
      sc.Blanks();
    }
    if (!sc.End() || (!has_date && !has_time)) return false;
    // Before day 0 the time is subtracted, since ToStamp reads the fraction by its size: day -1 at
    // 06:00 is -1.25, whereas -0.75 would fall on day 0.
    Value = date < 0 ? date - time : date + time;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TryStrToDateTime(std::string_view S, TDateTime& Value) noexcept {
  return TryStrToDateTime(S, Value, FormatSettings());
}

TDateTime StrToDateTime(std::string_view S, const TFormatSettings& Settings) {
  TDateTime v = 0;
  if (!TryStrToDateTime(S, v, Settings)) {
    throw EConvertError("'" + AnsiString(S) + "' is not a valid date and time");
  }
  return v;
}

TDateTime StrToDateTime(std::string_view S) { return StrToDateTime(S, FormatSettings()); }

}  // namespace zuv::rtl
