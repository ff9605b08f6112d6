/*
 * Computes with circles, arcs, rays and corners in the plane. Angles grow from the positive X axis
 * towards positive Y and are in degrees, except that GPArcPoint returns radians. Constructors find
 * a centre by crossing two lines and then measure angles from it; the containment tests reduce a
 * point to its angle and compare sweeps. A ray is stored as an undirected line plus a Forward
 * flag, so MakeRadial and RadialAngle must agree on what that flag means. Intermediate values are
 * Extended and are narrowed to double when stored in points and radii.
 */
#include "zuvedazaro/geometry/circles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zuvedazaro/geometry/arith.h"
#include "zuvedazaro/geometry/triangles.h"

namespace zuv::GeoUtils {

namespace {
constexpr Extended kPi = std::numbers::pi_v<Extended>;
Extended ToRad(Extended Degrees) { return Degrees * kPi / 180; }
Extended ToDeg(Extended Radians) { return Radians * 180 / kPi; }
}  // namespace

Extended GPArcPoint(double X, double Y) {
  // Handling X = 0 first keeps the division below from dividing by zero. The origin itself falls
  // into the second case and yields 3*pi/2.
  if (X == 0) return Y > 0 ? kPi / 2 : 3 * kPi / 2;
  if (Y == 0) return X > 0 ? 0 : kPi;
  // Takes the acute angle to the X axis and then places it in the right quadrant, giving 0 up to
  // 2*pi: (-1, 1) becomes 3*pi/4 and (1, -1) becomes 7*pi/4.
  const Extended t = std::atan(std::fabs(static_cast<Extended>(Y) / X));
  if (X > 0) return Y > 0 ? t : 2 * kPi - t;
  return Y < 0 ? kPi + t : kPi - t;
}

Extended GPArcPoint(const TGEPointF& P, const TGEPointF& Center) {
  const TGEPointF d = PointSubtract(P, Center);
  return GPArcPoint(d.X, d.Y);
}

Extended GPArcPoint(const TGEPointF& Vertex, const TGEPointF& P2, const TGEPointF& P3) {
  // This is the plain difference of two directions in radians, so directions of 10 and 350 degrees
  // give the equivalent of 340, not 20.
  return std::fabs(GPArcPoint(P3, Vertex) - GPArcPoint(P2, Vertex));
}

Extended AnglePoint(const TGEPointF& P, const TGEPointF& Center) {
  return ToDeg(GPArcPoint(P, Center));
}

// Converts V to direction and length, adds Angle in degrees and converts back: (1, 0) turned by 90
// becomes (0, 1). The coordinates are narrowed to float for the length.
TGEPointF GPRotatePt(const TGEPointF& V, Extended Angle) {
  const Extended a = GPArcPoint(V.X, V.Y) + ToRad(Angle);
  const Extended len =
      kelfunction::RightAngleBevel(static_cast<float>(V.X), static_cast<float>(V.Y));
  return TGEPointF{static_cast<double>(len * std::cos(a)), static_cast<double>(len * std::sin(a))};
}

TGEPointF GPRotatePt(const TGEPointF& P, const TGEPointF& Center, Extended Angle) {
  return PointPlus(Center, GPRotatePt(PointSubtract(P, Center), Angle));
}

// The order of arguments sets the direction: for 90 and 30 this formats 60, the sweep from A2 to
// A1, while SweepAngle2 formats -60.
Extended SweepAngle(Extended A1, Extended A2) { return FormatAngle(A1 - A2); }
Extended SweepAngle2(Extended A1, Extended A2) { return FormatAngle(A2 - A1); }

bool SameAngle(Extended A1, Extended A2, Extended Tol) {
  // Both orders are tried because a small difference is small and positive in one of them only.
  return SweepAngle(A1, A2) < Tol || SweepAngle(A2, A1) < Tol;
}

// P1 and P2 are the ends of a diameter: (0, 0) and (6, 8) give centre (3, 4) and radius 5.
TCircleEqu MakeCircle(const TGEPointF& P1, const TGEPointF& P2) {
  const Extended x1 = P1.X, y1 = P1.Y;
  return TCircleEqu{TGEPointF{static_cast<double>(x1 + (P2.X - x1) / 2),
                              static_cast<double>(y1 + (P2.Y - y1) / 2)},
                    static_cast<double>(static_cast<Extended>(Distance(P1, P2)) / 2)};
}

TCircleEqu OutJoinCircle(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3) {
  // The perpendicular bisectors of P1P2 and P1P3 cross at the point equally far from all three
  // points, so measuring the radius to P1 is enough. The points must not lie on one line, or the
  // bisectors are parallel.
  const TLineEqu b1 = MakeLineV(CenterPoint(P1, P2), MakeLine(P1, P2));
  const TLineEqu b2 = MakeLineV(CenterPoint(P1, P3), MakeLine(P1, P3));
  const TGEPointF center = CrossPt(b1, b2);
  return TCircleEqu{center, Distance(P1, center)};
}

TGERectF OutJoinRect(const TCircleEqu& C) { return MakeGERectF(C.Center, C.Radius); }

bool IsCircleIn(const TCircleEqu& C, const TGERectF& R) { return IsRectIn(OutJoinRect(C), R); }

TGEPointF CirclePt(const TCircleEqu& C, Extended Angle) {
  const Extended a = ToRad(Angle);
  return TGEPointF{static_cast<double>(C.Center.X + C.Radius * std::cos(a)),
                   static_cast<double>(C.Center.Y + C.Radius * std::sin(a))};
}

bool PtInCircle(const TGEPointF& P, const TCircleEqu& C, double Tol) {
  // With Tol 0 a point on the rim is outside. Tol widens the circle: for radius 5 and Tol 0.1, a
  // distance of 5.05 is inside.
  return static_cast<Extended>(Distance(P, C.Center)) - Tol < C.Radius;
}

bool PtAtCircle(const TGEPointF& P, const TCircleEqu& C, double Tol) {
  const Extended d = Distance(P, C.Center);
  Extended tol = Tol;
  if (tol == 0) {
    // Equality of doubles with no tolerance given: 1e-12 relative to the smaller magnitude.
    tol = std::max(std::min(std::fabs(d), std::fabs(static_cast<Extended>(C.Radius))) * 1e-12L,
                   1e-12L);
  }
  return std::fabs(d - C.Radius) <= tol;
}

TCircleArc MakeCircleArc(const TGEPointF& P1, const TGEPointF& P2, const TGEPointF& P3) {
  TCircleArc arc;
  static_cast<TCircleEqu&>(arc) = OutJoinCircle(P1, P2, P3);
  arc.StartAngle = AnglePoint(P1, arc.Center);
  // Tries the sweep from P1 to P3 in the direction of growing angles, then goes the other way
  // round if P2 is not on it. With P1 at 0, P2 at 270 and P3 at 90 degrees, 90 becomes -270.
  // StartAngle and Sweep must be set before AngleInArc reads them.
  arc.Sweep = SweepAngle(AnglePoint(P3, arc.Center), arc.StartAngle);
  if (!AngleInArc(AnglePoint(P2, arc.Center), arc)) arc.Sweep -= 360;
  return arc;
}

TCircleArc MakeCircleArc(const TGEPointF& P1, const TGEPointF& P2, Extended Sweep) {
  // Centre, P1 and P2 form an isosceles triangle, and h is its angle at the chord: 45 for a Sweep
  // of 90. Turning the chord by h at P1 and by -h at P2 gives two lines that meet in the centre.
  const Extended h = (180 - Sweep) / 2;
  const TLineEqu l1 = MakeLine(P1, GPRotatePt(P2, P1, h));
  const TLineEqu l2 = MakeLine(P2, GPRotatePt(P1, P2, -h));
  TCircleArc arc;
  arc.Center = CrossPt(l1, l2);
  arc.Radius = Distance(arc.Center, P1);
  arc.StartAngle = AnglePoint(P1, arc.Center);
  arc.Sweep = Sweep;
  return arc;
}

TGEPointF ArcStartPt(const TCircleArc& Arc) { return CirclePt(Arc, Arc.StartAngle); }
TGEPointF ArcEndPt(const TCircleArc& Arc) { return CirclePt(Arc, Arc.StartAngle + Arc.Sweep); }
Extended ArcEndAngle(const TCircleArc& Arc) { return FormatAngle(Arc.StartAngle + Arc.Sweep); }
// Returns the point halfway along the arc, not the centre of its circle.
TGEPointF ArcCenter(const TCircleArc& Arc) { return CirclePt(Arc, Arc.StartAngle + Arc.Sweep / 2); }

Extended ArcAngle(double Length, double Radius) {
  // Inverts length = pi * radius * angle / 180, so length pi on radius 2 gives 90 degrees. Radius
  // 0 raises a floating-point error in Divide.
  return geometry_detail::Divide(Length, kPi * Radius) * 180;
}

// A negative sweep is measured upwards from the arc's end. With start 100 and sweep -60 the end is
// 40, so 70 is inside (30 < 60), 40 is inside and 100 is not.
bool AngleInArc(Extended A, const TCircleArc& Arc) {
  if (Arc.Sweep > 0) return SweepAngle(A, Arc.StartAngle) < Arc.Sweep;
  return SweepAngle(A, FormatAngle(Arc.StartAngle + Arc.Sweep)) < -Arc.Sweep;
}

bool AngleInArc(Extended A, const TCircleArc& Arc, Extended Tol) {
  return AngleInArc(FormatAngle(A + Tol), Arc) || AngleInArc(FormatAngle(A - Tol), Arc);
}

bool PtInArc(const TGEPointF& P, const TCircleArc& Arc, Extended Tol) {
  return AngleInArc(AnglePoint(P, Arc.Center), Arc, Tol);
}

bool PtAtCircleArc(const TGEPointF& P, const TCircleArc& Arc, double Tol) {
  if (!PtAtCircle(P, Arc, Tol)) return false;
  const Extended a = AnglePoint(P, Arc.Center);
  const Extended end = Arc.StartAngle + Arc.Sweep;
  // The second test catches arcs running past 360: with start 350 and sweep 20 the end is 370, and
  // a point at 5 degrees matches as 365.
  return (Arc.StartAngle <= a && a <= end) || (Arc.StartAngle <= a + 360 && a + 360 <= end);
}

TRadial ArcTangent(const TCircleArc& Arc, const TGEPointF& P) {
  // Turns the ray from P to the centre by a right angle so that it points along the arc's travel.
  // At angle 0 with a positive sweep, the inward ray is at 180 and the tangent at 90.
  return RotateRadial(MakeRadial(P, Arc.Center), Arc.Sweep > 0 ? -90 : 90);
}

double FanArea(const TCircleArc& Arc) {
  const Extended r = Arc.Radius;
  // The sector's area carries the sign of Sweep; radius 2 and sweep 90 give pi.
  return static_cast<double>(r * r * kPi * Arc.Sweep / 360);
}

double ArcArea(const TCircleArc& Arc) { return ArcArea(Arc, ArcStartPt(Arc), ArcEndPt(Arc)); }

double ArcArea(const TCircleArc& Arc, const TGEPointF& P1, const TGEPointF& P2) {
  return static_cast<double>(static_cast<Extended>(FanArea(Arc)) - Area(Arc.Center, P1, P2));
}

TRadial MakeRadial(const TGEPointF& P1, const TGEPointF& P2) {
  TRadial r{P1, MakeLine(P1, P2), false};
  // Forward means growing X on a horizontal line and growing Y on the others.
  r.Forward = IsHorizontal(r.Line) ? P2.X > P1.X : P2.Y > P1.Y;
  return r;
}

TRadial MakeRadial(const TGEPointF& P, Extended Angle) {
  TRadial r{P, MakeLine(P, ToRad(Angle)), false};
  // Near 0 and 180 degrees the line is horizontal and Forward must describe X. Without this case
  // 359.999999 would fail the test below 180 and the ray would point left.
  if (SameAngle(Angle, 0, 1e-5L)) {
    r.Forward = true;
  } else if (SameAngle(Angle, 180, 1e-5L)) {
    r.Forward = false;
  } else {
    r.Forward = FormatAngle(Angle) < 180;
  }
  return r;
}

Extended RadialAngle(const TRadial& R) {
  Extended a;
  if (IsVertical(R.Line)) {
    a = 90;
  } else if (IsHorizontal(R.Line)) {
    a = 0;
  } else {
    a = ToDeg(std::atan(static_cast<Extended>(R.Line.K)));
    // A negative slope gives a negative arctangent; adding 180 selects the direction of growing Y,
    // so -45 becomes 135. This matches the meaning of Forward in MakeRadial.
    if (R.Line.K < 0) a += 180;
  }
  if (!R.Forward) a += 180;
  return a;
}

TRadial RotateRadial(const TRadial& R, Extended Angle) {
  return MakeRadial(R.Origin, FormatAngle(RadialAngle(R) + Angle));
}

TGEPointF DisPtRadial(const TRadial& R, double D) {
  // A negative D moves backwards, behind the ray's origin.
  const Extended a = ToRad(RadialAngle(R));
  return PointPlus(R.Origin, TGEPointF{static_cast<double>(D * std::cos(a)),
                                       static_cast<double>(D * std::sin(a))});
}

TGEPointF MovePt(const TGEPointF& P1, const TGEPointF& P2, double D) {
  return DisPtRadial(MakeRadial(P1, P2), D);
}

bool PtAtRadial(const TGEPointF& P, const TRadial& R) {
  // Compares only the direction flag, so it is meaningful for a P that already lies on the ray's
  // line.
  return MakeRadial(R.Origin, P).Forward == R.Forward;
}

TCorner MakeCorner(const TRadial& R1, const TRadial& R2) {
  // The corner runs from R1 to R2 towards growing angles, 60 for rays at 30 and 90 degrees. Only
  // the angle of R2 is used; the origin comes from R1.
  return TCorner{R1, SweepAngle(RadialAngle(R2), RadialAngle(R1))};
}

TRadial EndRadial(const TCorner& C) { return RotateRadial(C.Radial, C.Sweep); }

bool AngleInCorner(Extended A, const TCorner& C) {
  if (C.Sweep > 0) return SweepAngle(A, RadialAngle(C.Radial)) < C.Sweep;
  return SweepAngle(A, RadialAngle(EndRadial(C))) < -C.Sweep;
}

bool AngleInCorner(Extended A, const TCorner& C, Extended Tol) {
  return AngleInCorner(FormatAngle(A + Tol), C) || AngleInCorner(FormatAngle(A - Tol), C);
}

bool PtInCorner(const TGEPointF& P, const TCorner& C, Extended Tol) {
  // Only the direction from the corner's origin counts, so a point at any distance can be inside.
  return AngleInCorner(AnglePoint(P, C.Radial.Origin), C, Tol);
}

void DisPtCorner(const TCorner& /*C*/, double /*D1*/, double /*D2*/) {}

}  // namespace zuv::GeoUtils
