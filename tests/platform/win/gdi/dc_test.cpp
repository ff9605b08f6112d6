#include "zuvedazaro/platform/win/gdi/dc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/win/resources/pe_support.h"
#include "support/registry_sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/screen.h"
#ifndef _WIN32
#include "zuvedazaro/platform/win/gdi/screen_posix.h"
#endif
#include "zuvedazaro/platform/win/gdi/text.h"
#include "zuvedazaro/platform/win/resources/resources.h"
// Which system runs the tests (after the library's headers: the system's names, which the
// shield then leaves to the library).
#include "support/hostsystem.h"
#ifdef _WIN32
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

using rtl::TRect;

// A memory context with a fresh white bitmap of W x H and Bpp bits selected.
class Surface {
 public:
  Surface(int32_t W, int32_t H, uint16_t Bpp = 24)
      : dc(CreateCompatibleDC(0)), bmp(CreateDibBitmap(W, H, Bpp)) {
    Init(W, H);
  }
  // A monochrome bitmap compatible with a fresh context (whose first surface is monochrome):
  // on Windows a device-dependent bitmap, which converts by the context colours.
  struct Mono {};
  Surface(int32_t W, int32_t H, Mono)
      : dc(CreateCompatibleDC(0)), bmp(CreateCompatibleBitmap(dc, W, H)) {
    Init(W, H);
  }
  void Init(int32_t W, int32_t H) {
    old = SelectObject(dc, bmp);
    const HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, TRect{0, 0, W, H}, white);
    DeleteObject(white);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
};

TEST(Dib, FixedPaletteLookupIsTheNearestEntry) {
  // The arithmetic form for the fixed 256-colour palette against the plain search over a
  // palette with the same entries (that is not recognised as the fixed one).
  Dib fixed(1, 1, 8);
  std::vector<RGBQUAD> copy = Fixed256Palette();
  copy[255].rgbReserved = 1;  // same colours, another palette: the general search
  Dib general(1, 1, 8, copy);
  uint32_t seed = 7;
  for (int i = 0; i < 20000; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const rtl::TColor c = static_cast<rtl::TColor>(seed >> 8);
    ASSERT_EQ(fixed.ValueOf(c), general.ValueOf(c)) << std::hex << c;
  }
  for (int g = 0; g < 256; ++g) {
    const rtl::TColor grey = g | g << 8 | g << 16;
    ASSERT_EQ(fixed.ValueOf(grey), general.ValueOf(grey)) << g;
  }
}

TEST(Dc, LineToLeavesTheEndPointUnpainted) {
  Surface s(10, 10);
  const HPEN red = CreatePen(PS_SOLID, 1, 0x0000FF);
  SelectObject(s.dc, red);
  MoveToEx(s.dc, 1, 2, nullptr);
  LineTo(s.dc, 6, 2);
  for (int x = 0; x < 10; ++x)
    EXPECT_EQ(GetPixel(s.dc, x, 2), x >= 1 && x < 6 ? 0x0000FFu : 0xFFFFFFu) << x;
  MoveToEx(s.dc, 8, 8, nullptr);
  LineTo(s.dc, 8, 3);  // upwards: 8..4 painted, 3 not
  EXPECT_EQ(GetPixel(s.dc, 8, 4), 0x0000FFu);
  EXPECT_EQ(GetPixel(s.dc, 8, 3), 0xFFFFFFu);
  // A diagonal reaches its last pixel next to the end point.
  MoveToEx(s.dc, 0, 0, nullptr);
  LineTo(s.dc, 3, 3);
  EXPECT_EQ(GetPixel(s.dc, 2, 2), 0x0000FFu);
  EXPECT_EQ(GetPixel(s.dc, 3, 3), 0xFFFFFFu);
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  DeleteObject(red);
}

TEST(Dc, LinesFarLongerThanTheSurfaceCostTheSurface) {
  Surface s(8, 8);
  MoveToEx(s.dc, 2, INT32_MIN, nullptr);
  LineTo(s.dc, 2, INT32_MAX);  // 2^32 steps if walked whole
  for (int y = 0; y < 8; ++y) EXPECT_EQ(GetPixel(s.dc, 2, y), 0u);
  MoveToEx(s.dc, INT32_MIN, INT32_MIN, nullptr);
  LineTo(s.dc, INT32_MAX, INT32_MAX);  // the diagonal through the surface
  EXPECT_EQ(GetPixel(s.dc, 5, 5), 0u);
  EXPECT_EQ(GetPixel(s.dc, 5, 6), 0xFFFFFFu);
}

