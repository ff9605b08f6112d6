/*
 * Builds lines in slope-intercept form and derives crossings, distances and parallels from them. A
 * vertical line has no slope, so constructors store the sentinel and later code must test for it
 * before doing arithmetic on K. Most measures reduce to two steps: build a perpendicular with
 * MakeLineV or MakeLine2, then intersect it through CrossPt. Points along a line come from its
 * inclination instead. Work is done in Extended and narrowed to double when stored.
 */
#include "zuvedazaro/geometry/lines.h"

#include <cmath>
#include <numbers>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GeoUtils {

namespace {
constexpr Extended kPi = std::numbers::pi_v<Extended>;

TLineEqu Vertical(double X) { return TLineEqu{VerticalSlope, X}; }
}  // namespace

TLineEqu MakeLine(double K, double B) { return TLineEqu{K, B}; }

TLineEqu MakeLine(double X1, double Y1, double X2, double Y2) {
  // Near-equal x values must leave here, before the division. Two equal points also end up as a
  // vertical line, so callers that need distinct points have to check for themselves.
  if (SameDouble(X1, X2)) return Vertical(X1);
  const Extended k = (static_cast<Extended>(Y2) - Y1) / (static_cast<Extended>(X2) - X1);
  // The intercept uses the unrounded slope. Points (1, 2) and (3, 8) give K = 3 and B = -1.
  return TLineEqu{static_cast<double>(k), static_cast<double>(Y1 - k * X1)};
}

TLineEqu MakeLine(const TGEPointF& P1, const TGEPointF& P2) {
  return MakeLine(P1.X, P1.Y, P2.X, P2.Y);
}

TLineEqu MakeLine(const TGEPointF& P, Extended Angle) {
  if (IsRightAngle(Angle)) return Vertical(P.X);
  const double k = static_cast<double>(std::tan(Angle));
  // Here the intercept is formed from the already rounded slope, so the stored pair K and B passes
  // through P as closely as a double allows.
  return TLineEqu{k, static_cast<double>(P.Y - static_cast<Extended>(k) * P.X)};
}

TLineEqu MakeLine(double A, double B, double C) {
  // Without a y term the equation fixes x alone: 2x - 6 = 0 gives the vertical line x = 3.
  if (IsZeroS(B)) {
    if (IsZeroS(A)) throw rtl::Exception("can' not make a line");
    return Vertical(static_cast<double>(-static_cast<Extended>(C) / A));
  }
  return TLineEqu{static_cast<double>(-static_cast<Extended>(A) / B),
                  static_cast<double>(-static_cast<Extended>(C) / B)};
}

TLineEqu MakeLine2(const TGEPointF& P, double K) {
  if (IsInfinity(K)) return Vertical(P.X);
  return TLineEqu{K, static_cast<double>(P.Y - static_cast<Extended>(K) * P.X)};
}

TLineEqu MakeLineH(const TGEPointF& P, const TLineEqu& L) { return MakeLine2(P, L.K); }

TLineEqu MakeLineV(const TGEPointF& P, const TLineEqu& L) {
  // Both special cases must come before the negative reciprocal: a horizontal line would divide by
  // nearly zero, and the sentinel is not a real slope.
  if (IsHorizontal(L)) return Vertical(P.X);
  if (IsVertical(L)) return TLineEqu{0, P.Y};
  return MakeLine2(P, static_cast<double>(-1 / static_cast<Extended>(L.K)));
}

TVecLine MakeVecLine(const TGEPointF& P1, const TGEPointF& P2) {
  // Forward compares y exactly and uses x just to break a tie, so equal points give false.
  return TVecLine{MakeLine(P1, P2), P1.Y < P2.Y || (P1.Y == P2.Y && P1.X < P2.X)};
}

