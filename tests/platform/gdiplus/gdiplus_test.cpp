// The GDI+ stand-in's objects: bitmaps, locks, codecs round trips, saves, statuses and inert
// objects, drawing and scaling, graphics on a device context, text measurement and fonts.
#include "zuvedazaro/platform/gdiplus/gdiplus.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "support/hostsystem.h"
#include "support/registry_sandbox.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/vcl/graphics.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
// Last: on Windows it brings the system's headers.
#include "platform/gdiplus/system_codecs.h"

namespace zuv::gdiplus {
namespace {

uint32_t Pattern(int X, int Y) {
  return 0xFF000000u | static_cast<uint32_t>((X * 37) & 255) << 16 |
         static_cast<uint32_t>((Y * 53) & 255) << 8 | static_cast<uint32_t>((X + Y) * 11 & 255);
}

std::unique_ptr<TGPBitmap> PatternBitmap(int W, int H, int32_t Format = PixelFormat32bppARGB) {
  auto b = std::make_unique<TGPBitmap>(W, H, Format);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) b->SetPixel(x, y, Pattern(x, y));
  return b;
}

uint32_t Px(TGPBitmap& B, int X, int Y) {
  uint32_t c = 0;
  EXPECT_EQ(B.GetPixel(X, Y, &c), Ok);
  return c;
}

// Encodes through an image's Save into memory.
std::string SaveToMemory(TGPImage& Image, const TCLSID& Clsid,
                         const TEncoderParameters* Params = nullptr) {
  rtl::TMemoryStream m;
  rtl::TStreamAdapter a(&m);
  EXPECT_EQ(Image.Save(&a, Clsid, Params), Ok);
  return std::string(static_cast<const char*>(m.Memory()), static_cast<size_t>(m.Size()));
}

std::unique_ptr<TGPBitmap> FromBytes(const std::string& Bytes) {
  rtl::TMemoryStream m;
  m.WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
  m.SetPosition(0);
  rtl::TStreamAdapter a(&m);
  return std::make_unique<TGPBitmap>(&a);
}

// The Windows name of a file of Drive, as the wide string the image calls take.
rtl::WideString WName(const test::TempDrive& Drive, std::string_view Relative) {
  return locale::MultiByteToWide(locale::CP_ACP, Drive.Name(Relative));
}

TEncoderParameters Quality(uint32_t& Q) {
  TEncoderParameters p;
  p.Count = 1;
  p.Parameter[0] = TEncoderParameter{EncoderQuality, 1, EncoderParameterValueTypeLong, &Q};
  return p;
}

TEST(GdiplusBitmap, NewBitmapsAndInertOnes) {
  TGPBitmap argb(3, 2);
  EXPECT_EQ(argb.GetLastStatus(), Ok);
  EXPECT_EQ(argb.GetWidth(), 3u);
  EXPECT_EQ(Px(argb, 2, 1), 0u);  // transparent black
  TGPBitmap rgb(3, 2, PixelFormat24bppRGB);
  EXPECT_EQ(Px(rgb, 0, 0), 0xFF000000u);  // opaque black

  struct Case {
    int32_t w, h, format;
    Status want;
  } cases[] = {{0, 5, PixelFormat32bppARGB, InvalidParameter},
               {5, -1, PixelFormat32bppARGB, InvalidParameter},
               {5, 5, 0x12345678, InvalidParameter},
               {100000, 100000, PixelFormat32bppARGB, OutOfMemory}};
  for (const Case& c : cases) {
    TGPBitmap b(c.w, c.h, c.format);
    EXPECT_EQ(b.GetLastStatus(), c.want);
    // Every later call answers the same status and does nothing.
    EXPECT_EQ(b.GetWidth(), 0u);
    EXPECT_EQ(b.GetLastStatus(), c.want);
    TBitmapData d;
    EXPECT_EQ(b.LockBits(TGPRect{0, 0, 1, 1}, 3, PixelFormat32bppARGB, &d), c.want);
    EXPECT_EQ(b.Save(u"C:\\never.png", ClsidPngEncoder), c.want);
    TGPGraphics g(&b);
    EXPECT_EQ(g.GetLastStatus(), InvalidParameter);
    EXPECT_EQ(g.DrawImage(&argb, 0, 0, 1, 1), InvalidParameter);
  }
}

TEST(GdiplusBitmap, LockGivesTopDownRowsOfWidthTimesFour) {
  auto b = PatternBitmap(5, 3);
  TBitmapData d;
  ASSERT_EQ(b->LockBits(TGPRect{0, 0, 5, 3}, ImageLockModeRead | ImageLockModeWrite,
                        PixelFormat32bppARGB, &d),
            Ok);
  EXPECT_EQ(d.Stride, 20);
  EXPECT_EQ(d.Width, 5u);
  const auto* p = static_cast<uint8_t*>(d.Scan0);
  EXPECT_EQ(p[2 * 20 + 4 * 1 + 2], (1 * 37) & 255);  // red of (1, 2), rows from the top
  EXPECT_EQ(p[2 * 20 + 4 * 1 + 1], (2 * 53) & 255);
  // One lock at a time.
  TBitmapData d2;
  EXPECT_EQ(b->LockBits(TGPRect{0, 0, 1, 1}, 1, PixelFormat32bppARGB, &d2), WrongState);
  static_cast<uint8_t*>(d.Scan0)[0] = 7;
  EXPECT_EQ(b->UnlockBits(&d), Ok);
  EXPECT_EQ(Px(*b, 0, 0) & 0xFF, 7u);
  EXPECT_EQ(b->UnlockBits(&d), WrongState);
  EXPECT_EQ(b->LockBits(TGPRect{3, 0, 3, 1}, 1, PixelFormat32bppARGB, &d), InvalidParameter);
}

TEST(GdiplusBitmap, PremultipliedAnd24BitLocksConvertBothWays) {
  TGPBitmap b(2, 1);
  b.SetPixel(0, 0, 0x80FF4020);
  TBitmapData d;
  ASSERT_EQ(b.LockBits(TGPRect{0, 0, 2, 1}, 3, PixelFormat32bppPARGB, &d), Ok);
  auto* p = static_cast<uint8_t*>(d.Scan0);
  EXPECT_EQ(p[2], (255 * 128 + 127) / 255);
  EXPECT_EQ(p[0], (0x20 * 128 + 127) / 255);
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  const uint32_t c = Px(b, 0, 0);
  EXPECT_EQ(c >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0xFF, 1);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 0x20, 1);

