/*
 * Checks the signed area of a polygon, the extreme points of a point list, the two points where a
 * line at an angle meets the bounds of a drawing area, and whether a segment crosses a rectangle.
 * Most tests walk a table of inputs and expected results. An empty list has area 0 but no extreme
 * points, so asking for those raises EListError.
 */
#include "zuvedazaro/geometry/polygons.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/geo_expect.h"

namespace zuv::GeoUtils {
namespace {

using testing::Near;

TEST(PolygonArea, FanOfTrianglesFromTheFirstPoint) {
  EXPECT_EQ(Area(std::vector<TGEPointF>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1);
  // The same square in reverse order: the triangles keep their signs, so the area becomes -1.
  EXPECT_EQ(Area(std::vector<TGEPointF>{{0, 1}, {1, 1}, {1, 0}, {0, 0}}), -1);
  // Fewer than three points form no triangle, which gives 0 and no exception.
  EXPECT_EQ(Area(std::vector<TGEPointF>{{0, 0}, {1, 0}}), 0);
  EXPECT_EQ(Area(std::vector<TGEPointF>{}), 0);
  // A concave L shape: 3x3 minus a 2x2 corner.
  EXPECT_EQ(Area(std::vector<TGEPointF>{{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}), 5);
}

TEST(PolygonEnds, AxisChosenByTheFirstTwoDistinctPoints) {
  // The axis is x when the first two distinct points have the same y, and y otherwise. In the
  // falling line (0, 4) is therefore the maximum although its x is the smallest. Points within the
  // tolerance of each other are not distinct, so that list returns its first point.
  struct Case {
    std::vector<TGEPointF> pts;
    TGEPointF max, min;
  } cases[] = {
      {{{0, 5}, {3, 5}, {1, 5}}, {3, 5}, {0, 5}},
      {{{0, 0}, {1, 2}, {2, 4}}, {2, 4}, {0, 0}},
      {{{2, 0}, {2, 7}, {2, 3}}, {2, 7}, {2, 0}},
      {{{1, 1}, {1, 1}, {4, 1}}, {4, 1}, {1, 1}},
      {{{7, 7}}, {7, 7}, {7, 7}},
      {{{7, 7}, {7, 7 + 1e-13}}, {7, 7}, {7, 7}},
      // Ties keep the earlier point; off-line points are compared like the others.
      {{{0, 0}, {1, 1}, {5, 1}, {-3, -2}}, {1, 1}, {-3, -2}},
      // Falling line, sorted by y.
      {{{0, 4}, {4, 0}, {2, 2}}, {0, 4}, {4, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaxPoint(c.pts), c.max) << c.pts.size();
    EXPECT_EQ(MinPoint(c.pts), c.min) << c.pts.size();
    TGEPointF hi, lo;
    // BorderPoint must agree with the separate MaxPoint and MinPoint calls on every list in the
    // table.
    BorderPoint(c.pts, hi, lo);
    EXPECT_EQ(hi, c.max);
    EXPECT_EQ(lo, c.min);
  }
  EXPECT_THROW(MaxPoint({}), rtl::EListError);
  TGEPointF hi, lo;
  EXPECT_THROW(BorderPoint({}, hi, lo), rtl::EListError);
}

TEST(AreaBorder, LinesAtAnAngleMeetTheDrawingAreaBorder) {
  constexpr Extended kPi = std::numbers::pi_v<Extended>;
  // For the steep line the slope is 2 through (5, 5), so y = 0 is reached at x = 5 - 2.5 and y =
  // 10 at x = 5 + 2.5. For the last one y = 11 - x, so x = 0 gives 11, which is returned without
  // being cut to the height of 10.
  struct Case {
    TGEPointF p;
    Extended angle;
    TGEPointF p1, p2;
  } cases[] = {
      {{5, 5}, kPi / 4, {0, 0}, {10, 10}},
      {{5, 5}, kPi / 2, {5, 0}, {5, 10}},
      {{5, 3}, 0, {0, 3}, {10, 3}},
      {{5, 5}, -kPi / 4, {0, 10}, {10, 0}},
      {{5, 5}, 3 * kPi / 4, {0, 10}, {10, 0}},
      // Steep rising line leaves through the bottom edge.
      {{5, 5}, std::atan(2.0L), {2.5, 0}, {7.5, 10}},
      // A falling line through the lower left: the left-edge point lies below the area.
      {{2, 9}, -kPi / 4, {0, 11}, {10, 1}},
  };
  for (const auto& c : cases) {
    TGEPointF p1, p2;
    AreaBorderPoint(10, 10, c.p, c.angle, p1, p2);
    EXPECT_TRUE(Near(p1, c.p1, 1e-12)) << static_cast<double>(c.angle);
    EXPECT_TRUE(Near(p2, c.p2, 1e-12)) << static_cast<double>(c.angle);
  }
  gdiplus::TGPPointF g1, g2;
  AreaBorderPoint(10, 10, gdiplus::TGPPointF{5, 3}, 0, g1, g2);
  EXPECT_EQ(g1, (gdiplus::TGPPointF{0, 3}));
  EXPECT_EQ(g2, (gdiplus::TGPPointF{10, 3}));
}

TEST(AreaBorder, HorizontalLinesOutsideTheAreaFailWithTheFloatingPointError) {
  TGEPointF p1, p2;
  EXPECT_THROW(AreaBorderPoint(10, 10, {5, -2}, 0, p1, p2), rtl::EZeroDivide);
  // On y = 0 the error is the invalid operation, the kind 0 / 0 raises. At y = -2 and y = 12 it is
  // the division of a nonzero value by zero.
  EXPECT_THROW(AreaBorderPoint(10, 10, {5, 0}, 0, p1, p2), rtl::EInvalidOp);
  EXPECT_THROW(AreaBorderPoint(10, 10, {5, 12}, 0, p1, p2), rtl::EZeroDivide);
}

TEST(SegmentRect, CrossesASideOrNot) {
  const TGERectF r{0, 0, 10, 10};
  // What counts is meeting a side: a segment wholly inside does not cross, and neither does one
  // lying along the left edge, which is parallel to that side and reaches no other.
  struct Case {
    TGEPointF a, b;
    bool cross;
  } cases[] = {{{-1, 5}, {5, 5}, true},    {{2, 2}, {3, 3}, false}, {{5, -1}, {5, 3}, true},
               {{5, 8}, {5, 12}, true},    {{12, 5}, {8, 6}, true}, {{-5, -5}, {-1, 20}, false},
               {{-1, -1}, {11, 11}, true}, {{0, 2}, {0, 8}, false}, {{20, 0}, {30, 10}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsCross(c.a, c.b, r), c.cross)
        << c.a.X << "," << c.a.Y << " " << c.b.X << "," << c.b.Y;
  }
}

}  // namespace
}  // namespace zuv::GeoUtils
