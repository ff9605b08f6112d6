// The settings the process starts with: those of the user default locale, read through the
// locale layer and carried from the Windows pattern letters into the platform's format letters.
#include <optional>
#include <string>

#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/localeinfo.h"
#include "zuvedazaro/platform/rtl/format.h"

namespace zuv::rtl {
namespace {

namespace loc = zuv::locale;

// A one-byte separator, or Fallback when the locale's one does not fit a byte of the ANSI
// code page. An empty thousand separator means no grouping.
char SeparatorOf(const std::optional<std::string>& V, char Fallback) {
  if (!V) return Fallback;
  if (V->empty()) return '\0';
  return V->size() == 1 ? (*V)[0] : Fallback;
}

// A Windows date or time pattern in the platform's letters: the field separators become '/'
// and ':' (which print as DateSeparator and TimeSeparator), "tt" becomes "AMPM", and minutes
// stay 'm', which the formatter reads as minutes after an hour.
AnsiString Translate(const std::string& Pattern, char DateSep, char TimeSep) {
  AnsiString out;
  for (size_t i = 0; i < Pattern.size(); ++i) {
    const char c = Pattern[i];
    if (c == '\'') {
      const size_t j = Pattern.find('\'', i + 1);
      const size_t end = j == std::string::npos ? Pattern.size() : j;
      out += '"';
      out.append(Pattern, i + 1, end - i - 1);
      out += '"';
      i = end;
    } else if (c == 't') {
      while (i + 1 < Pattern.size() && Pattern[i + 1] == 't') ++i;
      out += "AMPM";
    } else if (c == DateSep && DateSep != '\0') {
      out += '/';
    } else if (c == TimeSep && TimeSep != '\0') {
      out += ':';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TFormatSettings InvariantFormatSettings() { return TFormatSettings{}; }

TFormatSettings FormatSettingsOfLocale(uint32_t Lcid) {
  TFormatSettings fs;
  auto get = [Lcid](uint32_t Type) { return loc::GetLocaleString(Lcid, Type); };
  fs.DecimalSeparator = SeparatorOf(get(loc::LOCALE_SDECIMAL), fs.DecimalSeparator);
  fs.ThousandSeparator = SeparatorOf(get(loc::LOCALE_STHOUSAND), ' ');
  if (fs.ThousandSeparator == fs.DecimalSeparator) fs.ThousandSeparator = '\0';
  fs.DateSeparator = SeparatorOf(get(loc::LOCALE_SDATE), fs.DateSeparator);
  fs.TimeSeparator = SeparatorOf(get(loc::LOCALE_STIME), fs.TimeSeparator);
  fs.ListSeparator = SeparatorOf(get(loc::LOCALE_SLIST), fs.ListSeparator);
  if (auto v = get(loc::LOCALE_SSHORTDATE)) {
    fs.ShortDateFormat = Translate(*v, fs.DateSeparator, '\0');
  }
  if (auto v = get(loc::LOCALE_SLONGDATE)) fs.LongDateFormat = Translate(*v, '\0', '\0');
  if (auto v = get(loc::LOCALE_SSHORTTIME)) {
    fs.ShortTimeFormat = Translate(*v, '\0', fs.TimeSeparator);
  }
  if (auto v = get(loc::LOCALE_STIMEFORMAT)) {
    fs.LongTimeFormat = Translate(*v, '\0', fs.TimeSeparator);
  }
  if (auto v = get(loc::LOCALE_S1159)) fs.TimeAMString = *v;
  if (auto v = get(loc::LOCALE_S2359)) fs.TimePMString = *v;
  if (auto v = get(loc::LOCALE_SCURRENCY)) fs.CurrencyString = *v;
  for (uint32_t m = 0; m < 12; ++m) {
    if (auto v = get(loc::LOCALE_SMONTHNAME1 + m)) fs.LongMonthNames[m] = *v;
    if (auto v = get(loc::LOCALE_SABBREVMONTHNAME1 + m)) fs.ShortMonthNames[m] = *v;
  }
  // The settings count from Sunday, the locale values from Monday.
  for (uint32_t d = 0; d < 7; ++d) {
    const uint32_t monday_first = (d + 6) % 7;
    if (auto v = get(loc::LOCALE_SDAYNAME1 + monday_first)) fs.LongDayNames[d] = *v;
    if (auto v = get(loc::LOCALE_SABBREVDAYNAME1 + monday_first)) fs.ShortDayNames[d] = *v;
  }
  return fs;
}

TFormatSettings DefaultFormatSettings() {
  try {
    return FormatSettingsOfLocale(loc::GetUserDefaultLCID());
  } catch (const std::exception&) {
    return InvariantFormatSettings();
  }
}

}  // namespace zuv::rtl
