/*
 * Checks how Windows locale ids are found from POSIX names, numbers and environment variables, and
 * how the process default is set and resolved. The default outlives a test, so each test that
 * reads it sets it first.
 */
#include "zuvedazaro/platform/locale/lcid.h"

#include <gtest/gtest.h>

#include "support/env.h"

#include <cstdlib>

namespace zuv::locale {
namespace {

TEST(Lcid, PosixNamesAndNumbersMapToWindowsLocaleIds) {
  // An unknown name or number gives 0, while the empty name, C and POSIX count as US English. Hex
  // is accepted: 0x0407 is 4 * 256 + 7 = 1031.
  struct Case {
    const char* name;
    uint32_t want;
  } cases[] = {
      {"zh_CN", 2052},      {"zh_CN.UTF-8", 2052},
      {"en_US", 1033},      {"de_DE", 1031},
      {"de_DE@euro", 1031}, {"fr_FR.ISO-8859-1", 1036},
      {"zh_TW.Big5", 1028}, {"ja_JP", 1041},
      {"C", 1033},          {"POSIX", 1033},
      {"", 1033},           {"C.UTF-8", 1033},
      {"2052", 2052},       {"0x0407", 1031},
      {"xx_YY", 0},         {"99999999", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LcidFromPosixName(c.name), c.want) << c.name;
}

TEST(Lcid, EnvironmentPrefersZuvLocaleThenLang) {
  zuv::test::UnsetEnv("ZUV_LOCALE");
  zuv::test::UnsetEnv("LANG");
  EXPECT_EQ(LcidFromEnvironment(), 1033u);
  zuv::test::SetEnv("LANG", "de_DE.UTF-8");
  EXPECT_EQ(LcidFromEnvironment(), 1031u);
  zuv::test::SetEnv("ZUV_LOCALE", "zh_CN.UTF-8");
  EXPECT_EQ(LcidFromEnvironment(), 2052u);
  zuv::test::SetEnv("ZUV_LOCALE", "nonsense");
  // An unusable ZUV_LOCALE falls through to LANG, which is still de_DE.UTF-8, and not straight to
  // 1033.
  EXPECT_EQ(LcidFromEnvironment(), 1031u);
  zuv::test::SetEnv("ZUV_LOCALE", "1036");
  // Zero rereads the environment, so the variable has to be set before this call.
  ASSERT_TRUE(SetUserDefaultLCID(0));
  EXPECT_EQ(GetUserDefaultLCID(), 1036u);
  EXPECT_EQ(GetUserDefaultLangID(), 1036);
  zuv::test::UnsetEnv("ZUV_LOCALE");
  zuv::test::UnsetEnv("LANG");
}

TEST(Lcid, SetterResolvesDefaultsAndRefusesUnknownIds) {
  ASSERT_TRUE(SetUserDefaultLCID(2052));
  EXPECT_EQ(ResolveLcid(LOCALE_USER_DEFAULT), 2052u);
  EXPECT_EQ(ResolveLcid(LOCALE_SYSTEM_DEFAULT), 2052u);
  EXPECT_EQ(ResolveLcid(1031), 1031u);
  EXPECT_EQ(IcuLocaleName(LOCALE_USER_DEFAULT).substr(0, 2), "zh");
  EXPECT_FALSE(SetUserDefaultLCID(0xFFFFF));
  // The refused id must leave the earlier default in place.
  EXPECT_EQ(GetSystemDefaultLCID(), 2052u);
  EXPECT_EQ(IcuLocaleName(1031), "de_DE");
}

TEST(Lcid, AnsiCodePageOfTheLanguage) {
  // 2052 and 1028 are both Chinese yet need 936 and 950, so the primary language alone can't
  // choose the code page.
  struct Case {
    uint32_t lcid;
    uint32_t want;
  } cases[] = {{2052, 936},  {1028, 950},  {1041, 932},  {1042, 949},  {1045, 1250},
               {1049, 1251}, {1031, 1252}, {1033, 1252}, {1055, 1254}, {1032, 1253}};
  for (const Case& c : cases) EXPECT_EQ(AnsiCodePageOfLocale(c.lcid), c.want) << c.lcid;
}

}  // namespace
}  // namespace zuv::locale
