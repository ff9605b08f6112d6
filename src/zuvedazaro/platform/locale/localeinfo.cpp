/*
 * Answers Windows locale queries from ICU data. A query resolves the LCID to an ICU name, strips
 * the modifier flags, and picks a number symbol, date symbol, display name or date pattern by its
 * type. Patterns are rewritten into Windows letters before they are returned or searched for a
 * separator. An empty optional travels up through every helper as "no answer", and the Win32-style
 * call at the end reports it as 0. ICU objects are opened for one lookup and closed with it, so no
 * state is shared here.
 */
#include "zuvedazaro/platform/locale/localeinfo.h"

#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"

namespace zuv::locale {
namespace {

// Capacity in UTF-16 units of the buffers for ICU text. A result that does not leave room for its
// NUL counts as a failure.
constexpr int32_t kCap = 256;

// unique_ptr calls the closer only for a non-null handle, so a failed open needs no extra care.
struct NumberCloser {
  void operator()(UNumberFormat* f) const noexcept { unum_close(f); }
};
struct DateCloser {
  void operator()(UDateFormat* f) const noexcept { udat_close(f); }
};
using NumberPtr = std::unique_ptr<UNumberFormat, NumberCloser>;
using DatePtr = std::unique_ptr<UDateFormat, DateCloser>;

std::optional<std::u16string> NumberSymbol(const char* Loc, UNumberFormatStyle Style,
                                           UNumberFormatSymbol Symbol) {
  UErrorCode st = U_ZERO_ERROR;
  NumberPtr f(unum_open(Style, nullptr, 0, Loc, nullptr, &st));
  if (U_FAILURE(st)) return std::nullopt;
  UChar buf[kCap];
  const int32_t n = unum_getSymbol(f.get(), Symbol, buf, kCap, &st);
  // ICU reports a text of exactly kCap units with a mere warning, so the length is tested besides
  // the status. An empty symbol is still an answer.
  if (U_FAILURE(st) || n < 0 || n >= kCap) return std::nullopt;
  return std::u16string(buf, static_cast<size_t>(n));
}

// The time style comes before the date style, as in udat_open; UDAT_NONE leaves that half out. The
// fixed time zone does not matter, because only patterns and symbols are read and no time is
// formatted.
DatePtr OpenDate(const char* Loc, UDateFormatStyle TimeStyle, UDateFormatStyle DateStyle) {
  UErrorCode st = U_ZERO_ERROR;
  DatePtr f(udat_open(TimeStyle, DateStyle, Loc, u"UTC", -1, nullptr, 0, &st));
  if (U_FAILURE(st)) return nullptr;
  return f;
}

std::optional<std::u16string> IcuPattern(const char* Loc, UDateFormatStyle TimeStyle,
                                         UDateFormatStyle DateStyle) {
  DatePtr f = OpenDate(Loc, TimeStyle, DateStyle);
  if (!f) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[kCap];
  // false asks for the standard pattern letters instead of localized ones; WindowsPattern
  // understands only the standard ones.
  const int32_t n = udat_toPattern(f.get(), false, buf, kCap, &st);
  if (U_FAILURE(st) || n < 0 || n >= kCap) return std::nullopt;
  return std::u16string(buf, static_cast<size_t>(n));
}

// The short date format is opened only to reach the symbol tables of the locale. Index counts as
// ICU does for Type: weekdays from 1, months and day periods from 0.
std::optional<std::u16string> DateSymbol(const char* Loc, UDateFormatSymbolType Type,
                                         int32_t Index) {
  DatePtr f = OpenDate(Loc, UDAT_NONE, UDAT_SHORT);
  if (!f) return std::nullopt;
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[kCap];
  const int32_t n = udat_getSymbols(f.get(), Type, Index, buf, kCap, &st);
  if (U_FAILURE(st) || n < 0 || n >= kCap) return std::nullopt;
  return std::u16string(buf, static_cast<size_t>(n));
}

bool IsPatternLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// An ICU date/time pattern in the Windows pattern letters. Years become four digits, weekday
// names "ddd"/"dddd", the day period "tt"; time zones and fractions of seconds, which Windows
// patterns lack, are dropped with the blank before them. Narrow and no-break spaces become
// blanks so that the pattern survives the single-byte code pages.
std::u16string WindowsPattern(std::u16string_view P) {
  std::u16string out;
  for (size_t i = 0; i < P.size();) {
    const char16_t c = P[i];
    if (c == u'\'') {
      // Quoted text is copied with its quotes, so letters such as those in 'de' are not taken for
      // fields. A missing closing quote makes the rest of the pattern literal.
      size_t j = i + 1;
      while (j < P.size() && P[j] != u'\'') ++j;
      out.append(P.substr(i, std::min(j + 1, P.size()) - i));
      i = j + 1;
      continue;
    }
    if (!IsPatternLetter(c)) {
      out += (c == u'\u202F' || c == u'\u00A0') ? u' ' : c;
      ++i;
      continue;
    }
    // The run length of one letter is the field width. "EEEE, d MMMM y" becomes "dddd, d MMMM
    // yyyy".
    size_t n = 1;
    while (i + n < P.size() && P[i + n] == c) ++n;
    i += n;
    switch (c) {
      case u'y':
      case u'u':
        out += n == 2 || n == 1 ? u"yyyy" : std::u16string(n, u'y');
        break;
      case u'M':
      case u'L':
        // ICU's five-letter narrow form has no counterpart here and falls back to the full name.
        out.append(std::min<size_t>(n, 4), u'M');
        break;
      case u'd':
        out.append(std::min<size_t>(n, 2), u'd');
        break;
      case u'E':
      case u'c':
      case u'e':
        out += n >= 4 ? u"dddd" : u"ddd";
        break;
      case u'a':
      case u'b':
      case u'B':
        out += u"tt";
        break;
      // K counts hours from 0 to 11 and k from 1 to 24; they map to the nearest 12-hour and
      // 24-hour letters.
      case u'h':
      case u'K':
        out.append(std::min<size_t>(n, 2), u'h');
        break;
      case u'H':
      case u'k':
        out.append(std::min<size_t>(n, 2), u'H');
        break;
      case u'm':
      case u's':
        out.append(std::min<size_t>(n, 2), c);
        break;
      case u'G':
        out += u"gg";
        break;
      default:
        while (!out.empty() && out.back() == u' ') out.pop_back();
        break;
    }
  }
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

// The first literal character after the first letter C (0: any letter) of a Windows pattern:
// the separator the pattern uses between its fields.
std::optional<std::u16string> SeparatorAfter(const std::optional<std::u16string>& Pattern,
                                             char16_t C) {
  if (!Pattern) return std::nullopt;
  size_t at = std::u16string::npos;
  for (size_t i = 0; i < Pattern->size() && at == std::u16string::npos; ++i) {
    const char16_t ch = (*Pattern)[i];
    if (C == 0 ? IsPatternLetter(ch) : ch == C) at = i;
  }
  // The time separator lookup relies on this empty result to try the other hour letter.
  if (at == std::u16string::npos) return std::nullopt;
  for (size_t i = at; i < Pattern->size(); ++i) {
    const char16_t ch = (*Pattern)[i];
    // Only one character is returned: "dd.MM.yyyy" gives ".", and so does "d. M. yyyy", without
    // the blank.
    if (!IsPatternLetter(ch) && ch != u'\'') return std::u16string(1, ch);
  }
  return std::nullopt;
}

// Passes a missing pattern through, so that the calls can be nested without a check.
std::optional<std::u16string> Windows(std::optional<std::u16string> P) {
  if (!P) return std::nullopt;
  return WindowsPattern(*P);
}

// Widens each byte by itself, which is right only for ASCII. The callers pass digits, hexadecimal
// text and ISO codes.
std::optional<std::u16string> Ascii(const std::string& S) {
  return std::u16string(S.begin(), S.end());
}

// In is the locale whose language the name is written in; null means ICU's own default locale, not
// the user default LCID. An empty name, as for a locale without a country, is no answer.
std::optional<std::u16string> DisplayName(const char* Loc, const char* In, bool Country) {
  UErrorCode st = U_ZERO_ERROR;
  UChar buf[kCap];
  const int32_t n = Country ? uloc_getDisplayCountry(Loc, In, buf, kCap, &st)
                            : uloc_getDisplayLanguage(Loc, In, buf, kCap, &st);
  if (U_FAILURE(st) || n <= 0 || n >= kCap) return std::nullopt;
  return std::u16string(buf, static_cast<size_t>(n));
}

// Day and month types are tested as ranges first, which relies on their constants being
// consecutive; the offset into the range selects the name.
std::optional<std::u16string> Value(uint32_t Lcid, const std::string& Name, uint32_t Type) {
  const char* loc = Name.c_str();
  if (Type >= LOCALE_SDAYNAME1 && Type < LOCALE_SDAYNAME1 + 7) {
    // ICU counts from Sunday (1); the platform's day 1 is Monday.
    return DateSymbol(loc, UDAT_WEEKDAYS, static_cast<int32_t>((Type - LOCALE_SDAYNAME1 + 1) % 7 + 1));
  }
  if (Type >= LOCALE_SABBREVDAYNAME1 && Type < LOCALE_SABBREVDAYNAME1 + 7) {
    // Offset 0 gives (0 + 1) % 7 + 1 = 2, Monday; offset 6 gives 7 % 7 + 1 = 1, Sunday.
    return DateSymbol(loc, UDAT_SHORT_WEEKDAYS,
                      static_cast<int32_t>((Type - LOCALE_SABBREVDAYNAME1 + 1) % 7 + 1));
  }
  if (Type >= LOCALE_SMONTHNAME1 && Type < LOCALE_SMONTHNAME1 + 12) {
    return DateSymbol(loc, UDAT_MONTHS, static_cast<int32_t>(Type - LOCALE_SMONTHNAME1));
  }
  if (Type >= LOCALE_SABBREVMONTHNAME1 && Type < LOCALE_SABBREVMONTHNAME1 + 12) {
    return DateSymbol(loc, UDAT_SHORT_MONTHS, static_cast<int32_t>(Type - LOCALE_SABBREVMONTHNAME1));
  }
  switch (Type) {
    case LOCALE_ILANGUAGE: {
      char buf[8];
      // Only the low 16 bits, the language identifier, are written: 1033 gives "0409".
      std::snprintf(buf, sizeof buf, "%04X", static_cast<unsigned>(Lcid & 0xFFFF));
      return Ascii(buf);
    }
    case LOCALE_SLANGUAGE:
      return DisplayName(loc, nullptr, false);
    case LOCALE_SENGLANGUAGE:
      return DisplayName(loc, "en", false);
    case LOCALE_SNATIVELANGNAME:
      return DisplayName(loc, loc, false);
    case LOCALE_SCOUNTRY:
      return DisplayName(loc, nullptr, true);
    case LOCALE_SENGCOUNTRY:
      return DisplayName(loc, "en", true);
    case LOCALE_SNATIVECTRYNAME:
      return DisplayName(loc, loc, true);
    case LOCALE_SISO639LANGNAME:
    case LOCALE_SISO3166CTRYNAME: {
      // The zeroed buffer and the capacity one short of its size keep the text terminated even
      // when ICU fills it.
      char buf[ULOC_FULLNAME_CAPACITY] = {};
      UErrorCode st = U_ZERO_ERROR;
      if (Type == LOCALE_SISO639LANGNAME) {
        uloc_getLanguage(loc, buf, sizeof buf - 1, &st);
      } else {
        uloc_getCountry(loc, buf, sizeof buf - 1, &st);
      }
      if (U_FAILURE(st) || buf[0] == '\0') return std::nullopt;
      return Ascii(buf);
    }
    case LOCALE_SDECIMAL:
      return NumberSymbol(loc, UNUM_DECIMAL, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    case LOCALE_STHOUSAND:
      return NumberSymbol(loc, UNUM_DECIMAL, UNUM_GROUPING_SEPARATOR_SYMBOL);
    case LOCALE_SNEGATIVESIGN:
      return NumberSymbol(loc, UNUM_DECIMAL, UNUM_MINUS_SIGN_SYMBOL);
    case LOCALE_SLIST: {
      // ICU has no list separator; Windows uses ';' where the decimal separator is ','.
      auto dec = NumberSymbol(loc, UNUM_DECIMAL, UNUM_DECIMAL_SEPARATOR_SYMBOL);
      if (!dec) return std::nullopt;
      return std::u16string(*dec == u"," ? u";" : u",");
    }
    case LOCALE_SCURRENCY:
      return NumberSymbol(loc, UNUM_CURRENCY, UNUM_CURRENCY_SYMBOL);
    case LOCALE_SINTLSYMBOL:
      return NumberSymbol(loc, UNUM_CURRENCY, UNUM_INTL_CURRENCY_SYMBOL);
    case LOCALE_SSHORTDATE:
      return Windows(IcuPattern(loc, UDAT_NONE, UDAT_SHORT));
    case LOCALE_SLONGDATE:
      return Windows(IcuPattern(loc, UDAT_NONE, UDAT_FULL));
    case LOCALE_SSHORTTIME:
      return Windows(IcuPattern(loc, UDAT_SHORT, UDAT_NONE));
    case LOCALE_STIMEFORMAT:
      return Windows(IcuPattern(loc, UDAT_MEDIUM, UDAT_NONE));
    case LOCALE_SDATE:
      return SeparatorAfter(Windows(IcuPattern(loc, UDAT_NONE, UDAT_SHORT)), 0);
    case LOCALE_STIME: {
      auto p = Windows(IcuPattern(loc, UDAT_MEDIUM, UDAT_NONE));
      // The search starts at the hour because a pattern may begin with the day period: in "tt
      // h:mm:ss" the first letter would lead to a blank instead of ":". A 12-hour pattern has no
      // H, so h is tried next.
      auto sep = SeparatorAfter(p, u'H');
      return sep ? sep : SeparatorAfter(p, u'h');
    }
    case LOCALE_S1159:
      return DateSymbol(loc, UDAT_AM_PMS, 0);
    case LOCALE_S2359:
      return DateSymbol(loc, UDAT_AM_PMS, 1);
    case LOCALE_IDEFAULTANSICODEPAGE:
      return Ascii(std::to_string(AnsiCodePageOfLocale(Lcid)));
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> GetLocaleString(uint32_t Locale, uint32_t LCType) {
  if ((LCType & LOCALE_RETURN_NUMBER) != 0) return std::nullopt;
  // These modifiers must go before Value compares the type for equality. They do not change the
  // result.
  LCType &= ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP);
  const uint32_t lcid = ResolveLcid(Locale);
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode st = U_ZERO_ERROR;
  // ICU is asked directly because IcuLocaleName would answer "en_US" for an unknown LCID and hide
  // the failure.
  const int32_t len = uloc_getLocaleForLCID(lcid, name, sizeof name, &st);
  if (U_FAILURE(st) || len <= 0) return std::nullopt;
  try {
    std::optional<std::u16string> v = Value(lcid, std::string(name, static_cast<size_t>(len)), LCType);
    if (!v) return std::nullopt;
    // The narrow no-break space of newer locale data has no byte in most code pages.
    for (char16_t& c : *v) {
      if (c == u'\u202F') c = u'\u00A0';
    }
    return WideToMultiByte(CP_ACP, *v);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int32_t GetLocaleInfoA(uint32_t Locale, uint32_t LCType, char* lpLCData, int32_t cchData) {
  if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) return 0;
  const std::optional<std::string> v = GetLocaleString(Locale, LCType);
  // The strict limit leaves room for the NUL in the 32-bit size below.
  if (!v || v->size() >= static_cast<size_t>(INT32_MAX)) return 0;
  const auto need = static_cast<int32_t>(v->size() + 1);
  if (cchData == 0) return need;
  // The size includes the NUL: "Monday" needs 7, so a buffer of 6 gives 0 and stays untouched,
  // with no truncated copy.
  if (need > cchData) return 0;
  std::memcpy(lpLCData, v->c_str(), v->size() + 1);
  return need;
}

}  // namespace zuv::locale
