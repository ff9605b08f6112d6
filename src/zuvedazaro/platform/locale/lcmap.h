// LCMapStringA for the Chinese mappings: simplified to traditional characters and back through
// ICU's Hans-Hant and Hant-Hans transforms, one character for one. A character is replaced only
// when its counterpart takes as many bytes in the current ANSI code page, so the result always
// has the byte length of the input (two bytes per character in 936 and 950, three in UTF-8).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv::locale {

inline constexpr uint32_t LCMAP_SIMPLIFIED_CHINESE = 0x02000000;
inline constexpr uint32_t LCMAP_TRADITIONAL_CHINESE = 0x04000000;

// True when the mapping changes text for Locale: its language is Chinese or the current ANSI
// code page is one of the Chinese ones (936, 950). Elsewhere the mapping is the identity.
bool ChineseMappingActive(uint32_t Locale);

// The bytes of Src (current ANSI code page) with every character mapped by Flags, which must
// be exactly one of LCMAP_SIMPLIFIED_CHINESE and LCMAP_TRADITIONAL_CHINESE (EConvertError
// otherwise). Bytes that do not decode, and characters without a counterpart of the same byte
// length, are kept as they are.
std::string MapChinese(uint32_t Locale, uint32_t Flags, std::string_view Src);

// The Win32 call for the flags above: cchSrc bytes of lpSrcStr (-1: NUL-terminated, the NUL
// included) mapped into lpDestStr; cchDest 0 asks for the size. Returns the number of bytes,
// 0 for other flags, bad parameters or a destination that is too small.
int32_t LCMapStringA(uint32_t Locale, uint32_t dwMapFlags, const char* lpSrcStr, int32_t cchSrc,
                     char* lpDestStr, int32_t cchDest);

}  // namespace zuv::locale