  ASSERT_EQ(b.LockBits(TGPRect{0, 0, 2, 1}, 2, PixelFormat24bppRGB, &d), Ok);
  EXPECT_EQ(d.Stride, 8);  // 6 bytes padded to 4
  std::memset(d.Scan0, 0x11, 6);
  ASSERT_EQ(b.UnlockBits(&d), Ok);
  EXPECT_EQ(Px(b, 1, 0), 0xFF111111u);
}

TEST(GdiplusCodecs, EncodersByMimeType) {
  TCLSID id{};
  EXPECT_EQ(GetEncoderClsid("image/png", &id), 2);
  EXPECT_EQ(id, ClsidPngEncoder);
  id = ClsidJpegEncoder;
  EXPECT_EQ(GetEncoderClsid("image/gif", &id), -1);
  EXPECT_EQ(id, TCLSID{});
  auto b = PatternBitmap(4, 4);
  rtl::TMemoryStream m;
  rtl::TStreamAdapter a(&m);
  EXPECT_EQ(b->Save(&a, id), InvalidParameter);  // the zeroed CLSID fails cleanly
  EXPECT_EQ(m.Size(), 0);
}

TEST(GdiplusCodecs, PngAndBmpRoundTripsAreExact) {
  auto b = PatternBitmap(13, 7);
  b->SetPixel(3, 3, 0x40102030);
  for (const TCLSID& id : {ClsidPngEncoder, ClsidBmpEncoder}) {
    auto back = FromBytes(SaveToMemory(*b, id));
    ASSERT_EQ(back->GetLastStatus(), Ok);
    ASSERT_EQ(back->GetWidth(), 13u);
    // A 32-bit BMP keeps the alpha byte in the file but is read as 32bppRGB (opaque).
    const uint32_t mask = id == ClsidBmpEncoder ? 0xFFFFFF : 0xFFFFFFFF;
    for (int y = 0; y < 7; ++y)
      for (int x = 0; x < 13; ++x)
        ASSERT_EQ(Px(*back, x, y) & mask, Px(*b, x, y) & mask) << x << "," << y;
  }
}

