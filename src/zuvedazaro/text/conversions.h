// Number, colour, date and version conversions: tests for numeric and date text, lenient number
// reading, colours between their values, text and ARGB form, durations and month names, dotted
// version comparison, a private-address test for IPv4 text, and a small template filler.
// Everything reads the user locale's settings (FormatSettings) and may run on any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::kelfunction {

// S reads as a 32-bit signed integer (decimal, or "$" and hexadecimal digits). Identical.
bool IsInt(std::string_view S) noexcept;
bool IsInteger(std::string_view S) noexcept;
// S reads as a floating-point number (extended / double precision) with the locale's
// decimal separator.
bool IsFloat(std::string_view S) noexcept;
bool IsNumeric(std::string_view S) noexcept;
// S reads as a date, a time or both in the locale's short formats (rtl::TryStrToDateTime).
bool IsDate(std::string_view S) noexcept;
// False when S starts with "192.168", "10.", "172.", "127.0.0.1" or "x.x.x.x"; True for any
// other text, address or not. Only these prefixes are tested.
bool IsInternetIP(std::string_view S) noexcept;

// S as a number with the locale's separator; else, when S holds a ".", the digits with the
// first "." removed read as a 32-bit integer and scaled by the digits after it ("3.25" gives
// 3.25 under any separator); else Default.
rtl::Extended StrToFloatDefEx(std::string_view S, rtl::Extended Default) noexcept;
// S with every Sep replaced by the locale's decimal separator (GetDecimalSeparator), read as a
// number; Default when it does not read.
rtl::Extended StrToFloatDef2(std::string_view S, std::string_view Sep,
                             rtl::Extended Default) noexcept;
// S as hexadecimal digits without a prefix; 0 for anything else (also for "$ff").
int32_t HextoInt(std::string_view S) noexcept;
// X rounded to the nearest integer, halves to even, as decimal text. Raises rtl::EInvalidOp
// for NaN, infinities and values outside the 64-bit range.
rtl::AnsiString RoundToStr(double X);

// HexDisplayPrefix and the 8 upper-case hexadecimal digits of Color (not resolved).
rtl::AnsiString ColorToHex(rtl::TColor Color);
// "RRGGBB" (red first, no "#") as a colour; shorter text uses the pairs it has; 0 for
// non-hexadecimal text.
rtl::TColor Hex2Color(std::string_view S) noexcept;
// The operations on resolved colours (system colours replaced by their current values).
// RGBNot inverts and masks with 0xFFFFFF; RGBOr keeps every bit of both; RGBXOr lets A's top
// byte through.
rtl::TColor RGBNot(rtl::TColor Color) noexcept;
rtl::TColor RGBOr(rtl::TColor A, rtl::TColor B) noexcept;
rtl::TColor RGBXOr(rtl::TColor A, rtl::TColor B) noexcept;
// The resolved colour as 0xAARRGGBB with the given alpha.
uint32_t Color2ARGB(rtl::TColor Color, uint8_t Alpha) noexcept;

// Secs as "HH:MM:SS", hours not wrapped at 24 ("100:00:00"), each field at least two digits.
rtl::AnsiString FormatSecond(int32_t Secs);
// "Jan" .. "Dec" for 1..12 (not localised); empty for any other month.
rtl::AnsiString MonthAbbr(int32_t Month);

// Compares the first four dot-separated numbers of V1 and V2 (each at most 255 bytes; a
// missing or non-numeric part counts as 0): 1, 0 or -1.
int32_t CompareVersion(std::string_view V1, std::string_view V2) noexcept;

// Fmt with its placeholders filled from Args: the I-th "%" (counting every "%" from 0) takes
// Args[I] when the next character is one of
//   s  the argument as text        d  as a 32-bit integer        f  as FloatToStr text
//   v  a string in single quotes with inner quotes doubled; an integer or Boolean as its
//      integer ("-1" for True); a float (also currency) as for f; other kinds stay unchanged
// Any other "%", and one without an argument, stays as it is; inserted text is never searched.
// A failed conversion for d or f raises rtl::EVariantTypeCastError.
rtl::AnsiString MyFormat(std::string_view Fmt, const std::vector<rtl::Variant>& Args);

}  // namespace zuv::kelfunction
