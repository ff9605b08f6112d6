/*
 * Checks bitmaps and their canvases by drawing small pictures and reading the result back. Drawing
 * goes through Canvas() with its pen, brush, font and copy mode; results are read as colours with
 * Pixels() or as stored bytes with ScanLine(). Many expectations rest on a newly sized bitmap
 * being white. The handle tests compare live counts with a count taken beforehand, so handles held
 * elsewhere do not matter. The last tests save to files and streams and check that failures leave
 * the old content in place.
 */
#include "zuvedazaro/platform/vcl/graphics.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/system/syscolors.h"

namespace zuv::vcl {
namespace {

TEST(Bitmap, RowsAreStoredBottomUpAndContiguous) {
  TBitmap b;
  b.SetPixelFormat(pf32bit);
  b.SetSize(3, 4);
  EXPECT_EQ(b.RowStride(), 12);
  // Row 0 lies at the highest address: three rows of 3 pixels at 4 bytes each separate it from row
  // 3, 36 bytes in all. Row 3 therefore begins the pixel block.
  EXPECT_EQ(b.ScanLine(0) - b.ScanLine(3), 3 * 12);
  EXPECT_EQ(b.ScanLine(3), b.Bits()->Bits());
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(b.RowStride(), 12);  // 9 bytes padded to 12
  // Rows run from 0 to 3 here; one step beyond either end must throw and not return a pointer
  // outside the block.
  EXPECT_THROW(b.ScanLine(4), rtl::EInvalidGraphicOperation);
  EXPECT_THROW(b.ScanLine(-1), rtl::EInvalidGraphicOperation);
}

TEST(Bitmap, ResizeKeepsTheTopLeftAndFillsWhite) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(2, 2);
  b.Canvas()->SetPixels(0, 0, clRed);
  b.Canvas()->SetPixels(1, 1, clBlue);
  // Width and height grow in separate steps. As rows are stored bottom up, a greater height moves
  // row 0 to another offset, so the old pixels must be carried over by row and not by address.
  b.SetWidth(3);
  b.SetHeight(3);
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clBlue);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clWhite);
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), clWhite);
  // A negative width is taken as 0, and one zero side is enough to make the bitmap empty.
  b.SetSize(-5, 1);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_TRUE(b.Empty());
}

// Takes one bitmap through a chain of formats, so each step works on the pixels the previous
// conversion left. Changing the order would change what the later checks see.
TEST(Bitmap, FormatConversionsFollowTheFixedRules) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(4, 1);
  const TColor colours[] = {clBlack, clWhite, clRed, 0x808080};
  for (int x = 0; x < 4; ++x) b.Canvas()->SetPixels(x, 0, colours[x]);
  b.SetPixelFormat(pf32bit);
  // Byte 3 of pixel 2, the red one: 2 pixels of 4 bytes make 8, and alpha is the fourth byte of a
  // pixel.
  EXPECT_EQ(b.ScanLine(0)[3 + 8], 0x00);  // alpha 0 on 24 -> 32
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), clRed);
  b.SetPixelFormat(pf8bit);
  // Black, white and the primaries keep distinct, exact indexes.
  EXPECT_EQ(b.ScanLine(0)[0], 0);
  EXPECT_EQ(b.ScanLine(0)[1], 215);
  EXPECT_EQ(b.ScanLine(0)[2], 180);
  EXPECT_EQ(b.Canvas()->Pixels(2, 0), clRed);
  b.SetPixelFormat(pf24bit);
  b.SetMonochrome(true);
  EXPECT_EQ(b.PixelFormat(), pf1bit);
  // The leftmost pixel is the highest bit, so 0, 1, 0, 1 gives 0101 in the upper half, or 0x50.
  // The mask drops the four bits that belong to no pixel.
  EXPECT_EQ(b.ScanLine(0)[0] & 0xF0, 0x50);  // black 0, white 1, red 0, mid grey 1
  b.SetPixelFormat(pf16bit);
  EXPECT_EQ(b.Canvas()->Pixels(1, 0), clWhite);
  EXPECT_THROW(b.SetPixelFormat(pfCustom), rtl::EInvalidGraphic);
}

