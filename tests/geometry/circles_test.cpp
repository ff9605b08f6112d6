/*
 * Checks circles, arcs, rays and corners against figures whose answers are known, many of them on
 * the unit circle. Angles grow counterclockwise with Y pointing up, in radians from GPArcPoint and
 * in degrees elsewhere, and a negative sweep runs clockwise. The sections build on each other: an
 * arc also serves as a circle, rays carry a direction that can be read back as an angle, and a
 * corner is made from two rays. Much of the checking sits at the seam between 360 and 0 and at the
 * ends of ranges, where one end counts as inside and the other does not.
 */
#include "zuvedazaro/geometry/circles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/geo_expect.h"

namespace zuv::GeoUtils {
namespace {

using testing::Near;
using testing::ThrowsGeneral;

constexpr Extended kPi = std::numbers::pi_v<Extended>;

// Stores the angles exactly as given, so tests can pass a start of -30 or 400, or a zero sweep,
// that the MakeCircleArc functions might not produce.
TCircleArc Arc(TGEPointF C, double R, Extended Start, Extended Sweep) {
  TCircleArc a;
  a.Center = C;
  a.Radius = R;
  a.StartAngle = Start;
  a.Sweep = Sweep;
  return a;
}

TEST(CircleDirection, GPArcPointCoversAxesAndQuadrants) {
  struct Case {
    double x, y;
    Extended want;
  } cases[] = {{0, 0, 3 * kPi / 2}, {0, 2, kPi / 2}, {0, -2, 3 * kPi / 2}, {3, 0, 0},
               {-1, 0, kPi},        {1, 1, kPi / 4}, {1, -1, 7 * kPi / 4}, {-1, -1, 5 * kPi / 4},
               {-1, 1, 3 * kPi / 4}};
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(GPArcPoint(c.x, c.y)), static_cast<double>(c.want), 1e-15)
        << c.x << "," << c.y;
  }
  EXPECT_EQ(AnglePoint({0, 1}, {0, 0}), 90);
  // The direction runs from the second point to the first: (5, 4) seen from (6, 5) is the offset
  // (-1, -1), which is 225 degrees.
  EXPECT_NEAR(static_cast<double>(AnglePoint({5, 4}, {6, 5})), 225, 1e-12);
}

TEST(CircleDirection, VertexAngleIsNotFolded) {
  EXPECT_EQ(GPArcPoint(TGEPointF{0, 0}, TGEPointF{1, 0}, TGEPointF{0, 1}), kPi / 2);
  const TGEPointF at350{std::cos(350 * std::numbers::pi / 180),
                        std::sin(350 * std::numbers::pi / 180)};
  const TGEPointF at10{std::cos(10 * std::numbers::pi / 180),
                       std::sin(10 * std::numbers::pi / 180)};
  // The result is the plain difference of the two directions, 350 - 10 = 340, and not the shorter
  // way of 20 across the seam.
  EXPECT_NEAR(static_cast<double>(GPArcPoint(TGEPointF{0, 0}, at350, at10)), 340 * kPi / 180,
              1e-12);
}

TEST(CircleRotation, TurnsAboutTheOriginAndAboutACentre) {
  EXPECT_TRUE(Near(GPRotatePt(TGEPointF{1, 0}, 90), {0, 1}, 1e-7));
  EXPECT_TRUE(Near(GPRotatePt(TGEPointF{0, 2}, -90), {2, 0}, 1e-7));
  EXPECT_TRUE(Near(GPRotatePt(TGEPointF{3, 1}, TGEPointF{1, 1}, 180), {-1, 1}, 1e-6));
  // The length goes through single precision: about seven significant digits.
  const TGEPointF r = GPRotatePt(TGEPointF{0.1, 0}, 0);
  // Exact equality works because turning by 0 leaves only the narrowing: 0.1 comes back as the
  // float nearest to it. This is also why the checks above need tolerances of 1e-7 and 1e-6.
  EXPECT_EQ(r.X, static_cast<double>(0.1f));
}