TEST(GdiplusCodecs, PngIsTheSameWhateverTheQuality) {
  auto b = PatternBitmap(20, 10);
  uint32_t q10 = 10, q100 = 100;
  const TEncoderParameters p10 = Quality(q10), p100 = Quality(q100);
  const std::string a = SaveToMemory(*b, ClsidPngEncoder, &p10);
  EXPECT_EQ(a, SaveToMemory(*b, ClsidPngEncoder, &p100));
  EXPECT_EQ(a.find("tIME"), std::string::npos);
  // An opaque format is written as RGB (colour type 2), an alpha one as RGBA (6).
  EXPECT_EQ(a[25], 6);
  auto rgb = PatternBitmap(20, 10, PixelFormat24bppRGB);
  EXPECT_EQ(SaveToMemory(*rgb, ClsidPngEncoder)[25], 2);
}

TEST(GdiplusCodecs, JpegQualityChangesTheFileAndDecodesClose) {
  TGPBitmap b(64, 64, PixelFormat24bppRGB);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) b.SetPixel(x, y, 0xFF000000u | (x * 4) << 16 | (y * 4) << 8 | 128);
  uint32_t q20 = 20, q95 = 95, q500 = 500;
  const TEncoderParameters p20 = Quality(q20), p95 = Quality(q95), p500 = Quality(q500);
  const std::string low = SaveToMemory(b, ClsidJpegEncoder, &p20);
  const std::string high = SaveToMemory(b, ClsidJpegEncoder, &p95);
  if (test::UnderWine()) {
    // Wine's GDI+ ignores the encoder parameters: every JPEG has its default quality.
    EXPECT_EQ(low, high);
  } else {
    // Linux (libjpeg-turbo) and Windows (the system's encoder) honour the quality.
    EXPECT_LT(low.size(), high.size());
  }
  // Above 100 is taken as 100.
  uint32_t q100 = 100;
  const TEncoderParameters p100 = Quality(q100);
  EXPECT_EQ(SaveToMemory(b, ClsidJpegEncoder, &p500), SaveToMemory(b, ClsidJpegEncoder, &p100));
  EXPECT_EQ(high.substr(6, 5), std::string("JFIF\0", 5));
  EXPECT_EQ(high.find("Exif"), std::string::npos);
  auto back = FromBytes(high);
  ASSERT_EQ(back->GetLastStatus(), Ok);
  EXPECT_EQ(back->GetPixelFormat(), PixelFormat24bppRGB);
  const uint32_t c = Px(*back, 32, 32);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 128, 6);
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 128, 6);
  // A wrongly typed quality parameter is refused.
  TEncoderParameters bad = p95;
  bad.Parameter[0].Type = 1;
  rtl::TMemoryStream m;
  rtl::TStreamAdapter a(&m);
  EXPECT_EQ(b.Save(&a, ClsidJpegEncoder, &bad), InvalidParameter);
}