TEST(Bitmap, HandleAdoptionAndReleaseKeepCountsStraight) {
  // A baseline is needed because the count covers every live bitmap handle, not only those of this
  // test.
  const int64_t before = win::LiveHandleCount(win::hkBitmap);
  {
    TBitmap b;
    const win::HBITMAP h = win::CreateDibBitmap(5, 2, 1);
    b.SetHandle(h);  // the empty bitmap's own handle goes
    EXPECT_EQ(b.PixelFormat(), pf1bit);
    EXPECT_EQ(b.Width(), 5);
    EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), before + 1);
    // The released handle now belongs to the caller, while the bitmap makes a copy for itself;
    // that is why the count rises to two. Without the DeleteObject below, the final count would be
    // one too high.
    const win::HBITMAP released = b.ReleaseHandle();
    EXPECT_EQ(released, h);
    EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), before + 2);
    EXPECT_EQ(b.Width(), 5);  // the bitmap goes on with a copy
    win::DeleteObject(released);
  }
  EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), before);
}

TEST(Canvas, DrawsWithItsPenAndBrush) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(10, 10);
  TCanvas* c = b.Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clLime);
  // Right and bottom edges are excluded: the outline runs along 1 and 5, the brush fills 2 to 4,
  // and pixel 6 stays white.
  c->Rectangle(1, 1, 6, 6);
  EXPECT_EQ(c->Pixels(1, 1), clRed);
  EXPECT_EQ(c->Pixels(5, 5), clRed);
  EXPECT_EQ(c->Pixels(6, 6), clWhite);
  EXPECT_EQ(c->Pixels(3, 3), clLime);
  c->MoveTo(0, 8);
  // A line leaves out its end point, so pixels 0 to 3 are drawn, yet the pen position still moves
  // to 4.
  c->LineTo(4, 8);
  EXPECT_EQ(c->Pixels(3, 8), clRed);
  EXPECT_EQ(c->Pixels(4, 8), clWhite);
  EXPECT_EQ(c->PenPos(), (TPoint{4, 8}));
  c->Brush()->SetColor(clBtnFace);  // a system colour is resolved
  // Covers columns 8 and 9 and rows 0 and 1, so the pixel (9, 1) read below is the last one
  // filled.
  c->FillRect(TRect{8, 0, 10, 2});
  EXPECT_EQ(c->Pixels(9, 1), static_cast<TColor>(win::GetSysColor(win::COLOR_BTNFACE)));
  // Windows and the Linux stand-in: 240, 240, 240; Wine's default colours: 245, 245, 245.
  EXPECT_EQ(c->Pixels(9, 1), test::UnderWine() ? 0xF5F5F5 : 0xF0F0F0);
  // Column 10 is outside the 10 pixel width; reading there gives -1, not an exception.
  EXPECT_EQ(c->Pixels(10, 1), -1);
}

TEST(Canvas, DrawHonoursCopyModeAndTransparency) {
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(2, 2);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 1, clBlue);
  src.Canvas()->SetPixels(0, 1, clLime);  // bottom-left: the automatic transparent colour
  TBitmap dst;
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(4, 4);
  dst.Canvas()->Draw(1, 1, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clBlue);
  dst.Canvas()->SetCopyMode(cmSrcInvert);
  // Drawing the same picture again with exclusive or cancels it: red xor red is 0, which is black.
  dst.Canvas()->Draw(1, 1, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 1), clBlack);  // white xor white
  dst.Canvas()->SetCopyMode(cmSrcCopy);
  // A yellow ground is laid so that a pixel skipped by the transparent draw can be told from one
  // that was painted white.
  dst.Canvas()->Brush()->SetColor(clYellow);
  dst.Canvas()->FillRect(TRect{0, 0, 4, 4});
  EXPECT_EQ(src.TransparentColor(), clLime);
  src.SetTransparent(true);
  dst.Canvas()->Draw(0, 0, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 1), clYellow);  // lime left out
  // Choosing a colour also ends the automatic mode, so the bottom-left pixel no longer decides.
  src.SetTransparentColor(clRed);
  EXPECT_EQ(src.TransparentMode(), tmFixed);
}

// A one-bit source brings no colours of its own: 0 bits take the destination's font colour and 1
// bits its brush colour. The black pixel thus turns red and the white one blue.
TEST(Canvas, MonochromeDrawUsesFontAndBrushColours) {
  TBitmap mono;
  mono.SetMonochrome(true);
  mono.SetSize(2, 1);  // white: 1
  mono.Canvas()->SetPixels(0, 0, clBlack);
  TBitmap dst;
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(2, 1);
  dst.Canvas()->Font()->SetColor(clRed);
  dst.Canvas()->Brush()->SetColor(clBlue);
  dst.Canvas()->Draw(0, 0, &mono);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clBlue);
}