TEST(CircleSweeps, SweepsAndSameAngleAcrossTheSeam) {
  // SweepAngle takes the end first and SweepAngle2 the start first; both measure counterclockwise.
  // From 350 to 10 the difference is -340, and adding 360 gives 20. Equal angles give 0, not a
  // full turn.
  EXPECT_EQ(SweepAngle(10, 350), 20);
  EXPECT_EQ(SweepAngle2(350, 10), 20);
  EXPECT_EQ(SweepAngle(350, 10), 340);
  EXPECT_EQ(SweepAngle(10, 10), 0);
  // The two angles are 1e-6 apart across the seam, so a plain subtraction would see almost 360 and
  // fail.
  EXPECT_TRUE(SameAngle(359.999999L, 0, 1e-5L));
  EXPECT_TRUE(SameAngle(0, 359.999999L, 1e-5L));
  EXPECT_FALSE(SameAngle(359.9L, 0, 1e-5L));
  EXPECT_FALSE(SameAngle(10, 11, 1));  // strict
}

TEST(Circles, DiameterAndCircumcircle) {
  const TCircleEqu c = MakeCircle({0, 0}, {4, 0});
  EXPECT_EQ(c.Center, (TGEPointF{2, 0}));
  EXPECT_EQ(c.Radius, 2);
  // In a right triangle the centre is the middle of the longest side, here (1, 1).
  const TCircleEqu o = OutJoinCircle({0, 0}, {2, 0}, {0, 2});
  EXPECT_TRUE(Near(o.Center, {1, 1}));
  EXPECT_DOUBLE_EQ(o.Radius, std::sqrt(2.0));
  const TCircleEqu s = OutJoinCircle({1, 0}, {0, 1}, {-1, 0});  // sloped bisectors
  EXPECT_TRUE(Near(s.Center, {0, 0}, 1e-12));
  EXPECT_NEAR(s.Radius, 1, 1e-12);
  // Collinear points have parallel bisectors that never meet in a centre. The second case puts
  // them on a vertical line, where a slope cannot be computed.
  EXPECT_TRUE(ThrowsGeneral([] { OutJoinCircle({0, 0}, {1, 1}, {2, 2}); }, "Parallel lines"));
  EXPECT_TRUE(ThrowsGeneral([] { OutJoinCircle({0, 0}, {0, 1}, {0, 2}); }, "Parallel lines"));
}

TEST(Circles, MembershipAndBounds) {
  const TCircleEqu c{{0, 0}, 3};
  // Inside is strict, so a point on the rim needs a tolerance. PtAtCircle below includes its limit
  // and accepts an exact hit with tolerance 0.
  EXPECT_FALSE(PtInCircle({3, 0}, c, 0));
  EXPECT_TRUE(PtInCircle({3, 0}, c, 0.1));
  EXPECT_TRUE(PtInCircle({1, 1}, c, 0));
  EXPECT_TRUE(PtAtCircle({3, 0}, c, 0.001));
  EXPECT_TRUE(PtAtCircle({0, -3}, c, 0));
  EXPECT_FALSE(PtAtCircle({0, -3.01}, c, 0));
  EXPECT_FALSE(PtAtCircle({2.9, 0}, c, 0.05));
  EXPECT_EQ(OutJoinRect(TCircleEqu{{5, 5}, 5}), (TGERectF{0, 0, 10, 10}));
  // Touching the sides still counts as inside; a radius of 5.01 would reach -0.01 and fails.
  EXPECT_TRUE(IsCircleIn(TCircleEqu{{5, 5}, 5}, TGERectF{0, 0, 10, 10}));
  EXPECT_FALSE(IsCircleIn(TCircleEqu{{5, 5}, 5.01}, TGERectF{0, 0, 10, 10}));
  EXPECT_TRUE(Near(CirclePt(TCircleEqu{{1, 1}, 2}, 90), {1, 3}, 1e-15));
}

