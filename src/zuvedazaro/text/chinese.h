// Chinese text: pinyin initials of GB2312 characters, the lead-byte test of the ANSI code page,
// simplified and traditional forms through the locale's string mapping, the similarity of two
// texts by their longest common subsequence, and shortening a text to a length with a suffix.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/vcl/graphics.h"

namespace zuv::kelfunction {

// The upper-case pinyin initial ('A'..'Z', never I, U or V) of the GB2312 level-1 character
// whose code is the first two bytes of S (the first byte x 256 when S has one byte, 0 when it
// is empty); '\0' when the code has no initial. Reads bytes only, whatever the ANSI code page.
char GetPYIndexChar(std::string_view S) noexcept;
// S with every byte below 128 copied and every two-byte character (from a byte of 128 or above,
// whatever the next byte is; alone at the end it is one byte) replaced by its initial, or
// dropped when it has none. Reads GB2312 bytes whatever the ANSI code page.
rtl::AnsiString GetPYStr(std::string_view S);
// True when C is a lead byte of the ANSI code page; always false for single-byte code pages.
bool IsHZ(char C) noexcept;

// S mapped to traditional / simplified characters for the user default locale, with the byte
// length of S. Unchanged outside Chinese locales and code pages.
rtl::AnsiString Simplified2Traditional(std::string_view S);
rtl::AnsiString Traditional2Simplified(std::string_view S);

// 2 x L / (Length(A) + Length(B)) for the trimmed texts, L the length of their longest common
// subsequence of UTF-16 code units; 1.0 when both are empty after trimming. Runs in
// O(m x n / 64) time and O(shorter length) memory.
double SameCharRate(std::u16string_view S1, std::u16string_view S2);
// The first MaxLen - Length(Suffix) code units of S and Suffix when S is longer than MaxLen
// (just Suffix when MaxLen is not longer than Suffix); otherwise S.
rtl::WideString CompressStr(std::u16string_view S, int32_t MaxLen, std::u16string_view Suffix);
// S when its width on Canvas (the canvas's TextWidth of S in the ANSI code page, current font)
// is at most MaxWidth; otherwise the first I - 1 code units and Suffix at the first I whose
// prefix with Suffix is wider than MaxWidth ('' when that is I = 1), where the count runs on to
// Length(S) + 1: when no prefix is too wide, S and Suffix. A cut never falls inside a surrogate
// pair. Measures each candidate whole (widths need not add up), so it is quadratic in Length(S).
rtl::WideString CompressStr(std::u16string_view S, int32_t MaxWidth, vcl::TCanvas* Canvas,
                            std::u16string_view Suffix);

// The longest-common-subsequence length behind SameCharRate, by the bit-parallel method over
// the shorter text, and by the plain dynamic-programming table (one row kept), which gives the
// same result in O(m x n) time; the latter is the reference the fast one is checked against.
int32_t CommonSubsequenceLength(std::u16string_view A, std::u16string_view B);
int32_t CommonSubsequenceLengthTable(std::u16string_view A, std::u16string_view B);

}  // namespace zuv::kelfunction
