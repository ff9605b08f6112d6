/*
 * Reduces questions about point sets to the triangle, tolerance and line helpers of GeoUtils. The
 * three end-point functions wrap one private scan, so they agree on the axis and on ties, and the
 * GDI+ overload of the border cut only converts around the double version. No state is kept
 * between calls.
 */
#include "zuvedazaro/geometry/polygons.h"

#include <cmath>

#include "zuvedazaro/geometry/arith.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GeoUtils {

using geometry_detail::Divide;

double Area(const std::vector<TGEPointF>& Points) {
  double sum = 0;
  // Signed triangles cancel where the fan leaves a concave outline. Testing i + 1 < size(), not i
  // < size() - 1, keeps an empty vector from wrapping the unsigned size.
  for (size_t i = 1; i + 1 < Points.size(); ++i) sum += Area(Points[0], Points[i], Points[i + 1]);
  return sum;
}

namespace {
// Scans once, with the axis chosen by the first two distinct points; either output may be null.
void Ends(const std::vector<TGEPointF>& Points, TGEPointF* PMax, TGEPointF* PMin) {
  if (Points.empty()) throw rtl::EListError("List index out of bounds (0)");
  const TGEPointF& p0 = Points[0];
  TGEPointF hi = p0, lo = p0;
  // If every point matches the first, i reaches the size and both ends stay p0, so MakeLine is not
  // asked for a line through coincident points.
  size_t i = 1;
  while (i < Points.size() && SamePointF(Points[i], p0)) ++i;
  if (i < Points.size()) {
    const bool byX = IsZeroS(MakeLine(p0, Points[i]).K);
    for (size_t j = 1; j < Points.size(); ++j) {
      const TGEPointF& p = Points[j];
      const double v = byX ? p.X : p.Y;
      if (v > (byX ? hi.X : hi.Y)) hi = p;
      if (v < (byX ? lo.X : lo.Y)) lo = p;
    }
  }
  if (PMax) *PMax = hi;
  if (PMin) *PMin = lo;
}
}  // namespace

TGEPointF MaxPoint(const std::vector<TGEPointF>& Points) {
  TGEPointF p;
  Ends(Points, &p, nullptr);
  return p;
}

TGEPointF MinPoint(const std::vector<TGEPointF>& Points) {
  TGEPointF p;
  Ends(Points, nullptr, &p);
  return p;
}

void BorderPoint(const std::vector<TGEPointF>& Points, TGEPointF& PMax, TGEPointF& PMin) {
  Ends(Points, &PMax, &PMin);
}

void AreaBorderPoint(double W, double H, const TGEPointF& P, Extended Angle, TGEPointF& P1,
                     TGEPointF& P2) {
  if (IsRightAngle(Angle)) {
    P1 = TGEPointF{P.X, 0};
    P2 = TGEPointF{P.X, H};
    return;
  }
  const double k = static_cast<double>(std::tan(Angle));
  const double b = static_cast<double>(P.Y - static_cast<Extended>(k) * P.X);
  // With W = 100, H = 50, P = (10, 20) and k = 1, b is 10 and the left point is (0, 10). At x =
  // 100 the line is at y = 110, past H, so the right point becomes (40, 50).
  const TGEPointF left = b > 0 ? TGEPointF{0, b} : TGEPointF{static_cast<double>(Divide(-b, k)), 0};
  TGEPointF right{W, static_cast<double>(static_cast<Extended>(k) * W + b)};
  if (right.Y > H)
    right = TGEPointF{static_cast<double>(Divide(static_cast<Extended>(H) - b, k)), H};
  // Written only after both cuts are known, so an exception from Divide leaves P1 and P2
  // unchanged.
  P1 = left;
  P2 = right;
}

void AreaBorderPoint(double W, double H, const gdiplus::TGPPointF& P, Extended Angle,
                     gdiplus::TGPPointF& P1, gdiplus::TGPPointF& P2) {
  TGEPointF q1, q2;
  AreaBorderPoint(W, H, MakeGEPointF(P), Angle, q1, q2);
  P1 = MakeGPPointF(q1);
  P2 = MakeGPPointF(q2);
}

bool IsCross(const TGEPointF& P1, const TGEPointF& P2, const TGERectF& R) {
  TGEPointF topLeft, bottomLeft, topRight, bottomRight;
  RectPoint(R, topLeft, bottomLeft, topRight, bottomRight);
  return IsCross(P1, P2, topLeft, bottomLeft) || IsCross(P1, P2, topLeft, topRight) ||
         IsCross(P1, P2, bottomLeft, bottomRight) || IsCross(P1, P2, topRight, bottomRight);
}

}  // namespace zuv::GeoUtils