TEST(Canvas, TextIsMeasuredAndDrawnWithTheFont) {
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(80, 20);
  TCanvas* c = b.Canvas();
  EXPECT_EQ(c->Font()->Size(), 8);
  // At 96 dots per inch, 8 points are 8 * 96 / 72 = 10.67 pixels, rounded to 11. The minus sign
  // marks a character height, not a cell height.
  EXPECT_EQ(c->Font()->Height(), -11);
  const int32_t w = c->TextWidth("Hello");
  EXPECT_GT(w, 10);
  // Holds only if each character has a fixed advance, with no extra space or rounding at the join.
  EXPECT_EQ(c->TextWidth("HelloHello"), 2 * w);
  c->Font()->SetSize(16);
  EXPECT_GT(c->TextWidth("Hello"), w);
  c->Brush()->SetStyle(bsClear);
  c->TextOut(2, 2, "Hi");
  // One exactly black pixel is enough, so the test does not depend on glyph shapes. The font
  // colour was not set, so black is its default.
  bool ink = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) ink = ink || c->Pixels(x, y) == clBlack;
  EXPECT_TRUE(ink);
}

TEST(Bitmap, AssignCopiesPixelsFormatAndTransparency) {
  TBitmap a;
  a.SetPixelFormat(pf8bit);
  a.SetSize(3, 2);
  a.Canvas()->SetPixels(2, 1, clRed);
  a.SetTransparent(true);
  a.SetTransparentColor(clRed);
  TBitmap b;
  b.Assign(&a);
  EXPECT_EQ(b.PixelFormat(), pf8bit);
  EXPECT_EQ(b.Width(), 3);
  EXPECT_EQ(b.Canvas()->Pixels(2, 1), clRed);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), clRed);
  a.Canvas()->SetPixels(0, 0, clBlue);  // a copy, not shared pixels
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), clWhite);
  EXPECT_NE(a.Handle(), b.Handle());
}

TEST(Canvas, CopyRectWithSourceInvert) {
  TBitmap a, b;
  for (TBitmap* x : {&a, &b}) {
    x->SetPixelFormat(pf24bit);
    x->SetSize(4, 4);
  }
  a.Canvas()->SetPixels(1, 1, clRed);
  b.Canvas()->SetCopyMode(cmSrcInvert);
  // Source (1, 1) lands on (0, 0). White xor red gives 0xFFFF00, white xor white gives black, and
  // (2, 2) lies outside the target rectangle.
  b.Canvas()->CopyRect(TRect{0, 0, 2, 2}, a.Canvas(), TRect{1, 1, 3, 3});
  EXPECT_EQ(b.Canvas()->Pixels(0, 0), 0xFFFFFF ^ clRed);
  EXPECT_EQ(b.Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(b.Canvas()->Pixels(2, 2), clWhite);
  // Scaled: a 1x1 source over 2x2.
  b.Canvas()->SetCopyMode(cmSrcCopy);
  b.Canvas()->CopyRect(TRect{2, 2, 4, 4}, a.Canvas(), TRect{1, 1, 2, 2});
  EXPECT_EQ(b.Canvas()->Pixels(3, 3), clRed);
}

TEST(Canvas, BrushCopyReplacesOneColourByTheBrush) {
  TBitmap src;
  src.SetPixelFormat(pf24bit);
  src.SetSize(2, 2);
  src.Canvas()->SetPixels(0, 0, clRed);
  src.Canvas()->SetPixels(1, 1, clRed);
  TBitmap dst;
  dst.SetPixelFormat(pf24bit);
  dst.SetSize(4, 4);
  dst.Canvas()->Brush()->SetColor(clBlue);
  // Each source pixel covers a 2 x 2 block. Target (1, 1) comes from the red source (0, 0) and
  // gets the brush, while (2, 0) comes from the white source (1, 0) and is copied.
  dst.Canvas()->BrushCopy(TRect{0, 0, 4, 4}, &src, TRect{0, 0, 2, 2}, clRed);  // scaled x2
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clBlue);
  EXPECT_EQ(dst.Canvas()->Pixels(1, 1), clBlue);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 0), clWhite);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clBlue);
  dst.Canvas()->Brush()->SetColor(clLime);
  dst.Canvas()->FillRect(TRect{0, 0, 4, 4});
  // With a clear brush there is nothing to put in place of red, so the lime below must show
  // through.
  dst.Canvas()->Brush()->SetStyle(bsClear);
  dst.Canvas()->BrushCopy(TRect{0, 0, 2, 2}, &src, TRect{0, 0, 2, 2}, clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(0, 0), clLime);  // left out
  EXPECT_EQ(dst.Canvas()->Pixels(1, 0), clWhite);
}

