/*
 * Checks the lookup of locale facts such as separators, day names and country names.
 * GetLocaleString returns an optional that is empty when there is no answer, while GetLocaleInfoA
 * fills the caller's buffer and returns a length, or 0 on failure. Text comes in the current ANSI
 * code page, so the expected bytes depend on the ScopedLocale as well as on the locale asked for.
 */
#include "zuvedazaro/platform/locale/localeinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "support/locale.h"

namespace zuv::locale {
namespace {

using test::ScopedLocale;

TEST(LocaleInfo, ValuesOfWellKnownLocales) {
  ScopedLocale loc(1252, 1033);
  // Day and month types are numbered in sequence and the week starts on Monday, so + 6 is Sunday
  // and + 11 is December. The German rows must not be swayed by the default of 1033.
  struct Case {
    uint32_t lcid, type;
    const char* want;
  } cases[] = {
      {1033, LOCALE_SDECIMAL, "."},
      {1033, LOCALE_STHOUSAND, ","},
      {1033, LOCALE_SDATE, "/"},
      {1033, LOCALE_STIME, ":"},
      {1033, LOCALE_SLIST, ","},
      {1033, LOCALE_ILANGUAGE, "0409"},
      {1033, LOCALE_SISO639LANGNAME, "en"},
      {1033, LOCALE_SISO3166CTRYNAME, "US"},
      {1033, LOCALE_IDEFAULTANSICODEPAGE, "1252"},
      {1033, LOCALE_SDAYNAME1, "Monday"},
      {1033, LOCALE_SDAYNAME1 + 6, "Sunday"},
      {1033, LOCALE_SABBREVDAYNAME1 + 2, "Wed"},
      {1033, LOCALE_SMONTHNAME1, "January"},
      {1033, LOCALE_SABBREVMONTHNAME1 + 11, "Dec"},
      {1033, LOCALE_S1159, "AM"},
      {1033, LOCALE_S2359, "PM"},
      {1033, LOCALE_SENGLANGUAGE, "English"},
      {1033, LOCALE_SENGCOUNTRY, "United States"},
      {1033, LOCALE_SSHORTDATE, "M/d/yyyy"},
      {1033, LOCALE_SNEGATIVESIGN, "-"},
      {1033, LOCALE_SINTLSYMBOL, "USD"},
      {1033, LOCALE_SCURRENCY, "$"},
      {1031, LOCALE_SDECIMAL, ","},
      {1031, LOCALE_STHOUSAND, "."},
      {1031, LOCALE_SDATE, "."},
      {1031, LOCALE_SLIST, ";"},
      {1031, LOCALE_SDAYNAME1, "Montag"},
      {1031, LOCALE_SMONTHNAME1 + 2, "M\xE4rz"},
      {1031, LOCALE_SSHORTDATE, "dd.MM.yyyy"},
      {1031, LOCALE_SNATIVELANGNAME, "Deutsch"},
      {1031, LOCALE_ILANGUAGE, "0407"},
      {2052, LOCALE_IDEFAULTANSICODEPAGE, "936"},
      {2052, LOCALE_SISO3166CTRYNAME, "CN"},
      {1028, LOCALE_IDEFAULTANSICODEPAGE, "950"},
      {1045, LOCALE_IDEFAULTANSICODEPAGE, "1250"},
      {1036, LOCALE_SDECIMAL, ","},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLocaleString(c.lcid, c.type).value_or("(none)"), c.want)
        << c.lcid << " 0x" << std::hex << c.type;
  }
}

TEST(LocaleInfo, DefaultsFlagsAndUnansweredTypes) {
  ScopedLocale loc(1252, 1031);
  // Both defaults and a plain 0 lead to German, whose decimal sign is a comma; a fallback to US
  // English would give a point.
  EXPECT_EQ(GetLocaleString(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(GetLocaleString(LOCALE_SYSTEM_DEFAULT, LOCALE_SDECIMAL), ",");
  EXPECT_EQ(GetLocaleString(0, LOCALE_SDECIMAL), ",");
  // These two flag bits don't change the answer, so they must be removed before the type is looked
  // up.
  EXPECT_EQ(GetLocaleString(1031, LOCALE_SDECIMAL | LOCALE_NOUSEROVERRIDE), ",");
  EXPECT_EQ(GetLocaleString(1031, LOCALE_SDECIMAL | LOCALE_USE_CP_ACP), ",");
  // This flag asks for a binary number, which a text result can't carry, so there is no value.
  EXPECT_FALSE(GetLocaleString(1031, LOCALE_SDECIMAL | LOCALE_RETURN_NUMBER));
  EXPECT_FALSE(GetLocaleString(1031, 0x7777));
  // An unknown locale gets no answer and is not replaced by the default.
  EXPECT_FALSE(GetLocaleString(0x7FFF1234, LOCALE_SDECIMAL));
}

TEST(LocaleInfo, TextComesInTheAnsiCodePage) {
  ScopedLocale loc(65001, 1031);
  // The ä is C3 A4 here, where the table above expects the single byte E4 under 1252.
  EXPECT_EQ(GetLocaleString(1031, LOCALE_SMONTHNAME1 + 2), "M\xC3\xA4rz");
  SetACP(936);
  // 一月 in GBK.
  EXPECT_EQ(GetLocaleString(2052, LOCALE_SMONTHNAME1), "\xD2\xBB\xD4\xC2");
}

TEST(GetLocaleInfoA, CountsTheNulAndNeedsRoomForIt) {
  ScopedLocale loc(1252, 1033);
  char buf[32];
  // "United States" has 13 characters, and the NUL makes 14.
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGCOUNTRY, nullptr, 0), 14);
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGCOUNTRY, buf, 14), 14);
  EXPECT_STREQ(buf, "United States");
  // Room for the letters but not for the NUL is a failure, not a shortened text.
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGCOUNTRY, buf, 13), 0);
  // Only size 0 turns a null buffer into a question about the length.
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGCOUNTRY, nullptr, 14), 0);
  EXPECT_EQ(GetLocaleInfoA(1033, LOCALE_SENGCOUNTRY, buf, -1), 0);
  EXPECT_EQ(GetLocaleInfoA(1033, 0x7777, buf, 32), 0);
}

}  // namespace
}  // namespace zuv::locale
