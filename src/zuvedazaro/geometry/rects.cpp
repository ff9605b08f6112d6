/*
 * Answers layout questions on integer rectangles and builds GDI regions from them. Coordinate sums
 * and differences go through the wrapping helpers, because plain signed overflow is undefined in
 * C++. Containment and overlap tests first put copies of their arguments in order, whereas
 * Intersection and the moving and scaling functions use the edges as given. The region builders
 * all pass through CombinedRegion, which frees its two operands and hands the result to the
 * caller.
 */
#include "zuvedazaro/geometry/rects.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "zuvedazaro/geometry/arith.h"
#include "zuvedazaro/geometry/circles.h"
#include "zuvedazaro/platform/win/gdi/regions.h"

namespace zuv::kelfunction {

using geometry_detail::Low32;
using geometry_detail::Round32;
using geometry_detail::WrapAbs;
using geometry_detail::WrapAdd;
using geometry_detail::WrapMul;
using geometry_detail::WrapSub;

namespace {
// Takes R by value because ValidateRect swaps in place; the caller's rectangle stays as it was.
TRect Normalised(TRect R) {
  ValidateRect(R);
  return R;
}
}  // namespace

bool IsZeroRect(const TRect& R) { return R.Left == R.Right && R.Top == R.Bottom; }
bool IsZeroRect2(const TRect& R) { return R.Left == R.Right || R.Top == R.Bottom; }
bool IsValidRect(const TRect& R) { return R.Left < R.Right && R.Top < R.Bottom; }
bool IsValidRect2(const TRect& R) { return R.Left <= R.Right && R.Top <= R.Bottom; }
bool SameRect(const TRect& R1, const TRect& R2) { return R1 == R2; }
bool SamePoint(const TPoint& P1, const TPoint& P2) { return P1 == P2; }
bool SameSize(const TSize& S1, const TSize& S2) { return S1 == S2; }

bool PointInRect(const TPoint& P, const TRect& R, bool Inclusive) {
  if (Inclusive) return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
  return R.Left < P.X && P.X < R.Right && R.Top < P.Y && P.Y < R.Bottom;
}

// In the strict form all four edges must lie apart, so a rectangle is not inside itself.
bool IsRectIn(const TRect& Inner, const TRect& Outer, bool Inclusive) {
  const TRect i = Normalised(Inner), o = Normalised(Outer);
  if (Inclusive) {
    return i.Left >= o.Left && i.Right <= o.Right && i.Top >= o.Top && i.Bottom <= o.Bottom;
  }
  return i.Left > o.Left && i.Right < o.Right && i.Top > o.Top && i.Bottom < o.Bottom;
}

// Two ranges meet when each starts before the other ends. Spans 0 to 10 and 10 to 20 share only an
// edge, so they cross only when Inclusive is set.
bool IsRectCross(const TRect& R1, const TRect& R2, bool Inclusive) {
  const TRect a = Normalised(R1), b = Normalised(R2);
  if (Inclusive) {
    return a.Left <= b.Right && b.Left <= a.Right && a.Bottom >= b.Top && b.Bottom >= a.Top;
  }
  return a.Left < b.Right && b.Left < a.Right && a.Bottom > b.Top && b.Bottom > a.Top;
}

TRect Point2Rect(const TPoint& P1, const TPoint& P2) {
  return TRect{std::min(P1.X, P2.X), std::min(P1.Y, P2.Y), std::max(P1.X, P2.X),
               std::max(P1.Y, P2.Y)};
}

TRect Point2Rect(const TPoint& P, int32_t D) {
  return TRect{WrapSub(P.X, D), WrapSub(P.Y, D), WrapAdd(P.X, D), WrapAdd(P.Y, D)};
}

TPoint BottomLeft(const TRect& R) { return TPoint{R.Left, R.Bottom}; }
TPoint TopRight(const TRect& R) { return TPoint{R.Right, R.Top}; }

// Adds half the difference to the near edge instead of halving Left + Right, a sum that could
// overflow. Edges 10 and 15 give 10 + 5 / 2 = 12.
TPoint RectCenter(const TRect& R) {
  return TPoint{WrapAdd(R.Left, WrapSub(R.Right, R.Left) / 2),
                WrapAdd(R.Top, WrapSub(R.Bottom, R.Top) / 2)};
}

// The product can wrap even for plausible sizes: 65536 by 65536 gives 0.
int32_t GetRectArea(const TRect& R) {
  return WrapMul(WrapAbs(WrapSub(R.Right, R.Left)), WrapAbs(WrapSub(R.Bottom, R.Top)));
}

void ValidateRect(TRect& R) {
  if (R.Right < R.Left) std::swap(R.Left, R.Right);
  if (R.Bottom < R.Top) std::swap(R.Top, R.Bottom);
}

// Rectangles that only touch produce equal edges, which IsValidRect refuses, so they also give the
// zero rectangle.
TRect Intersection(const TRect& R1, const TRect& R2) {
  const TRect r{std::max(R1.Left, R2.Left), std::max(R1.Top, R2.Top), std::min(R1.Right, R2.Right),
                std::min(R1.Bottom, R2.Bottom)};
  return IsValidRect(r) ? r : TRect{};
}

TRect OffsetRect2(const TRect& R, int32_t DX, int32_t DY) {
  return TRect{WrapAdd(R.Left, DX), WrapAdd(R.Top, DY), WrapAdd(R.Right, DX),
               WrapAdd(R.Bottom, DY)};
}

// Negative amounts shrink, and shrinking by more than half a side leaves the edges reversed, since
// nothing reorders them here.
TRect InflateRectEx(const TRect& R, int32_t DX, int32_t DY) {
  return TRect{WrapSub(R.Left, DX), WrapSub(R.Top, DY), WrapAdd(R.Right, DX),
               WrapAdd(R.Bottom, DY)};
}

// Each test sees R as the previous step left it, so the order decides who wins. With bounds 0 to
// 100, a span from -20 to 130 first moves to 0 to 150, then to -50 to 100.
void AdjustRect(TRect& R, const TRect& Bounds) {
  if (R.Left < Bounds.Left) R = OffsetRect2(R, WrapSub(Bounds.Left, R.Left), 0);
  if (R.Right > Bounds.Right) R = OffsetRect2(R, WrapSub(Bounds.Right, R.Right), 0);
  if (R.Top < Bounds.Top) R = OffsetRect2(R, 0, WrapSub(Bounds.Top, R.Top));
  if (R.Bottom > Bounds.Bottom) R = OffsetRect2(R, 0, WrapSub(Bounds.Bottom, R.Bottom));
}

// Edges are converted one by one, so the new width can differ from the scaled width: edges 1 and 4
// at scale 0.5 with atRound become 0 and 2.
TRect ScaleRect(const TRect& R, double Scale, TApproxType Approx) {
  int32_t (*convert)(Extended);
  switch (Approx) {
    case atRound:
      convert = [](Extended v) { return Round32(v); };
      break;
    case atFloor:
      // The floor is what rounds negative values down: -1.5 becomes -2, where Trunc alone would
      // give -1.
      convert = [](Extended v) { return Low32(rtl::Trunc(std::floor(v))); };
      break;
    case atCeil:
      convert = [](Extended v) { return Low32(rtl::Trunc(std::ceil(v))); };
      break;
    default:
      return TRect{};
  }
  const Extended s = Scale;
  return TRect{convert(R.Left * s), convert(R.Top * s), convert(R.Right * s),
               convert(R.Bottom * s)};
}

// Only exact alignment gives a straight direction. From (0, 0) to (100, 1) the answer is already
// dcBottomRight.
TDirection GetDirection(const TPoint& P1, const TPoint& P2) {
  if (P2.X == P1.X) {
    if (P2.Y == P1.Y) return dcNone;
    return P2.Y > P1.Y ? dcDown : dcUp;
  }
  if (P2.X > P1.X) {
    if (P2.Y == P1.Y) return dcRight;
    return P2.Y > P1.Y ? dcBottomRight : dcTopRight;
  }
  if (P2.Y == P1.Y) return dcLeft;
  return P2.Y > P1.Y ? dcBottomLeft : dcTopLeft;
}

Extended ArcPoint(int32_t X, int32_t Y) {
  return GeoUtils::GPArcPoint(static_cast<double>(X), static_cast<double>(Y));
}

Extended ArcLine(const TPoint& P1, const TPoint& P2) {
  constexpr Extended kPi = std::numbers::pi_v<Extended>;
  // Handled apart because dx would be zero below. Coincident points also end here and give pi/2.
  if (P1.X == P2.X) return P1.Y > P2.Y ? 3 * kPi / 2 : kPi / 2;
  const Extended dy = WrapSub(P2.Y, P1.Y), dx = WrapSub(P2.X, P1.X);
  // The quotient loses the sense of travel: (0, 0) to (1, 1) and the way back both give pi/4.
  return std::atan(dy / dx);
}

namespace {

// Regions A of R1, B of R2 and C of R1; C := A Mode B; A and B deleted; C returned.
win::HRGN CombinedRegion(const TRect& R1, const TRect& R2, int32_t Mode) {
  const win::HRGN a = win::CreateRectRgnIndirect(R1);
  const win::HRGN b = win::CreateRectRgnIndirect(R2);
  // CombineRgn needs an existing region as its destination; the initial shape of c is replaced by
  // the result.
  const win::HRGN c = win::CreateRectRgnIndirect(R1);
  win::CombineRgn(c, a, b, Mode);
  win::DeleteObject(a);
  win::DeleteObject(b);
  return c;
}

}  // namespace

win::HRGN CreateRectXor(const TRect& R1, const TRect& R2) {
  return CombinedRegion(R1, R2, win::RGN_XOR);
}

win::HRGN CreateRectOr(const TRect& R1, const TRect& R2) {
  return CombinedRegion(R1, R2, win::RGN_OR);
}

// For R = (0, 0, 10, 10), a Width of 2 gives the hole (2, 2, 8, 8), while -2 gives (-2, -2, 12,
// 12), and the XOR keeps the band between the two.
win::HRGN CreateRectRing(const TRect& R, int32_t Width) {
  const TRect inner = InflateRectEx(R, WrapSub(0, Width), WrapSub(0, Width));
  // A ring thicker than half of R has no hole: the shrunk rectangle would turn over and be
  // put back in order by the region, leaving a hole where there should be none.
  if (Width > 0 && !IsValidRect(inner)) return CreateRectXor(R, TRect{});
  return CreateRectXor(R, inner);
}

}  // namespace zuv::kelfunction
