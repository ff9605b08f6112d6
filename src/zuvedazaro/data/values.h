// Small helpers over numbers, strings and variants: membership in an open array, assigning a
// variant unless it is one of the caller's "no value" markers, fallbacks for empty values,
// clamping, linear stepping, approximate equality and overall progress.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::kelfunction {

// True when some element equals the value (tested in order; an empty array gives false).
// Strings compare byte for byte, extended floats exactly, variants by variant equality (which
// may raise EVariantTypeCastError for a string that is no number against a number).
bool IsInArray(int32_t Value, const std::vector<int32_t>& Items);
bool IsInArray(const rtl::AnsiString& S, const std::vector<rtl::AnsiString>& Items);
bool IsInArray(const char* S, const std::vector<rtl::AnsiString>& Items);
bool IsInArray(rtl::Extended X, const std::vector<rtl::Extended>& Items);
bool IsInArray(const rtl::Variant& V, const std::vector<rtl::Variant>& Items);

// -1 for an empty variant, else the high bound of the array's first dimension. Any other
// variant raises EVariantError.
int32_t ArrayVarHigh(const rtl::Variant& V);

// Dest receives Value converted to its type (integer, float, or the variant's text) unless
// Value equals NoValue (or one of NoValues); otherwise Dest keeps its value. A failed
// conversion raises EVariantTypeCastError and leaves Dest unchanged.
void Valuate(int32_t& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue);
void Valuate(rtl::Extended& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue);
void Valuate(rtl::AnsiString& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue);
void Valuate(int32_t& Dest, const rtl::Variant& Value, const std::vector<rtl::Variant>& NoValues);
void Valuate(rtl::Extended& Dest, const rtl::Variant& Value,
             const std::vector<rtl::Variant>& NoValues);
void Valuate(rtl::AnsiString& Dest, const rtl::Variant& Value,
             const std::vector<rtl::Variant>& NoValues);

// A, unless it is 0 (0.0, empty); then B.
int32_t IsEmptyValue(int32_t A, int32_t B);
double IsEmptyValue(double A, double B);
rtl::AnsiString IsEmptyValue(const rtl::AnsiString& A, const rtl::AnsiString& B);

inline int32_t BoolToInt(bool B) noexcept { return B ? 1 : 0; }

// Clamps Value into MinValue..MaxValue (note: the upper bound comes first). MinValue above
// MaxValue raises EAssertionFailed ("Assertion failure (kelfunction, line N)") and leaves
// Value unchanged.
void RestrictValue(int32_t& Value, int32_t MaxValue, int32_t MinValue);

// From + (To - From) / Steps * Step: step Step of a linear walk from From to To in Steps
// steps; Step may lie outside 0..Steps. Steps 0 raises EZeroDivide (EInvalidOp when From
// equals To), as the platform's floating-point division does.
double StepValue(double From, double To, double Steps, double Step);

// True when |A - B| < (A + B) * Rate / 2 (strictly; equal values give false when A + B or
// Rate is 0).
bool ApproxSameValue(int32_t A, int32_t B, double Rate);

// Overall percentage when item Index (0-based) of Count items is Percent done:
// Round(100 / Count * Index + Percent / Count), halves to even. Count 0 raises EZeroDivide.
int32_t TotalProgress(uint8_t Percent, int32_t Index, int32_t Count);

}  // namespace zuv::kelfunction
