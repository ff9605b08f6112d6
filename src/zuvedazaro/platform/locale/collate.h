// Locale-aware string comparison in the manner of the platform's CompareString: an ICU
// collator of the requested locale (by default the user default locale), never byte order.
// Without flags the comparison sees case and accents; NORM_IGNORECASE makes "a" equal "A" but
// keeps "e" and "é" apart; NORM_IGNORENONSPACE ignores accents as well.
#pragma once

#include <cstdint>
#include <string_view>

namespace zuv::locale {

inline constexpr uint32_t NORM_IGNORECASE = 0x0001;
inline constexpr uint32_t NORM_IGNORENONSPACE = 0x0002;

inline constexpr int32_t CSTR_LESS_THAN = 1;
inline constexpr int32_t CSTR_EQUAL = 2;
inline constexpr int32_t CSTR_GREATER_THAN = 3;

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN as S1 sorts before, with or after S2 in
// Locale (an LCID, or LOCALE_USER_DEFAULT / LOCALE_SYSTEM_DEFAULT); 0 for an unknown flag or
// a locale without a collator. Thread-safe; collators are created once per locale and flags.
int32_t CompareStringW(uint32_t Locale, uint32_t Flags, std::u16string_view S1,
                       std::u16string_view S2);
// The same for byte strings in the ANSI code page (GetACP).
int32_t CompareStringA(uint32_t Locale, uint32_t Flags, std::string_view S1, std::string_view S2);

}  // namespace zuv::locale
