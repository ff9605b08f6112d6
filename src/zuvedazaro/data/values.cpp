/*
 * Gathers independent helpers that hold no state between calls. The IsInArray and Valuate
 * overloads are thin fronts: most membership tests share Contains, and the Valuate forms work out
 * whether to skip, then leave conversion and assignment to AssignUnless. The arithmetic helpers
 * check for a zero divisor themselves and raise the platform's errors, where plain C++
 * floating-point division would typically give an infinity or NaN.
 */
#include "zuvedazaro/data/values.h"

#include <algorithm>
#include <cstdlib>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/math.h"

namespace zuv::kelfunction {

namespace {

template <class T, class U>
bool Contains(const T& Value, const std::vector<U>& Items) {
  return std::any_of(Items.begin(), Items.end(), [&](const U& Item) { return Item == Value; });
}

// Converts first, then assigns, so a failed conversion leaves Dest as it was.
template <class T, class Convert>
void AssignUnless(T& Dest, const rtl::Variant& Value, bool Skip, Convert Conv) {
  // A skipped value is never converted, so a marker that has no form in Dest's type raises no
  // conversion error.
  if (Skip) return;
  T converted = Conv(Value);
  Dest = std::move(converted);
}

int32_t ToInteger(const rtl::Variant& V) { return V.AsInteger(); }
rtl::Extended ToExtended(const rtl::Variant& V) { return V.AsDouble(); }
rtl::AnsiString ToText(const rtl::Variant& V) { return V.AsString(); }

}  // namespace

bool IsInArray(int32_t Value, const std::vector<int32_t>& Items) { return Contains(Value, Items); }
bool IsInArray(const rtl::AnsiString& S, const std::vector<rtl::AnsiString>& Items) {
  return Contains(S, Items);
}
bool IsInArray(const char* S, const std::vector<rtl::AnsiString>& Items) {
  // A null pointer is looked up as an empty string, so it matches an empty element.
  return IsInArray(rtl::AnsiString(S != nullptr ? S : ""), Items);
}
bool IsInArray(rtl::Extended X, const std::vector<rtl::Extended>& Items) {
  return Contains(X, Items);
}
bool IsInArray(const rtl::Variant& V, const std::vector<rtl::Variant>& Items) {
  // Element first, as the platform compares Items[I] = V.
  return std::any_of(Items.begin(), Items.end(), [&](const rtl::Variant& Item) { return Item == V; });
}

int32_t ArrayVarHigh(const rtl::Variant& V) {
  if (V.IsEmpty()) return -1;
  return rtl::VarArrayHighBound(V, 1);
}

void Valuate(int32_t& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue) {
  AssignUnless(Dest, Value, Value == NoValue, ToInteger);
}
void Valuate(rtl::Extended& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue) {
  AssignUnless(Dest, Value, Value == NoValue, ToExtended);
}
void Valuate(rtl::AnsiString& Dest, const rtl::Variant& Value, const rtl::Variant& NoValue) {
  AssignUnless(Dest, Value, Value == NoValue, ToText);
}
void Valuate(int32_t& Dest, const rtl::Variant& Value, const std::vector<rtl::Variant>& NoValues) {
  AssignUnless(Dest, Value, IsInArray(Value, NoValues), ToInteger);
}
void Valuate(rtl::Extended& Dest, const rtl::Variant& Value,
             const std::vector<rtl::Variant>& NoValues) {
  AssignUnless(Dest, Value, IsInArray(Value, NoValues), ToExtended);
}
void Valuate(rtl::AnsiString& Dest, const rtl::Variant& Value,
             const std::vector<rtl::Variant>& NoValues) {
  AssignUnless(Dest, Value, IsInArray(Value, NoValues), ToText);
}

int32_t IsEmptyValue(int32_t A, int32_t B) { return A != 0 ? A : B; }
// Negative zero counts as 0 and gives B; NaN differs from 0 and is returned as A.
double IsEmptyValue(double A, double B) { return A != 0.0 ? A : B; }
rtl::AnsiString IsEmptyValue(const rtl::AnsiString& A, const rtl::AnsiString& B) {
  return !A.empty() ? A : B;
}

void RestrictValue(int32_t& Value, int32_t MaxValue, int32_t MinValue) {
  // Checked before Value is touched, since crossed limits leave no range to clamp into.
  if (MinValue > MaxValue) throw rtl::EAssertionFailed("kelfunction", __LINE__);
  if (Value > MaxValue) {
    Value = MaxValue;
  } else if (Value < MinValue) {
    Value = MinValue;
  }
}

double StepValue(double From, double To, double Steps, double Step) {
  const double span = To - From;
  if (Steps == 0) {
    if (span == 0) rtl::RaiseInvalidOp();
    rtl::RaiseZeroDivide();
  }
  // From 10 to 20 in 4 steps, step 3 gives 10 + 10 / 4 * 3 = 17.5.
  return From + span / Steps * Step;
}

bool ApproxSameValue(int32_t A, int32_t B, double Rate) {
  // Widened to 64 bits first, as the difference of two int32_t values may not fit in 32.
  const rtl::Extended diff = std::llabs(static_cast<int64_t>(A) - B);
  const rtl::Extended sum = static_cast<rtl::Extended>(A) + B;
  // With Rate 0.5, 100 and 61 match (39 < 40.25), but 100 and 60 do not (40 < 40 is false). A
  // negative sum with a positive Rate makes the limit negative, so the result is false.
  return diff < sum * Rate / 2;
}

int32_t TotalProgress(uint8_t Percent, int32_t Index, int32_t Count) {
  if (Count == 0) rtl::RaiseZeroDivide();
  const rtl::Extended n = Count;
  // Item 1 of 4 at 50 percent gives 25 + 12.5 = 37.5, rounded to 38; item 0 gives 12.5, rounded to
  // 12. The result is not clamped, so an Index of Count or more gives 100 or above.
  return static_cast<int32_t>(rtl::Round(100.0L / n * Index + Percent / n));
}

}  // namespace zuv::kelfunction
