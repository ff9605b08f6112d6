/*
 * Checks block copies, masked copies, fills, bit planes, bitmap comparison and screen capture down
 * to single pixels and bytes. The usual path is a bitmap from Make or Numbered, one call of the
 * function under test, then a read through Px for colours or through ScanLine for raw bytes where
 * bit order or row padding matters. Several checks rest on a new bitmap being white, so a white
 * pixel there means it was not written. Handle counts taken before a call and compared afterwards
 * show whether a temporary DC or bitmap was left behind.
 */
#include "zuvedazaro/imaging/scanline.h"

#include <gtest/gtest.h>

#include <cstring>

#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/screen.h"
#include "zuvedazaro/platform/win/system/syscolors.h"

namespace zuv::kelfunction {
namespace {

using vcl::clBlack;
using vcl::clBlue;
using vcl::clRed;
using vcl::clWhite;
using vcl::pf1bit;
using vcl::pf24bit;

std::unique_ptr<TBitmap> Make(int32_t W, int32_t H, vcl::TPixelFormat F) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(F);
  b->SetSize(W, H);
  return b;
}

// A 24-bit bitmap whose pixel (x, y) is the colour x + 16 y + 1 (red channel only, distinct).
std::unique_ptr<TBitmap> Numbered(int32_t W, int32_t H) {
  auto b = Make(W, H, pf24bit);
  // The + 1 keeps pixel (0, 0) from being black, and with green and blue at 0 no pixel can pass
  // for the white background. In a 4 x 4 bitmap the last value is 3 + 48 + 1 = 52; values stay
  // distinct only up to 16 columns and while they fit in 8 bits.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->Canvas()->SetPixels(x, y, (x + 16 * y + 1) & 0xFF);
  return b;
}

// The read goes through the canvas, and a bitmap's canvas holds a DC, which the tests that count
// live DCs have to allow for.
TColor Px(TBitmap* B, int X, int Y) { return B->Canvas()->Pixels(X, Y); }

TEST(BmpBitBlt24, CopiesTheClippedBlock) {
  auto src = Numbered(4, 4);
  auto dst = Make(5, 5, pf24bit);
  BmpBitBlt24(dst.get(), 2, 1, 10, 10, src.get(), 1, 0);  // cut to 3 x 4 by Dest, 3 x 4 by Src
  // Dest (2 + i, 1 + j) takes Src (1 + i, j), so the last pixel of the 3 x 4 block, i = 2 and j =
  // 3, is Dest (4, 4) from Src (3, 3).
  EXPECT_EQ(Px(dst.get(), 2, 1), Px(src.get(), 1, 0));
  EXPECT_EQ(Px(dst.get(), 4, 4), Px(src.get(), 3, 3));
  // One column left of the block, so it must keep the background.
  EXPECT_EQ(Px(dst.get(), 1, 1), clWhite);
  auto same = Make(5, 5, pf24bit);
  BmpBitBlt24(same.get(), 5, 0, 3, 3, src.get(), 0, 0);  // X at the width: nothing
  // A width of 0 is an empty block, not an error.
  BmpBitBlt24(same.get(), 0, 0, 0, 3, src.get(), 0, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(Px(same.get(), x, y), clWhite);
}

TEST(BmpBitBlt24, NegativeOriginsClipLikeBitBlt) {
  auto src = Numbered(4, 4);
  auto dst = Make(4, 4, pf24bit);
  // X = -1 shifts the block: SrcX 0 -> 1, Width 3 -> 2, X = 0.
  BmpBitBlt24(dst.get(), -1, 0, 3, 1, src.get(), 0, 0);
  // Clipping on the left must move the source along with the destination; cutting the width alone
  // would put source pixel 0 here.
  EXPECT_EQ(Px(dst.get(), 0, 0), Px(src.get(), 1, 0));
  EXPECT_EQ(Px(dst.get(), 1, 0), Px(src.get(), 2, 0));
  EXPECT_EQ(Px(dst.get(), 2, 0), clWhite);
  // SrcY = -2: Y 0 -> 2, Height 4 -> 2.
  BmpBitBlt24(dst.get(), 0, 0, 1, 4, src.get(), 3, -2);
  // Row 1 would come from source row -1. The first copy wrote only row 0 and this one starts at
  // row 2, so the pixel is still white.
  EXPECT_EQ(Px(dst.get(), 0, 1), clWhite);
  EXPECT_EQ(Px(dst.get(), 0, 2), Px(src.get(), 3, 0));
  EXPECT_EQ(Px(dst.get(), 0, 3), Px(src.get(), 3, 1));
  // Far negative values in 64 bits: nothing left, nothing touched.
  BmpBitBlt24(dst.get(), INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, src.get(), 0, 0);
  // Moving SrcX by -X means adding 2147483648, one more than a 32-bit integer holds; a wrapped sum
  // could turn this empty block into a real one.
  EXPECT_EQ(Px(dst.get(), 3, 3), clWhite);
}

TEST(ScanlineFormats, OtherFormatsAreRefusedBeforeAnyPixel) {
  auto p32 = Make(4, 4, vcl::pf32bit);
  auto p24 = Make(4, 4, pf24bit);
  auto p1 = Make(4, 4, pf1bit);
  EXPECT_THROW(BmpBitBlt24(p24.get(), 0, 0, 4, 4, p32.get(), 0, 0), rtl::EInvalidGraphicOperation);
  EXPECT_THROW(BmpBitBlt1(p1.get(), 0, 0, 4, 4, p24.get(), 0, 0, win::SRCCOPY),
               rtl::EInvalidGraphicOperation);
  // Here the two colour bitmaps are right and only the mask is wrong: it has to be pf1bit.
  EXPECT_THROW(TransparentBltBmp24(p24.get(), 0, 0, 4, 4, p24.get(), 0, 0, p24.get()),
               rtl::EInvalidGraphicOperation);
  EXPECT_THROW(ScanLineFillBmpBit24(p32.get(), clRed), rtl::EInvalidGraphicOperation);
  EXPECT_THROW(ScanLineFillBmpBit1(p24.get(), true), rtl::EInvalidGraphicOperation);
  EXPECT_THROW(ScanLineCopyBmpBit24(p1.get()), rtl::EInvalidGraphicOperation);
  EXPECT_THROW(SameBitmap24(p32.get(), p24.get()), rtl::EInvalidGraphicOperation);
  // EXPECT_THROW cannot look at the message, so the call is repeated. The text names the function,
  // the format it needs and the one it was given.
  try {
    ScanLineFillBmpBit24(p32.get(), clRed);
  } catch (const rtl::EInvalidGraphicOperation& e) {
    EXPECT_STREQ(e.what(), "ScanLineFillBmpBit24 needs pf24bit bitmaps, not pf32bit");
  }
  // Two refused fills with red came before this, so white shows that the format is checked ahead
  // of the first write.
  EXPECT_EQ(Px(p32.get(), 0, 0), clWhite);
}

TEST(Bit1Layout, TenPixelsTakeTwoBytesAndPixelNineIsBitSix) {
  auto b = Make(10, 1, pf1bit);
  ScanLineFillBmpBit1(b.get(), false);
  b->Canvas()->SetPixels(9, 0, clWhite);
  // Pixel x lives in byte x / 8 at bit 7 - x % 8, the leftmost pixel being the highest bit. Pixel
  // 9 is therefore byte 1, bit 6, and 1 << 6 = 64.
  EXPECT_EQ(b->ScanLine(0)[1], 64);
  ScanLineFillBmpBit1(b.get(), true);
  EXPECT_EQ(b->ScanLine(0)[0], 0xFF);
  EXPECT_EQ(b->ScanLine(0)[1], 0xFF);  // the 6 bits past the width too
  ScanLineFillBmpBit1(b.get(), TRect{0, 0, 1, 1}, false);
  // Only pixel 0 lies in the rectangle, so the top bit goes and 0xFF becomes 0x7F. In byte 1
  // pixels 8 and 9 stay set, which is 0xC0.
  EXPECT_EQ(b->ScanLine(0)[0], 0x7F);
  EXPECT_EQ(b->ScanLine(0)[1], 0xC0);  // the rectangle form clears them
  // Sets the padding bits again, so that the check on FillBmpBit1 below does not pass merely
  // because the rectangle fill had cleared them.
  ScanLineFillBmpBit1(b.get(), true);
  TDynamicByteArray2 plane;
  ExtractBmpBit1(b.get(), plane);
  FillBmpBit1(b.get(), plane);
  EXPECT_EQ(b->ScanLine(0)[1], 0xC0);  // and so does FillBmpBit1
}

TEST(BmpBitBlt1, RasterOperationsCombineTheBlock) {
  // The expected upper four bits are 1010 for a copy, 1110 for OR, 1000 for AND and 0110 for XOR.
  // The last two rows fix that codes 0 and NOTSRCCOPY give a plain copy too, the latter without
  // inverting.
  struct Case {
    uint32_t rop;
    uint8_t want;  // dest 1100.... combined with src 1010....
  } cases[] = {{win::SRCCOPY, 0xA0},
               {win::SRCPAINT, 0xE0},
               {win::SRCAND, 0x80},
               {win::SRCINVERT, 0x60},
               {0, 0xA0},
               {win::NOTSRCCOPY, 0xA0}};
  for (const Case& c : cases) {
    auto d = Make(8, 1, pf1bit);
    auto s = Make(8, 1, pf1bit);
    // The block is four pixels wide. Dest's lower half is 1111 and Src's is 0101, so a copy
    // running past pixel 3 would break the 0x0F part of the expected value.
    d->ScanLine(0)[0] = 0xCF;
    s->ScanLine(0)[0] = 0xA5;
    BmpBitBlt1(d.get(), 0, 0, 4, 1, s.get(), 0, 0, c.rop);
    EXPECT_EQ(d->ScanLine(0)[0], c.want | 0x0F) << std::hex << c.rop;
  }
}

TEST(BmpBitBlt1, OverlappingBlocksOfOneBitmapUseTheOldValues) {
  auto b = Make(8, 1, pf1bit);
  b->ScanLine(0)[0] = 0x80;  // only pixel 0 set
  // Pixels 0 to 6 move to 1 to 7, so pixel 1 takes the set bit. Pixel 0 is outside the block and
  // keeps its own, giving 1100 0000; the smeared result would be 0xFF.
  BmpBitBlt1(b.get(), 1, 0, 7, 1, b.get(), 0, 0, win::SRCCOPY);
  // A pixel-by-pixel copy through the live bitmap would smear pixel 0 across the row.
  EXPECT_EQ(b->ScanLine(0)[0], 0xC0);
}

TEST(BmpBitBlt1, WriteBackClearsPaddingOfEveryRowUnlessRefused) {
  auto d = Make(10, 3, pf1bit);
  auto s = Make(10, 3, pf1bit);
  // The fill without a rectangle also sets the six padding bits of each row, which makes a later
  // write-back visible.
  ScanLineFillBmpBit1(d.get(), true);
  // X = 20 is past the width of 10, and the call returns before the write-back, so the padding
  // survives.
  BmpBitBlt1(d.get(), 20, 0, 1, 1, s.get(), 0, 0, win::SRCCOPY);  // refused by its origin
  EXPECT_EQ(d->ScanLine(2)[1], 0xFF);
  BmpBitBlt1(d.get(), 0, 0, 0, 0, s.get(), 0, 0, win::SRCCOPY);  // empty block, still written back
  for (int y = 0; y < 3; ++y) EXPECT_EQ(d->ScanLine(y)[1], 0xC0) << y;
  // The write-back restores the pixels as they were; only padding bits are lost.
  EXPECT_EQ(d->ScanLine(1)[0], 0xFF);
}

TEST(TransparentBltBmp24, MaskZeroCopiesAndOneOrOutsideLeavesAlone) {
  auto src = Numbered(4, 4);
  auto white = Make(4, 4, pf1bit);
  ScanLineFillBmpBit1(white.get(), true);
  auto d1 = Make(4, 4, pf24bit);
  TransparentBltBmp24(d1.get(), 0, 0, 4, 4, src.get(), 0, 0, white.get());
  auto untouched = Make(4, 4, pf24bit);
  // Compared with a fresh bitmap as a whole, so that one stray pixel anywhere fails the test.
  EXPECT_TRUE(SameBitmap24(d1.get(), untouched.get()));
  auto black = Make(4, 4, pf1bit);
  ScanLineFillBmpBit1(black.get(), false);
  auto d2 = Make(4, 4, pf24bit);
  auto d3 = Make(4, 4, pf24bit);
  // With an all-zero mask the result must equal a plain copy, so BmpBitBlt24 serves as the
  // reference. SrcY = 1 leaves three source rows for a height of 4, which means both functions
  // have to clip alike.
  TransparentBltBmp24(d2.get(), 1, 0, 3, 4, src.get(), 0, 1, black.get());
  BmpBitBlt24(d3.get(), 1, 0, 3, 4, src.get(), 0, 1);
  EXPECT_TRUE(SameBitmap24(d2.get(), d3.get()));
  // A 2 x 2 black mask under a 4 x 4 block: only the masked corner is copied.
  auto small = Make(2, 2, pf1bit);
  ScanLineFillBmpBit1(small.get(), false);
  auto d4 = Make(4, 4, pf24bit);
  TransparentBltBmp24(d4.get(), 0, 0, 4, 4, src.get(), 0, 0, small.get());
  // (1, 1) is the last pixel under the mask; (2, 1) and (1, 2) lie just past its right and lower
  // edges.
  EXPECT_EQ(Px(d4.get(), 1, 1), Px(src.get(), 1, 1));
  EXPECT_EQ(Px(d4.get(), 2, 1), clWhite);
  EXPECT_EQ(Px(d4.get(), 1, 2), clWhite);
}

TEST(BitPlanes, ExtractGrowsAPlaneThatIsTooSmallAndFillRefusesOne) {
  auto b = Make(10, 3, pf1bit);
  ScanLineFillBmpBit1(b.get(), false);
  b->Canvas()->SetPixels(9, 2, clWhite);
  // One row of two cells where 3 x 10 are needed. The 7s are stale values that must not survive in
  // cells that belong to pixels.
  TDynamicByteArray2 plane(1, TDynamicByteArray(2, 7));
  ExtractBmpBit1(b.get(), plane);
  ASSERT_EQ(plane.size(), 3u);
  for (const auto& row : plane) ASSERT_EQ(row.size(), 10u);
  // A plane is indexed [y][x] and holds one byte of 0 or 1 per pixel.
  EXPECT_EQ(plane[2][9], 1);
  EXPECT_EQ(plane[0][0], 0);
  TDynamicByteArray2 big(5, TDynamicByteArray(20, 9));
  ExtractBmpBit1(b.get(), big);
  EXPECT_EQ(big.size(), 5u);  // never shrinks
  EXPECT_EQ(big[0].size(), 20u);
  // Column 15 is past the bitmap's width, so the old 9 stays. A caller reusing a large plane must
  // go by the bitmap's size, not the plane's.
  EXPECT_EQ(big[0][15], 9);

  // A marker in row 0, to show whether a refused fill had already begun to write.
  b->ScanLine(0)[0] = 0x5A;
  TDynamicByteArray2 short_rows(3, TDynamicByteArray(10, 1));
  // Rows 0 and 2 are long enough and only row 1 is short, so each row's length has to be checked
  // before the first one is written.
  short_rows[1].resize(9);
  EXPECT_THROW(FillBmpBit1(b.get(), short_rows), rtl::ERangeError);
  EXPECT_THROW(FillBmpBit1(b.get(), TDynamicByteArray2(2, TDynamicByteArray(10, 1))),
               rtl::ERangeError);
  EXPECT_EQ(b->ScanLine(0)[0], 0x5A);  // nothing written
  // Values other than 0 and 1 add up, kept to 8 bits.
  TDynamicByteArray2 odd(3, TDynamicByteArray(10, 0));
  // Pixel x contributes its value shifted left by 7 - x, so a 3 in pixel 7 also sets the bit of
  // pixel 6. Callers should keep to 0 and 1.
  odd[0][7] = 3;
  odd[0][0] = 2;
  FillBmpBit1(b.get(), odd);
  EXPECT_EQ(b->ScanLine(0)[0], 0x03);  // 2 << 7 wraps to 0, 3 << 0 is 3
}

TEST(ScanLineFillBmpBit24, FillsTheClippedRectangle) {
  auto b = Make(10, 10, pf24bit);
  // Right and bottom are exclusive: after clipping at 0 the rectangle covers columns 0 to 2 and
  // rows 0 to 1.
  ScanLineFillBmpBit24(b.get(), TRect{-5, -5, 3, 2}, clRed);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(Px(b.get(), x, y), x <= 2 && y <= 1 ? clRed : clWhite);
  // clBtnFace stands for a system setting rather than a colour value, so the fill has to resolve
  // it before storing bytes.
  ScanLineFillBmpBit24(b.get(), vcl::clBtnFace);
  // The system's button face (0xF0F0F0 on Linux, the desktop's scheme on Windows).
  EXPECT_EQ(Px(b.get(), 9, 9), static_cast<TColor>(win::GetSysColor(win::COLOR_BTNFACE)));
  // Ten pixels take 30 bytes and rows are padded to a multiple of 4, here 32, so byte 30 is the
  // first padding byte.
  EXPECT_EQ(b->ScanLine(0)[30], 0);  // padding untouched
}

TEST(ScanLineCopies, RowsAreCopiedAndTheFormatKept) {
  auto src = Numbered(5, 3);
  auto copy = ScanLineCopyBmpBit24(src.get());
  EXPECT_EQ(copy->PixelFormat(), pf24bit);
  EXPECT_TRUE(SameBitmap24(src.get(), copy.get()));
  auto mono = Make(10, 2, pf1bit);
  // Bit 6 of byte 1 is pixel 9, the last of the row, so a copy that dropped the partly used byte
  // would lose it.
  mono->ScanLine(1)[1] = 0x40;
  auto mcopy = ScanLineCopyBmpBit1(mono.get());
  EXPECT_EQ(mcopy->PixelFormat(), pf1bit);
  EXPECT_EQ(mcopy->ScanLine(1)[1], 0x40);
}

TEST(SameBitmap24, SizesDecideFirst) {
  // Both bitmaps are all white and both row strides are 12 bytes (4 x 3, and 3 x 3 padded), so
  // nothing but the dimensions tells them apart.
  auto a = Make(4, 3, pf24bit), b = Make(3, 4, pf24bit);
  EXPECT_FALSE(SameBitmap24(a.get(), b.get()));
  TBitmap e1, e2;
  EXPECT_TRUE(SameBitmap24(&e1, &e2));
  auto c = Make(4, 3, pf24bit);
  EXPECT_TRUE(SameBitmap24(a.get(), c.get()));
  // Byte 11 of row 2 is the last colour byte of the last pixel; the comparison has to reach the
  // very end to see it.
  c->ScanLine(2)[11] = 0;
  EXPECT_FALSE(SameBitmap24(a.get(), c.get()));
  EXPECT_TRUE(SameRGBTriple({1, 2, 3}, {1, 2, 3}));
  EXPECT_FALSE(SameRGBTriple({1, 2, 3}, {1, 2, 4}));
}

TEST(MakeBitmapCopy, IsByteExactForEveryFormat) {
  for (const auto f : {pf1bit, vcl::pf4bit, vcl::pf8bit, vcl::pf16bit, pf24bit, vcl::pf32bit}) {
    auto src = Make(6, 3, f);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) src->Bits()->SetValue(x, y, static_cast<uint32_t>(x * 5 + y * 7));
    // With this palette a copy made by matching colours to the fixed palette would change the
    // index bytes, while a true copy keeps them.
    if (f == vcl::pf8bit) {  // a palette of its own, unlike the fixed one
      std::vector<win::RGBQUAD> pal(256);
      for (int i = 0; i < 256; ++i)
        pal[i] = {static_cast<uint8_t>(i), 0, static_cast<uint8_t>(255 - i), 0};
      src->Bits()->SetPalette(pal);
    }
    auto copy = MakeBitmapCopy(src.get());
    EXPECT_EQ(copy->PixelFormat(), f);
    // The full stride is compared, so padding bytes count as well as pixels.
    for (int y = 0; y < 3; ++y)
      EXPECT_EQ(std::memcmp(copy->ScanLine(y), src->ScanLine(y), src->RowStride()), 0)
          << vcl::PixelFormatName(f);
  }
}

TEST(CopyBitmapMask, WhiteBecomesOneAndTheHandleStays) {
  const win::HBITMAP h = win::CreateDibBitmap(4, 2, 24);
  const auto dib = win::LookupBitmap(h);
  // Column 1 is white, column 2 red and the rest black. Red must become 0 like black, since only
  // white counts as 1; column 3 falls outside the 3 x 2 mask.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) dib->SetPixel(x, y, x == 1 ? clWhite : x == 2 ? clRed : clBlack);
  const int64_t dcs = win::LiveHandleCount(win::hkDC);
  auto mask = CopyBitmapMask(h, 3, 2);
  EXPECT_EQ(mask->PixelFormat(), pf1bit);
  EXPECT_EQ(mask->Width(), 3);
  EXPECT_EQ(Px(mask.get(), 0, 0), clBlack);
  EXPECT_EQ(Px(mask.get(), 1, 1), clWhite);
  EXPECT_EQ(Px(mask.get(), 2, 0), clBlack);
  EXPECT_EQ(win::LiveHandleCount(win::hkDC), dcs + 1);  // only the mask's own canvas
  // The handle still resolves, so it remains the caller's to delete, unlike with CopyBitmap.
  EXPECT_NE(win::LookupBitmap(h), nullptr);
  win::DeleteObject(h);
}

TEST(CopyBitmap, DrawsTheHandleAndDestroysIt) {
  const win::HBITMAP h = win::CreateDibBitmap(3, 2, 24);
  win::LookupBitmap(h)->SetPixel(2, 1, clBlue);
  // Starts at 1 x 1, so the size checked below can only come from the handle.
  auto b = Make(1, 1, pf24bit);
  const int64_t bitmaps = win::LiveHandleCount(win::hkBitmap);
  CopyBitmap(b.get(), h);
  EXPECT_EQ(b->Width(), 3);
  EXPECT_EQ(b->Height(), 2);
  EXPECT_EQ(Px(b.get(), 2, 1), clBlue);
  // CopyBitmap takes the handle over: one bitmap fewer than before the call, and the caller must
  // not use or delete h again.
  EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), bitmaps - 1);
  EXPECT_EQ(win::LookupBitmap(h), nullptr);
}

