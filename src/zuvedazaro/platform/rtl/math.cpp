#include "zuvedazaro/platform/rtl/math.h"

#include <cmath>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {

namespace {
// 2^63 is exactly representable; every finite value below it in magnitude fits in int64.
constexpr Extended kTwo63 = 9223372036854775808.0L;

int64_t CheckedToInt64(Extended X) {
  if (!std::isfinite(X) || X >= kTwo63 || X < -kTwo63) RaiseInvalidOp();
  return static_cast<int64_t>(X);
}
}  // namespace

int64_t Round(Extended X) { return CheckedToInt64(std::nearbyintl(X)); }

int64_t Trunc(Extended X) { return CheckedToInt64(std::truncl(X)); }

void RaiseZeroDivide() { throw EZeroDivide(SZeroDivide); }
void RaiseInvalidOp() { throw EInvalidOp(SInvalidOp); }
void RaiseDivByZero() { throw EDivByZero(SDivByZero); }

}  // namespace zuv::rtl
