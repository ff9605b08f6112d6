// MultiByteToWideChar and WideCharToMultiByte with the Win32 signatures, over the code page
// conversions of codepage.h. Buffer sizes count bytes (multi-byte side) and UTF-16 code units
// (wide side); a source length of -1 means NUL-terminated, and the NUL is then converted and
// counted too. The calls return 0 on failure (a bad parameter, an unknown code page, a
// destination that is too small, or with MB_ERR_INVALID_CHARS an invalid byte sequence).
#pragma once

#include <cstdint>

namespace zuv::locale {

inline constexpr uint32_t MB_PRECOMPOSED = 0x00000001;
inline constexpr uint32_t MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr uint32_t WC_NO_BEST_FIT_CHARS = 0x00000400;

// Converts cbMultiByte bytes of lpMultiByteStr in CodePage (CP_ACP: the current ACP) to
// UTF-16. With cchWideChar 0 it returns the number of code units needed and writes nothing;
// otherwise it writes at most cchWideChar units and returns how many it wrote. Invalid bytes
// become U+FFFD unless MB_ERR_INVALID_CHARS is given, which makes them fail the call.
int32_t MultiByteToWideChar(uint32_t CodePage, uint32_t dwFlags, const char* lpMultiByteStr,
                            int32_t cbMultiByte, char16_t* lpWideCharStr, int32_t cchWideChar);

// Converts cchWideChar code units to CodePage; cbMultiByte 0 asks for the size. A character
// the code page lacks becomes lpDefaultChar's first byte ('?' without one), and
// *lpUsedDefaultChar (when given) tells whether that happened. For CP_UTF8 both default
// parameters must be null, as on the platform.
int32_t WideCharToMultiByte(uint32_t CodePage, uint32_t dwFlags, const char16_t* lpWideCharStr,
                            int32_t cchWideChar, char* lpMultiByteStr, int32_t cbMultiByte,
                            const char* lpDefaultChar, int32_t* lpUsedDefaultChar);

}  // namespace zuv::locale