TEST(GetBmpDefTransparentColor, IsTheBottomLeftPixelFromEverySource) {
  auto b = Make(3, 2, pf24bit);
  b->Canvas()->SetPixels(0, 1, clRed);
  // The bottom-left pixel of a bitmap two rows high is (0, 1), the one just painted red. A bitmap
  // without pixels gives -1 instead.
  EXPECT_EQ(GetBmpDefTransparentColor(b.get()), 0x000000FF);
  TBitmap empty;
  EXPECT_EQ(GetBmpDefTransparentColor(&empty), -1);

  test::TempDrive drive;
  drive.Put("red.bmp", vcl::EncodeBmp(*b->Bits()));
  const int64_t bitmaps = win::LiveHandleCount(win::hkBitmap),
                dcs = win::LiveHandleCount(win::hkDC);
  EXPECT_EQ(GetBmpDefTransparentColor(drive.Name("red.bmp")), 0x000000FF);
  EXPECT_THROW(GetBmpDefTransparentColor(drive.Name("missing.bmp")), rtl::EFOpenError);
  // The signature is right and the rest is not, so the refusal has to come from reading past the
  // first two bytes.
  drive.Put("bad.bmp", "BM not a bitmap at all");
  EXPECT_THROW(GetBmpDefTransparentColor(drive.Name("bad.bmp")), rtl::EInvalidGraphic);
  rtl::TMemoryStream s;
  const std::string bytes = vcl::EncodeBmp(*b->Bits());
  s.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  // WriteBuffer leaves the position at the end, with nothing after it to read.
  s.SetPosition(0);
  EXPECT_EQ(GetBmpDefTransparentColor(&s), 0x000000FF);
  EXPECT_EQ(win::LiveHandleCount(win::hkBitmap), bitmaps);  // temporaries freed on every path
  EXPECT_EQ(win::LiveHandleCount(win::hkDC), dcs);
}

