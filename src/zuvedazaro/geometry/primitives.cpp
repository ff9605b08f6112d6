/*
 * Supplies the value-level arithmetic on which the other GeoUtils code builds. Most operations
 * widen their operands to Extended, compute there and round once when the result is stored, so
 * intermediate sums do not pick up extra rounding. The tolerant comparisons rest on SameDouble and
 * IsZeroS, while the rectangle tests grow or shrink a copy through InflateRectF and then test
 * strictly against it. Rectangles are taken as they come: negative sizes are neither rejected nor
 * reordered. The functions share no mutable state and can be called in any order.
 */
#include "zuvedazaro/geometry/primitives.h"

#include <cmath>
#include <string>

#include "zuvedazaro/geometry/arith.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GeoUtils {

using geometry_detail::Round32;
using geometry_detail::WrapSub;

// Being the same is not transitive: 0 and 0.8e-12 match, 0.8e-12 and 1.6e-12 match, but 0 and
// 1.6e-12 do not. A NaN operand gives false.
bool SameDouble(double A, double B) {
  return std::fabs(static_cast<Extended>(A) - B) <= GeoTolerance;
}

bool IsZeroS(double V) { return std::fabs(static_cast<Extended>(V)) <= GeoTolerance; }

// Tests for the vertical-slope sentinel, so a real IEEE infinity and the negated sentinel both
// give false.
bool IsInfinity(double V) { return V == VerticalSlope; }

// The tolerance applies to each axis separately, so the matching area is a small square, not a
// circle.
bool SamePointF(const TGEPointF& P1, const TGEPointF& P2) {
  return SameDouble(P1.X, P2.X) && SameDouble(P1.Y, P2.Y);
}

bool InMiddle(double V, double A, double B) { return std::fmin(A, B) < V && V < std::fmax(A, B); }

bool InMiddle2(double V, double A, double B) {
  return std::fmin(A, B) <= V && V <= std::fmax(A, B);
}

bool InMiddle3(double V, double A, double B, double Tol) {
  const Extended lo = std::fmin(A, B), hi = std::fmax(A, B);
  return lo - Tol < V && V < hi + Tol;
}

// When A and B share a coordinate, the open range on that axis is empty and no point passes.
// Points on horizontal or vertical segments therefore need InMiddle2 or InMiddle3.
bool InMiddle(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B) {
  return InMiddle(P.X, A.X, B.X) && InMiddle(P.Y, A.Y, B.Y);
}

bool InMiddle2(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B) {
  return InMiddle2(P.X, A.X, B.X) && InMiddle2(P.Y, A.Y, B.Y);
}

bool InMiddle3(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B, double Tol) {
  return InMiddle3(P.X, A.X, B.X, Tol) && InMiddle3(P.Y, A.Y, B.Y, Tol);
}

namespace {
// Better must be a strict comparison. A NaN in first place then stays the result, because no value
// compares better than it, while a NaN further on is passed over.
template <typename Better>
double Extreme(const std::vector<double>& Values, Better better) {
  // Must come before front(), which is undefined on an empty vector.
  if (Values.empty()) {
    throw rtl::EListError("List index out of bounds (0)");
  }
  double result = Values.front();
  for (double v : Values) {
    if (better(v, result)) result = v;
  }
  return result;
}
}  // namespace

double MinDoubleValue(const std::vector<double>& Values) {
  return Extreme(Values, [](double a, double b) { return a < b; });
}

double MaxDoubleValue(const std::vector<double>& Values) {
  return Extreme(Values, [](double a, double b) { return a > b; });
}

TGEPointF MakeGEPointF(double X, double Y) { return TGEPointF{X, Y}; }
TGEPointF MakeGEPointF(const gdiplus::TGPPointF& P) { return TGEPointF{P.X, P.Y}; }
TGEPointF MakeGEPointF(const rtl::TPoint& P) {
  return TGEPointF{static_cast<double>(P.X), static_cast<double>(P.Y)};
}

