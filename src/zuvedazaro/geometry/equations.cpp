/*
 * Solves the real quadratic and finds circle crossings by geometry. Two circles are reduced to
 * their common chord line against the first circle; a line and a circle are solved from the foot
 * of the perpendicular out of the centre, stepping half a chord each way. The ellipse functions
 * first turn the rectangle into half axes and a centre. Intermediate values are Extended and
 * narrow to double when stored or compared.
 */
#include "zuvedazaro/geometry/equations.h"

#include <cmath>
#include <numbers>

#include "zuvedazaro/geometry/arith.h"
#include "zuvedazaro/geometry/triangles.h"
#include "zuvedazaro/platform/rtl/math.h"

namespace zuv::GeoUtils {

using geometry_detail::Divide;

namespace {
double Discriminant(const TQuaEqu& Q) {
  const Extended b = Q.B;
  return static_cast<double>(b * b - 4 * static_cast<Extended>(Q.A) * Q.C);
}

struct Ellipse {
  Extended a, b, cx, cy;
};

Ellipse EllipseOf(const TGERectF& R) {
  const Extended a = static_cast<Extended>(R.Width) / 2, b = static_cast<Extended>(R.Height) / 2;
  return Ellipse{a, b, R.X + a, R.Y + b};
}
}  // namespace

TQuaEqu MakeQuaEqu(double A, double B, double C) { return TQuaEqu{A, B, C}; }

int32_t ResolveCount(const TQuaEqu& Q) {
  const double d = Discriminant(Q);
  if (IsZeroS(d)) return 1;
  return d > 0 ? 2 : 0;
}

bool HasResolve(const TQuaEqu& Q) { return ResolveCount(Q) > 0; }

bool ResolveEqu(const TQuaEqu& Q, double& X1, double& X2) {
  const double d = Discriminant(Q);
  const Extended twoA = 2 * static_cast<Extended>(Q.A);
  if (IsZeroS(d)) {
    X1 = X2 = static_cast<double>(Divide(-static_cast<Extended>(Q.B), twoA));
    return true;
  }
  if (d < 0) return false;
  const Extended root = std::sqrt(static_cast<Extended>(d));
  // Both roots are formed before either output is written, so a raising Divide leaves the outputs
  // untouched. x² - 3x + 2 has d = 1 and gives X1 = 2, X2 = 1; a negative A makes X1 the smaller
  // root.
  const double x1 = static_cast<double>(Divide(root - Q.B, twoA));
  const double x2 = static_cast<double>(Divide(-(root + Q.B), twoA));
  X1 = x1;
  X2 = x2;
  return true;
}

int32_t CrossPt(const TLineEqu& L, const TCircleEqu& C, TGEPointF& P1, TGEPointF& P2) {
  const TLineEqu v = MakeLineV(C.Center, L);
  const TGEPointF foot = CrossPt(L, v);
  const double d = Distance(C.Center, foot);
  // Touching is tested first and with tolerance, so rounding in d cannot turn a tangent into zero
  // or two points.
  if (SameDouble(C.Radius, d)) {
    P1 = P2 = foot;
    return 1;
  }
  if (d < C.Radius) {
    const float h =
        kelfunction::RightAngleSide(static_cast<float>(C.Radius), static_cast<float>(d));
    PointSideAtLine(L, foot, h, P1, P2);
    return 2;
  }
  return 0;
}

int32_t CrossPt(const TCircleEqu& C1, const TCircleEqu& C2, TGEPointF& P1, TGEPointF& P2) {
  const Extended x1 = C1.Center.X, y1 = C1.Center.Y, r1 = C1.Radius;
  const Extended x2 = C2.Center.X, y2 = C2.Center.Y, r2 = C2.Radius;
  // Subtracting the circle equations cancels the squares and leaves a line. Centres (0, 0) and (6,
  // 0) with radii 5 give 12x - 36 = 0, so x = 3 and the points (3, 4) and (3, -4).
  const TLineEqu chord =
      MakeLine(static_cast<double>(2 * (x2 - x1)), static_cast<double>(2 * (y2 - y1)),
               static_cast<double>((x1 * x1 + y1 * y1 - r1 * r1) - (x2 * x2 + y2 * y2 - r2 * r2)));
  return CrossPt(chord, C1, P1, P2);
}

void EllipsePosAtX(const TGERectF& R, double X, double& Y1, double& Y2) {
  const Ellipse e = EllipseOf(R);
  const Extended dx = X - e.cx;
  const Extended under = e.a * e.a - dx * dx;
  // This must precede the root, which has no real value for a negative argument.
  if (under < 0) rtl::RaiseInvalidOp();
  const Extended ratio = Divide(e.b, e.a);
  const double k = static_cast<double>(ratio * std::pow(under, 0.5L));
  Y1 = static_cast<double>(e.cy + k);
  Y2 = static_cast<double>(e.cy - k);
}

Extended EllipseTanRad(const TGERectF& R, const TGEPointF& P) {
  const Ellipse e = EllipseOf(R);
  const Extended dy = P.Y - e.cy;
  // At the ends of the horizontal axis the tangent is vertical and the quotient below would divide
  // by nearly zero.
  if (std::fabs(dy) <= 1e-5L) return std::numbers::pi_v<Extended> / 2;
  return std::atan(Divide(-e.b * e.b * (P.X - e.cx), e.a * e.a * dy));
}

}  // namespace zuv::GeoUtils
