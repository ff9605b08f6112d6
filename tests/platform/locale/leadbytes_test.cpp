#include "zuvedazaro/platform/locale/leadbytes.h"

#include <gtest/gtest.h>

#include "support/locale.h"

namespace zuv::locale {
namespace {

// Lead-byte ranges written out on their own: every byte of every code page is checked.
bool Expected(uint32_t Cp, unsigned B) {
  switch (Cp) {
    case 932:
      return (B >= 0x81 && B <= 0x9F) || (B >= 0xE0 && B <= 0xFC);
    case 936:
    case 949:
    case 950:
      return B >= 0x81 && B <= 0xFE;
    default:
      return false;
  }
}

TEST(LeadBytes, EachCodePageHasItsOwnRanges) {
  for (uint32_t cp : {932u, 936u, 949u, 950u, 1250u, 1252u, 1258u, 65001u, 874u}) {
    for (unsigned b = 0; b < 256; ++b) {
      ASSERT_EQ(IsDBCSLeadByteEx(cp, static_cast<uint8_t>(b)), Expected(cp, b)) << cp << " " << b;
    }
  }
}

TEST(LeadBytes, CpAcpAndIsDBCSLeadByteFollowTheCurrentCodePage) {
  test::ScopedLocale loc(936, 0);
  EXPECT_TRUE(IsDBCSLeadByte(0xB0));
  EXPECT_TRUE(IsDBCSLeadByteEx(0, 0xB0));
  SetACP(1252);
  EXPECT_FALSE(IsDBCSLeadByte(0xB0));
  EXPECT_FALSE(IsDBCSLeadByteEx(0, 0xB0));
}

TEST(LeadBytes, TrailBytesAreFoundByWalkingFromTheStart) {
  test::ScopedLocale loc(936, 0);
  // "a" 中 "b" 文: the second bytes of both characters are trail bytes, even when they are
  // lead bytes themselves (0xD0 and 0xC4 both are).
  const std::string s =
      "a\xD6\xD0"
      "b\xCE\xC4";
  const bool want[] = {false, false, true, false, false, true};
  for (size_t i = 0; i < s.size(); ++i) EXPECT_EQ(IsTrailByteAt(s, i), want[i]) << i;
  EXPECT_FALSE(IsTrailByteAt(s, s.size()));
  // A lead byte at the end has no trail byte.
  EXPECT_FALSE(IsTrailByteAt("a\xD6", 1));
  SetACP(1252);
  EXPECT_FALSE(IsTrailByteAt(s, 2));
}

}  // namespace
}  // namespace zuv::locale