gdiplus::TGPPointF MakeGPPointF(const TGEPointF& P) {
  return gdiplus::TGPPointF{static_cast<float>(P.X), static_cast<float>(P.Y)};
}

TGERectF MakeGERectF(double X, double Y, double Width, double Height) {
  return TGERectF{X, Y, Width, Height};
}

// Corners (5, 1) and (2, 3) give X = 2, Y = 1, Width = 3 and Height = 2, whichever corner comes
// first.
TGERectF MakeGERectF(const TGEPointF& P1, const TGEPointF& P2) {
  return TGERectF{std::fmin(P1.X, P2.X), std::fmin(P1.Y, P2.Y),
                  static_cast<double>(std::fabs(static_cast<Extended>(P1.X) - P2.X)),
                  static_cast<double>(std::fabs(static_cast<Extended>(P1.Y) - P2.Y))};
}

TGERectF MakeGERectF(const TGEPointF& P, double D) {
  const Extended d = D;
  return TGERectF{static_cast<double>(P.X - d), static_cast<double>(P.Y - d),
                  static_cast<double>(2 * d), static_cast<double>(2 * d)};
}

TGERectF MakeGERectF(const rtl::TRect& R) {
  return TGERectF{static_cast<double>(R.Left), static_cast<double>(R.Top),
                  static_cast<double>(WrapSub(R.Right, R.Left)),
                  static_cast<double>(WrapSub(R.Bottom, R.Top))};
}

TGERectF MakeGERectF(const gdiplus::TGPRectF& R) { return TGERectF{R.X, R.Y, R.Width, R.Height}; }

gdiplus::TGPRectF MakeGPRectF(const TGERectF& R) {
  return gdiplus::TGPRectF{static_cast<float>(R.X), static_cast<float>(R.Y),
                           static_cast<float>(R.Width), static_cast<float>(R.Height)};
}

// Rounding the summed edge keeps it where the real edge lies: X = 0.4 and Width = 0.4 give a right
// edge of 1, while rounding the two separately would give 0.
rtl::TRect Rect(const TGERectF& R) {
  return rtl::TRect{Round32(R.X), Round32(R.Y), Round32(static_cast<Extended>(R.X) + R.Width),
                    Round32(static_cast<Extended>(R.Y) + R.Height)};
}

rtl::TRect Rect(double Left, double Top, double Right, double Bottom) {
  return rtl::TRect{Round32(Left), Round32(Top), Round32(Right), Round32(Bottom)};
}

rtl::TRect Rect(const TGEPointF& P, double D) {
  const Extended x = P.X, y = P.Y;
  return rtl::TRect{Round32(x - D), Round32(y - D), Round32(x + D), Round32(y + D)};
}

void OffsetRectF(TGERectF& R, double DX, double DY) {
  R.X = static_cast<double>(static_cast<Extended>(R.X) + DX);
  R.Y = static_cast<double>(static_cast<Extended>(R.Y) + DY);
}

void OffsetRectF(gdiplus::TGPRectF& R, double DX, double DY) {
  R.X = static_cast<float>(static_cast<Extended>(R.X) + DX);
  R.Y = static_cast<float>(static_cast<Extended>(R.Y) + DY);
}

namespace {
// Field is the type in which the rectangle stores its members, so each is narrowed once. The size
// grows by twice the step because the corner moves back by one: X = 10, Width = 20 and DX = 3 give
// 7 and 26. A negative step of more than half the size leaves a negative size.
template <typename RectT, typename Field>
void Inflate(RectT& R, double DX, double DY) {
  const Extended dx = DX, dy = DY;
  R.X = static_cast<Field>(R.X - dx);
  R.Y = static_cast<Field>(R.Y - dy);
  R.Width = static_cast<Field>(R.Width + 2 * dx);
  R.Height = static_cast<Field>(R.Height + 2 * dy);
}

// The far edge is summed in Extended, not in the rectangle's own type. A rectangle with a zero or
// negative size contains no point.
template <typename PointT, typename RectT>
bool StrictlyInside(const PointT& P, const RectT& R) {
  return R.X < P.X && P.X < static_cast<Extended>(R.X) + R.Width && R.Y < P.Y &&
         P.Y < static_cast<Extended>(R.Y) + R.Height;
}
}  // namespace