TEST(Dc, RectangleOutlinesLeftToRightMinusOneAndFillsInside) {
  Surface s(12, 12);
  const HPEN pen = CreatePen(PS_SOLID, 1, 0x0000FF);
  const HBRUSH brush = CreateSolidBrush(0x00FF00);
  SelectObject(s.dc, pen);
  SelectObject(s.dc, brush);
  Rectangle(s.dc, 2, 3, 8, 9);
  EXPECT_EQ(GetPixel(s.dc, 2, 3), 0x0000FFu);
  EXPECT_EQ(GetPixel(s.dc, 7, 8), 0x0000FFu);
  EXPECT_EQ(GetPixel(s.dc, 8, 5), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(s.dc, 5, 9), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(s.dc, 3, 4), 0x00FF00u);
  EXPECT_EQ(GetPixel(s.dc, 6, 7), 0x00FF00u);
  // Clipped at negative coordinates without fault.
  Rectangle(s.dc, -5, -5, 2, 2);
  EXPECT_EQ(GetPixel(s.dc, 1, 0), 0x0000FFu);
  EXPECT_EQ(GetPixel(s.dc, 0, 0), 0x00FF00u);
  SelectObject(s.dc, GetStockObject(BLACK_PEN));
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(Dc, RoundRectLeavesTheCornerAndStaysInside) {
  Surface s(20, 20);
  const HBRUSH brush = CreateSolidBrush(0x00FF00);
  SelectObject(s.dc, brush);
  RoundRect(s.dc, 2, 2, 18, 16, 8, 8);
  EXPECT_EQ(GetPixel(s.dc, 2, 2), 0xFFFFFFu);   // corner left unpainted
  EXPECT_EQ(GetPixel(s.dc, 10, 2), 0x000000u);  // straight top edge in the pen
  EXPECT_EQ(GetPixel(s.dc, 2, 9), 0x000000u);   // straight left edge
  EXPECT_EQ(GetPixel(s.dc, 10, 9), 0x00FF00u);  // brush inside
  for (int y = 0; y < 20; ++y) EXPECT_EQ(GetPixel(s.dc, 18, y), 0xFFFFFFu);
  for (int x = 0; x < 20; ++x) EXPECT_EQ(GetPixel(s.dc, x, 16), 0xFFFFFFu);
  SelectObject(s.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(brush);
}

TEST(Dc, PixelsOutsideTheSurfaceAreInvalid) {
  Surface s(4, 4);
  EXPECT_EQ(GetPixel(s.dc, 4, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(s.dc, -1, 0), CLR_INVALID);
  // Wine answers a pixel outside the bitmap with the colour instead of CLR_INVALID.
  EXPECT_EQ(SetPixel(s.dc, 9, 9, 0x654321), test::UnderWine() ? 0x654321u : CLR_INVALID);
  EXPECT_EQ(SetPixel(s.dc, 1, 1, 0x123456), 0x123456u);
  EXPECT_EQ(GetPixel(0, 0, 0), CLR_INVALID);
}

TEST(Dc, BitBltColourToMonoUsesTheSourceBackground) {
  Surface colour(4, 1);
  SetPixel(colour.dc, 1, 0, 0x0000FF);
  SetPixel(colour.dc, 2, 0, 0x00FF00);
  Surface mono(4, 1, Surface::Mono{});
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), 0u);
  EXPECT_EQ(GetPixel(mono.dc, 2, 0), 0u);
  // With red as the source background, only red becomes 1.
  SetBkColor(colour.dc, 0x0000FF);
  BitBlt(mono.dc, 0, 0, 4, 1, colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), 0u);
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), 0xFFFFFFu);
}

