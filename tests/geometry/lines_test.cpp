/*
 * Checks lines stored as a slope K and an offset B: how they are built, classified, measured,
 * crossed and shifted. A vertical line carries the sentinel VerticalSlope in K and its x position
 * in B, so the cases keep pairing such lines with horizontal and sloped ones. Results that come
 * out exactly are compared with EXPECT_EQ, and those that pass through roots or tangents get a
 * tolerance, for points through Near. Failures go through ThrowsGeneral, which demands
 * rtl::Exception itself and the exact message text. The tests share constants but no changing
 * state, so they can run in any order.
 */
#include "zuvedazaro/geometry/lines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/geo_expect.h"

namespace zuv::GeoUtils {
namespace {

using testing::Near;
using testing::ThrowsGeneral;

constexpr Extended kPi = std::numbers::pi_v<Extended>;
// The line x = 3. With the sentinel in K, B is not a y intercept but the x shared by the whole
// line.
const TLineEqu kVertical3{VerticalSlope, 3};

TEST(LineMake, FromTwoPointsHandlesVerticalAndEqualPoints) {
  EXPECT_EQ(MakeLine(TGEPointF{0, 0}, TGEPointF{2, 4}), (TLineEqu{2, 0}));
  EXPECT_EQ(MakeLine(TGEPointF{3, 1}, TGEPointF{3, 7}), kVertical3);
  // Equal points give no direction. The result is the vertical line through them rather than an
  // exception, unlike the three-point Distance further down.
  EXPECT_EQ(MakeLine(TGEPointF{3, 1}, TGEPointF{3, 1}), kVertical3);
  // x within the tolerance counts as the same column.
  EXPECT_EQ(MakeLine(3, 1, 3 + 1e-13, 5), kVertical3);
  // Just above the tolerance the slope is huge but finite.
  const TLineEqu steep = MakeLine(0, 0, 2e-12, 1);
  EXPECT_FALSE(IsVertical(steep));
  // The x difference 2e-12 is just over the 1e-12 tolerance, so the slope is 1 / 2e-12 = 5e11.
  EXPECT_GT(steep.K, 1e11);
  // B comes from the unrounded quotient: 1/3 * 3 cancels exactly in extended precision.
  EXPECT_EQ(MakeLine(3, 1, 6, 2).B, 0);
}

// The arguments are a, b and c of ax + by + c = 0. When a and b are both zero within the
// tolerance, no line is described and the call raises.
TEST(LineMake, FromTheGeneralEquation) {
  EXPECT_TRUE(ThrowsGeneral([] { MakeLine(0.0, 0.0, 5.0); }, "can' not make a line"));
  EXPECT_TRUE(ThrowsGeneral([] { MakeLine(1e-13, -1e-13, 5.0); }, "can' not make a line"));
  // With b zero the line is vertical at x = -c / a = 6 / 2 = 3.
  EXPECT_EQ(MakeLine(2.0, 0.0, -6.0), kVertical3);
  // Otherwise K = -a / b and B = -c / b, here 1 and 0; the next case gives 0 and 4 / 2 = 2.
  EXPECT_EQ(MakeLine(1.0, -1.0, 0.0), (TLineEqu{1, 0}));
  EXPECT_EQ(MakeLine(0.0, 2.0, -4.0), (TLineEqu{0, 2}));
}

TEST(LineMake, FromAPointAndAnAngleOrASlope) {
  // A rounded pi / 2 has a huge but finite tangent, so the right angle must be recognised before a
  // slope is computed. B is then the x of the point.
  EXPECT_EQ(MakeLine(TGEPointF{1, 1}, kPi / 2), (TLineEqu{VerticalSlope, 1}));
  EXPECT_EQ(MakeLine(TGEPointF{1, 1}, 3 * kPi / 2), (TLineEqu{VerticalSlope, 1}));
  const TLineEqu l = MakeLine(TGEPointF{0, 1}, kPi / 4);
  EXPECT_NEAR(l.K, 1, 1e-15);
  // B is y - K * x, and x is 0 here, so it is exact even though K carries the rounding of the
  // tangent.
  EXPECT_EQ(l.B, 1);
  EXPECT_EQ(MakeLine2(TGEPointF{2, 5}, VerticalSlope), (TLineEqu{VerticalSlope, 2}));
  // B = 5 - (-1) * 2 = 7.
  EXPECT_EQ(MakeLine2(TGEPointF{2, 5}, -1), (TLineEqu{-1, 7}));
  // The parallel through a point keeps the slope and recomputes B; for a vertical line, B becomes
  // the x of the point.
  EXPECT_EQ(MakeLineH(TGEPointF{0, 3}, TLineEqu{2, 0}), (TLineEqu{2, 3}));
  EXPECT_EQ(MakeLineH(TGEPointF{7, 3}, kVertical3), (TLineEqu{VerticalSlope, 7}));
}

TEST(LineMake, PerpendicularsAcrossHorizontalVerticalAndSloped) {
  // The perpendicular slope -1 / K exists neither for K = 0 nor for the sentinel, so horizontal
  // and vertical lines turn into each other as separate cases.
  EXPECT_EQ(MakeLineV(TGEPointF{4, 9}, TLineEqu{0, 5}), (TLineEqu{VerticalSlope, 4}));
  EXPECT_EQ(MakeLineV(TGEPointF{4, 9}, kVertical3), (TLineEqu{0, 9}));
  EXPECT_EQ(MakeLineV(TGEPointF{0, 2}, TLineEqu{1, 0}), (TLineEqu{-1, 2}));
  // K = -1 / -2 = 0.5 and B = 0 - 0.5 * 2 = -1.
  EXPECT_EQ(MakeLineV(TGEPointF{2, 0}, TLineEqu{-2, 0}), (TLineEqu{0.5, -1}));
}

TEST(LineMake, VecLineDirection) {
  // Forward is decided by y first: rising y is forward even when x falls, as from (5, 0) to (-5,
  // 1). With equal y a growing x is forward, and two equal points are not forward.
  struct Case {
    TGEPointF a, b;
    bool forward;
  } cases[] = {{{0, 0}, {1, 0}, true}, {{1, 0}, {0, 0}, false}, {{0, 1}, {0, 0}, false},
               {{0, 0}, {0, 1}, true}, {{5, 0}, {-5, 1}, true}, {{0, 0}, {0, 0}, false}};
  for (const auto& c : cases) EXPECT_EQ(MakeVecLine(c.a, c.b).Forward, c.forward) << c.b.X;
}

TEST(LineClassify, HorizontalVerticalParallelSame) {
  EXPECT_TRUE(IsHorizontal(TLineEqu{1e-13, 4}));
  EXPECT_FALSE(IsHorizontal(TLineEqu{1e-11, 4}));
  EXPECT_TRUE(IsVertical(kVertical3));
  // A slope of 1e308 is still an ordinary sloped line; being large does not make it vertical.
  EXPECT_FALSE(IsVertical(TLineEqu{1e308, 3}));
  EXPECT_TRUE(IsParallel(kVertical3, TLineEqu{VerticalSlope, -9}));
  EXPECT_FALSE(IsParallel(kVertical3, TLineEqu{1e308, 3}));
  EXPECT_TRUE(SameLine(TLineEqu{1, 2}, TLineEqu{1 + 1e-13, 2 - 1e-13}));
  EXPECT_FALSE(SameLine(TLineEqu{1, 2}, TLineEqu{1, 2.1}));
  EXPECT_TRUE(IsRightAngle(kPi / 2));
  EXPECT_TRUE(IsRightAngle(-kPi / 2));
  // The limit for a right angle lies between 0.004 and 0.005 radians, far wider than the 1e-12
  // used for coordinates.
  EXPECT_TRUE(IsRightAngle(kPi / 2 + 0.004L));
  EXPECT_FALSE(IsRightAngle(kPi / 2 + 0.005L));
  EXPECT_FALSE(IsRightAngle(0));
}

TEST(LineClassify, Collinearity) {
  // The third point may lie beyond the other two, because the test is against the endless line and
  // not the segment.
  EXPECT_TRUE(IsInLine({0, 0}, {1, 1}, {5, 5}));
  EXPECT_FALSE(IsInLine({0, 0}, {1, 1}, {5, 6}));
  // When two of the points coincide, at most two distinct ones remain, and those always share a
  // line.
  EXPECT_TRUE(IsInLine({0, 0}, {0, 0}, {5, 6}));
  EXPECT_TRUE(IsInLine({0, 0}, {5, 6}, {5, 6}));
  EXPECT_TRUE(IsInLine({2, 0}, {2, 4}, {2, -7}));
  EXPECT_FALSE(IsInLine({2, 0}, {2, 4}, {3, -7}));
}

TEST(LineAngles, InclinationsInRadiansAndDegrees) {
  EXPECT_EQ(ArcLineEqu(TLineEqu{0, 1}), 0);
  EXPECT_EQ(ArcLineEqu(kVertical3), kPi / 2);
  EXPECT_NEAR(static_cast<double>(ArcLineEqu(TLineEqu{1, 0})), kPi / 4, 1e-15);
  // Inclinations run from 0 up to but not including pi, so slope -1 gives 3 * pi / 4 and not the
  // -pi / 4 of a plain arctangent.
  EXPECT_NEAR(static_cast<double>(ArcLineEqu(TLineEqu{-1, 0})), 3 * kPi / 4, 1e-15);
  EXPECT_DOUBLE_EQ(static_cast<double>(LineAngle(kVertical3)), 90);
  EXPECT_DOUBLE_EQ(static_cast<double>(LineAngle(TLineEqu{-1, 0})), 135);
  EXPECT_DOUBLE_EQ(static_cast<double>(CrossLineAngle(TLineEqu{1, 0}, TLineEqu{-1, 0})), 90);
  // Inclinations 0 and 170 differ by 170 degrees, but the angle between the lines is the smaller
  // one, 180 - 170 = 10, in either order.
  const TLineEqu at170{static_cast<double>(std::tan(170 * kPi / 180)), 0};
  EXPECT_NEAR(static_cast<double>(CrossLineAngle(TLineEqu{0, 0}, at170)), 10, 1e-12);
  EXPECT_NEAR(static_cast<double>(CrossLineAngle(at170, TLineEqu{0, 0})), 10, 1e-12);
}

TEST(LineAngles, ArcLineFUsesAWiderVerticalTolerance) {
  // Vertical pairs keep the direction from the first point to the second: going from y 5 to y 1 is
  // -pi / 2.
  EXPECT_EQ(ArcLineF({0, 5}, {0, 1}), -kPi / 2);
  // An x difference of 1e-6 already counts as vertical here, although MakeLine would still give
  // such points a finite slope.
  EXPECT_EQ(ArcLineF({0, 0}, {1e-6, 3}), kPi / 2);
  EXPECT_EQ(ArcLineF({0, 0}, {0, 0}), kPi / 2);
  // Sloped pairs lose their direction: dy / dx = -1 / -1 = 1, so the angle is pi / 4 whichever
  // point comes first.
  EXPECT_NEAR(static_cast<double>(ArcLineF({1, 1}, {0, 0})), kPi / 4, 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcLineF({0, 0}, {1, -1})), -kPi / 4, 1e-15);
}

TEST(LineCross, EveryPairingOfHorizontalVerticalAndSloped) {
  // Mixed pairs appear in both orders, since the special line may be either argument. In the last
  // case 0.5x + 1 = -0.25x + 4 gives x = 4 and y = 3.
  struct Case {
    TLineEqu a, b;
    TGEPointF want;
  } cases[] = {
      {{1, 0}, {-1, 2}, {1, 1}},    {kVertical3, {2, 1}, {3, 7}},   {{2, 1}, kVertical3, {3, 7}},
      {kVertical3, {0, 5}, {3, 5}}, {{0, 5}, kVertical3, {3, 5}},   {{0, 5}, {2, 1}, {2, 5}},
      {{2, 1}, {0, 5}, {2, 5}},     {{0.5, 1}, {-0.25, 4}, {4, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(Near(CrossPt(c.a, c.b), c.want, 1e-12)) << c.a.K << " x " << c.b.K;
  }
}

TEST(LineCross, ParallelLinesRaise) {
  EXPECT_TRUE(ThrowsGeneral([] { CrossPt(TLineEqu{1, 1}, TLineEqu{1, 0}); }, "Parallel lines"));
  EXPECT_TRUE(ThrowsGeneral(
      [] {
        CrossPt(kVertical3, TLineEqu{VerticalSlope, 0});
      },
      "Parallel lines"));
  // These lines would meet near x = 1e13, but slopes closer than the tolerance count as parallel.
  EXPECT_TRUE(ThrowsGeneral([] { CrossPt(TLineEqu{0, 1}, TLineEqu{1e-13, 0}); }, "Parallel lines"));
}

TEST(LineCross, SegmentsMeetWithinTheirExtents) {
  TGEPointF pt;
  EXPECT_TRUE(CrossPt({0, 0}, {2, 2}, {0, 2}, {2, 0}, pt));
  EXPECT_TRUE(Near(pt, {1, 1}));
  EXPECT_TRUE(IsCross({0, 0}, {2, 2}, {0, 2}, {2, 0}));
  // Crossing lines, segments apart: false, but Pt holds the crossing.
  EXPECT_FALSE(CrossPt({0, 0}, {1, 1}, {2, 0}, {3, -1}, pt));
  // The second segment lies on y = 2 - x, which meets y = x at (1, 1). That is an end of the first
  // segment but outside x 2 to 3 of the second.
  EXPECT_TRUE(Near(pt, {1, 1}));
  // A crossing exactly at an end point counts, whichever end of the pair is larger.
  EXPECT_TRUE(IsCross({0, 0}, {2, 0}, {2, -1}, {2, 1}));
  EXPECT_TRUE(IsCross({2, 0}, {0, 0}, {2, 1}, {2, -1}));
  EXPECT_TRUE(IsCross({0, 0}, {2, 2}, {2, 2}, {3, 0}));
  // Collinear segments count as parallel; Pt is left alone.
  pt = {42, 42};
  // A false result alone does not tell whether Pt was written: it was in the miss above, and it is
  // not for parallel lines.
  EXPECT_FALSE(CrossPt({0, 0}, {2, 2}, {1, 1}, {3, 3}, pt));
  EXPECT_EQ(pt, (TGEPointF{42, 42}));
  // Parallel segments simply do not cross; the exception belongs to the CrossPt that takes two
  // line equations.
  EXPECT_FALSE(IsCross({0, 0}, {0, 2}, {1, 0}, {1, 2}));
}

TEST(LineDistance, FromPointsAndBetweenLines) {
  EXPECT_EQ(Distance(TGEPointF{0, 5}, kVertical3), 3);
  EXPECT_EQ(Distance(TGEPointF{0, 5}, TLineEqu{0, 1}), 4);
  // |K * x - y + B| / sqrt(K * K + 1) = 2 / sqrt(2) = sqrt(2).
  EXPECT_DOUBLE_EQ(Distance(TGEPointF{2, 0}, TLineEqu{1, 0}), std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(Distance(TGEPointF{2, 0}, TGEPointF{0, 0}, TGEPointF{1, 1}), std::sqrt(2.0));
  EXPECT_TRUE(ThrowsGeneral(
      [] {
        Distance(TGEPointF{2, 0}, TGEPointF{1, 1}, TGEPointF{1, 1 + 1e-13});
      },
      "p1, p2 is same point"));
  EXPECT_DOUBLE_EQ(Distance(TLineEqu{1, 0}, TLineEqu{1, 2}), std::sqrt(2.0));
  EXPECT_EQ(Distance(TLineEqu{VerticalSlope, 1}, TLineEqu{VerticalSlope, 4}), 3);
  EXPECT_EQ(Distance(TLineEqu{0, 1}, TLineEqu{0, -2}), 3);
  // The distance needs parallel lines, so here the message names the missing condition, while
  // CrossPt raises the same text when the lines are parallel.
  EXPECT_TRUE(ThrowsGeneral([] { Distance(TLineEqu{1, 0}, TLineEqu{-1, 5}); }, "Parallel lines"));
}

TEST(LineDistance, FeetMirrorsAndPointsOnLines) {
  EXPECT_TRUE(Near(VerticalPoint({0, 2}, TLineEqu{1, 0}), {1, 1}));
  // The mirror point is twice the foot minus the point: 2 * (1, 1) - (0, 2) = (2, 0).
  EXPECT_TRUE(Near(MirrorPoint({0, 2}, TLineEqu{1, 0}), {2, 0}));
  EXPECT_EQ(VerticalPoint({5, 9}, kVertical3), (TGEPointF{3, 9}));
  EXPECT_EQ(VerticalPoint({5, 9}, TLineEqu{0, 1}), (TGEPointF{5, 1}));
  EXPECT_EQ(MirrorPoint({5, 9}, kVertical3), (TGEPointF{1, 9}));
  EXPECT_TRUE(Near(VerticalPoint({0, 2}, {0, 0}, {3, 3}), {1, 1}));
  // The tolerance applies to the perpendicular distance: 0.05 / sqrt(2) is about 0.035, and 0.5 /
  // sqrt(2) in the next case about 0.35.
  EXPECT_TRUE(PtAtLine({1, 1.05}, TLineEqu{1, 0}, 0.1));
  EXPECT_FALSE(PtAtLine({1, 1.5}, TLineEqu{1, 0}, 0.1));
  EXPECT_TRUE(PtAtLine({1, 1}, {0, 0}, {2, 2}, 0.01));
  EXPECT_FALSE(PtAtLine({3, 3}, {0, 0}, {2, 2}, 0.01));  // on the line, off the segment
}

TEST(LineSides, PointsAndParallelsAtADistance) {
  TGEPointF p1, p2;
  // Both results lie on the line itself, at the given distance on either side of the point. The
  // first follows the inclination between 0 and pi: to the right on a horizontal line, towards
  // larger y on the others.
  PointSideAtLine(TLineEqu{0, 0}, {0, 0}, 2, p1, p2);
  EXPECT_EQ(p1, (TGEPointF{2, 0}));
  EXPECT_EQ(p2, (TGEPointF{-2, 0}));
  PointSideAtLine(kVertical3, {3, 1}, 2, p1, p2);
  EXPECT_TRUE(Near(p1, {3, 3}));
  EXPECT_TRUE(Near(p2, {3, -1}));
  PointSideAtLine(TLineEqu{-1, 0}, {0, 0}, std::sqrt(2.0), p1, p2);
  EXPECT_TRUE(Near(p1, {-1, 1}));
  TLineEqu l1, l2;
  DisSideLine(TLineEqu{0, 0}, 1, l1, l2);
  EXPECT_TRUE(SameLine(l1, TLineEqu{0, 1}));
  EXPECT_TRUE(SameLine(l2, TLineEqu{0, -1}));
  DisSideLine(TLineEqu{VerticalSlope, 2}, 1, l1, l2);
  EXPECT_EQ(l1, (TLineEqu{VerticalSlope, 3}));
  EXPECT_EQ(l2, (TLineEqu{VerticalSlope, 1}));
  // A perpendicular distance d moves B by d * sqrt(1 + K * K) = sqrt(2) * sqrt(2) = 2. For a
  // vertical line B moves by d itself.
  DisSideLine(TLineEqu{1, 0}, std::sqrt(2.0), l1, l2);
  EXPECT_NEAR(l1.B, 2, 1e-12);
  EXPECT_NEAR(l2.B, -2, 1e-12);
}

}  // namespace
}  // namespace zuv::GeoUtils