TEST(Arcs, ThroughThreePointsPicksTheDirectionThatPassesTheMiddle) {
  const TCircleArc up = MakeCircleArc({1, 0}, {0, 1}, {-1, 0});
  EXPECT_TRUE(Near(up.Center, {0, 0}, 1e-12));
  EXPECT_NEAR(up.Radius, 1, 1e-12);
  EXPECT_NEAR(static_cast<double>(up.StartAngle), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(up.Sweep), 180, 1e-9);
  // The end points are the same as for the upper arc. Only the middle point changes, and it alone
  // turns the sweep from 180 to -180.
  const TCircleArc down = MakeCircleArc({1, 0}, {0, -1}, {-1, 0});
  EXPECT_NEAR(static_cast<double>(down.Sweep), -180, 1e-9);
  // Across the 0/360 seam: from 350 deg through 0 deg to 10 deg runs +20.
  auto at = [](double deg) {
    return TGEPointF{std::cos(deg * std::numbers::pi / 180),
                     std::sin(deg * std::numbers::pi / 180)};
  };
  const TCircleArc seam = MakeCircleArc(at(350), at(0), at(10));
  EXPECT_NEAR(static_cast<double>(seam.StartAngle), 350, 1e-9);
  EXPECT_NEAR(static_cast<double>(seam.Sweep), 20, 1e-9);
  const TCircleArc back = MakeCircleArc(at(10), at(0), at(350));
  EXPECT_NEAR(static_cast<double>(back.Sweep), -20, 1e-9);
  // The arc passes wherever a circle is expected.
  const TCircleEqu& asCircle = up;
  EXPECT_TRUE(PtAtCircle({0, 1}, asCircle, 1e-9));
  EXPECT_TRUE(ThrowsGeneral([] { MakeCircleArc({0, 0}, {1, 1}, {2, 2}); }, "Parallel lines"));
}

TEST(Arcs, FromTwoPointsAndASweep) {
  const TCircleArc a = MakeCircleArc({1, 0}, {0, 1}, 90);
  EXPECT_TRUE(Near(a.Center, {0, 0}, 1e-6));
  EXPECT_NEAR(a.Radius, 1, 1e-6);
  EXPECT_EQ(a.Sweep, 90);
  // The same two ends and the same centre as the 90 degree arc, reached the long way round:
  // clockwise from 0 through 270 and 180 to 90.
  const TCircleArc b = MakeCircleArc({1, 0}, {0, 1}, -270);
  EXPECT_TRUE(Near(b.Center, {0, 0}, 1e-6));
  EXPECT_EQ(b.Sweep, -270);
  const TCircleArc c = MakeCircleArc({0, 1}, {1, 0}, -90);
  EXPECT_TRUE(Near(c.Center, {0, 0}, 1e-6));
  // Sweeps of 180 and 0 are refused with the error used for collinear points. A half circle can
  // still be made from three points, as the test above does.
  EXPECT_TRUE(ThrowsGeneral([] { MakeCircleArc({1, 0}, {-1, 0}, 180); }, "Parallel lines"));
  EXPECT_TRUE(ThrowsGeneral([] { MakeCircleArc({0, 0}, {0, 4}, 0); }, "Parallel lines"));
}

TEST(Arcs, PointsAnglesAndAreas) {
  const TCircleArc q = Arc({0, 0}, 1, 0, 90);
  EXPECT_TRUE(Near(ArcStartPt(q), {1, 0}, 1e-15));
  EXPECT_TRUE(Near(ArcEndPt(q), {0, 1}, 1e-15));
  // ArcCenter is the middle of the curve, at 45 degrees here, and not the centre of the circle.
  EXPECT_TRUE(
      Near(ArcCenter(q), {std::cos(std::numbers::pi / 4), std::sin(std::numbers::pi / 4)}, 1e-15));
  // The end angle is folded into one turn: 300 + 100 = 400 becomes 40, and 10 - 30 = -20 becomes
  // 340.
  EXPECT_EQ(ArcEndAngle(Arc({0, 0}, 1, 300, 100)), 40);
  EXPECT_EQ(ArcEndAngle(Arc({0, 0}, 1, 10, -30)), 340);
  EXPECT_NEAR(static_cast<double>(ArcAngle(std::numbers::pi, 1)), 180, 1e-12);
  // A length over a zero radius is a division by zero, but 0 / 0 is an invalid operation, so
  // callers meet two exception types.
  EXPECT_THROW(ArcAngle(1, 0), rtl::EZeroDivide);
  EXPECT_THROW(ArcAngle(0, 0), rtl::EInvalidOp);
  EXPECT_DOUBLE_EQ(FanArea(Arc({0, 0}, 2, 0, 90)), std::numbers::pi);
  // ArcArea is the part between curve and chord, r * r / 2 * (s - sin(s)) with s in radians. For
  // 90 degrees at radius 1 that is pi / 4 - 0.5. Both areas take the sign of the sweep.
  EXPECT_NEAR(ArcArea(Arc({0, 0}, 1, 0, 180)), std::numbers::pi / 2, 1e-15);
  EXPECT_LT(FanArea(Arc({0, 0}, 1, 0, -90)), 0);
  EXPECT_NEAR(ArcArea(Arc({0, 0}, 1, 0, -90)), -(std::numbers::pi / 4 - 0.5), 1e-15);
  const double s = std::numbers::pi / 3;
  EXPECT_NEAR(ArcArea(Arc({3, 4}, 2, 30, 60)), 2 * (s - std::sin(s)), 1e-14);
  EXPECT_NEAR(ArcArea(Arc({0, 0}, 1, 0, 90), {1, 0}, {0, 1}), std::numbers::pi / 4 - 0.5, 1e-15);
}