void InflateRectF(TGERectF& R, double DX, double DY) { Inflate<TGERectF, double>(R, DX, DY); }

void InflateRectF(gdiplus::TGPRectF& R, double DX, double DY) {
  Inflate<gdiplus::TGPRectF, float>(R, DX, DY);
}

// Position and size scale together, so X = 10 and Width = 20 with SX = 2 become 20 and 40. A
// negative factor makes a positive size negative.
void ScaleRectF(TGERectF& R, double SX, double SY) {
  R.X = static_cast<double>(static_cast<Extended>(R.X) * SX);
  R.Width = static_cast<double>(static_cast<Extended>(R.Width) * SX);
  R.Y = static_cast<double>(static_cast<Extended>(R.Y) * SY);
  R.Height = static_cast<double>(static_cast<Extended>(R.Height) * SY);
}

TGEPointF PointPlus(const TGEPointF& A, const TGEPointF& B) {
  return TGEPointF{static_cast<double>(static_cast<Extended>(A.X) + B.X),
                   static_cast<double>(static_cast<Extended>(A.Y) + B.Y)};
}

TGEPointF PointSubtract(const TGEPointF& A, const TGEPointF& B) {
  return TGEPointF{static_cast<double>(static_cast<Extended>(A.X) - B.X),
                   static_cast<double>(static_cast<Extended>(A.Y) - B.Y)};
}

TGEPointF CenterPoint(const TGEPointF& A, const TGEPointF& B) {
  return TGEPointF{static_cast<double>((static_cast<Extended>(A.X) + B.X) / 2),
                   static_cast<double>((static_cast<Extended>(A.Y) + B.Y) / 2)};
}

double Distance(const TGEPointF& A, const TGEPointF& B) {
  const Extended dx = static_cast<Extended>(B.X) - A.X;
  const Extended dy = static_cast<Extended>(B.Y) - A.Y;
  return static_cast<double>(std::sqrt(dx * dx + dy * dy));
}

// Half the cross product of the two edges leaving P1. The points (0, 0), (4, 0), (0, 3) give 12 /
// 2 = 6, and swapping the last two gives -6.
double Area(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3) {
  const Extended x1 = P1.X, y1 = P1.Y;
  const double bracket = static_cast<double>((P2.X - x1) * (P3.Y - y1) - (P3.X - x1) * (P2.Y - y1));
  return bracket / 2;
}

bool GPPointInRect(const TGEPointF& P, const rtl::TRect& R, bool Inclusive) {
  if (Inclusive) {
    return R.Left <= P.X && P.X <= R.Right && R.Top <= P.Y && P.Y <= R.Bottom;
  }
  return R.Left < P.X && P.X < R.Right && R.Top < P.Y && P.Y < R.Bottom;
}

bool GPPointInRect(const TGEPointF& P, const TGERectF& R, bool Inclusive) {
  const Extended right = static_cast<Extended>(R.X) + R.Width;
  const Extended bottom = static_cast<Extended>(R.Y) + R.Height;
  if (Inclusive) return R.X <= P.X && P.X <= right && R.Y <= P.Y && P.Y <= bottom;
  return R.X < P.X && P.X < right && R.Y < P.Y && P.Y < bottom;
}

bool PtInRect(const TGEPointF& P, const TGERectF& R, double Tol) {
  TGERectF grown = R;
  InflateRectF(grown, Tol, Tol);
  return StrictlyInside(P, grown);
}

