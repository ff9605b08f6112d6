/*
 * Checks regions as sets of pixels: they are built from plain or rounded rectangles, combined or
 * moved, then read back as a kind, a bounding box, a rectangle list, raw bytes or single points.
 * Rectangles are half-open, so equal edges enclose nothing. A combine stores its result in a
 * region that already exists, which may also be one of its sources. Handles are deleted by the
 * test that made them.
 */
#include "zuvedazaro/platform/win/gdi/regions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::win {
namespace {

using rtl::TRect;

// Adding up the rectangles gives the pixel count only if they do not overlap, so this also catches
// a list that covers a pixel twice.
int64_t Area(HRGN R) {
  int64_t a = 0;
  for (const TRect& q : RegionRects(R)) a += int64_t{q.Right - q.Left} * (q.Bottom - q.Top);
  return a;
}

TEST(Regions, RectangleRegionsNormaliseAndEmptyOnesAreNull) {
  const HRGN swapped = CreateRectRgn(10, 8, 2, 3);
  TRect box;
  EXPECT_EQ(GetRgnBox(swapped, box), SIMPLEREGION);
  EXPECT_EQ(box, (TRect{2, 3, 10, 8}));
  EXPECT_TRUE(PtInRegion(swapped, 2, 3));
  EXPECT_FALSE(PtInRegion(swapped, 10, 3));  // right edge exclusive
  EXPECT_FALSE(PtInRegion(swapped, 2, 8));   // bottom edge exclusive
  // Zero width makes it empty although it is 4 high. The box still holds the previous result, so
  // the check below shows that an empty region overwrites it too.
  const HRGN empty = CreateRectRgn(5, 5, 5, 9);
  EXPECT_EQ(GetRgnBox(empty, box), NULLREGION);
  EXPECT_EQ(box, TRect{});
  DeleteObject(swapped);
  DeleteObject(empty);
}

// The two 10x10 squares share 5x5 pixels: AND has 25, OR 100 + 100 - 25 = 175, XOR 175 - 25 = 150,
// DIFF 100 - 25 = 75.
TEST(Regions, CombineGivesTheKindAndCanonicalBands) {
  struct Case {
    int32_t mode;
    int32_t kind;
    int64_t area;
    // Order matters in the comparison: bands run from top to bottom, and within a band from left
    // to right. A new band starts where the horizontal spans change, here at y = 5 and y = 10.
    std::vector<TRect> rects;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, 25, {{5, 5, 10, 10}}},
      {RGN_OR, COMPLEXREGION, 175, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_XOR,
       COMPLEXREGION,
       150,
       {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, COMPLEXREGION, 75, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, SIMPLEREGION, 100, {{0, 0, 10, 10}}},
  };
  for (const Case& c : cases) {
    const HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15);
    const HRGN d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_EQ(Area(d), c.area) << c.mode;
    EXPECT_EQ(RegionRects(d), c.rects) << c.mode;
    for (HRGN h : {a, b, d}) DeleteObject(h);
  }
}

TEST(Regions, EqualPixelSetsCompareEqualWhateverTheirHistory) {
  // Two halves joined give the same list as the whole rectangle.
  const HRGN left = CreateRectRgn(0, 0, 5, 10), right = CreateRectRgn(5, 0, 10, 10);
  const HRGN joined = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(joined, left, right, RGN_OR), SIMPLEREGION);
  const HRGN whole = CreateRectRgn(0, 0, 10, 10);
  EXPECT_TRUE(EqualRgn(joined, whole));
  // Both parts span 0 to 10 across, so the bands 0-4 and 4-10 must merge into one to equal the
  // whole.
  const HRGN top = CreateRectRgn(0, 0, 10, 4), bottom = CreateRectRgn(0, 4, 10, 10);
  const HRGN stacked = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(stacked, top, bottom, RGN_OR);
  EXPECT_TRUE(EqualRgn(stacked, whole));
  EXPECT_FALSE(EqualRgn(left, whole));
  for (HRGN h : {left, right, joined, whole, top, bottom, stacked}) DeleteObject(h);
}

