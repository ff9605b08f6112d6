/*
 * Solves quadratics and then the figures that lead to them: a line with a circle, two circles, and
 * an ellipse at a given x or point. Functions with several results return a count or a bool and
 * fill reference parameters, which keep their old values when there is no solution. Sentinels such
 * as 99 and 42 make that visible. Impossible divisions and roots surface as floating-point
 * exceptions, so the tests pin down which type each input raises.
 */
#include "zuvedazaro/geometry/equations.h"

#include <gtest/gtest.h>

#include <numbers>

#include "geometry/geo_expect.h"

namespace zuv::GeoUtils {
namespace {

using testing::Near;
using testing::ThrowsGeneral;

TEST(Quadratic, CountsAndRoots) {
  struct Case {
    double a, b, c;
    int32_t count;
    // X1 takes the plus sign of the root, so a negative A swaps the order: for -1, 0, 4 it is 4 /
    // -2 = -2. With C at 1e-13 on either side of zero, D is about 4e-13 in size, which counts as
    // zero and gives one root.
    double x1, x2;
  } cases[] = {{1, -2, 1, 1, 1, 1},   {1, -3, 2, 2, 2, 1}, {1, 0, 1, 0, 0, 0},
               {-1, 0, 4, 2, -2, 2},  {2, 0, 0, 1, 0, 0},  {1, 0, -1e-13, 1, 0, 0},
               {1, 0, 1e-13, 1, 0, 0}};
  for (const auto& c : cases) {
    const TQuaEqu q = MakeQuaEqu(c.a, c.b, c.c);
    EXPECT_EQ(ResolveCount(q), c.count) << c.a << " " << c.b << " " << c.c;
    EXPECT_EQ(HasResolve(q), c.count > 0);
    double x1 = 99, x2 = 99;
    EXPECT_EQ(ResolveEqu(q, x1, x2), c.count > 0);
    if (c.count > 0) {
      EXPECT_DOUBLE_EQ(x1, c.x1) << c.a << " " << c.b << " " << c.c;
      EXPECT_DOUBLE_EQ(x2, c.x2);
    } else {
      EXPECT_EQ(x1, 99);
      EXPECT_EQ(x2, 99);
    }
  }
}

TEST(Quadratic, ALinearEquationFailsWithTheFloatingPointError) {
  double x1 = 0, x2 = 0;
  // D = B² > 0: X1 = (|B| - B)/0 and X2 = -(|B| + B)/0; whichever is 0/0 is an invalid op.
  EXPECT_THROW(ResolveEqu(MakeQuaEqu(0, 2, 1), x1, x2), rtl::EInvalidOp);
  EXPECT_THROW(ResolveEqu(MakeQuaEqu(0, -2, 1), x1, x2), rtl::EZeroDivide);
  EXPECT_THROW(ResolveEqu(MakeQuaEqu(0, 0, 0), x1, x2), rtl::EInvalidOp);
  // D is 1e-14 and takes the single root path, -B / 0. The two root path would have raised
  // EInvalidOp for X1 with this positive B, so the exception type shows which path ran.
  EXPECT_THROW(ResolveEqu(MakeQuaEqu(0, 1e-7, 0), x1, x2), rtl::EZeroDivide);  // D within 1e-12
  EXPECT_EQ(ResolveCount(MakeQuaEqu(0, 2, 1)), 2);  // counting never divides
}

TEST(LineCircle, SecantTangentAndMiss) {
  const TCircleEqu c{{0, 0}, 5};
  TGEPointF p1, p2;
  EXPECT_EQ(CrossPt(TLineEqu{0, 0}, c, p1, p2), 2);
  // On a level line P1 is the point with the larger x; on other lines it is the one with the
  // larger y.
  EXPECT_TRUE(Near(p1, {5, 0}));
  EXPECT_TRUE(Near(p2, {-5, 0}));
  EXPECT_EQ(CrossPt(TLineEqu{0, 5}, c, p1, p2), 1);
  EXPECT_EQ(p1, (TGEPointF{0, 5}));
  EXPECT_EQ(p2, (TGEPointF{0, 5}));
  p1 = p2 = {42, 42};
  EXPECT_EQ(CrossPt(TLineEqu{0, 6}, c, p1, p2), 0);
  EXPECT_EQ(p1, (TGEPointF{42, 42}));
  EXPECT_EQ(p2, (TGEPointF{42, 42}));
  // For a vertical line the second field holds x instead of the intercept, so this is x = 3, which
  // meets the circle at y = 4 and -4.
  EXPECT_EQ(CrossPt(TLineEqu{VerticalSlope, 3}, c, p1, p2), 2);
  EXPECT_TRUE(Near(p1, {3, 4}, 1e-6));
  EXPECT_TRUE(Near(p2, {3, -4}, 1e-6));
  // Sloped: y = x through a circle of radius sqrt(2) meets it at (1, 1) and (-1, -1).
  EXPECT_EQ(CrossPt(TLineEqu{1, 0}, TCircleEqu{{0, 0}, std::numbers::sqrt2}, p1, p2), 2);
  EXPECT_TRUE(Near(p1, {1, 1}, 1e-6));
  EXPECT_TRUE(Near(p2, {-1, -1}, 1e-6));
  // Falling line: P1 is still the point of growing y.
  EXPECT_EQ(CrossPt(TLineEqu{-1, 0}, TCircleEqu{{0, 0}, std::numbers::sqrt2}, p1, p2), 2);
  EXPECT_TRUE(Near(p1, {-1, 1}, 1e-6));
}

TEST(CircleCircle, ChordLineCrossings) {
  TGEPointF p1, p2;
  EXPECT_EQ(CrossPt(TCircleEqu{{0, 0}, 5}, TCircleEqu{{6, 0}, 5}, p1, p2), 2);
  // The two crossings share the line x = 3, halfway between equal circles, and 3 * 3 + 4 * 4 = 25
  // puts them at y = 4 and -4.
  EXPECT_TRUE(Near(p1, {3, 4}, 1e-6));
  EXPECT_TRUE(Near(p2, {3, -4}, 1e-6));
  EXPECT_EQ(CrossPt(TCircleEqu{{0, 0}, 5}, TCircleEqu{{0, 6}, 5}, p1, p2), 2);  // horizontal chord
  EXPECT_TRUE(Near(p1, {4, 3}, 1e-6));
  EXPECT_TRUE(Near(p2, {-4, 3}, 1e-6));
  p1 = {42, 42};
  EXPECT_EQ(CrossPt(TCircleEqu{{0, 0}, 1}, TCircleEqu{{5, 0}, 1}, p1, p2), 0);
  EXPECT_EQ(p1, (TGEPointF{42, 42}));
  EXPECT_EQ(CrossPt(TCircleEqu{{0, 0}, 1}, TCircleEqu{{2, 0}, 1}, p1, p2), 1);
  EXPECT_TRUE(Near(p1, {1, 0}, 1e-12));
  // Circles with a common centre have no chord line, whatever their radii.
  EXPECT_TRUE(ThrowsGeneral(
      [] {
        TGEPointF a, b;
        CrossPt(TCircleEqu{{1, 1}, 1}, TCircleEqu{{1, 1}, 2}, a, b);
      },
      "can' not make a line"));
}

TEST(Ellipse, HeightsAtAnAbscissa) {
  double y1 = 0, y2 = 0;
  EllipsePosAtX(TGERectF{0, 0, 10, 4}, 5, y1, y2);
  EXPECT_EQ(y1, 4);
  EXPECT_EQ(y2, 0);
  EllipsePosAtX(TGERectF{0, 0, 10, 4}, 0, y1, y2);
  EXPECT_EQ(y1, 2);
  EXPECT_EQ(y2, 2);
  // The last two fields are width and height, so this is a circle of radius 2 about the origin.
  EllipsePosAtX(TGERectF{-2, -2, 4, 4}, 0, y1, y2);
  EXPECT_EQ(y1, 2);
  EXPECT_EQ(y2, -2);
  // Here (11 - 5) / 5 = 1.2, and 1 - 1.44 is negative, so there is no real root.
  EXPECT_THROW(EllipsePosAtX(TGERectF{0, 0, 10, 4}, 11, y1, y2), rtl::EInvalidOp);
  EXPECT_THROW(EllipsePosAtX(TGERectF{0, 0, 0, 4}, 0, y1, y2), rtl::EZeroDivide);  // b / 0
}

TEST(Ellipse, TangentInclination) {
  EXPECT_EQ(EllipseTanRad(TGERectF{0, 0, 10, 4}, {5, 4}), 0);
  EXPECT_EQ(EllipseTanRad(TGERectF{0, 0, 10, 4}, {10, 2}), std::numbers::pi_v<Extended> / 2);
  // A point this near the side end of the ellipse counts as being on it and gives exactly pi / 2,
  // where the slope formula would only come close.
  EXPECT_EQ(EllipseTanRad(TGERectF{0, 0, 10, 4}, {0, 2 + 1e-6}), std::numbers::pi_v<Extended> / 2);
  // On the unit circle at 45 degrees the tangent falls at -45 degrees.
  const double h = std::numbers::sqrt2 / 2;
  EXPECT_NEAR(static_cast<double>(EllipseTanRad(TGERectF{-1, -1, 2, 2}, {h, h})),
              -std::numbers::pi / 4, 1e-12);
  EXPECT_THROW(EllipseTanRad(TGERectF{0, 0, 0, 4}, {1, 0}), rtl::EZeroDivide);
}

}  // namespace
}  // namespace zuv::GeoUtils