TEST(GdiplusCodecs, BmpAtTheImageDepthAndIndexedThroughThePalette) {
  auto b = PatternBitmap(6, 4, PixelFormat24bppRGB);
  b->SetPixel(0, 0, 0xFFFFFFFF);
  b->SetPixel(1, 0, 0xFFFF0000);
  const std::string bmp24 = SaveToMemory(*b, ClsidBmpEncoder);
  EXPECT_EQ(bmp24[28], 24);
  std::string out;
  TRaster r;
  TImageHeader h;
  ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(bmp24.data()), bmp24.size(), &r, &h),
            Ok);
  ASSERT_EQ(EncodeBmp(r, PixelFormat8bppIndexed, &out), Ok);
  EXPECT_EQ(out[28], 8);
  TRaster back;
  ASSERT_EQ(DecodeImage(reinterpret_cast<const uint8_t*>(out.data()), out.size(), &back, &h), Ok);
  // White and pure red are palette colours: kept exactly; nothing became index 0 (black).
  EXPECT_EQ(back.Row(0)[0], 255);
  EXPECT_EQ(back.Row(0)[4 + 2], 255);
  EXPECT_EQ(back.Row(0)[4 + 0], 0);
  EXPECT_EQ(EncodeBmp(r, 0x00101004, &out), InvalidParameter);
}

TEST(GdiplusImage, FormatBySignatureAndUnknownData) {
  auto b = PatternBitmap(4, 3);
  test::TempDrive drive;
  // A PNG under a .jpg name is still a PNG.
  ASSERT_EQ(b->Save(WName(drive, "pic.jpg"), ClsidPngEncoder), Ok);
  TGPImage img(WName(drive, "pic.jpg"));
  EXPECT_EQ(img.GetLastStatus(), Ok);
  EXPECT_EQ(img.GetWidth(), 4u);
  EXPECT_EQ(img.GetPixelFormat(), PixelFormat32bppARGB);
  drive.Put("junk.png", "this is no image");
  TGPImage junk(WName(drive, "junk.png"));
  EXPECT_EQ(junk.GetLastStatus(), UnknownImageFormat);
  EXPECT_EQ(junk.GetWidth(), 0u);
  TGPImage missing(WName(drive, "missing.png"));
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
}

TEST(GdiplusImage, LargeFilesGiveTheirSizeFromTheHeadersAndDecodeWhole) {
  test::TempDrive drive;
  TGPBitmap noise(500, 500);
  uint32_t seed = 1;
  for (int y = 0; y < 500; ++y)
    for (int x = 0; x < 500; ++x) noise.SetPixel(x, y, 0xFF000000u | ((seed = seed * 1103515245 + 12345) >> 8));
  for (const TCLSID& id : {ClsidPngEncoder, ClsidBmpEncoder, ClsidJpegEncoder}) {
    ASSERT_EQ(noise.Save(WName(drive, "big.img"), id), Ok);
    ASSERT_GT(drive.Get("big.img").size(), 64u * 1024);
    TGPBitmap img(WName(drive, "big.img"));
    ASSERT_EQ(img.GetLastStatus(), Ok);
    EXPECT_EQ(img.GetWidth(), 500u);
    if (id == ClsidJpegEncoder) continue;
    EXPECT_EQ(Px(img, 499, 499) & 0xFFFFFF, Px(noise, 499, 499) & 0xFFFFFF);
  }
}

TEST(GdiplusImage, StreamImageOwnsItsBytesAndReadsFromThePosition) {
  auto b = PatternBitmap(5, 5);
  const std::string png = SaveToMemory(*b, ClsidPngEncoder);
  auto m = std::make_unique<rtl::TMemoryStream>();
  m->WriteBuffer("xyz", 3);
  m->WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
  m->SetPosition(3);
  auto a = std::make_unique<rtl::TStreamAdapter>(m.get());
  TGPImage img(a.get());
  ASSERT_EQ(img.GetLastStatus(), Ok);
  a.reset();
  m.reset();  // the stream goes first; the image still has its pixels
  TGPBitmap copy(5, 5);
  TGPGraphics g(&copy);
  ASSERT_EQ(g.DrawImage(&img, 0, 0, 5, 5), Ok);
  EXPECT_EQ(Px(copy, 4, 4), Pattern(4, 4));
}

