// Locale values (GetLocaleInfoA) from ICU's locale data: separators, date and time patterns in
// the Windows pattern letters (d M y g h H m s t), day and month names, AM/PM designators,
// currency, language and country names. Texts come back in the current ANSI code page.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zuv::locale {

inline constexpr uint32_t LOCALE_NOUSEROVERRIDE = 0x80000000;
inline constexpr uint32_t LOCALE_USE_CP_ACP = 0x40000000;
inline constexpr uint32_t LOCALE_RETURN_NUMBER = 0x20000000;

inline constexpr uint32_t LOCALE_ILANGUAGE = 0x0001;
inline constexpr uint32_t LOCALE_SLANGUAGE = 0x0002;
inline constexpr uint32_t LOCALE_SNATIVELANGNAME = 0x0004;
inline constexpr uint32_t LOCALE_SCOUNTRY = 0x0006;
inline constexpr uint32_t LOCALE_SNATIVECTRYNAME = 0x0008;
inline constexpr uint32_t LOCALE_SLIST = 0x000C;
inline constexpr uint32_t LOCALE_SDECIMAL = 0x000E;
inline constexpr uint32_t LOCALE_STHOUSAND = 0x000F;
inline constexpr uint32_t LOCALE_SCURRENCY = 0x0014;
inline constexpr uint32_t LOCALE_SINTLSYMBOL = 0x0015;
inline constexpr uint32_t LOCALE_SDATE = 0x001D;
inline constexpr uint32_t LOCALE_STIME = 0x001E;
inline constexpr uint32_t LOCALE_SSHORTDATE = 0x001F;
inline constexpr uint32_t LOCALE_SLONGDATE = 0x0020;
inline constexpr uint32_t LOCALE_S1159 = 0x0028;
inline constexpr uint32_t LOCALE_S2359 = 0x0029;
// Monday is day 1 and Sunday day 7, as the platform numbers them here.
inline constexpr uint32_t LOCALE_SDAYNAME1 = 0x002A;
inline constexpr uint32_t LOCALE_SABBREVDAYNAME1 = 0x0031;
inline constexpr uint32_t LOCALE_SMONTHNAME1 = 0x0038;
inline constexpr uint32_t LOCALE_SABBREVMONTHNAME1 = 0x0044;
inline constexpr uint32_t LOCALE_SNEGATIVESIGN = 0x0051;
inline constexpr uint32_t LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr uint32_t LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr uint32_t LOCALE_SSHORTTIME = 0x0079;
inline constexpr uint32_t LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr uint32_t LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr uint32_t LOCALE_STIMEFORMAT = 0x1003;
inline constexpr uint32_t LOCALE_IDEFAULTANSICODEPAGE = 0x1004;

// The value of LCType for Locale (LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT name the user
// default locale) in the current ANSI code page, without a NUL; nullopt for an LCType this
// layer does not answer or a locale ICU does not know. The flags LOCALE_NOUSEROVERRIDE and
// LOCALE_USE_CP_ACP are accepted and change nothing; LOCALE_RETURN_NUMBER is not answered.
std::optional<std::string> GetLocaleString(uint32_t Locale, uint32_t LCType);

// The Win32 call: copies the value and its NUL into lpLCData and returns the count with the
// NUL; with cchData 0 it returns the count needed. 0 when GetLocaleString has no value or the
// buffer is too small.
int32_t GetLocaleInfoA(uint32_t Locale, uint32_t LCType, char* lpLCData, int32_t cchData);

}  // namespace zuv::locale
