// Lead bytes of the double-byte ANSI code pages (932, 936, 949, 950): the first byte of a
// two-byte character. Single-byte code pages and UTF-8 have no lead bytes, as on the platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zuv::locale {

// True when TestChar starts a two-byte character in CodePage (CP_ACP: the current ANSI code
// page); false for every byte of a code page without lead bytes.
bool IsDBCSLeadByteEx(uint32_t CodePage, uint8_t TestChar) noexcept;
// IsDBCSLeadByteEx for the current ANSI code page.
bool IsDBCSLeadByte(uint8_t TestChar) noexcept;
// True when the byte at 0-based Index of S is the second byte of a two-byte character in the
// current ANSI code page, walking S from its start; false for an Index outside S.
bool IsTrailByteAt(std::string_view S, std::size_t Index) noexcept;

}  // namespace zuv::locale
