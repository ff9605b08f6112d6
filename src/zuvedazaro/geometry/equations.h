// Intersections of GeoUtils: the real quadratic equation with its discriminant test, the
// crossing points of a line and a circle and of two circles, and measures of the ellipse
// inscribed in a rectangle. A discriminant within 1e-12 of zero counts as zero. The crossing
// functions return the number of points and leave the out points untouched when it is 0.
#pragma once

#include <cstdint>

#include "zuvedazaro/geometry/circles.h"

namespace zuv::GeoUtils {

// A*x² + B*x + C = 0.
struct TQuaEqu {
  double A = 0;
  double B = 0;
  double C = 0;
};

TQuaEqu MakeQuaEqu(double A, double B, double C);
// 1 for a zero discriminant (within 1e-12), 2 when positive, else 0.
int32_t ResolveCount(const TQuaEqu& Q);
bool HasResolve(const TQuaEqu& Q);
// The real roots, X1 = (sqrt(D) - B) / 2A, X2 = -(sqrt(D) + B) / 2A; false (outputs
// untouched) without any. A = 0 with a real root raises EZeroDivide (or EInvalidOp for 0/0).
bool ResolveEqu(const TQuaEqu& Q, double& X1, double& X2);

// Crossings of L and C: 1 when L touches (P1 = P2), 2 with P1 on the side of growing y along
// L (growing x when L is horizontal), 0 otherwise.
int32_t CrossPt(const TLineEqu& L, const TCircleEqu& C, TGEPointF& P1, TGEPointF& P2);
// Crossings of two circles through their common chord line; concentric circles raise
// "can' not make a line".
int32_t CrossPt(const TCircleEqu& C1, const TCircleEqu& C2, TGEPointF& P1, TGEPointF& P2);

// The ellipse inscribed in R at abscissa X: Y1 = cy + k (lower on a y-down device), Y2 = cy - k.
// X outside the ellipse raises EInvalidOp; a zero-width R raises EZeroDivide or EInvalidOp.
void EllipsePosAtX(const TGERectF& R, double X, double& Y1, double& Y2);
// Inclination in radians of the tangent at P (taken to lie on the ellipse inscribed in R);
// pi/2 when P.Y is within 1e-5 of the centre's y.
Extended EllipseTanRad(const TGERectF& R, const TGEPointF& P);

}  // namespace zuv::GeoUtils