TEST(Arcs, AngleMembershipWithSignedSweepsAndWrapping) {
  struct Case {
    Extended start, sweep, angle;
    bool in;
  } cases[] = {{350, 20, 5, true},    {350, 20, 10, false}, {350, 20, 350, true},
               {350, 20, 349, false}, {10, -20, 355, true}, {10, -20, 10, false},
               {10, -20, 350, true},  {0, 0, 0, false},     {0, 0, 180, false},
               {0, 360, 359, true},   {-30, 60, 20, true},  {400, 20, 45, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(AngleInArc(c.angle, Arc({0, 0}, 1, c.start, c.sweep)), c.in)
        << static_cast<double>(c.start) << " " << static_cast<double>(c.sweep) << " "
        << static_cast<double>(c.angle);
  }
  // With a tolerance, A itself is not tested: both neighbours lie outside a one-degree arc.
  EXPECT_FALSE(AngleInArc(10.5L, Arc({0, 0}, 1, 10, 1), 2));
  EXPECT_TRUE(AngleInArc(9.5L, Arc({0, 0}, 1, 10, 1), 1));
  EXPECT_TRUE(AngleInArc(359.9L, Arc({0, 0}, 1, 0, 10), 0.2L));
  EXPECT_TRUE(PtInArc({5, 5}, Arc({0, 0}, 1, 0, 90), 0));  // the distance is not tested
  EXPECT_FALSE(PtInArc({-5, 5}, Arc({0, 0}, 1, 0, 90), 0));
}

TEST(Arcs, PointOnTheCurve) {
  const TCircleArc a = Arc({0, 0}, 1, 350, 20);
  auto at = [](double deg) {
    return TGEPointF{std::cos(deg * std::numbers::pi / 180),
                     std::sin(deg * std::numbers::pi / 180)};
  };
  EXPECT_TRUE(PtAtCircleArc(at(5), a, 1e-9));
  EXPECT_TRUE(PtAtCircleArc(at(355), a, 1e-9));
  // On the circle but beyond the arc's end at 10 degrees: both the distance and the angle must
  // fit.
  EXPECT_FALSE(PtAtCircleArc(at(20), a, 1e-9));
  EXPECT_FALSE(PtAtCircleArc(TGEPointF{0.5, 0}, a, 1e-9));  // in the sector, off the curve
}

TEST(Rays, MadeFromPointsAndAngles) {
  struct Case {
    TGEPointF to;
    Extended angle;
  } cases[] = {{{1, 1}, 45}, {{-1, -1}, 225}, {{-1, 0}, 180}, {{0, 0}, 270},
               {{1, 0}, 0},  {{0, 1}, 90},    {{0, -1}, 270}, {{1, -1}, 315}};
  for (const auto& c : cases) {
    EXPECT_NEAR(static_cast<double>(RadialAngle(MakeRadial({0, 0}, c.to))),
                static_cast<double>(c.angle), 1e-12)
        << c.to.X << "," << c.to.Y;
  }
  // An angle this close to 90 is snapped to an exactly vertical ray, hence the exact comparison.
  EXPECT_EQ(RadialAngle(MakeRadial(TGEPointF{1, 1}, 90.2L)), 90);
  const TRadial west = MakeRadial(TGEPointF{1, 1}, 180);
  EXPECT_TRUE(IsHorizontal(west.Line));
  // A line equation has no direction, so Forward carries it. It is false for rays pointing left or
  // straight down.
  EXPECT_FALSE(west.Forward);
  EXPECT_EQ(RadialAngle(west), 180);
  EXPECT_TRUE(MakeRadial(TGEPointF{0, 0}, 359.999999L).Forward);
  EXPECT_FALSE(MakeRadial(TGEPointF{0, 0}, -90).Forward);
  EXPECT_NEAR(static_cast<double>(RadialAngle(MakeRadial(TGEPointF{0, 0}, 300))), 300, 1e-9);
}

TEST(Rays, RotateMoveAndSide) {
  const TRadial r45 = MakeRadial(TGEPointF{0, 0}, TGEPointF{1, 1});
  EXPECT_NEAR(static_cast<double>(RadialAngle(RotateRadial(r45, 90))), 135, 1e-9);
  EXPECT_NEAR(static_cast<double>(RadialAngle(RotateRadial(r45, -90))), 315, 1e-9);
  EXPECT_TRUE(Near(DisPtRadial(MakeRadial(TGEPointF{1, 1}, 0), 2), {3, 1}, 1e-15));
  EXPECT_TRUE(Near(MovePt({0, 0}, {3, 4}, 5), {3, 4}, 1e-12));
  // Equal points give the direction 270, so the point moves straight down by 1.
  EXPECT_TRUE(Near(MovePt({2, 2}, {2, 2}, 1), {2, 1}, 1e-15));
  EXPECT_TRUE(PtAtRadial({5, 5}, r45));
  EXPECT_FALSE(PtAtRadial({-5, -5}, r45));
  // The origin belongs to a ray only when Forward is false. Code that needs the origin included
  // must test for it separately.
  EXPECT_EQ(PtAtRadial(r45.Origin, r45), !r45.Forward);
  const TRadial down = MakeRadial(TGEPointF{0, 0}, TGEPointF{0, -1});
  EXPECT_EQ(PtAtRadial(down.Origin, down), !down.Forward);
}

TEST(Rays, TangentFollowsTheArcDirection) {
  const TRadial ccw = ArcTangent(Arc({0, 0}, 1, 0, 90), {1, 0});
  EXPECT_EQ(ccw.Origin, (TGEPointF{1, 0}));
  EXPECT_NEAR(static_cast<double>(RadialAngle(ccw)), 90, 1e-9);
  // At the same point a clockwise arc heads down instead of up, so the tangent turns from 90 to
  // 270.
  EXPECT_NEAR(static_cast<double>(RadialAngle(ArcTangent(Arc({0, 0}, 1, 0, -90), {1, 0}))), 270,
              1e-9);
}

TEST(Corners, SweepAndMembership) {
  // The sweep runs counterclockwise from the first ray to the second, 300 - 30 = 270, so swapping
  // the rays would give the remaining 90.
  const TCorner c = MakeCorner(MakeRadial(TGEPointF{0, 0}, 30), MakeRadial(TGEPointF{0, 0}, 300));
  EXPECT_NEAR(static_cast<double>(c.Sweep), 270, 1e-9);
  EXPECT_NEAR(static_cast<double>(RadialAngle(EndRadial(c))), 300, 1e-9);
  EXPECT_TRUE(AngleInCorner(100, c));
  EXPECT_FALSE(AngleInCorner(10, c));
  // As with arcs the tolerance probes the neighbours, and 29.5 + 1 = 30.5 falls inside.
  EXPECT_TRUE(AngleInCorner(29.5L, c, 1));
  EXPECT_TRUE(PtInCorner({-1, 0}, c, 0));
  EXPECT_FALSE(PtInCorner({1, 0.01}, c, 0));
  TCorner neg = c;
  neg.Sweep = -60;  // from 30 back to 330
  EXPECT_TRUE(AngleInCorner(0, neg));
  EXPECT_FALSE(AngleInCorner(40, neg));
  const TCorner before = c;
  DisPtCorner(c, 1, 2);
  EXPECT_EQ(c.Sweep, before.Sweep);
}

}  // namespace
}  // namespace zuv::GeoUtils
