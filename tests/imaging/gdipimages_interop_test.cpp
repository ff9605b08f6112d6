// GDIPUtils files against independent tools: ImageMagick's identify reports the JPEG quality
// given, djpeg decodes the JPEG, pngcheck accepts the PNG and PIL reads its pixels, a palette
// PNG with transparency written as 24-bit BMP is PIL's RGBA composited over black, and a
// gradient resized to half its size is close to PIL's box filter.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "support/hostfiles.h"
#include "support/hostprogram.h"
#include "support/tempdrive.h"
#include "zuvedazaro/GDIPUtils.h"

namespace zuv::GDIPUtils {
namespace {

// Blue grows with x, green with y and red along the diagonal, so swapped channels or axes show. W
// and H must be at least 2, or W - 1 or H - 1 would be a zero divisor.
std::unique_ptr<vcl::TBitmap> Gradient(int W, int H) {
  auto b = std::make_unique<vcl::TBitmap>();
  b->SetPixelFormat(vcl::pf24bit);
  b->SetWidth(W);
  b->SetHeight(H);
  for (int y = 0; y < H; ++y) {
    uint8_t* row = b->ScanLine(y);
    for (int x = 0; x < W; ++x) {
      row[3 * x] = static_cast<uint8_t>(x * 255 / (W - 1));
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / (H - 1));
      row[3 * x + 2] = static_cast<uint8_t>((x + y) * 255 / (W + H - 2));
    }
  }
  return b;
}

// Runs the script inside Dir, so scripts name their files without a path. The check is an EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value; callers go on with
// whatever was printed.
std::string Pil(const std::string& Script, const std::filesystem::path& Dir) {
  test::WriteHostFile(Dir / "s.py", Script);
  const auto r = test::RunHost("cd " + test::ShellQuote(Dir.string()) + " && /usr/bin/python3 s.py", true);
  EXPECT_EQ(r.code, 0) << "python3 with PIL must be installed: " << r.out;
  return r.out;
}

TEST(GdipImagesInterop, JpegQualityAndDecodersAgree) {
  test::TempDrive drive;
  auto b = Gradient(64, 48);
  for (uint32_t q : {50u, 90u}) {
    GPBmp2Jpg(b.get(), "C:\\g.jpg", q);
    const std::string f = drive.Host("g.jpg").string();
    // identify works the quality out from the file itself, so the number passed to GPBmp2Jpg must
    // really have shaped the JPEG.
    const auto id = test::RunHost("identify -format '%w %h %Q' " + test::ShellQuote(f));
    EXPECT_EQ(id.out, "64 48 " + std::to_string(q)) << "imagemagick must be installed";
    const auto dj = test::RunHost("djpeg -pnm " + test::ShellQuote(f));
    ASSERT_EQ(dj.code, 0) << "djpeg must be installed";
    // Mean difference from the source is small on a smooth gradient.
    const size_t body = dj.out.size() - 64 * 48 * 3;
    // The pixels are the last 64 * 48 * 3 = 9216 bytes of djpeg's output, so body skips the text
    // header without parsing it. PPM stores red first and ScanLine blue first, hence the index 2 -
    // c.
    double sum = 0;
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x)
        for (int c = 0; c < 3; ++c)
          sum += std::abs(int{static_cast<uint8_t>(dj.out[body + (y * 64 + x) * 3 + c])} -
                          b->ScanLine(y)[3 * x + 2 - c]);
    EXPECT_LT(sum / (64 * 48 * 3), 8.0);
  }
}

TEST(GdipImagesInterop, PngIsCleanAndPilReadsTheBitmapsPixels) {
  test::TempDrive drive;
  auto b = Gradient(33, 21);
  GPBmp2Png(b.get(), "C:\\g.png");
  const std::string f = drive.Host("g.png").string();
  const auto pc = test::RunHost("pngcheck -v " + test::ShellQuote(f));
  EXPECT_EQ(pc.code, 0) << "pngcheck must be installed: " << pc.out;
  // A tIME chunk holds a modification time; without one the file does not depend on when it was
  // written.
  EXPECT_EQ(pc.out.find("tIME"), std::string::npos);
  const std::string out = Pil(
      "from PIL import Image\nim = Image.open('g.png').convert('RGB')\n"
      "print(''.join('%02x%02x%02x' % im.getpixel((x, y)) for y in range(im.size[1]) for x in range(im.size[0])))\n",
      drive.Folder());
  std::string want;
  char buf[8];
  for (int y = 0; y < 21; ++y)
    for (int x = 0; x < 33; ++x) {
      const uint8_t* p = b->ScanLine(y) + 3 * x;
      // The row holds blue, green, red; the digits are turned round to match PIL's RGB order.
      std::snprintf(buf, sizeof buf, "%02x%02x%02x", p[2], p[1], p[0]);
      want += buf;
    }
  // Python's print ends with a line break, so only the expected length is compared.
  EXPECT_EQ(out.substr(0, want.size()), want);
}

