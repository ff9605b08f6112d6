/*
 * Checks JPEG loading, saving and encoding, and how pictures are held and painted. Small computed
 * rasters serve as the source: they are encoded, passed through in-memory streams into the image
 * objects, and compared pixel by pixel within a tolerance, since JPEG is lossy. Bytes are compared
 * exactly only where an image should hand back data it already holds. On hosts other than Windows,
 * an external Python decoder and encoder gives a second opinion, so that an error shared by our
 * own reading and writing does not go unseen.
 */
#include "zuvedazaro/platform/vcl/pictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/hostfiles.h"
#include "support/hostsystem.h"
#ifndef _WIN32
#include "support/hostprogram.h"  // PIL, a Linux program
#endif
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/vcl/icons.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
// Last: on Windows it brings the system's headers.
#include "platform/gdiplus/system_codecs.h"

namespace zuv::vcl {
namespace {

// A smooth W x H picture (no sharp edges, so JPEG keeps it close): B = 4x, G = 4y, R = 128.
gdiplus::TRaster Gradient(int W, int H) {
  // Rows hold four bytes per pixel in the order B, G, R, alpha. The ramps stay smooth only up to
  // 64 pixels a side: 4 * 63 = 252 fits a byte, but 4 * 64 wraps to 0 and makes a sharp edge.
  gdiplus::TRaster r;
  EXPECT_EQ(gdiplus::AllocateRaster(W, H, &r), gdiplus::Ok);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint8_t* p = r.Row(y) + 4 * x;
      p[0] = static_cast<uint8_t>(4 * x);
      p[1] = static_cast<uint8_t>(4 * y);
      p[2] = 128;
      p[3] = 255;
    }
  return r;
}

std::string Jpeg(const gdiplus::TRaster& R, uint32_t Quality = 95) {
  std::string out;
  EXPECT_EQ(gdiplus::EncodeJpeg(R, Quality, &out), gdiplus::Ok);
  return out;
}

void Load(TGraphic& G, const std::string& Data) {
  rtl::TStringStream s(Data);
  G.LoadFromStream(&s);
}

std::string Save(TGraphic& G) {
  rtl::TStringStream s;
  G.SaveToStream(&s);
  return s.DataString();
}

// The largest difference of a colour channel between the image's pixels and the raster's.
int MaxDifference(const TJPEGImage& Image, const gdiplus::TRaster& R) {
  // The raster's size drives the loops, so the image must be at least as large.
  int worst = 0;
  const auto dib = Image.Bitmap()->Bits();
  for (int y = 0; y < R.Height; ++y)
    for (int x = 0; x < R.Width; ++x) {
      // TColor keeps red in the low byte and blue in bits 16 to 23, the reverse of the raster's
      // byte order, hence the crossed pairing with p[0] to p[2].
      const rtl::TColor c = dib->Pixel(x, y);
      const uint8_t* p = R.Row(y) + 4 * x;
      worst = std::max({worst, std::abs(int((c >> 16) & 0xFF) - p[0]),
                        std::abs(int((c >> 8) & 0xFF) - p[1]), std::abs(int(c & 0xFF) - p[2])});
    }
  return worst;
}

TEST(TJPEGImage, LoadsPixelsNearTheSourceAndWritesTheBytesBack) {
  const gdiplus::TRaster source = Gradient(40, 24);
  const std::string file = Jpeg(source);
  TJPEGImage image;
  EXPECT_TRUE(image.Empty());
  Load(image, file);
  EXPECT_EQ(image.Width(), 40);
  EXPECT_EQ(image.Height(), 24);
  EXPECT_EQ(image.Bitmap()->PixelFormat(), pf24bit);
  EXPECT_LE(MaxDifference(image, source), 10);
  EXPECT_EQ(Save(image), file);  // unchanged: the bytes as read
  EXPECT_THROW(image.SetWidth(3), rtl::EInvalidGraphicOperation);
  // Drawn on a bitmap's canvas, at its own size and stretched.
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(80, 48);
  // Unscaled, the picture covers only 40 x 24 of the target, so (60, 30) must keep the white
  // background.
  target.Canvas()->Draw(0, 0, &image);
  EXPECT_EQ(target.Canvas()->Pixels(5, 5), image.Bitmap()->Bits()->Pixel(5, 5));
  EXPECT_EQ(target.Canvas()->Pixels(60, 30), clWhite);
  // The target is exactly twice the image's size, so its last pixel (79, 47) comes from the
  // image's last pixel (39, 23).
  target.Canvas()->StretchDraw({0, 0, 80, 48}, &image);
  EXPECT_EQ(target.Canvas()->Pixels(79, 47), image.Bitmap()->Bits()->Pixel(39, 23));
}

TEST(TJPEGImage, RefusesDataThatIsNoJpegOrThatTheDecoderRefuses) {
  const std::string good = Jpeg(Gradient(16, 16));
  std::string bad_frame = good;
  // The frame header's component count (SOF0 + 9) set to 0.
  const size_t sof = bad_frame.find("\xFF\xC0");
  // Stops here if the marker is absent, because the index below would then be out of range.
  ASSERT_NE(sof, std::string::npos);
  // Offset 9 skips the marker (2 bytes), the segment length (2), the precision (1), the height (2)
  // and the width (2).
  bad_frame[sof + 9] = 0;
  struct Case {
    const char* what;
    std::string data;
  };
  const Case cases[] = {
      {"empty", ""},
      {"a PNG",
       [] {
         std::string png;
         EXPECT_EQ(gdiplus::EncodePng(Gradient(4, 4), false, &png), gdiplus::Ok);
         return png;
       }()},
      {"cut before the scan", good.substr(0, 30)},
      {"bad frame header", bad_frame},
  };
  for (const Case& c : cases) {
    TJPEGImage image;
    // A good picture goes in first, so that a failed load can be seen to keep the old size and
    // bytes.
    Load(image, good);
    EXPECT_THROW(Load(image, c.data), EJPEG) << c.what;
    EXPECT_EQ(image.Width(), 16) << c.what;  // unchanged
    EXPECT_EQ(Save(image), good) << c.what;
  }
  TJPEGImage image;
  EXPECT_EQ(test::MessageOf<EJPEG>([&] { Load(image, "plain text"); }),
            "JPEG image is not valid: not a JPEG file");
  // The failed load above left the new image empty, so there is nothing to save.
  EXPECT_EQ(test::MessageOf<EJPEG>([&] { Save(image); }), "JPEG image is empty");
  // EJPEG is an invalid-graphic error.
  EXPECT_THROW(Load(image, "plain text"), rtl::EInvalidGraphic);
}

TEST(TJPEGImage, NewPixelsAreEncodedAtTheQuality) {
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(32, 16);
  const gdiplus::TRaster source = Gradient(32, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint8_t* p = source.Row(y) + 4 * x;
      // Packs the raster's B, G, R into a TColor: pixel (3, 2) has B = 12, G = 8, R = 128 and
      // becomes 0x0C0880.
      bitmap.Bits()->SetPixel(x, y, static_cast<rtl::TColor>(p[2] | (p[1] << 8) | (p[0] << 16)));
    }
  TJPEGImage image;
  image.Assign(&bitmap);
  EXPECT_EQ(image.Width(), 32);
  // Out-of-range values are clamped, not refused: 500 becomes 100.
  image.SetCompressionQuality(500);
  EXPECT_EQ(image.CompressionQuality(), 100);
  const std::string best = Save(image);
  // Changing the quality after a save must cause a new encoding; handing back the bytes of the
  // first save would make both strings equal.
  image.SetCompressionQuality(5);
  const std::string worst = Save(image);
  if (test::UnderWine()) {
    // Wine's GDI+ ignores the encoder's quality: every JPEG has its default one.
    EXPECT_EQ(worst, best);
  } else {
    EXPECT_LT(worst.size(), best.size());
  }
  TJPEGImage back;
  Load(back, best);
  EXPECT_EQ(back.Width(), 32);
  EXPECT_LE(MaxDifference(back, source), 8);
  // A copy of a JPEG image keeps its bytes.
  TJPEGImage copy;
  copy.Assign(&back);
  EXPECT_EQ(Save(copy), best);
}

#ifndef _WIN32
// This checks the codec against PIL, run as a Linux program: Linux only.
// PIL reads what TJPEGImage writes, and TJPEGImage reads what PIL writes, both near the source.
TEST(TJPEGImage, PilReadsAndWritesTheSamePictures) {
  // A missing PIL fails the test rather than skipping it.
  if (test::RunHost("/usr/bin/python3 -c 'import PIL'").code != 0) {
    GTEST_FAIL() << "python3-pil is not installed";
  }
  test::TempDrive drive;
  const std::string dir = drive.Folder().string();
  const gdiplus::TRaster source = Gradient(40, 24);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(40, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) {
      const uint8_t* p = source.Row(y) + 4 * x;
      bitmap.Bits()->SetPixel(x, y, static_cast<rtl::TColor>(p[2] | (p[1] << 8) | (p[0] << 16)));
    }
  TJPEGImage ours;
  ours.Assign(&bitmap);
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the script opens it.
  std::ofstream(dir + "/ours.jpg", std::ios::binary) << Save(ours);
  // The script rebuilds the gradient's formula in R, G, B order, with 40 x 24 written out, so it
  // must change together with Gradient and the size used here.
  const std::string script =
      "import sys\nfrom PIL import Image\n"
      "d = sys.argv[1]\n"
      "im = Image.open(d + '/ours.jpg')\n"
      "worst = max(abs(a - b) for y in range(24) for x in range(40)"
      " for a, b in zip(im.convert('RGB').getpixel((x, y)), (128, 4 * y, 4 * x)))\n"
      "print(im.format, im.size, worst <= 10)\n"
      "pil = Image.new('RGB', (40, 24))\n"
      "for y in range(24):\n"
      "  for x in range(40): pil.putpixel((x, y), (128, 4 * y, 4 * x))\n"
      "pil.save(d + '/pil.jpg', quality=95)\n";
  std::ofstream(dir + "/check.py") << script;
  const test::HostRun r = test::RunHost("/usr/bin/python3 " + test::ShellQuote(dir + "/check.py") +
                                        " " + test::ShellQuote(dir));
  // The script writes pil.jpg as its last step, so going on after a failure would load a file that
  // may not exist.
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "JPEG (40, 24) True\n");
  TJPEGImage theirs;
  Load(theirs, test::ReadHostFile(dir + "/pil.jpg"));
  EXPECT_EQ(theirs.Width(), 40);
  EXPECT_EQ(theirs.Height(), 24);
  EXPECT_LE(MaxDifference(theirs, source), 10);
}