TEST(GdiplusImage, FailedSaveLeavesTheOldFile) {
  test::TempDrive drive;
  drive.Put("old.png", "old content");
  auto b = PatternBitmap(4, 4);
  EXPECT_EQ(b->Save(WName(drive, "old.png"), TCLSID{}), InvalidParameter);
  EXPECT_EQ(drive.Get("old.png"), "old content");
  EXPECT_EQ(b->Save(WName(drive, "nofolder/x.png"), ClsidPngEncoder), FileNotFound);
  EXPECT_FALSE(std::filesystem::exists(drive.Host("nofolder")));
  ASSERT_EQ(b->Save(WName(drive, "old.png"), ClsidPngEncoder), Ok);
  EXPECT_EQ(drive.Get("old.png"), SaveToMemory(*b, ClsidPngEncoder));
  // Only the target is in the folder: no temporary left beside it.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(drive.Folder())) files += !!e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(GdiplusImage, ThumbnailHasTheSizeAsked) {
  auto b = PatternBitmap(40, 20);
  std::unique_ptr<TGPImage> t(b->GetThumbnailImage(10, 7));
  EXPECT_EQ(t->GetLastStatus(), Ok);
  EXPECT_EQ(t->GetWidth(), 10u);
  EXPECT_EQ(t->GetHeight(), 7u);
  std::unique_ptr<TGPImage> none(b->GetThumbnailImage(0, 7));
  EXPECT_EQ(none->GetLastStatus(), InvalidParameter);
  EXPECT_EQ(b->GetLastStatus(), InvalidParameter);
}

TEST(GdiplusGraphics, UnscaledDrawCopiesExactlyAndClips) {
  auto src = PatternBitmap(6, 5);
  src->SetPixel(1, 1, 0x33445566);  // partly transparent: copied onto transparent pixels as is
  TGPBitmap dst(4, 4);
  TGPGraphics g(&dst);
  ASSERT_EQ(g.DrawImage(src.get(), -2, -1, 6, 5), Ok);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Px(dst, x, y), Px(*src, x + 2, y + 1));
  // Drawn over an opaque pixel, a half-transparent one blends.
  TGPBitmap red(1, 1);
  red.SetPixel(0, 0, 0xFFFF0000);
  TGPBitmap half(1, 1);
  half.SetPixel(0, 0, 0x800000FF);
  TGPGraphics gr(&red);
  ASSERT_EQ(gr.DrawImage(&half, 0, 0, 1, 1), Ok);
  const uint32_t c = Px(red, 0, 0);
  EXPECT_EQ(c >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 127, 1);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 1);
}

TEST(GdiplusGraphics, ScaledOpaqueImageStaysOpaqueAndAveragesOnReduction) {
  TGPBitmap src(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) src.SetPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
  TGPBitmap half(4, 4);
  TGPGraphics g(&half);
  ASSERT_EQ(g.DrawImage(&src, 0, 0, 4, 4), Ok);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const uint32_t c = Px(half, x, y);
      EXPECT_EQ(c >> 24, 0xFFu) << x << "," << y;  // the edges too
      if (test::UnderWine()) {
        // Wine's GDI+ reduces without averaging (high-quality bilinear samples one source
        // pixel of each block): black or white, never grey.
        EXPECT_TRUE((c & 0xFF) == 0 || (c & 0xFF) == 255) << std::hex << c;
      } else {
        // Linux (cairo's GOOD filter) and Windows (high-quality bilinear) average the block.
        EXPECT_NEAR(static_cast<int>(c & 0xFF), 128, 3);
      }
    }
  TGPBitmap big(32, 32);
  TGPGraphics gb(&big);
  ASSERT_EQ(gb.DrawImage(&src, 0.0f, 0.0f, 32.0f, 32.0f), Ok);
  EXPECT_EQ(Px(big, 0, 0) >> 24, 0xFFu);
  EXPECT_EQ(Px(big, 31, 31) >> 24, 0xFFu);
}

