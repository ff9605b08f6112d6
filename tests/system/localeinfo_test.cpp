/*
 * Checks that locale values follow the current user locale, and that a value of 19 bytes or more
 * is returned as an empty string instead of being cut short.
 */
#include "zuvedazaro/system/localeinfo.h"

#include <gtest/gtest.h>

#include "support/locale.h"
#include "zuvedazaro/platform/locale/localeinfo.h"

namespace zuv::kelfunction {
namespace {

using test::ScopedLocale;

TEST(GetLocaleInformation, DecimalSeparatorOfTheSystemLocale) {
  struct Case {
    uint32_t lcid;
    const char* want;
  } cases[] = {{1033, "."}, {1031, ","}, {1036, ","}, {2052, "."}, {1049, ","}};
  for (const Case& c : cases) {
    ScopedLocale loc(1252, c.lcid);
    EXPECT_EQ(GetDecimalSeparator(), c.want) << c.lcid;
    // Type 14 is the decimal separator, so both calls must agree.
    EXPECT_EQ(GetLocaleInformation(14), c.want) << c.lcid;
  }
}

TEST(GetLocaleInformation, ValuesOf19BytesOrMoreAreEmpty) {
  ScopedLocale loc(65001, 1033);
  int long_ones = 0;
  for (uint32_t lcid : {1033u, 1031u, 1049u, 2052u, 1036u}) {
    locale::SetUserDefaultLCID(lcid);
    for (uint32_t type = 1; type < 0x100; ++type) {
      const auto full = locale::GetLocaleString(lcid, type);
      const rtl::AnsiString got = GetLocaleInformation(type);
      // The longest value that passes has 18 bytes. A type without a value also gives an empty
      // string.
      if (!full || full->size() >= 19) {
        EXPECT_EQ(got, "") << lcid << " " << type;
        // Counts only values that exist but are too long, so the final check proves that the
        // length limit was really exercised.
        long_ones += full ? 1 : 0;
      } else {
        EXPECT_EQ(got, *full) << lcid << " " << type;
      }
    }
  }
  // The Russian and German long dates and names are longer than 18 bytes in UTF-8.
  EXPECT_GT(long_ones, 0);
}

}  // namespace
}  // namespace zuv::kelfunction