#ifdef _WIN32
// On Windows a 1-bit DIB section (a bitmap with a colour table) takes the nearest colour of its
// table; the source background decides only for device-dependent monochrome bitmaps.
TEST(Dc, BitBltColourToAMonoDibSectionTakesTheNearestColour) {
  Surface colour(3, 1);
  SetPixel(colour.dc, 1, 0, 0x0000FF);
  SetPixel(colour.dc, 2, 0, 0xC0C0C0);
  SetBkColor(colour.dc, 0x0000FF);
  Surface mono(3, 1, 1);
  ASSERT_TRUE(BitBlt(mono.dc, 0, 0, 3, 1, colour.dc, 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(mono.dc, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(mono.dc, 1, 0), 0u);
  EXPECT_EQ(GetPixel(mono.dc, 2, 0), 0xFFFFFFu);
}
#endif

TEST(Dc, BitBltMonoToColourUsesTheDestinationColours) {
  Surface mono(2, 1, Surface::Mono{});
  SetPixel(mono.dc, 0, 0, 0);  // 0 and 1 (white)
  Surface colour(3, 1);
  SetTextColor(colour.dc, 0x0000FF);
  SetBkColor(colour.dc, 0x00FF00);
  BitBlt(colour.dc, 0, 0, 3, 1, mono.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(colour.dc, 0, 0), 0x0000FFu);
  EXPECT_EQ(GetPixel(colour.dc, 1, 0), 0x00FF00u);
#ifdef _WIN32
  // The system clips the block to the source bitmap: outside it nothing changes.
  EXPECT_EQ(GetPixel(colour.dc, 2, 0), 0xFFFFFFu);
#else
  EXPECT_EQ(GetPixel(colour.dc, 2, 0), 0x0000FFu);  // outside the source: black, i.e. 0
#endif
}

TEST(Dc, BitBltSameFormatCopiesBytesAndInvertXors) {
  Surface a(3, 2, 32), b(3, 2, 32);
  SetPixel(a.dc, 0, 0, 0x102030);
  SetPixel(a.dc, 2, 1, 0xFFFFFF);
  BitBlt(b.dc, 0, 0, 3, 2, a.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(b.dc, 0, 0), 0x102030u);
  BitBlt(b.dc, 0, 0, 3, 2, a.dc, 0, 0, SRCINVERT);
  EXPECT_EQ(GetPixel(b.dc, 0, 0), 0u);
  EXPECT_EQ(GetPixel(b.dc, 1, 1), 0u);
  // Off-surface source pixels read as black.
  BitBlt(b.dc, 0, 0, 3, 2, a.dc, 2, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(b.dc, 0, 1), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(b.dc, 1, 0), 0u);
}

TEST(Dc, TheDibBehindABitmapIsWhatTheContextDrawsOn) {
  for (const uint16_t bpp : {32, 24, 16}) {
    Surface s(5, 4, bpp);
    const auto dib = LookupBitmap(s.bmp);
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(DcSurface(s.dc), dib);
    SetPixel(s.dc, 2, 1, 0x0000FF);
    EXPECT_EQ(dib->Pixel(2, 1), 0x0000FF) << bpp;
    dib->SetPixel(4, 3, 0x00FF00);
    EXPECT_EQ(GetPixel(s.dc, 4, 3), 0x00FF00u) << bpp;
    // A copy has pixels of its own.
    Dib copy(*dib);
    copy.SetPixel(2, 1, 0);
    EXPECT_EQ(GetPixel(s.dc, 2, 1), 0x0000FFu) << bpp;
    EXPECT_EQ(copy.Pixel(4, 3), 0x00FF00) << bpp;
  }
}

TEST(Dc, GetObjectDescribesABitmap) {
  const HBITMAP h = CreateDibBitmap(7, 3, 24);
  BITMAP bm;
  EXPECT_EQ(GetObjectA(h, sizeof bm, nullptr), static_cast<int32_t>(sizeof bm));
  ASSERT_EQ(GetObjectA(h, sizeof bm, &bm), static_cast<int32_t>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 7);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmWidthBytes, 24);
  EXPECT_EQ(bm.bmBitsPixel, 24);
  EXPECT_EQ(GetObjectA(h, 4, &bm), 0);
  DeleteObject(h);
  EXPECT_EQ(GetObjectA(h, sizeof bm, &bm), 0);
  EXPECT_EQ(CreateDibBitmap(4, 4, 7), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Dc, ABitmapCompatibleWithNoContextHasTheScreensDepth) {
  const HBITMAP b = CreateCompatibleBitmap(0, 3, 2);
  ASSERT_NE(b, 0);
  BITMAP bm;
  ASSERT_EQ(GetObjectA(b, sizeof bm, &bm), static_cast<int32_t>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_TRUE(DeleteObject(b));
}

TEST(Dc, ClipRegionLimitsPainting) {
  Surface s(6, 6);
  const HRGN clip = CreateRectRgn(2, 2, 4, 4);
  SelectObject(s.dc, clip);
  const HBRUSH brush = CreateSolidBrush(0);
  FillRect(s.dc, TRect{0, 0, 6, 6}, brush);
  EXPECT_EQ(GetPixel(s.dc, 1, 1), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(s.dc, 2, 2), 0u);
  EXPECT_EQ(GetPixel(s.dc, 4, 4), 0xFFFFFFu);
  DeleteObject(brush);
  DeleteObject(clip);
}

TEST(Dc, BoundsAccumulateUntilReset) {
  Surface s(10, 10);
  TRect r;
  GetBoundsRect(s.dc, &r, DCB_RESET);
  EXPECT_EQ(GetBoundsRect(s.dc, &r, 0), DCB_RESET);
  SetPixel(s.dc, 2, 3, 0);
  SetPixel(s.dc, 5, 1, 0);
  EXPECT_EQ(GetBoundsRect(s.dc, &r, DCB_RESET), DCB_SET);
  EXPECT_EQ(r, (TRect{2, 1, 6, 4}));
  EXPECT_EQ(GetBoundsRect(s.dc, &r, 0), DCB_RESET);
}

TEST(Dc, HandlesAreCountedPerKindAndStockObjectsStay) {
  const int64_t dcs = LiveHandleCount(hkDC), pens = LiveHandleCount(hkPen);
  const int64_t bitmaps = LiveHandleCount(hkBitmap);
  {
    Surface s(2, 2);
    EXPECT_EQ(LiveHandleCount(hkDC), dcs + 1);
    EXPECT_EQ(LiveHandleCount(hkBitmap), bitmaps + 1);
    const HPEN p = CreatePen(PS_SOLID, 1, 0);
    EXPECT_EQ(LiveHandleCount(hkPen), pens + 1);
    DeleteObject(p);
  }
  EXPECT_EQ(LiveHandleCount(hkDC), dcs);
  EXPECT_EQ(LiveHandleCount(hkPen), pens);
  EXPECT_EQ(LiveHandleCount(hkBitmap), bitmaps);
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_NE(GetStockObject(BLACK_PEN), 0);
  EXPECT_EQ(HandleKindOf(GetStockObject(BLACK_PEN)), hkPen);
  // A handle of one kind is not found as another.
  const HRGN r = CreateRectRgn(0, 0, 1, 1);
  EXPECT_FALSE(DeleteDC(r));
  DeleteObject(r);
}

TEST(Handles, ResourceUpdatesAreCountedThroughTheSameCall) {
  test::TempDrive drive;
  drive.Put("app.exe", test::PeFixture("app32.exe"));
  const int64_t before = LiveHandleCount(hkResourceUpdate);
  const HANDLE h = BeginUpdateResourceA(drive.Name("app.exe").c_str(), FALSE);
  ASSERT_NE(h, 0);
  EXPECT_EQ(LiveHandleCount(hkResourceUpdate), before + 1);
  EXPECT_TRUE(EndUpdateResourceA(h, TRUE));  // discarded
  EXPECT_EQ(LiveHandleCount(hkResourceUpdate), before);
}

TEST(Screen, ScreenContextReadsAndWritesTheFramebuffer) {
  const int32_t w = GetSystemMetrics(SM_CXSCREEN);
  ASSERT_GT(w, 20);
  const int64_t dcs = LiveHandleCount(hkDC);
  const HDC screen = GetDC(0);
  EXPECT_EQ(GetDeviceCaps(screen, HORZRES), w);
#ifndef _WIN32
  // The framebuffer is the Linux stand-in's screen: white at first, and what screen contexts
  // draw on. (A Windows screen shows whatever the desktop shows.)
  const int32_t h = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(ScreenSurface()->Width(), w);
  EXPECT_EQ(ScreenSurface()->Height(), h);
  EXPECT_EQ(GetPixel(screen, 0, 0), 0xFFFFFFu);
  SetPixel(screen, 10, 20, 0x0000FF);
  EXPECT_EQ(ScreenSurface()->Pixel(10, 20), 0x0000FF);
#endif
  EXPECT_EQ(GetPixel(screen, w, 0), CLR_INVALID);
  EXPECT_FALSE(DeleteDC(screen));
  EXPECT_EQ(ReleaseDC(0, screen), 1);
  EXPECT_EQ(LiveHandleCount(hkDC), dcs);
  SetCursorPos(w + 500, -3);
  rtl::TPoint p;
  ASSERT_TRUE(GetCursorPos(&p));
  EXPECT_EQ(p, (rtl::TPoint{w - 1, 0}));
}

TEST(Text, ExtentsAreSumsOfIntegerAdvances) {
  Surface s(100, 30);
  LOGFONTA lf;
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  const HFONT f = CreateFontIndirectA(lf);
  SelectObject(s.dc, f);
  rtl::TSize a, b, ab;
  ASSERT_TRUE(GetTextExtentPoint32A(s.dc, "Wi", 2, &a));
  GetTextExtentPoint32A(s.dc, "ll", 2, &b);
  GetTextExtentPoint32A(s.dc, "Will", 4, &ab);
  EXPECT_GT(a.cx, 0);
  EXPECT_EQ(ab.cx, a.cx + b.cx);
  EXPECT_EQ(ab.cy, a.cy);
  EXPECT_GT(a.cy, 10);
  TEXTMETRICA tm;
  ASSERT_TRUE(GetTextMetricsA(s.dc, &tm));
  EXPECT_EQ(tm.tmHeight, a.cy);
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

TEST(Text, CalcRectMeasuresWithoutDrawing) {
  Surface s(50, 50);
  TRect r{5, 5, 5, 5};
  rtl::TSize one;
  GetTextExtentPoint32A(s.dc, "ab", 2, &one);
  EXPECT_EQ(DrawTextA(s.dc, "ab\r\nabab", -1, &r, DT_CALCRECT), 2 * one.cy);
  EXPECT_EQ(r.Right - r.Left, 2 * one.cx);
  EXPECT_EQ(r.Bottom - r.Top, 2 * one.cy);
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) ASSERT_EQ(GetPixel(s.dc, x, y), 0xFFFFFFu);
}

TEST(Text, AMissingFaceGetsASubstitute) {
#ifdef _WIN32
  // The system's font list is in the machine hive, which the tests' registry sandbox hides.
  test::RealMachineHive machine;
#endif
  LOGFONTA lf;
  std::strcpy(lf.lfFaceName, "No Such Face Anywhere");
  EXPECT_FALSE(FontFileFor(lf).empty());
}

TEST(Text, DrawTextCentresAndClips) {
  Surface s(60, 20);
  LOGFONTA lf;
  lf.lfHeight = -11;
  std::strcpy(lf.lfFaceName, "DejaVu Sans");
  const HFONT f = CreateFontIndirectA(lf);
  SelectObject(s.dc, f);
  SetBkMode(s.dc, TRANSPARENT);
  rtl::TSize ext;
  GetTextExtentPoint32A(s.dc, "H", 1, &ext);
  TRect r{0, 0, 60, 20};
  const int32_t drawn = DrawTextA(s.dc, "H", -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
#ifdef _WIN32
  // The system answers a vertically centred line with the offset of its bottom from the top.
  EXPECT_GE(drawn, ext.cy);
  EXPECT_LE(drawn, 20);
#else
  EXPECT_EQ(drawn, ext.cy);
#endif
  // All ink lies inside the centred cell.
  TRect ink{60, 20, 0, 0};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (GetPixel(s.dc, x, y) == 0) {
        ink.Left = std::min(ink.Left, x), ink.Top = std::min(ink.Top, y);
        ink.Right = std::max(ink.Right, x + 1), ink.Bottom = std::max(ink.Bottom, y + 1);
      }
  const int32_t cx = (60 - ext.cx) / 2, cy = (20 - ext.cy) / 2;
  ASSERT_LT(ink.Left, ink.Right);
  EXPECT_GE(ink.Left, cx);
  EXPECT_LE(ink.Right, cx + ext.cx);
  EXPECT_GE(ink.Top, cy);
  EXPECT_LE(ink.Bottom, cy + ext.cy);
  // Clipped to a rectangle that only holds part of it.
  Surface t(60, 20);
  SelectObject(t.dc, f);
  TRect small{0, 0, 3, 3};
  DrawTextA(t.dc, "HHHH", -1, &small, DT_SINGLELINE);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (x >= 3 || y >= 3) {
        ASSERT_EQ(GetPixel(t.dc, x, y), 0xFFFFFFu) << x << "," << y;
      }
  SelectObject(s.dc, GetStockObject(SYSTEM_FONT));
  SelectObject(t.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(f);
}

}  // namespace
}  // namespace zuv::win