TEST(GdiplusGraphics, SourceRectangleCropsAndColourMatrixScalesAlpha) {
  auto src = PatternBitmap(10, 10);
  TGPBitmap dst(3, 2);
  TGPGraphics g(&dst);
  ASSERT_EQ(g.DrawImage(src.get(), MakeRect(0, 0, 3, 2), 4, 5, 3, 2, UnitPixel), Ok);
  EXPECT_EQ(Px(dst, 0, 0), Pattern(4, 5));
  EXPECT_EQ(Px(dst, 2, 1), Pattern(6, 6));
  EXPECT_EQ(g.DrawImage(src.get(), MakeRect(0, 0, 3, 2), 0, 0, 3, 2, UnitPoint),
            InvalidParameter);

  TGPImageAttributes attr;
  TColorMatrix m{};
  for (int i = 0; i < 5; ++i) m[i][i] = 1;
  m[3][3] = 0.5f;
  ASSERT_EQ(attr.SetColorMatrix(&m, ColorMatrixFlagsDefault, ColorAdjustTypeBitmap), Ok);
  EXPECT_EQ(attr.SetColorMatrix(&m, 1, ColorAdjustTypeBitmap), InvalidParameter);
  TGPBitmap out(3, 2);
  TGPGraphics go(&out);
  ASSERT_EQ(go.DrawImage(src.get(), MakeRect(0, 0, 3, 2), 4, 5, 3, 2, UnitPixel, &attr), Ok);
  EXPECT_EQ(Px(out, 0, 0) >> 24, 128u);
  EXPECT_EQ(Px(out, 0, 0) & 0xFFFFFF, Pattern(4, 5) & 0xFFFFFF);
}

TEST(GdiplusGraphics, DrawsIntoTheBitmapBehindADeviceContext) {
  for (const vcl::TPixelFormat f : {vcl::pf24bit, vcl::pf32bit, vcl::pf8bit}) {
    vcl::TBitmap bmp;
    bmp.SetPixelFormat(f);
    bmp.SetWidth(6);
    bmp.SetHeight(4);
    TGPBitmap red(2, 2);
    TGPGraphics gr(&red);
    gr.Clear(0xFFFF0000);
    TGPGraphics g(bmp.Canvas()->Handle());
    ASSERT_EQ(g.GetLastStatus(), Ok);
    ASSERT_EQ(g.DrawImage(&red, 1, 1, 2, 2), Ok);
    EXPECT_EQ(bmp.Canvas()->Pixels(1, 1), 0x0000FFu);  // TColor: red in the low byte
    EXPECT_EQ(bmp.Canvas()->Pixels(2, 2), 0x0000FFu);
    EXPECT_EQ(bmp.Canvas()->Pixels(3, 3), 0xFFFFFFu);  // untouched white
    TGPPen pen(0xFF0000FF, 1.0f);
    ASSERT_EQ(g.DrawLine(&pen, MakePoint(0, 0.5f), MakePoint(6, 0.5f)), Ok);
    if (test::UnderWine()) {
      // Wine's GDI+ draws lines aliased, whatever the smoothing and pixel-offset modes, with
      // pixel centres at whole coordinates: a line at y = 0.5 fills row 1 and leaves row 0.
      EXPECT_EQ(bmp.Canvas()->Pixels(4, 1), 0xFF0000u);
      EXPECT_EQ(bmp.Canvas()->Pixels(4, 0), 0xFFFFFFu);
    } else {
      // Linux (cairo) and Windows: pixel centres at +0.5, so the line covers row 0 exactly.
      EXPECT_EQ(bmp.Canvas()->Pixels(4, 0), 0xFF0000u);
    }
  }
  TGPGraphics bad(static_cast<win::HDC>(12345));
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
}