bool IsHorizontal(const TLineEqu& L) { return IsZeroS(L.K); }
bool IsVertical(const TLineEqu& L) { return IsInfinity(L.K); }
bool IsParallel(const TLineEqu& L1, const TLineEqu& L2) { return SameDouble(L1.K, L2.K); }
bool SameLine(const TLineEqu& L1, const TLineEqu& L2) {
  return SameDouble(L1.K, L2.K) && SameDouble(L1.B, L2.B);
}

// The sine is flat near its peak, so this tolerance accepts angles up to about 0.0045 radians
// (0.26 degrees) off the vertical.
bool IsRightAngle(Extended A) { return std::fabs(std::fabs(std::sin(A)) - 1) <= 1e-5L; }

bool IsInLine(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3) {
  // Two distinct points always share a line, but MakeLine would give a coinciding pair an
  // arbitrary vertical one, so such pairs are settled first.
  if (SamePointF(P1, P2) || SamePointF(P1, P3) || SamePointF(P2, P3)) return true;
  return SameLine(MakeLine(P1, P2), MakeLine(P1, P3));
}

Extended ArcLineEqu(const TLineEqu& L) {
  if (IsHorizontal(L)) return 0;
  if (IsVertical(L)) return kPi / 2;
  const Extended t = std::atan(static_cast<Extended>(L.K));
  // atan yields a negative angle for a falling line; adding pi moves it into the upper half turn,
  // so K = -1 gives 135 degrees. PointSideAtLine relies on the sine never being negative.
  return L.K > 0 ? t : kPi + t;
}

Extended LineAngle(const TLineEqu& L) { return ArcLineEqu(L) * 180 / kPi; }

Extended CrossLineAngle(const TLineEqu& L1, const TLineEqu& L2) {
  const Extended d = std::fabs(LineAngle(L1) - LineAngle(L2));
  // Inclinations of 170 and 10 degrees differ by 160, which folds to 20.
  return d > 90 ? 180 - d : d;
}

Extended ArcLineF(const TGEPointF& P1, const TGEPointF& P2) {
  const Extended dx = static_cast<Extended>(P2.X) - P1.X;
  // Equal points fall here too and give pi/2.
  if (std::fabs(dx) <= 1e-5L) return P1.Y > P2.Y ? -kPi / 2 : kPi / 2;
  return std::atan((static_cast<Extended>(P2.Y) - P1.Y) / dx);
}

TGEPointF CrossPt(const TLineEqu& L1, const TLineEqu& L2) {
  if (IsParallel(L1, L2)) throw rtl::Exception("Parallel lines");
  Extended x, y;
  // Horizontal lines are handled first because they give y at once. The parallel test above has
  // ruled out a second horizontal line, so the slope divided by is not zero.
  if (SameDouble(L1.K, 0)) {
    y = L1.B;
    x = IsVertical(L2) ? static_cast<Extended>(L2.B) : (y - L2.B) / L2.K;
  } else if (SameDouble(L2.K, 0)) {
    y = L2.B;
    x = IsVertical(L1) ? static_cast<Extended>(L1.B) : (y - L1.B) / L1.K;
  } else if (IsVertical(L1)) {
    x = L1.B;
    y = L2.K * x + L2.B;
  } else if (IsVertical(L2)) {
    x = L2.B;
    y = L1.K * x + L1.B;
  } else {
    // The slopes differ by more than the tolerance here, so the quotient is finite.
    const Extended q = (static_cast<Extended>(L2.B) - L1.B) / (static_cast<Extended>(L1.K) - L2.K);
    x = q;
    y = q * L1.K + L1.B;
  }
  return TGEPointF{static_cast<double>(x), static_cast<double>(y)};
}

bool CrossPt(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3, const TGEPointF& P4,
             TGEPointF& Pt) {
  const TLineEqu l1 = MakeLine(P1, P2), l2 = MakeLine(P3, P4);
  // Tested here so that parallel segments return false instead of raising in the line overload; Pt
  // then keeps its old value.
  if (IsParallel(l1, l2)) return false;
  Pt = CrossPt(l1, l2);
  return InMiddle3(Pt, P1, P2, 1e-5) && InMiddle3(Pt, P3, P4, 1e-5);
}