TEST(Screen, CaptureAndPixelReads) {
  const int32_t w = win::GetSystemMetrics(win::SM_CXSCREEN),
                h = win::GetSystemMetrics(win::SM_CYSCREEN);
  {
    // The screen DC is released again before the DC count is taken, so it does not weigh on the
    // final check.
    const win::HDC s = win::GetDC(0);
    win::SetPixel(s, 5, 6, clRed);
    win::SetPixel(s, w - 1, h - 1, clBlue);
    win::ReleaseDC(0, s);
  }
  // Under Wine the tests run on its null graphics driver, whose screen keeps no image: what is
  // painted on it is gone, a copy of it is white and a pixel read fails (CLR_INVALID). Linux
  // (the platform's screen) and Windows keep the pixels.
  const bool image = !zuv::test::UnderWine();
  const int64_t dcs = win::LiveHandleCount(win::hkDC);
  auto whole = Make(1, 1, pf24bit);
  SaveScreenToBitmap(whole.get());
  EXPECT_EQ(whole->Width(), w);
  EXPECT_EQ(whole->Height(), h);
  EXPECT_EQ(whole->PixelFormat(), pf24bit);
  EXPECT_EQ(Px(whole.get(), 5, 6), image ? clRed : clWhite);
  EXPECT_EQ(Px(whole.get(), w - 1, h - 1), image ? clBlue : clWhite);
  auto part = Make(1, 1, pf24bit);
  // The rectangle hangs over the right edge by 2 and the lower edge by 1 and keeps its full 4 x 3
  // size. Its origin is (w - 2, h - 2), so the blue screen pixel (w - 1, h - 1) lands at (1, 1).
  SaveScreenToBitmap(part.get(), TRect{w - 2, h - 2, w + 2, h + 1});
  EXPECT_EQ(part->Width(), 4);
  EXPECT_EQ(part->Height(), 3);
  EXPECT_EQ(Px(part.get(), 1, 1), image ? clBlue : clWhite);
  if (image) {
    EXPECT_EQ(Px(part.get(), 2, 1), clBlack);  // outside the screen
  }
  // Right is less than left: the result is an empty bitmap, not an exception, and the earlier 4 x
  // 3 contents are dropped.
  SaveScreenToBitmap(part.get(), TRect{10, 10, 5, 5});
  EXPECT_EQ(part->Width(), 0);
  EXPECT_EQ(static_cast<uint32_t>(GetPixelScreen(5, 6)),
            image ? static_cast<uint32_t>(clRed) : 0xFFFFFFFFu);
  // Just past the right edge, and in the next check just above the top. Both fail on every
  // platform, so neither depends on image.
  EXPECT_EQ(static_cast<uint32_t>(GetPixelScreen(w, 0)), 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(GetPixelScreen(0, -1)), 0xFFFFFFFFu);
  // GetCurColor reads the pixel under the mouse cursor, so the cursor is put on the blue one
  // first.
  win::SetCursorPos(w - 1, h - 1);
  EXPECT_EQ(static_cast<uint32_t>(GetCurColor()),
            image ? static_cast<uint32_t>(clBlue) : 0xFFFFFFFFu);
  EXPECT_EQ(win::LiveHandleCount(win::hkDC), dcs + 2);  // the two bitmaps' canvases only
}

}  // namespace
}  // namespace zuv::kelfunction