TEST(GdiplusText, MeasureStringAndFontsOutliveFamilies) {
  auto family = std::make_unique<TGPFontFamily>(u"DejaVu Sans");
  TGPFont font(family.get(), 16.0f, FontStyleRegular, UnitPixel);
  family.reset();  // the font keeps its face
  TGPBitmap b(1, 1);
  TGPGraphics g(&b);
  TGPRectF one, two, spaced, empty;
  ASSERT_EQ(g.MeasureString(u"A", -1, &font, MakePoint(0, 0), &one), Ok);
  ASSERT_EQ(g.MeasureString(u"AA", -1, &font, MakePoint(0, 0), &two), Ok);
  ASSERT_EQ(g.MeasureString(u"AA  ", -1, &font, MakePoint(0, 0), &spaced), Ok);
  ASSERT_EQ(g.MeasureString(u"", -1, &font, MakePoint(0, 0), &empty), Ok);
  EXPECT_GT(one.Width, 16.0f / 3);
  EXPECT_GT(two.Width, one.Width);
  EXPECT_FLOAT_EQ(spaced.Width, two.Width);
  EXPECT_GT(one.Height, 16.0f);
  EXPECT_EQ(empty.Width, 0.0f);
  EXPECT_EQ(empty.Height, 0.0f);
  TGPRectF bold;
  TGPFontFamily fam(u"DejaVu Sans");
  TGPFont boldfont(&fam, 16.0f, FontStyleBold, UnitPixel);
  ASSERT_EQ(g.MeasureString(u"AAAA", -1, &boldfont, MakePoint(0, 0), &bold), Ok);
#ifdef _WIN32
  // The system's font list is in the machine hive, which the tests' sandbox replaces. Wine
  // offers the host's fonts (DejaVu among them); Windows names the file of its substitute.
  std::string file;
  {
    test::RealMachineHive machine;
    file = fam.FontFile();
  }
  if (test::UnderWine()) {
    EXPECT_NE(file.find("DejaVu"), std::string::npos) << file;
  } else {
    EXPECT_FALSE(file.empty());
  }
#else
  EXPECT_NE(fam.FontFile().find("DejaVu"), std::string::npos);
#endif
  // A name the host lacks gets a substitute; an empty one and a bad size are refused.
  TGPFontFamily other(u"No Such Family 123");
  EXPECT_EQ(other.GetLastStatus(), Ok);
  TGPFontFamily none(u"");
  EXPECT_EQ(none.GetLastStatus(), InvalidParameter);
  TGPFont bad(&fam, std::nanf(""), 0, UnitPixel);
  EXPECT_EQ(bad.GetLastStatus(), InvalidParameter);
  EXPECT_EQ(g.MeasureString(u"A", -1, &bad, MakePoint(0, 0), &one), InvalidParameter);
}

// ---------------------------------------------------------------- hostile data

