// Rounding and the floating-point faults of the platform. C++ arithmetic does not trap, so
// callers test operands and raise EZeroDivide / EInvalidOp where the platform would fault.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

// Nearest integer, halves to even. NaN, infinities and values outside int64 raise EInvalidOp.
int64_t Round(Extended X);
// Toward zero. NaN, infinities and values outside int64 raise EInvalidOp.
int64_t Trunc(Extended X);

// Raise the platform's floating-point errors with their standard messages.
[[noreturn]] void RaiseZeroDivide();
[[noreturn]] void RaiseInvalidOp();
// Integer division by zero.
[[noreturn]] void RaiseDivByZero();

}  // namespace zuv::rtl