TEST(Canvas, EveryHandleGoesWithTheBitmap) {
  // The order counts: before[1] is the DC entry and before[2] the pen entry in the checks below.
  const win::THandleKind kinds[] = {win::hkBitmap, win::hkDC, win::hkPen, win::hkBrush,
                                    win::hkFont};
  int64_t before[5];
  for (int i = 0; i < 5; ++i) before[i] = win::LiveHandleCount(kinds[i]);
  {
    TBitmap b;
    b.SetSize(20, 20);
    TCanvas* c = b.Canvas();
    c->Pen()->SetColor(clRed);
    c->Brush()->SetColor(clBlue);
    c->Font()->SetSize(12);
    c->Rectangle(0, 0, 10, 10);
    c->TextOut(1, 1, "x");
    c->Pen()->SetColor(clLime);  // a changed pen drops its old handle
    c->LineTo(5, 5);
    // Changes the format after the canvas has been used. The same canvas pointer must go on
    // drawing, and the checks below allow only one DC and one pen to remain.
    b.SetPixelFormat(pf8bit);
    c->LineTo(9, 0);
    EXPECT_EQ(win::LiveHandleCount(win::hkDC), before[1] + 1);
    EXPECT_EQ(win::LiveHandleCount(win::hkPen), before[2] + 1);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(win::LiveHandleCount(kinds[i]), before[i]) << i;
}

TEST(Bitmap, SaveToFileReplacesTheFileWholeOrNotAtAll) {
  test::TempDrive drive;
  TBitmap b;
  b.SetPixelFormat(pf24bit);
  b.SetSize(3, 2);
  b.Canvas()->SetPixels(0, 1, clRed);
  b.SaveToFile(drive.Name("pic.bmp"));
  TBitmap c;
  c.LoadFromFile(drive.Name("pic.bmp"));
  EXPECT_EQ(c.Canvas()->Pixels(0, 1), clRed);
  drive.Put("locked.bmp", "old");
  // The read-only attribute is what makes the save fail. If it could not be set, the following
  // expectations would be pointless, hence the assertion.
  ASSERT_TRUE(win::SetFileAttributesA(drive.Name("locked.bmp").c_str(), win::FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(b.SaveToFile(drive.Name("locked.bmp")), rtl::EFCreateError);
  EXPECT_EQ(drive.Get("locked.bmp"), "old");
  EXPECT_THROW(b.SaveToFile(drive.Name("no such folder/pic.bmp")), rtl::EFCreateError);
  EXPECT_THROW(c.LoadFromFile(drive.Name("missing.bmp")), rtl::EFOpenError);
}

TEST(Bitmap, SavedAndLoadedThroughAStream) {
  TBitmap b;
  b.SetPixelFormat(pf8bit);
  b.SetSize(3, 2);
  b.Canvas()->SetPixels(2, 1, clRed);
  rtl::TMemoryStream s;
  // Four bytes before and four after the picture prove that loading starts at the current position
  // and stops at the picture's own end.
  s.WriteBuffer("junk", 4);
  b.SaveToStream(&s);
  s.WriteBuffer("tail", 4);
  s.SetPosition(4);
  TBitmap c;
  c.LoadFromStream(&s);
  EXPECT_EQ(c.PixelFormat(), pf8bit);
  EXPECT_EQ(c.Canvas()->Pixels(2, 1), clRed);
  EXPECT_EQ(s.Position(), s.Size() - 4);  // the file's own size is read, no more
  rtl::TMemoryStream bad;
  // The first two letters are a valid bitmap signature, so the refusal has to come from the header
  // values behind them.
  bad.WriteBuffer("BMxxxxxxxxxxxxxxxxxxxxxx", 24);
  bad.SetPosition(0);
  EXPECT_THROW(c.LoadFromStream(&bad), rtl::EInvalidGraphic);
  EXPECT_EQ(c.Width(), 3);  // unchanged after a failed load
}

}  // namespace
}  // namespace zuv::vcl
