// Circles, arcs, rays and corners of GeoUtils. Angles are extended reals in degrees, growing
// from the positive x axis towards the positive y axis and normalised into [0, 360) by
// FormatAngle; only the GPArcPoint family works in radians. An arc runs from StartAngle
// through a signed Sweep; a ray is an origin, a line through it and a choice of direction; a
// corner is the sector swept from a ray.
#pragma once

#include "zuvedazaro/geometry/lines.h"

namespace zuv::GeoUtils {

struct TCircleEqu {
  TGEPointF Center;
  double Radius = 0;
};

// Derives from TCircleEqu so an arc passes wherever a circle is expected.
struct TCircleArc : TCircleEqu {
  Extended StartAngle = 0;
  Extended Sweep = 0;
};

// Forward is true when the direction angle lies in [0, 180).
struct TRadial {
  TGEPointF Origin;
  TLineEqu Line;
  bool Forward = false;
};

struct TCorner {
  TRadial Radial;
  Extended Sweep = 0;
};

// Direction of the vector (X, Y) in radians in [0, 2pi); the zero vector gives 3pi/2.
Extended GPArcPoint(double X, double Y);
// Direction from Center to P in radians.
Extended GPArcPoint(const TGEPointF& P, const TGEPointF& Center);
// |direction(Vertex->P3) - direction(Vertex->P2)| in radians, not folded into [0, pi].
Extended GPArcPoint(const TGEPointF& Vertex, const TGEPointF& P2, const TGEPointF& P3);
// Direction from Center to P in degrees, in [0, 360).
Extended AnglePoint(const TGEPointF& P, const TGEPointF& Center);
// V turned about the origin by Angle degrees; the length is taken in single precision.
TGEPointF GPRotatePt(const TGEPointF& V, Extended Angle);
TGEPointF GPRotatePt(const TGEPointF& P, const TGEPointF& Center, Extended Angle);
// Sweep in growing direction from A2 to A1, in [0, 360).
Extended SweepAngle(Extended A1, Extended A2);
// Sweep in growing direction from A1 to A2, in [0, 360).
Extended SweepAngle2(Extended A1, Extended A2);
// The angles are within Tol of each other across the 0/360 seam (strict).
bool SameAngle(Extended A1, Extended A2, Extended Tol);

// The circle on the diameter P1P2.
TCircleEqu MakeCircle(const TGEPointF& P1, const TGEPointF& P2);
// The circle through three points; collinear points raise "Parallel lines".
TCircleEqu OutJoinCircle(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3);
TGERectF OutJoinRect(const TCircleEqu& C);
// The bounding square lies in R (touching counts).
bool IsCircleIn(const TCircleEqu& C, const TGERectF& R);
TGEPointF CirclePt(const TCircleEqu& C, Extended Angle);
// Distance(P, Center) - Tol < Radius.
bool PtInCircle(const TGEPointF& P, const TCircleEqu& C, double Tol);
// |Distance(P, Center) - Radius| <= Tol; Tol 0 uses a small relative default (1e-12 scaled).
bool PtAtCircle(const TGEPointF& P, const TCircleEqu& C, double Tol);

// The arc from P1 through P2 to P3 (Sweep negative when it must run backwards to pass P2);
// collinear points raise "Parallel lines".
TCircleArc MakeCircleArc(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3);
// The arc from P1 to P2 turning through Sweep degrees; a sweep of 0, +-180 or 360 raises
// "Parallel lines".
TCircleArc MakeCircleArc(const TGEPointF& P1, const TGEPointF& P2, Extended Sweep);
TGEPointF ArcStartPt(const TCircleArc& Arc);
TGEPointF ArcEndPt(const TCircleArc& Arc);
Extended ArcEndAngle(const TCircleArc& Arc);
// The middle point of the arc's curve (not the circle's centre).
TGEPointF ArcCenter(const TCircleArc& Arc);
// Central angle in degrees of an arc of that length; Radius 0 raises EZeroDivide
// (EInvalidOp when Length is 0 too).
Extended ArcAngle(double Length, double Radius);
// Start included, end excluded, modulo 360; a zero sweep covers nothing.
bool AngleInArc(Extended A, const TCircleArc& Arc);
// A + Tol or A - Tol lies in the arc (A itself is not tested).
bool AngleInArc(Extended A, const TCircleArc& Arc, Extended Tol);
// P lies in the arc's sector; its distance from the centre is not tested.
bool PtInArc(const TGEPointF& P, const TCircleArc& Arc, Extended Tol);
// P lies on the arc's curve within Tol (distance); meant for positive sweeps.
bool PtAtCircleArc(const TGEPointF& P, const TCircleArc& Arc, double Tol);
// The tangent ray at P pointing the way the arc runs.
TRadial ArcTangent(const TCircleArc& Arc, const TGEPointF& P);
// Sector area, signed like Sweep.
double FanArea(const TCircleArc& Arc);
// Area between the chord and the arc.
double ArcArea(const TCircleArc& Arc);
double ArcArea(const TCircleArc& Arc, const TGEPointF& P1, const TGEPointF& P2);

// The ray from P1 towards P2 (equal points give a ray pointing to 270 degrees).
TRadial MakeRadial(const TGEPointF& P1, const TGEPointF& P2);
// The ray from P in direction Angle degrees; directions near 90/270 snap to vertical.
TRadial MakeRadial(const TGEPointF& P, Extended Angle);
// Direction in degrees in [0, 360).
Extended RadialAngle(const TRadial& R);
TRadial RotateRadial(const TRadial& R, Extended Angle);
TGEPointF DisPtRadial(const TRadial& R, double D);
// The point at distance D from P1 towards P2.
TGEPointF MovePt(const TGEPointF& P1, const TGEPointF& P2, double D);
// P lies on the ray's side of its origin (P on the line is not tested).
bool PtAtRadial(const TGEPointF& P, const TRadial& R);

// The sector from R1 to R2 in growing direction, Sweep in [0, 360).
TCorner MakeCorner(const TRadial& R1, const TRadial& R2);
TRadial EndRadial(const TCorner& C);
bool AngleInCorner(Extended A, const TCorner& C);
bool AngleInCorner(Extended A, const TCorner& C, Extended Tol);
bool PtInCorner(const TGEPointF& P, const TCorner& C, Extended Tol);
// Kept for callers of the unit's interface: it has no effect and computes nothing.
void DisPtCorner(const TCorner& C, double D1, double D2);

}  // namespace zuv::GeoUtils