TEST(Regions, RegionDataHasTheHeaderThenTheRectangles) {
  const HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
  // The result replaces the first square. Its bands are 0-4 on top, 0-2 and 4-6 in the middle, 2-6
  // below: four rectangles.
  CombineRgn(a, a, b, RGN_XOR);
  const uint32_t need = GetRegionData(a, 0, nullptr);
  const auto n = RegionRects(a).size();
  ASSERT_EQ(need, sizeof(RGNDATAHEADER) + n * sizeof(TRect));
  std::vector<uint8_t> buf(need);
  // One byte too few gives 0, not a shortened copy.
  EXPECT_EQ(GetRegionData(a, need - 1, buf.data()), 0u);
  ASSERT_EQ(GetRegionData(a, need, buf.data()), need);
  RGNDATAHEADER h;
  std::memcpy(&h, buf.data(), sizeof h);
  EXPECT_EQ(h.dwSize, 32u);
  EXPECT_EQ(h.nCount, n);
  EXPECT_EQ(h.rcBound, (TRect{0, 0, 6, 6}));
  TRect first;
  std::memcpy(&first, buf.data() + sizeof h, sizeof first);
  EXPECT_EQ(first, (TRect{0, 0, 4, 2}));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Regions, RoundRectRegionHoldsWhatRoundRectPaints) {
  // Drawn on a bitmap and as a region, with the same arguments: the same pixels.
  const HDC dc = CreateCompatibleDC(0);
  const HBITMAP bmp = CreateDibBitmap(30, 30, 24);
  const HGDIOBJ old = SelectObject(dc, bmp);
  const HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(dc, TRect{0, 0, 30, 30}, white);
  const HBRUSH red = CreateSolidBrush(0x0000FF);
  SelectObject(dc, red);
  RoundRect(dc, 3, 2, 25, 20, 10, 8);  // black outline, red inside
  // The corners are passed in swapped order, so normalising is checked here as well.
  const HRGN rgn = CreateRoundRectRgn(25, 20, 3, 2, 10, 8);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) {
#ifdef _WIN32
      // The system's region is the inside of its round rectangle, which leaves out pixels of
      // the outline RoundRect paints on the right and bottom edges and in the corners.
      if (PtInRegion(rgn, x, y)) {
        // One direction only: a pixel of the region must be painted, but a painted pixel may lie
        // outside the region.
        EXPECT_NE(GetPixel(dc, x, y), 0xFFFFFFu) << x << "," << y;
      }
#else
      EXPECT_EQ(PtInRegion(rgn, x, y), GetPixel(dc, x, y) != 0xFFFFFF) << x << "," << y;
#endif
    }
  EXPECT_FALSE(PtInRegion(rgn, 3, 2));  // the corner
  EXPECT_TRUE(PtInRegion(rgn, 14, 2));
  TRect box;
  EXPECT_EQ(GetRgnBox(rgn, box), COMPLEXREGION);
#ifdef _WIN32
  // The system's region may end a pixel inside the right and bottom edges (Wine's does).
  EXPECT_EQ(box.Left, 3);
  EXPECT_EQ(box.Top, 2);
  EXPECT_TRUE(box.Right == 24 || box.Right == 25) << box.Right;
  EXPECT_TRUE(box.Bottom == 19 || box.Bottom == 20) << box.Bottom;
#else
  EXPECT_EQ(box, (TRect{3, 2, 25, 20}));
#endif
  // The brush and the bitmap have to leave the DC before they are deleted below.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  SelectObject(dc, old);
  DeleteDC(dc);
  for (HGDIOBJ h : {bmp, red, white, rgn}) DeleteObject(h);
}

TEST(Regions, OffsetMovesEveryRectangle) {
  const HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6);
  CombineRgn(a, a, b, RGN_OR);
  EXPECT_EQ(OffsetRgn(a, 10, -2), COMPLEXREGION);
  TRect box;
  GetRgnBox(a, box);
  EXPECT_EQ(box, (TRect{10, -2, 16, 4}));
  // This was (5, 5) before the move, inside the second square. The next point was (5, 0), inside
  // the bounding box but in neither square.
  EXPECT_TRUE(PtInRegion(a, 15, 3));
  EXPECT_FALSE(PtInRegion(a, 15, -2));
  DeleteObject(a);
  DeleteObject(b);
}

TEST(Regions, BadHandlesFailAndDeletedRegionsAreGone) {
  const int64_t before = LiveHandleCount(hkRegion);
  const HRGN a = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(LiveHandleCount(hkRegion), before + 1);
  EXPECT_EQ(CombineRgn(a, a, 0, RGN_OR), RGN_ERROR);
  EXPECT_EQ(CombineRgn(a, a, a, 9), RGN_ERROR);
  EXPECT_TRUE(DeleteObject(a));
  // The second delete must fail without lowering the live count again, which the next check would
  // show.
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_EQ(LiveHandleCount(hkRegion), before);
  TRect box;
  EXPECT_EQ(GetRgnBox(a, box), RGN_ERROR);
  EXPECT_FALSE(PtInRegion(a, 0, 0));
  EXPECT_EQ(GetRegionData(a, 0, nullptr), 0u);
}

}  // namespace
}  // namespace zuv::win