#endif  // _WIN32

TEST(TPicture, HoldsACopyOfAGraphicOfItsClass) {
  TPicture picture;
  EXPECT_EQ(picture.Graphic(), nullptr);
  EXPECT_EQ(picture.Width(), 0);
  TJPEGImage image;
  Load(image, Jpeg(Gradient(12, 10)));
  picture.SetGraphic(&image);
  ASSERT_NE(picture.Graphic(), nullptr);
  EXPECT_NE(picture.Graphic(), &image);
  EXPECT_EQ(picture.Graphic()->ClassName(), "TJPEGImage");
  EXPECT_EQ(picture.Width(), 12);
  EXPECT_EQ(picture.Height(), 10);
  EXPECT_EQ(Save(*picture.Graphic()), Save(image));
  TPicture other;
  other.Assign(&picture);
  EXPECT_EQ(other.Graphic()->ClassName(), "TJPEGImage");
  EXPECT_NE(other.Graphic(), picture.Graphic());
  // The cast picks the overload that takes a plain pointer; a bare nullptr would also convert to
  // the unique_ptr one.
  picture.SetGraphic(static_cast<TGraphic*>(nullptr));
  EXPECT_EQ(picture.Graphic(), nullptr);
  other.Assign(&picture);
  EXPECT_EQ(other.Graphic(), nullptr);
  // A graphic taken over is the one held.
  auto bitmap = std::make_unique<TBitmap>();
  // Taken before the move, which leaves the unique_ptr null.
  TBitmap* raw = bitmap.get();
  picture.SetGraphic(std::move(bitmap));
  EXPECT_EQ(picture.Graphic(), raw);
}

TEST(TImage, PaintsItsPictureAtTheTopLeftOrStretched) {
  TImage control(nullptr);
  control.SetBounds(0, 0, 20, 20);
  TBitmap target;
  target.SetPixelFormat(pf24bit);
  target.SetSize(20, 20);
  control.PaintTo(target.Canvas());  // no graphic: nothing drawn
  EXPECT_EQ(target.Canvas()->Pixels(0, 0), clWhite);
  TBitmap red;
  red.SetPixelFormat(pf24bit);
  red.SetSize(5, 5);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect({0, 0, 5, 5});
  control.Picture()->SetGraphic(&red);
  control.PaintTo(target.Canvas());
  // (4, 4) is the last pixel of the 5 x 5 picture and (10, 10) lies outside it, which shows that
  // nothing was stretched.
  EXPECT_EQ(target.Canvas()->Pixels(4, 4), clRed);
  EXPECT_EQ(target.Canvas()->Pixels(10, 10), clWhite);
  control.SetStretch(true);
  control.PaintTo(target.Canvas());
  // The far corner of the 20 x 20 control turns red only if the picture fills the whole control.
  EXPECT_EQ(target.Canvas()->Pixels(19, 19), clRed);
}

}  // namespace
}  // namespace zuv::vcl
