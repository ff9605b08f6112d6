// GDIPUtils images: saving, conversions of platform bitmaps, sizes, drawing files, resizing,
// cover-and-crop and crop-and-stretch, centred drawing, lines, the alpha attribute, text and
// the record conversions.
#include "zuvedazaro/imaging/gdipimages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "platform/gdiplus/system_codecs.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::GDIPUtils {
namespace {

using gdiplus::Ok;

// Reads one pixel as ARGB. A failed read is reported and leaves c at 0, transparent black.
uint32_t Px(TGPBitmap& B, int X, int Y) {
  uint32_t c = 0;
  EXPECT_EQ(B.GetPixel(X, Y, &c), Ok);
  return c;
}

// A bitmap whose pixel (x, y) encodes x in red and y in green.
std::unique_ptr<TGPBitmap> Coords(int W, int H) {
  // Both sizes must stay at 256 or less: a larger x would spill into alpha and a larger y into
  // red.
  auto b = std::make_unique<TGPBitmap>(W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->SetPixel(x, y, 0xFF000000u | x << 16 | y << 8);
  return b;
}

std::unique_ptr<vcl::TBitmap> CanvasBitmap(int W, int H) {
  auto b = std::make_unique<vcl::TBitmap>();
  b->SetPixelFormat(vcl::pf24bit);
  b->SetWidth(W);
  b->SetHeight(H);
  // Canvas colours have red in the low byte, so x * 20 is red, y * 30 green and 0x40 blue. The
  // channels stay apart only up to x = 12 and y = 8.
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->Canvas()->SetPixels(x, y, (x * 20) | (y * 30) << 8 | 0x400000);
  return b;
}

TEST(GdipImages, ImageFormatMapsTypesToMime) {
  EXPECT_EQ(ImageFormat(itBitmap), "image/bmp");
  EXPECT_EQ(ImageFormat(itPng), "image/png");
  EXPECT_EQ(ImageFormat(itJpeg), "image/jpeg");
  // A value outside the named types falls back to JPEG.
  EXPECT_EQ(ImageFormat(static_cast<TGPImageType>(7)), "image/jpeg");
}

TEST(GdipImages, SavesAndSizes) {
  test::TempDrive drive;
  auto b = Coords(30, 20);
  SaveGPImage(b.get(), drive.Name("a.png"), itPng, 10);
  const std::string q10 = drive.Get("a.png");
  SaveGPImage(b.get(), drive.Name("a.png"), itPng, 100);
  EXPECT_EQ(drive.Get("a.png"), q10);  // quality does not touch PNG
  SaveGPImage(b.get(), drive.Name("a.jpg"), itJpeg, 50);
  SaveGPImage(b.get(), drive.Name("a.bmp"), itBitmap, 50);
  for (const std::string& f : {drive.Name("a.png"), drive.Name("a.jpg"), drive.Name("a.bmp")}) {
    const TSize s = GPImageSize(f);
    EXPECT_EQ(s.cx, 30) << f;
    EXPECT_EQ(s.cy, 20) << f;
  }
  // A missing file and one that is no image both give size 0, without an exception.
  EXPECT_EQ(GPImageSize(drive.Name("missing.png")).cx, 0);
  drive.Put("junk.jpg", "not an image");
  EXPECT_EQ(GPImageSize(drive.Name("junk.jpg")).cy, 0);
  // A save into a folder that does not exist writes nothing and raises nothing.
  SaveGPImage(b.get(), drive.Name("none\\a.png"), itPng, 100);
  EXPECT_FALSE(std::filesystem::exists(drive.Host("none")));
}

TEST(GdipImages, BitmapsToJpegAndPng) {
  test::TempDrive drive;
  auto bmp = CanvasBitmap(12, 9);
  GPBmp2Png(bmp.get(), drive.Name("p.png"));
  const std::string png = drive.Name("p.png");
  // GDI+ takes UTF-16 names, so the narrow name is converted through the ANSI code page first.
  TGPBitmap back(zuv::locale::MultiByteToWide(zuv::locale::CP_ACP, png));
  ASSERT_EQ(back.GetLastStatus(), Ok);
  // Pixel (3,4) was set to red 60, green 120 and blue 0x40; here red is in the high byte.
  EXPECT_EQ(Px(back, 3, 4) & 0xFFFFFF, 60u << 16 | 120u << 8 | 0x40u);
  // The target size equals the bitmap's own, so nothing is resampled and the file is byte for byte
  // the same.
  GPBmp2Png(bmp.get(), drive.Name("same.png"), 12, 9);
  EXPECT_EQ(drive.Get("same.png"), drive.Get("p.png"));
  GPBmp2Png(bmp.get(), drive.Name("taller.png"), 12, 18);  // one dimension equal: resized
  EXPECT_EQ(GPImageSize(drive.Name("taller.png")).cy, 18);
  GPBmp2Png(bmp.get(), drive.Name("neg.png"), -12, 9);  // never equal: a failed resize writes nothing
  EXPECT_FALSE(std::filesystem::exists(drive.Host("neg.png")));
  GPBmp2Jpg(bmp.get(), drive.Name("j.jpg"), 80);
  EXPECT_EQ(GPImageSize(drive.Name("j.jpg")).cx, 12);
  GPBmp2Jpg(bmp.get(), drive.Name("j2.jpg"), 6, 4, 80);
  EXPECT_EQ(GPImageSize(drive.Name("j2.jpg")).cx, 6);
}

TEST(GdipImages, ChangeBitmapPixelFormatAndStreamsAsBitmap) {
  auto bmp = CanvasBitmap(5, 4);
  bmp->Canvas()->SetPixels(0, 0, 0xFFFFFF);
  const auto b8 = ChangeBitmapPixelFormat(bmp.get(), gdiplus::PixelFormat8bppIndexed);
  EXPECT_EQ(b8->PixelFormat(), vcl::pf8bit);
  EXPECT_EQ(b8->Canvas()->Pixels(0, 0), 0xFFFFFFu);  // white through the fixed palette
  const auto b32 = ChangeBitmapPixelFormat(bmp.get(), gdiplus::PixelFormat32bppARGB);
  EXPECT_EQ(b32->PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(b32->Canvas()->Pixels(3, 2), bmp->Canvas()->Pixels(3, 2));
  // A format GDI+ cannot make: nothing was written, and reading that raises.
  EXPECT_THROW(ChangeBitmapPixelFormat(bmp.get(), 0x00101004), rtl::EInvalidGraphic);

  std::unique_ptr<TGPImage> image;
  std::unique_ptr<rtl::TStream> stream;
  LoadFromBmp(image, stream, bmp.get());
  // The stream is handed back rewound, ready to be read from the start.
  EXPECT_EQ(stream->Position(), 0);
  stream.reset();  // freeing the stream first is safe
  EXPECT_EQ(image->GetWidth(), 5u);
  rtl::TMemoryStream out;
  SaveImageAsBitmap(image.get(), &out, gdiplus::PixelFormat24bppRGB);
  // 54 bytes are the two BMP headers, 14 and 40; more than that means pixel data followed.
  EXPECT_GT(out.Size(), 54);
}

TEST(GdipImages, FillCropCoversTheBoxFromTheMiddle) {
  // 200 x 100 into 50 x 50: drawn at 100 x 50 from x = -25.
  auto img = Coords(200, 100);
  // The larger of the ratios 50 / 200 and 50 / 100 is used, so the box is covered and the surplus
  // width is cut equally on both sides.
  auto box = MakeFillCropImage(img.get(), 50, 50);
  ASSERT_EQ(box->GetWidth(), 50u);
  EXPECT_NEAR(static_cast<int>((Px(*box, 0, 25) >> 16) & 0xFF), 51, 2);  // x 25.5 of 100 -> 51
  // The far corner is fully opaque: scaling leaves no see-through edge.
  EXPECT_EQ(Px(*box, 49, 49) >> 24, 0xFFu);
  // 100 x 100 into 100 x 50: drawn at its size with y = -25, a plain copy.
  auto sq = Coords(100, 100);
  // The ratios are 1 and 0.5, so the scale is 1 and the box shows source rows 25 to 74.
  auto wide = MakeFillCropImage(sq.get(), 100, 50);
  EXPECT_EQ(Px(*wide, 7, 0), Px(*sq, 7, 25));
  EXPECT_EQ(Px(*wide, 99, 49), Px(*sq, 99, 74));
  // Bad sizes: an inert bitmap, never an exception.
  auto bad = MakeCropStretchImage(img.get(), gdiplus::MakeRect(0, 0, 10, 10), 0, -4);
  // The failure is visible only in the status, so a caller has to ask for it.
  EXPECT_EQ(bad->GetLastStatus(), gdiplus::InvalidParameter);
}

TEST(GdipImages, CropStretchTakesThePixelsOfTheSourceRectangle) {
  auto img = Coords(40, 30);
  auto part = MakeCropStretchImage(img.get(), gdiplus::MakeRect(10, 5, 8, 6), 8, 6);
  // With equal source and target sizes nothing may be blended: box pixel (0,0) is exactly source
  // pixel (10,5).
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(Px(*part, x, y), Px(*img, x + 10, y + 5));
  auto big = MakeCropStretchImage(img.get(), gdiplus::MakeRect(10, 5, 8, 6), 16, 12);
  EXPECT_EQ(big->GetWidth(), 16u);
  // The last pixel is opaque, so stretching does not fade out at the right and bottom edges.
  EXPECT_EQ(Px(*big, 15, 11) >> 24, 0xFFu);
}

TEST(GdipImages, CentredDrawingAndThumbnailsOnContexts) {
  auto img = Coords(10, 10);
  TGPBitmap target(40, 40);
  TGPGraphics g(&target);
  // x = 5 + (20 - 10) / 2 = 10 and y = 5 + (30 - 10) / 2 = 15. The pixel just to the left must
  // stay untouched.
  DrawImageCenter(&g, img.get(), TGPRectF{5, 5, 20, 30});  // at (10, 15)
  EXPECT_EQ(Px(target, 10, 15), Px(*img, 0, 0));
  EXPECT_EQ(Px(target, 9, 15), 0u);
  // 20 + (10 - 4) / 2 = 23, so the image covers 23 to 26 and pixel 27 is the first one outside.
  DrawImageCenter2(&g, img.get(), TGPRectF{20, 20, 10, 10}, 4, 4);  // at (23, 23), 4 x 4
  EXPECT_EQ(Px(target, 23, 23) >> 24, 0xFFu);
  EXPECT_EQ(Px(target, 27, 27), 0u);

  test::TempDrive drive;
  SaveGPImage(img.get(), drive.Name("t.png"), itPng, 100);
  auto bmp = CanvasBitmap(30, 30);
  EXPECT_TRUE(GPDrawImageToBmp(drive.Name("t.png"), bmp.get(), TGPRectF{2, 3, 10, 10}));
  // The box is as large as the image, so box pixel (4,5) is image pixel (4,5). Canvas colours keep
  // red in the low byte, hence 0x000504.
  EXPECT_EQ(bmp->Canvas()->Pixels(2 + 4, 3 + 5), 0x000504u);  // red 4, green 5
  EXPECT_FALSE(GPDrawImageToBmp(drive.Name("missing.png"), bmp.get(), TGPRectF{0, 0, 5, 5}));
  EXPECT_TRUE(GPDrawThumbnail(drive.Name("t.png"), bmp->Canvas()->Handle(), 15, 15, 5, 5));
  // A width of 0 is reported as False, just like a file that cannot be loaded.
  EXPECT_FALSE(GPDrawThumbnail(drive.Name("t.png"), bmp->Canvas()->Handle(), 15, 15, 0, 5));
}

TEST(GdipImages, LinesAcrossTheArea) {
  TGPBitmap target(20, 10);
  TGPGraphics g(&target);
  TGPPen pen(0xFFFF0000, 1.0f);
  // The area's origin at (100,100) is not added: the line runs over target columns 0 to 19, and
  // the point counts from the area's corner.
  DrawLine(TGPRectF{100, 100, 20, 10}, &g, &pen, TGPPointF{5, 4.5f}, 0.0L);
  // Wine's GdipDrawLine puts a line at y = 4.5 on row 5 (a Wine fault); Windows and the Linux
  // stand-in on row 4, the one it crosses.
  const int row = zuv::test::UnderWine() ? 5 : 4;
  EXPECT_EQ(Px(target, 0, row) >> 24, 0xFFu);
  EXPECT_EQ(Px(target, 19, row) >> 24, 0xFFu);

  auto bmp = CanvasBitmap(20, 10);
  bmp->Canvas()->Pen()->SetColor(0x0000FF);
  // The angle is in radians: half of pi gives the vertical line through x = 3, from the top of the
  // canvas downwards.
  DrawLine(bmp->Canvas(), TPoint{3, 2}, std::numbers::pi_v<long double> / 2);
  EXPECT_EQ(bmp->Canvas()->Pixels(3, 0), 0x0000FFu);
  EXPECT_EQ(bmp->Canvas()->Pixels(3, 8), 0x0000FFu);
  // A horizontal line outside the area cannot be cut by it.
  EXPECT_THROW(DrawLine(bmp->Canvas(), TPoint{3, 12}, 0.0L), rtl::EZeroDivide);
}

TEST(GdipImages, AlphaAttributeScalesAlphaOnly) {
  TGPImageAttributes attr;
  AlphaImageAttr(&attr, 255);
  ASSERT_NE(attr.ColorMatrix(), nullptr);
  // Alpha 255 leaves the colours as they are: the matrix is the identity.
  for (int i = 0; i < 5; ++i)
    for (int j = 0; j < 5; ++j) EXPECT_EQ((*attr.ColorMatrix())[i][j], i == j ? 1.0f : 0.0f);
  // Entry [3][3] scales alpha and holds the given value divided by 255.
  AlphaImageAttr(&attr, 0);
  EXPECT_EQ((*attr.ColorMatrix())[3][3], 0.0f);
  AlphaImageAttr(&attr, 51);
  auto img = Coords(4, 4);
  TGPBitmap out(4, 4);
  TGPGraphics g(&out);
  ASSERT_EQ(g.DrawImage(img.get(), gdiplus::MakeRect(0, 0, 4, 4), 0, 0, 4, 4, gdiplus::UnitPixel,
                        &attr),
            Ok);
  // 51 / 255 = 0.2, and 0.2 of 255 is 51 = 0x33. Red 2 and green 3 keep their values, as only
  // alpha is scaled.
  EXPECT_EQ(Px(out, 2, 3), 0x33000000u | 2u << 16 | 3u << 8);
}

TEST(GdipImages, TextMeasuresAndShortening) {
  gdiplus::TGPFontFamily fam(u"DejaVu Sans");
  TGPFont font(&fam, 14.0f, 0, gdiplus::UnitPixel);
  // Text is only measured here, never drawn, so one pixel is enough for a graphics object.
  TGPBitmap b(1, 1);
  TGPGraphics g(&b);
  const float w = GPTextWidth("Hello world", &g, &font);
  EXPECT_GT(w, GPTextWidth("Hello", &g, &font));
  EXPECT_EQ(GPTextSize("Hello", &g, &font).Height, GPFontHeigh(&g, &font));
  // A limit equal to the text's own width still fits, so the text comes back whole.
  EXPECT_EQ(GPCompressStr(u"Hello world", &g, &font, w), u"Hello world");
  const WideString cut = GPCompressStr(u"Hello world", &g, &font, w * 0.6f);
  // At least one letter and three dots; this also keeps size() - 3 below from going under zero.
  ASSERT_GE(cut.size(), 4u);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_LE(GPTextWidth(rtl::AnsiString(cut.begin(), cut.end()), &g, &font), w * 0.6f);
  // Even the dots are wider than one pixel, yet they are returned: the result can exceed the limit
  // when nothing fits.
  EXPECT_EQ(GPCompressStr(u"Hello world", &g, &font, 1.0f), u"...");
}

TEST(GdipImages, RecordConversions) {
  // MakeRectF2 makes width and height one smaller than the rectangle's, while MakeRectF below
  // keeps them.
  EXPECT_EQ(MakeRectF2(TRect{0, 0, 10, 10}), (TGPRectF{0, 0, 9, 9}));
  // Halves go to the even neighbour: 0.5 becomes 0 and 1.5 becomes 2.
  EXPECT_EQ(MakeGDRect(TGPRectF{0.5f, 1.5f, 2.0f, 2.0f}), (TRect{0, 2, 2, 4}));
  EXPECT_EQ(MakeGDRect(TGPRect{1, 2, 3, 4}), (TRect{1, 2, 4, 6}));
  EXPECT_EQ(MakeRectF(TRect{1, 2, 4, 8}), (TGPRectF{1, 2, 3, 6}));
  EXPECT_EQ(MakeGDPoint(TGPPointF{2.5f, -1.5f}), (TPoint{2, -2}));
  // NaN has no integer value, so rounding it raises.
  EXPECT_THROW(MakeGDPoint(TGPPointF{std::nanf(""), 0}), rtl::EInvalidOp);
  EXPECT_EQ(MakePointF(TPoint{3, -4}), (TGPPointF{3, -4}));
  EXPECT_TRUE(SameGPRectF(TGPRectF{1, 2, 3, 4}, TGPRectF{1.00005f, 2, 3, 4}));
  EXPECT_FALSE(SameGPRectF(TGPRectF{1, 2, 3, 4}, TGPRectF{1, 2, 3, 4.01f}));
  // The tolerance grows with the value: 0.5 on 10000 is a 20000th part and passes, while 0.01 on 4
  // is a 400th part and fails.
  EXPECT_TRUE(SameGPRectF(TGPRectF{10000, 0, 0, 0}, TGPRectF{10000.5f, 0, 0, 0}));
}

}  // namespace
}  // namespace zuv::GDIPUtils
