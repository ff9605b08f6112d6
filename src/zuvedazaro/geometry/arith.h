// Arithmetic helpers shared by the geometry code: 32-bit integer operations that wrap the way
// the platform's integers do, and floating-point division and roots that raise the platform's
// floating-point errors instead of producing infinities or NaNs.
#pragma once

#include <cmath>
#include <cstdint>

#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::geometry_detail {

inline int32_t WrapAdd(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
inline int32_t WrapSub(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}
inline int32_t WrapMul(int32_t A, int32_t B) {
  return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B));
}
// Absolute value that keeps the most negative integer as it is.
inline int32_t WrapAbs(int32_t A) { return A < 0 ? WrapSub(0, A) : A; }
// The low 32 bits of a 64-bit result, as stored in a 32-bit field.
inline int32_t Low32(int64_t V) { return static_cast<int32_t>(static_cast<uint64_t>(V)); }
// Round to nearest (halves to even) and keep the low 32 bits; EInvalidOp for NaN/inf.
inline int32_t Round32(rtl::Extended V) { return Low32(rtl::Round(V)); }

// A / B; B = 0 raises EZeroDivide, or EInvalidOp when A is 0 too (0/0), as the FPU would.
inline rtl::Extended Divide(rtl::Extended A, rtl::Extended B) {
  if (B == 0) {
    if (A == 0 || std::isnan(A)) rtl::RaiseInvalidOp();
    rtl::RaiseZeroDivide();
  }
  return A / B;
}

// Square root; a negative operand raises EInvalidOp.
inline rtl::Extended Sqrt(rtl::Extended V) {
  if (V < 0) rtl::RaiseInvalidOp();
  return std::sqrt(V);
}

}  // namespace zuv::geometry_detail