bool IsCross(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3, const TGEPointF& P4) {
  TGEPointF pt;
  return CrossPt(P1, P2, P3, P4, pt);
}

double Distance(const TGEPointF& P, const TLineEqu& L) {
  if (IsVertical(L)) return static_cast<double>(std::fabs(static_cast<Extended>(P.X) - L.B));
  if (IsHorizontal(L)) return static_cast<double>(std::fabs(static_cast<Extended>(P.Y) - L.B));
  const TLineEqu perpendicular = MakeLine2(P, static_cast<double>(-1 / static_cast<Extended>(L.K)));
  return Distance(P, CrossPt(L, perpendicular));
}

double Distance(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B) {
  // MakeLine accepts equal points, so without this check the result would be the distance to an
  // arbitrary vertical line.
  if (SamePointF(A, B)) throw rtl::Exception("p1, p2 is same point");
  return Distance(P, MakeLine(A, B));
}

double Distance(const TLineEqu& L1, const TLineEqu& L2) {
  // For lines that are not parallel the order of the arguments matters: y = 1 and y = x + 4 give
  // 3, but swapped they give about 1.41.
  const TLineEqu v = MakeLineV(TGEPointF{0, 0}, L1);
  return Distance(CrossPt(v, L1), CrossPt(v, L2));
}

TGEPointF VerticalPoint(const TGEPointF& P, const TLineEqu& L) {
  return CrossPt(L, MakeLineV(P, L));
}

TGEPointF VerticalPoint(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B) {
  return VerticalPoint(P, MakeLine(A, B));
}

TGEPointF MirrorPoint(const TGEPointF& P, const TLineEqu& L) {
  const TGEPointF f = VerticalPoint(P, L);
  // The foot is the midpoint between P and its image, hence 2f - P: (1, 3) mirrored in y = 1 gives
  // (1, -1).
  return TGEPointF{static_cast<double>(2 * static_cast<Extended>(f.X) - P.X),
                   static_cast<double>(2 * static_cast<Extended>(f.Y) - P.Y)};
}

bool PtAtLine(const TGEPointF& P, const TLineEqu& L, double Tol) { return Distance(P, L) <= Tol; }

bool PtAtLine(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B, double Tol) {
  // The first test measures against the endless line, so the second is needed to limit the match
  // to the segment.
  return PtAtLine(P, MakeLine(A, B), Tol) && InMiddle3(P, A, B, Tol);
}

void PointSideAtLine(const TLineEqu& L, const TGEPointF& P, double D, TGEPointF& P1,
                     TGEPointF& P2) {
  const Extended a = ArcLineEqu(L);
  const double dx = static_cast<double>(D * std::cos(a));
  const double dy = static_cast<double>(D * std::sin(a));
  // The inclination lies in [0, pi), so dy is not negative for a positive D and P1 gets the larger
  // y; a negative D swaps the two points.
  P1 = TGEPointF{static_cast<double>(static_cast<Extended>(P.X) + dx),
                 static_cast<double>(static_cast<Extended>(P.Y) + dy)};
  P2 = TGEPointF{static_cast<double>(static_cast<Extended>(P.X) - dx),
                 static_cast<double>(static_cast<Extended>(P.Y) - dy)};
}

void DisSideLine(const TLineEqu& L, double D, TLineEqu& L1, TLineEqu& L2) {
  // Any perpendicular would do; the one through the origin serves as a ruler. For y = 2 and D = 3
  // it meets L at (0, 2), steps to (0, 5) and (0, -1), and yields y = 5 and y = -1.
  const TLineEqu v = MakeLineV(TGEPointF{0, 0}, L);
  const TGEPointF c = CrossPt(L, v);
  TGEPointF q1, q2;
  PointSideAtLine(v, c, D, q1, q2);
  L1 = MakeLineH(q1, L);
  L2 = MakeLineH(q2, L);
}

}  // namespace zuv::GeoUtils
