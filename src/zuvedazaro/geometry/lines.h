// Straight lines of GeoUtils in slope-intercept form. A vertical line stores the sentinel
// VerticalSlope as K and its x coordinate in B; a line is horizontal when |K| <= 1e-12.
// Construction, classification, crossings, distances, feet of perpendiculars, mirror points,
// parallels at a distance and inclinations. Crossings of lines of the same slope raise
// rtl::Exception "Parallel lines".
#pragma once

#include "zuvedazaro/geometry/primitives.h"

namespace zuv::GeoUtils {

// y = K*x + B, or x = B when K is VerticalSlope.
struct TLineEqu {
  double K = 0;
  double B = 0;
  friend bool operator==(const TLineEqu&, const TLineEqu&) = default;
};

// A line with a direction; Forward points towards growing y (growing x on a horizontal line).
struct TVecLine {
  TLineEqu Line;
  bool Forward = false;
};

TLineEqu MakeLine(double K, double B);
// Through two points; x coordinates within 1e-12 give the vertical line x = X1. Never fails.
TLineEqu MakeLine(double X1, double Y1, double X2, double Y2);
TLineEqu MakeLine(const TGEPointF& P1, const TGEPointF& P2);
// Through P with inclination Angle in radians (vertical when IsRightAngle(Angle)).
TLineEqu MakeLine(const TGEPointF& P, Extended Angle);
// A*x + B*y + C = 0; A and B both zero within 1e-12 raise "can' not make a line".
TLineEqu MakeLine(double A, double B, double C);
// Through P with slope K (VerticalSlope gives the vertical line through P).
TLineEqu MakeLine2(const TGEPointF& P, double K);
// The parallel to L through P.
TLineEqu MakeLineH(const TGEPointF& P, const TLineEqu& L);
// The perpendicular to L through P.
TLineEqu MakeLineV(const TGEPointF& P, const TLineEqu& L);
TVecLine MakeVecLine(const TGEPointF& P1, const TGEPointF& P2);

bool IsHorizontal(const TLineEqu& L);
bool IsVertical(const TLineEqu& L);
// Slopes within 1e-12; two vertical lines are parallel.
bool IsParallel(const TLineEqu& L1, const TLineEqu& L2);
bool SameLine(const TLineEqu& L1, const TLineEqu& L2);
// A (radians) is a right angle up to a half turn: ||sin A| - 1| <= 1e-5.
bool IsRightAngle(Extended A);
// Collinear, or two of the points the same.
bool IsInLine(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3);

// Inclination in radians in [0, pi).
Extended ArcLineEqu(const TLineEqu& L);
// Inclination in degrees in [0, 180).
Extended LineAngle(const TLineEqu& L);
// The acute angle between two lines in degrees, in [0, 90].
Extended CrossLineAngle(const TLineEqu& L1, const TLineEqu& L2);
// Inclination of P1P2 in radians in [-pi/2, pi/2]; x within 1e-5 counts as vertical.
Extended ArcLineF(const TGEPointF& P1, const TGEPointF& P2);

// Intersection of two lines; parallel lines raise "Parallel lines".
TGEPointF CrossPt(const TLineEqu& L1, const TLineEqu& L2);
// Segments P1P2 and P3P4: true when their lines cross within both segments (1e-5 slack).
// Pt receives the crossing of the lines whenever they are not parallel (collinear included).
bool CrossPt(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3, const TGEPointF& P4,
             TGEPointF& Pt);
bool IsCross(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3, const TGEPointF& P4);

double Distance(const TGEPointF& P, const TLineEqu& L);
// Distance from P to the line AB; A and B the same raise "p1, p2 is same point".
double Distance(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B);
// Distance between the crossings of L1 and L2 with the perpendicular to L1 through the
// origin; for parallels their distance. L2 perpendicular to L1 raises "Parallel lines".
double Distance(const TLineEqu& L1, const TLineEqu& L2);
// Foot of the perpendicular from P.
TGEPointF VerticalPoint(const TGEPointF& P, const TLineEqu& L);
TGEPointF VerticalPoint(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B);
TGEPointF MirrorPoint(const TGEPointF& P, const TLineEqu& L);
bool PtAtLine(const TGEPointF& P, const TLineEqu& L, double Tol);
// On the segment AB within Tol.
bool PtAtLine(const TGEPointF& P, const TGEPointF& A, const TGEPointF& B, double Tol);
// The two points of L at distance D from P (on L); P1 on the side of growing y
// (growing x on a horizontal line).
void PointSideAtLine(const TLineEqu& L, const TGEPointF& P, double D, TGEPointF& P1, TGEPointF& P2);
// The two parallels at distance D; L1 on the side of growing y (growing x when vertical).
void DisSideLine(const TLineEqu& L, double D, TLineEqu& L1, TLineEqu& L2);

}  // namespace zuv::GeoUtils