void Put32BE(std::string& S, uint32_t V) {
  for (int i = 3; i >= 0; --i) S.push_back(static_cast<char>(V >> (8 * i)));
}
std::string PngChunk(const char* Type, const std::string& Data, uint32_t Length) {
  std::string c;
  Put32BE(c, Length);
  std::string body = std::string(Type, 4) + Data;
  c += body;
  Put32BE(c, static_cast<uint32_t>(
                 crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  return c;
}
std::string PngHeader(uint32_t W, uint32_t H) {
  std::string ihdr;
  Put32BE(ihdr, W);
  Put32BE(ihdr, H);
  ihdr += std::string("\x08\x06\x00\x00\x00", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr, 13);
}

Status DecodeStatus(const std::string& Bytes) {
  TRaster r;
  TImageHeader h;
  return DecodeImage(reinterpret_cast<const uint8_t*>(Bytes.data()), Bytes.size(), &r, &h);
}

TEST(GdiplusHostile, HugeHeadersAreRefusedBeforeAllocating) {
  EXPECT_EQ(DecodeStatus(PngHeader(100000, 100000)), OutOfMemory);
  auto b = FromBytes(PngHeader(100000, 100000));
  EXPECT_EQ(b->GetLastStatus(), OutOfMemory);
  EXPECT_EQ(b->GetWidth(), 0u);
  // A BMP info header claiming the same.
  std::string bmp = "BM";
  bmp += std::string(12, '\0');
  const uint32_t hdr[] = {40, 100000, 100000};
  bmp.append(reinterpret_cast<const char*>(hdr), sizeof hdr);
  bmp += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0');
  EXPECT_EQ(DecodeStatus(bmp), OutOfMemory);
  // A JPEG frame header of 60000 x 60000 and a GIF screen of 65535 x 65535.
  TGPBitmap small(8, 8, PixelFormat24bppRGB);
  std::string jpg = SaveToMemory(small, ClsidJpegEncoder);
  const size_t sof = jpg.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  jpg.replace(sof + 5, 4, "\xEA\x60\xEA\x60");
  EXPECT_EQ(DecodeStatus(jpg), OutOfMemory);
  EXPECT_EQ(FromBytes(jpg)->GetLastStatus(), OutOfMemory);
  std::string gif = std::string("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00", 13) + ";";
  EXPECT_EQ(DecodeStatus(gif), OutOfMemory);
  // A screen of 1 x 1 whose first image claims 65535 x 65535 is refused as well (Linux: the
  // image leaves the screen; Windows: over the limit before the system's decoder sees it).
  const std::string huge_image = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13) +
                                 std::string("\x2C\x00\x00\x00\x00\xFF\xFF\xFF\xFF\x00", 10) + ";";
  EXPECT_NE(DecodeStatus(huge_image), Ok);
#ifdef _WIN32
  EXPECT_EQ(DecodeStatus(huge_image), OutOfMemory);
#endif
}

TEST(GdiplusHostile, CutAndOversizedPngChunksFail) {
  auto b = PatternBitmap(30, 30);
  const std::string png = SaveToMemory(*b, ClsidPngEncoder);
  for (size_t cut : {size_t{20}, size_t{40}, png.size() / 2, png.size() - 13}) {
    auto img = FromBytes(png.substr(0, cut));
    TGPBitmap dst(30, 30);
    TGPGraphics g(&dst);
    const Status header = img->GetLastStatus();
    if (header == Ok) {
      EXPECT_NE(g.DrawImage(img.get(), 0, 0, 30, 30), Ok) << cut;
      EXPECT_EQ(img->GetWidth(), 0u);  // inert once the decode failed
    }
  }
  // A chunk claiming 2 GiB right after the header.
  std::string big = PngHeader(10, 10);
  Put32BE(big, 0x80000000u);
  big += "IDAT";
  EXPECT_NE(DecodeStatus(big), Ok);
  std::string chunk = PngHeader(10, 10);
  Put32BE(chunk, 0x7FFFFFF0u);
  chunk += "tEXt" + std::string(100, 'a');
  EXPECT_NE(DecodeStatus(chunk), Ok);
}

TEST(GdiplusHostile, JpegCutInHeadersFailsCutInScanDecodesGrey) {
  TGPBitmap b(64, 64, PixelFormat24bppRGB);
  TGPGraphics g(&b);
  g.Clear(0xFF000000);
  uint32_t q = 90;
  const TEncoderParameters p = Quality(q);
  const std::string jpg = SaveToMemory(b, ClsidJpegEncoder, &p);
  EXPECT_NE(DecodeStatus(jpg.substr(0, 100)), Ok);
  const size_t sos = jpg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  TRaster r;
  TImageHeader h;
  const std::string cut = jpg.substr(0, sos + 20);
  const Status s = DecodeImage(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &r, &h);
  if (test::UnderWine()) {
    // Wine's GDI+ refuses a JPEG cut inside its scan data.
    EXPECT_EQ(s, GenericError);
    EXPECT_TRUE(r.Pixels.empty());
  } else {
    // libjpeg-turbo (Linux) decodes it with the rest grey.
    ASSERT_EQ(s, Ok);
    EXPECT_NEAR(r.Row(63)[0 + 4 * 63], 128, 4);  // the rest grey
  }
}

TEST(GdiplusHostile, BmpCutShortFailsOnDecode) {
  auto b = PatternBitmap(20, 20, PixelFormat24bppRGB);
  const std::string bmp = SaveToMemory(*b, ClsidBmpEncoder);
  for (size_t cut : {size_t{10}, size_t{60}, bmp.size() / 2, bmp.size() - 1}) {
    auto img = FromBytes(bmp.substr(0, cut));
    TGPBitmap dst(20, 20);
    TGPGraphics g(&dst);
    if (img->GetLastStatus() == Ok) {
      EXPECT_NE(g.DrawImage(img.get(), 0, 0, 20, 20), Ok) << cut;
    }
    EXPECT_EQ(img->GetWidth(), 0u) << cut;
  }
}

}  // namespace
}  // namespace zuv::gdiplus
