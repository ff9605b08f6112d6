// Floating-point values to text and back, with the decimal separator of a TFormatSettings.
// Conversions never depend on the process's C locale: text is produced from correctly rounded
// decimal digits and read with the "C" locale, so the text of a double written with 17
// significant digits reads back as the same double.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

enum TFloatFormat : uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// Value as text. Precision (clamped to 1..18) is the number of significant digits; Digits means:
//   ffGeneral   shortest of fixed and scientific: scientific when more than Precision digits
//               precede the point or the value is below 0.00001; trailing zeros dropped;
//               Digits (0..4) is the minimum exponent length; "E" then "-" only when negative
//   ffExponent  "d.dddE+ddd": Precision digits in all, exponent sign always, Digits (0..4) at least
//   ffFixed     Digits (0..18) decimals; ffGeneral when more than Precision digits precede the
//   point ffNumber    ffFixed with ThousandSeparator between groups of three ffCurrency  ffNumber
//   placed with CurrencyString by CurrencyFormat / NegCurrFormat
// The value is first taken to 18 significant digits, which then round once, halves away from
// zero; a value rounding to zero has no sign.
// NaN gives "NAN", infinities "INF" and "-INF".
AnsiString FloatToStrF(Extended Value, TFloatFormat Format, int32_t Precision, int32_t Digits);
AnsiString FloatToStrF(Extended Value, TFloatFormat Format, int32_t Precision, int32_t Digits,
                       const TFormatSettings& Settings);

// FloatToStrF(Value, ffGeneral, 15, 0): "0.1", "1E15", "1.5E-7", "-2.5".
AnsiString FloatToStr(Extended Value);
AnsiString FloatToStr(Extended Value, const TFormatSettings& Settings);

// Reads a number: blanks (spaces) around it, an optional sign, digits with at most one
// DecimalSeparator (at least one digit in all), then optionally E or e, an optional sign and
// digits. No thousand separators, hexadecimal, "INF" or "NAN". Fails (Value unchanged) on other
// text or when the value overflows the target type; an underflow reads as the nearest value.
bool TryStrToFloat(std::string_view S, double& Value) noexcept;
bool TryStrToFloat(std::string_view S, Extended& Value) noexcept;
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings) noexcept;
bool TryStrToFloat(std::string_view S, Extended& Value, const TFormatSettings& Settings) noexcept;

// As TryStrToFloat; raises EConvertError "'S' is not a valid floating point value" on failure.
Extended StrToFloat(std::string_view S);
Extended StrToFloat(std::string_view S, const TFormatSettings& Settings);
// As TryStrToFloat; Default on failure.
Extended StrToFloatDef(std::string_view S, Extended Default) noexcept;
Extended StrToFloatDef(std::string_view S, Extended Default,
                       const TFormatSettings& Settings) noexcept;

}  // namespace zuv::rtl
