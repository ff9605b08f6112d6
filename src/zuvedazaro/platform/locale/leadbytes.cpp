/*
 * Tells lead bytes by the fixed ranges of each double-byte code page, and finds trail bytes by
 * walking a string from its start, since a trail byte may itself lie in the lead range.
 */
#include "zuvedazaro/platform/locale/leadbytes.h"

#include "zuvedazaro/platform/locale/codepage.h"

namespace zuv::locale {

bool IsDBCSLeadByteEx(uint32_t CodePage, uint8_t TestChar) noexcept {
  if (CodePage == CP_ACP) CodePage = GetACP();
  const unsigned b = TestChar;
  switch (CodePage) {
    case 932:  // Shift-JIS
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:  // GBK
    case 949:  // Unified Hangul Code
    case 950:  // Big5
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

bool IsDBCSLeadByte(uint8_t TestChar) noexcept { return IsDBCSLeadByteEx(CP_ACP, TestChar); }

bool IsTrailByteAt(std::string_view S, std::size_t Index) noexcept {
  if (Index >= S.size()) return false;
  const uint32_t cp = GetACP();
  std::size_t i = 0;
  while (i < Index) {
    i += IsDBCSLeadByteEx(cp, static_cast<uint8_t>(S[i])) ? 2 : 1;
  }
  // A two-byte step over Index ends at Index + 1; landing on Index means a character starts there.
  return i > Index;
}

}  // namespace zuv::locale
