// Point sets and areas of GeoUtils: the signed area of a polygon, the end points of points
// lying along a line, the two points where a line at an angle meets the border of a drawing
// area (0, 0)-(W, H) with y growing downward, and whether a segment crosses a rectangle's sides.
#pragma once

#include <vector>

#include "zuvedazaro/geometry/lines.h"

namespace zuv::GeoUtils {

// Signed area by a fan of triangles from the first point; fewer than three points give 0.
double Area(const std::vector<TGEPointF>& Points);
// The end of a set of points along a line with the largest (smallest) coordinate on the axis
// chosen by the first two distinct points: x when their line is horizontal, else y. Ties keep
// the earlier point. An empty array raises EListError.
TGEPointF MaxPoint(const std::vector<TGEPointF>& Points);
TGEPointF MinPoint(const std::vector<TGEPointF>& Points);
// Both ends at once, with one choice of axis.
void BorderPoint(const std::vector<TGEPointF>& Points, TGEPointF& PMax, TGEPointF& PMin);
// The line through P with inclination Angle (radians) cut by the area's border: P1 on the
// left or top edge line, P2 on the right or bottom edge line. A horizontal line that lies on
// or above the top edge, or below the bottom edge, raises EZeroDivide (EInvalidOp for 0/0).
void AreaBorderPoint(double W, double H, const TGEPointF& P, Extended Angle, TGEPointF& P1,
                     TGEPointF& P2);
void AreaBorderPoint(double W, double H, const gdiplus::TGPPointF& P, Extended Angle,
                     gdiplus::TGPPointF& P1, gdiplus::TGPPointF& P2);
// The segment crosses a side of R (left, top, bottom, right); inside, outside or along a
// side gives false.
bool IsCross(const TGEPointF& P1, const TGEPointF& P2, const TGERectF& R);

}  // namespace zuv::GeoUtils
