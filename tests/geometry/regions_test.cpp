// The rectangular region helpers of the rectangle toolkit.
#include "zuvedazaro/platform/win/gdi/regions.h"

#include <gtest/gtest.h>

#include "zuvedazaro/geometry/rects.h"

namespace zuv::kelfunction {
namespace {

using win::HRGN;

// Adding up the rectangles gives the true area because those of a region do not overlap. The
// product is taken in 64 bits.
int64_t Area(HRGN R) {
  int64_t a = 0;
  for (const TRect& q : win::RegionRects(R)) a += int64_t{q.Right - q.Left} * (q.Bottom - q.Top);
  return a;
}

// Builds Outer minus Hole and compares the regions as point sets. Both helper regions are deleted
// here, while R stays with the caller.
bool SameAs(HRGN R, const TRect& Outer, const TRect& Hole) {
  const HRGN want = win::CreateRectRgnIndirect(Outer);
  const HRGN hole = win::CreateRectRgnIndirect(Hole);
  win::CombineRgn(want, want, hole, win::RGN_DIFF);
  const bool same = win::EqualRgn(R, want);
  win::DeleteObject(want);
  win::DeleteObject(hole);
  return same;
}

TEST(RectRegions, XorAndOrDeleteTheirPartsAndHandTheResultOver) {
  // Counts are compared with this starting value, so regions alive from elsewhere do not disturb
  // the test.
  const int64_t before = win::LiveHandleCount(win::hkRegion);
  const HRGN x = CreateRectXor(TRect{0, 0, 10, 10}, TRect{5, 5, 15, 15});
  // A rise of exactly one shows that the two source regions are gone and just the result is left,
  // which the caller must delete.
  EXPECT_EQ(win::LiveHandleCount(win::hkRegion), before + 1);
  // 100 + 100 - 2 * 25 = 150, as the 5x5 overlap drops out of both squares. The union below counts
  // it once: 200 - 25 = 175.
  EXPECT_EQ(Area(x), 150);
  EXPECT_FALSE(win::PtInRegion(x, 7, 7));
  EXPECT_TRUE(win::PtInRegion(x, 12, 12));
  const HRGN o = CreateRectOr(TRect{0, 0, 10, 10}, TRect{5, 5, 15, 15});
  EXPECT_EQ(win::LiveHandleCount(win::hkRegion), before + 2);
  EXPECT_EQ(Area(o), 175);
  TRect box;
  EXPECT_EQ(win::GetRgnBox(o, box), win::COMPLEXREGION);
  EXPECT_EQ(box, (TRect{0, 0, 15, 15}));
  win::DeleteObject(x);
  win::DeleteObject(o);
  EXPECT_EQ(win::LiveHandleCount(win::hkRegion), before);
}

TEST(RectRegions, RingIsTheFrameInsideTheRectangle) {
  const HRGN ring = CreateRectRing(TRect{0, 0, 10, 10}, 2);
  EXPECT_TRUE(SameAs(ring, TRect{0, 0, 10, 10}, TRect{2, 2, 8, 8}));
  // 10 * 10 minus the 6 * 6 hole is 64.
  EXPECT_EQ(Area(ring), 64);
  win::DeleteObject(ring);
}

TEST(RectRegions, RingThickerThanHalfTheRectangleHasNoHole) {
  // Width 6 of 10 would shrink to (6, 6, 4, 4); put in order that is a 2x2 hole. The frame of
  // thickness 6 is all of R instead.
  for (const int32_t width : {5, 6, 100}) {
    const HRGN ring = CreateRectRing(TRect{0, 0, 10, 10}, width);
    // At width 5 the inner rectangle is (5, 5, 5, 5), already empty, so the frame fills the square
    // from there on.
    EXPECT_EQ(Area(ring), 100) << width;
    EXPECT_TRUE(win::PtInRegion(ring, 5, 5)) << width;
    win::DeleteObject(ring);
  }
  // Thick in one direction only: a 20x4 rectangle with width 3 is all of it too.
  const HRGN flat = CreateRectRing(TRect{0, 0, 20, 4}, 3);
  // The height would shrink to 3..1 while the width still leaves 3..17; one exhausted direction is
  // enough to lose the hole.
  EXPECT_EQ(Area(flat), 80);
  win::DeleteObject(flat);
}

TEST(RectRegions, RingOfZeroOrNegativeWidthKeepsTheLiteralResult) {
  const HRGN none = CreateRectRing(TRect{0, 0, 10, 10}, 0);
  TRect box;
  // The inner rectangle equals the outer one, so nothing remains, yet a valid empty region comes
  // back and must be deleted.
  EXPECT_EQ(win::GetRgnBox(none, box), win::NULLREGION);
  win::DeleteObject(none);
  const HRGN outside = CreateRectRing(TRect{0, 0, 10, 10}, -1);
  // Width -1 makes the inner rectangle larger than R, and the result is the frame around R. Taking
  // R minus the inner rectangle would give an empty region instead.
  EXPECT_TRUE(SameAs(outside, TRect{-1, -1, 11, 11}, TRect{0, 0, 10, 10}));
  win::DeleteObject(outside);
}

}  // namespace
}  // namespace zuv::kelfunction