// The grown rectangle is stored in singles, so a small Tol can vanish at large coordinates: an X
// of 1e8 less 1 is stored as 1e8 again, as singles are 8 apart there.
bool PtInRect(const gdiplus::TGPPointF& P, const gdiplus::TGPRectF& R, double Tol) {
  gdiplus::TGPRectF grown = R;
  InflateRectF(grown, Tol, Tol);
  return StrictlyInside(P, grown);
}

// For a square from 0 to 10 and Tol = 1, the point (0.5, 5) is on the border and (5, 5) is not.
// With Tol = 0 both rectangles are equal and the result is false. Once Tol reaches half a side,
// the inner rectangle holds nothing and every point inside the outer one counts.
bool PtAtRect(const TGEPointF& P, const TGERectF& R, double Tol) {
  TGERectF outer = R;
  InflateRectF(outer, Tol, Tol);
  if (!PtInRect(P, outer, 0)) return false;
  TGERectF inner = R;
  InflateRectF(inner, -Tol, -Tol);
  return !PtInRect(P, inner, 0);
}

bool IsRectIn(const TGERectF& Inner, const TGERectF& Outer) {
  return Inner.X >= Outer.X &&
         static_cast<Extended>(Inner.X) + Inner.Width <=
             static_cast<Extended>(Outer.X) + Outer.Width &&
         Inner.Y >= Outer.Y &&
         static_cast<Extended>(Inner.Y) + Inner.Height <=
             static_cast<Extended>(Outer.Y) + Outer.Height;
}

// Each far edge is rounded to double once and shared by two corners, so the sides built from them
// are exactly horizontal or vertical.
void RectPoint(const TGERectF& R, TGEPointF& P1, TGEPointF& P2, TGEPointF& P3, TGEPointF& P4) {
  const double right = static_cast<double>(static_cast<Extended>(R.X) + R.Width);
  const double bottom = static_cast<double>(static_cast<Extended>(R.Y) + R.Height);
  P1 = TGEPointF{R.X, R.Y};
  P2 = TGEPointF{R.X, bottom};
  P3 = TGEPointF{right, R.Y};
  P4 = TGEPointF{right, bottom};
}

// Uses no tolerance, because tolerant equality is not transitive and a sort needs a consistent
// order. On geAxisY, (1, 5) and (3, 5) tie at 5, and X then decides for -1.
int32_t ComparePt(const TGEPointF& P1, const TGEPointF& P2, TGEAxis Axis) {
  if (P1.X == P2.X && P1.Y == P2.Y) return 0;
  const double a1 = Axis == geAxisX ? P1.X : P1.Y, a2 = Axis == geAxisX ? P2.X : P2.Y;
  const double b1 = Axis == geAxisX ? P1.Y : P1.X, b2 = Axis == geAxisX ? P2.Y : P2.X;
  return (a1 > a2 || (a1 == a2 && b1 > b2)) ? 1 : -1;
}

Extended FormatAngle(Extended A) {
  // Without this check fmod would turn an infinity into NaN, and a NaN would fail each comparison
  // below and be returned.
  if (!std::isfinite(A)) rtl::RaiseInvalidOp();
  // Subtracting whole turns is exact in extended precision for every magnitude where a loop
  // is affordable; beyond that the exact remainder lands on the same value of the sequence
  // the loop would have walked, so the result is the same but the loop always ends.
  constexpr Extended kLoopLimit = 360.0L * 65536;
  if (std::fabs(A) > kLoopLimit) {
    // The remainder keeps the sign of A, so a negative angle still takes the adding branch and
    // needs a single turn.
    A = std::fmod(A, 360.0L);
    if (A == 0) A = 0;  // drop a negative zero
  }
  if (A < 0) {
    while (A < 0) A += 360;
  } else {
    while (A > 360) A -= 360;
  }
  // The subtracting loop stops at 360 itself, and a tiny negative angle plus 360 can round to 360.
  // Both must become 0 to keep the range half open.
  if (A == 360) A = 0;
  return A;
}

}  // namespace zuv::GeoUtils
