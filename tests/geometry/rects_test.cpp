/*
 * Checks the integer rectangle and point helpers, from predicates and measures to moving, scaling
 * and directions. A TRect holds its four edges rather than a size, so it can be reversed or have
 * no area, and many cases pin down which helpers accept such input and which do not. Coordinates
 * are 32-bit and wrap on overflow. The compass names take y as growing downwards.
 */
#include "zuvedazaro/geometry/rects.h"

#include <gtest/gtest.h>

#include <limits>
#include <numbers>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {
namespace {

constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr Extended kPi = std::numbers::pi_v<Extended>;

TEST(IntRectPredicates, PointsEmptyAndValidRectangles) {
  // IsZeroRect needs both sizes to be zero, IsZeroRect2 just one of them. IsValidRect wants Right
  // and Bottom strictly greater than Left and Top, and IsValidRect2 also allows them to be equal.
  // The last rectangle is reversed in x alone and fails all four.
  struct Case {
    TRect r;
    bool zero, zero2, valid, valid2;
  } cases[] = {{{5, 5, 5, 5}, true, true, false, true},
               {{0, 0, 10, 0}, false, true, false, true},
               {{0, 0, 0, 10}, false, true, false, true},
               {{0, 0, 10, 10}, false, false, true, true},
               {{10, 0, 0, 10}, false, false, false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(IsZeroRect(c.r), c.zero) << c.r.Right << "," << c.r.Bottom;
    EXPECT_EQ(IsZeroRect2(c.r), c.zero2);
    EXPECT_EQ(IsValidRect(c.r), c.valid);
    EXPECT_EQ(IsValidRect2(c.r), c.valid2);
  }
  EXPECT_TRUE(SameRect({1, 2, 3, 4}, {1, 2, 3, 4}));
  EXPECT_FALSE(SameRect({1, 2, 3, 4}, {1, 2, 3, 5}));
  EXPECT_TRUE(SamePoint({1, 2}, {1, 2}));
  EXPECT_FALSE(SamePoint({1, 2}, {2, 1}));
  EXPECT_TRUE(SameSize({3, 4}, {3, 4}));
  EXPECT_FALSE(SameSize({3, 4}, {4, 3}));
}

TEST(IntRectPredicates, ContainmentAndOverlapWithStrictOrInclusiveEdges) {
  EXPECT_TRUE(PointInRect({10, 5}, {0, 0, 10, 10}, true));
  EXPECT_FALSE(PointInRect({10, 5}, {0, 0, 10, 10}, false));
  EXPECT_TRUE(PointInRect({9, 1}, {0, 0, 10, 10}, false));
  // The corners of either rectangle may be reversed; the helper puts them in order before
  // comparing.
  EXPECT_TRUE(IsRectIn({2, 2, 5, 5}, {10, 10, 0, 0}, true));
  EXPECT_TRUE(IsRectIn({5, 5, 2, 2}, {0, 0, 10, 10}, false));
  EXPECT_TRUE(IsRectIn({0, 0, 10, 10}, {0, 0, 10, 10}, true));
  // In strict mode no edge may touch, so a rectangle does not lie inside itself.
  EXPECT_FALSE(IsRectIn({0, 0, 10, 10}, {0, 0, 10, 10}, false));
  EXPECT_FALSE(IsRectIn({2, 2, 11, 5}, {0, 0, 10, 10}, true));
  // The rectangles share just the edge x = 5, which is a crossing in inclusive mode and none in
  // strict mode.
  EXPECT_TRUE(IsRectCross({0, 0, 5, 5}, {5, 0, 9, 5}, true));
  EXPECT_FALSE(IsRectCross({0, 0, 5, 5}, {5, 0, 9, 5}, false));
  EXPECT_TRUE(IsRectCross({5, 5, 0, 0}, {4, 4, 9, 9}, false));
  EXPECT_FALSE(IsRectCross({0, 0, 5, 5}, {6, 0, 9, 5}, true));
  EXPECT_FALSE(IsRectCross({0, 0, 5, 5}, {0, 6, 5, 9}, true));
}

TEST(IntRectMeasures, ConstructorsCornersCentreAndArea) {
  EXPECT_EQ(Point2Rect(TPoint{5, 1}, TPoint{2, 7}), (TRect{2, 1, 5, 7}));
  EXPECT_EQ(Point2Rect(TPoint{5, 5}, 2), (TRect{3, 3, 7, 7}));
  EXPECT_EQ(Point2Rect(TPoint{kMax, 0}, 1).Right, kMin);  // wraps
  EXPECT_EQ(BottomLeft({1, 2, 3, 4}), (TPoint{1, 4}));
  EXPECT_EQ(TopRight({1, 2, 3, 4}), (TPoint{3, 2}));
  EXPECT_EQ(RectCenter({0, 0, 5, 5}), (TPoint{2, 2}));
  // Halving truncates towards zero: -5 / 2 gives -2, not -3.
  EXPECT_EQ(RectCenter({0, 0, -5, -5}), (TPoint{-2, -2}));
  EXPECT_EQ(RectCenter({kMin, 0, kMax, 0}).X, kMin);  // the width wraps to -1, halves to 0
  EXPECT_EQ(GetRectArea({0, 0, 4, 5}), 20);
  // A rectangle reversed in both directions has the same positive area.
  EXPECT_EQ(GetRectArea({4, 5, 0, 0}), 20);
  EXPECT_EQ(GetRectArea({0, 0, 65536, 65536}), 0);  // 2^32 wraps
}

TEST(IntRectTransform, ValidateIntersectOffsetInflate) {
  TRect r{10, 20, 0, 5};
  ValidateRect(r);
  EXPECT_EQ(r, (TRect{0, 5, 10, 20}));
  EXPECT_EQ(Intersection({0, 0, 5, 5}, {6, 6, 9, 9}), (TRect{0, 0, 0, 0}));
  // The larger of the near edges and the smaller of the far ones: 3, 3, 5, 5.
  EXPECT_EQ(Intersection({0, 0, 5, 5}, {3, 3, 9, 9}), (TRect{3, 3, 5, 5}));
  EXPECT_EQ(Intersection({0, 0, 5, 5}, {5, 0, 9, 5}), (TRect{0, 0, 0, 0}));  // no area
  EXPECT_EQ(Intersection({5, 5, 0, 0}, {0, 0, 5, 5}), (TRect{0, 0, 0, 0}));  // not normalised
  EXPECT_EQ(OffsetRect2({1, 2, 3, 4}, 10, -1), (TRect{11, 1, 13, 3}));
  // A positive amount moves both edges of a direction outwards, a negative one inwards: 10 - 2 = 8
  // and 20 + 2 = 22, but 10 + 3 = 13 and 20 - 3 = 17.
  EXPECT_EQ(InflateRectEx({10, 10, 20, 20}, 2, -3), (TRect{8, 13, 22, 17}));
}

TEST(IntRectTransform, AdjustMovesIntoBoundsLeftThenRightTopThenBottom) {
  // The size is kept and the right or bottom correction comes last, so it wins when the rectangle
  // does not fit. In the first case -5..15 moves to 0..20 and then to -10..10, leaving the left
  // edge outside.
  struct Case {
    TRect r, want;
  } cases[] = {{{-5, 0, 15, 10}, {-10, 0, 10, 10}}, {{-5, 2, 3, 4}, {0, 2, 8, 4}},
               {{8, 2, 12, 4}, {6, 2, 10, 4}},      {{2, -3, 4, 1}, {2, 0, 4, 4}},
               {{2, 9, 4, 13}, {2, 6, 4, 10}},      {{1, 1, 2, 2}, {1, 1, 2, 2}},
               {{0, -5, 1, 15}, {0, -10, 1, 10}}};
  for (const auto& c : cases) {
    // AdjustRect changes its argument, so a copy is passed and the message can still show the
    // input.
    TRect r = c.r;
    AdjustRect(r, {0, 0, 10, 10});
    EXPECT_EQ(r, c.want) << c.r.Left << "," << c.r.Top;
  }
}

TEST(IntRectTransform, ScaleWithEachApproximation) {
  // Rounding takes halves to the even neighbour: 1 * 0.5 = 0.5 -> 0 and 3 * 0.5 = 1.5 -> 2.
  EXPECT_EQ(ScaleRect({1, 1, 3, 3}, 0.5, atRound), (TRect{0, 0, 2, 2}));
  EXPECT_EQ(ScaleRect({1, 1, 3, 3}, 0.5, atFloor), (TRect{0, 0, 1, 1}));
  EXPECT_EQ(ScaleRect({1, 1, 3, 3}, 0.5, atCeil), (TRect{1, 1, 2, 2}));
  // Floor goes down for negative values too: -0.5 -> -1 and -1.5 -> -2.
  EXPECT_EQ(ScaleRect({-1, -3, 5, 7}, 0.5, atFloor), (TRect{-1, -2, 2, 3}));
  EXPECT_EQ(ScaleRect({-1, -3, 5, 7}, 0.5, atCeil), (TRect{0, -1, 3, 4}));
  EXPECT_EQ(ScaleRect({-1, -3, 5, 7}, 0.5, atRound), (TRect{0, -2, 2, 4}));
  // An approximation outside the enumeration gives an all-zero rectangle and no exception.
  EXPECT_EQ(ScaleRect({1, 1, 3, 3}, 0.5, static_cast<TApproxType>(7)), (TRect{0, 0, 0, 0}));
  EXPECT_THROW(ScaleRect({1, 1, 3, 3}, std::numeric_limits<double>::infinity(), atRound),
               rtl::EInvalidOp);
}

TEST(IntDirections, CompassDirectionsBetweenPoints) {
  // Only the signs of the two differences matter, not the exact angle: (-2, 1) is simply bottom
  // left. Equal points have no direction.
  struct Case {
    TPoint to;
    TDirection want;
  } cases[] = {{{3, 3}, dcBottomRight}, {{0, -1}, dcUp},       {{-2, 1}, dcBottomLeft},
               {{0, 0}, dcNone},        {{0, 4}, dcDown},      {{5, 0}, dcRight},
               {{-5, 0}, dcLeft},       {{-1, -1}, dcTopLeft}, {{1, -1}, dcTopRight}};
  for (const auto& c : cases) EXPECT_EQ(GetDirection({0, 0}, c.to), c.want) << c.to.X << c.to.Y;
}

TEST(IntDirections, VectorAndLineAngles) {
  // ArcPoint covers the full turn from 0 to below 2 * pi. The zero vector falls on the side of
  // downward verticals, since its y is not positive.
  EXPECT_EQ(ArcPoint(0, 0), 3 * kPi / 2);
  EXPECT_EQ(ArcPoint(0, 1), kPi / 2);
  EXPECT_EQ(ArcPoint(-3, 0), kPi);
  EXPECT_NEAR(static_cast<double>(ArcPoint(1, -1)), 7 * kPi / 4, 1e-15);
  EXPECT_NEAR(static_cast<double>(ArcPoint(-1, 1)), 3 * kPi / 4, 1e-15);
  // Vertical lines keep their direction, with 3 * pi / 2 where ArcLineF gives -pi / 2 for the same
  // points.
  EXPECT_EQ(ArcLine({0, 5}, {0, 1}), 3 * kPi / 2);
  // Equal points give pi / 2 here, unlike the zero vector in ArcPoint.
  EXPECT_EQ(ArcLine({0, 0}, {0, 0}), kPi / 2);
  EXPECT_EQ(ArcLine({0, 1}, {0, 5}), kPi / 2);
  EXPECT_NEAR(static_cast<double>(ArcLine({1, 1}, {0, 0})), kPi / 4, 1e-15);
  // Sloped lines use the plain arctangent of dy / dx, so the result may be negative and does not
  // show which point came first.
  EXPECT_NEAR(static_cast<double>(ArcLine({0, 0}, {1, -1})), -kPi / 4, 1e-15);
}

}  // namespace
}  // namespace zuv::kelfunction