TEST(GdipImagesInterop, PalettePngWithTransparencyAs24BitBmpIsCompositedOverBlack) {
  test::TempDrive drive;
  // Pixel values stay below 40, and those 40 palette entries get alpha 0, 128 and 255 in turn, so
  // clear, half and solid pixels all occur. The script saves the PNG under test and PIL's own RGBA
  // reading of it.
  Pil("from PIL import Image\nim = Image.new('P', (12, 9))\n"
      "im.putpalette([i * 3 % 256 for i in range(768)])\n"
      "im.putdata([(x * 7 + y * 5) % 40 for y in range(9) for x in range(12)])\n"
      "im.save('p.png', transparency=bytes([0, 128, 255] * 14)[:40])\n"
      "rgba = Image.open('p.png').convert('RGBA')\n"
      "open('p.rgba', 'wb').write(rgba.tobytes())\n",
      drive.Folder());
  const std::string png = drive.Get("p.png");
  rtl::TMemoryStream src, dst;
  src.WriteBuffer(png.data(), static_cast<int32_t>(png.size()));
  // Writing leaves the position at the end; it has to go back so that reading begins at the first
  // byte.
  src.SetPosition(0);
  SaveImageStreamAsBitmap(&src, &dst, gdiplus::PixelFormat24bppRGB);
  dst.SaveToFile("C:\\p.bmp");
  const std::string bmp_rgb = Pil(
      "from PIL import Image\nim = Image.open('p.bmp')\nprint(im.mode)\n"
      "print(im.tobytes().hex())\n", drive.Folder());
  // The first line is the mode, four characters with its line break; the hex digits start right
  // after it.
  ASSERT_EQ(bmp_rgb.substr(0, 4), "RGB\n");
  const std::string rgba = drive.Get("p.rgba");
  const std::string hex = bmp_rgb.substr(4);
  for (size_t i = 0; i < 12 * 9; ++i) {
    const int a = static_cast<uint8_t>(rgba[4 * i + 3]);
    for (int c = 0; c < 3; ++c) {
      // Over black only colour times alpha remains, rounded: 200 at alpha 128 gives (25600 + 127)
      // / 255 = 100. The tolerance of 1 below allows for another way of rounding.
      const int want = (static_cast<uint8_t>(rgba[4 * i + c]) * a + 127) / 255;
      const int got = std::stoi(hex.substr((3 * i + c) * 2, 2), nullptr, 16);
      ASSERT_NEAR(got, want, 1) << i;
    }
  }
}

TEST(GdipImagesInterop, HalfSizeResizeIsCloseToPilsBoxFilter) {
  test::TempDrive drive;
  auto b = Gradient(64, 64);
  // A lossless copy of the same gradient, so that PIL shrinks the very pixels the resize gets.
  GPBmp2Png(b.get(), "C:\\src.png");
  std::unique_ptr<TGPImage> image;
  std::unique_ptr<rtl::TStream> stream;
  LoadFromBmp(image, stream, b.get());
  GPResizeImage(image.get(), 32, 32, "C:\\half.png", itPng, 100);
  const std::string out = Pil(
      "from PIL import Image, ImageChops, ImageStat\n"
      "ours = Image.open('half.png').convert('RGB')\n"
      "ref = Image.open('src.png').convert('RGB').resize((32, 32), Image.BOX)\n"
      "d = ImageChops.difference(ours, ref)\n"
      "print(max(e[1] for e in d.getextrema()), max(ImageStat.Stat(d).mean))\n",
      drive.Folder());
  // Starting values that fail the limits below; the scan must replace both of them.
  int worst = 999;
  double mean = 99;
  ASSERT_EQ(std::sscanf(out.c_str(), "%d %lf", &worst, &mean), 2) << out;
  // worst is the largest error of a single channel value, mean the highest channel average, so a
  // slight shift of the whole image fails even if no pixel is far off.
  EXPECT_LE(worst, 3);
  EXPECT_LT(mean, 1.0);
}

}  // namespace
}  // namespace zuv::GDIPUtils
