// GDIPUtils pixel filters: the formulas' edge values, the reliefs against the literal
// bordered-copy form, the histogram with 64-bit sums, the guards on Depth, Angle and empty
// images, and both front-ends.
#include "zuvedazaro/imaging/gdipfilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/math.h"

namespace zuv::GDIPUtils {
namespace {

// Random bytes in rows of w * 4 without padding. The same size and seed give the same pixels, and
// a copy has its own, so a test can keep the input while a kernel overwrites the copy.
struct Image {
  uint32_t w, h;
  std::vector<uint8_t> px;
  Image(uint32_t W, uint32_t H, uint32_t Seed = 1) : w(W), h(H), px(size_t{W} * H * 4) {
    std::mt19937 rng(Seed);
    for (auto& b : px) b = static_cast<uint8_t>(rng());
  }
  // A view, not a copy: kernels write straight into px, so the Image has to outlive the result.
  TBitmapData Data() {
    TBitmapData d;
    d.Width = w;
    d.Height = h;
    d.Stride = static_cast<int32_t>(w * 4);
    d.Scan0 = px.data();
    return d;
  }
};

// The array is taken by reference, so the kernel's result appears in the caller's variable.
TBitmapData OnePixel(uint8_t (&P)[4]) {
  TBitmapData d;
  d.Width = d.Height = 1;
  d.Stride = 4;
  d.Scan0 = P;
  return d;
}

// Pure red gives (306 * 255 + 512) >> 10 = 76, pure green 150 and pure blue 29. The fourth byte,
// alpha, must come through unchanged.
TEST(GdipFilters, GreyInvertAndTwoLevels) {
  struct {
    uint8_t b, g, r, want;
  } grey[] = {{255, 255, 255, 255}, {0, 0, 255, 76}, {0, 255, 0, 150}, {255, 0, 0, 29}};
  for (const auto& c : grey) {
    uint8_t p[4] = {c.b, c.g, c.r, 9};
    GrayKernel(OnePixel(p));
    EXPECT_EQ(p[0], c.want);
    EXPECT_EQ(p[2], c.want);
    EXPECT_EQ(p[3], 9);
  }
  Image im(7, 5);
  const auto orig = im.px;
  InvertKernel(im.Data());
  EXPECT_EQ(im.px[3], orig[3]);
  EXPECT_EQ(im.px[0], 255 - orig[0]);
  // Inverting twice must give back every byte.
  InvertKernel(im.Data());
  EXPECT_EQ(im.px, orig);
  // Only blue decides, since green 200 and red 255 are above the threshold even where 0 is wanted.
  // The comparison is strict, and only the low byte of the threshold counts: 384 acts as 128.
  struct {
    uint8_t b;
    uint32_t t;
    uint8_t want;
  } two[] = {{128, 128, 0}, {129, 128, 255}, {0, 128, 0}, {129, 384, 255}, {128, 384, 0}};
  for (const auto& c : two) {
    uint8_t p[4] = {c.b, 200, 255, 1};
    TwoValuesKernel(OnePixel(p), c.t);
    EXPECT_EQ(p[0], c.want);
    EXPECT_EQ(p[1], c.want);
  }
}

// For {100, 0, 128, 128} the factor is 65025 / 127 - 255 = 257, so -28 * 257 / 255 = -28 and 100
// becomes 72. Contrast 255 would make the divisor 0; there the filter is a plain threshold with
// 255 from T upwards. Contrast -255 turns each value into T.
TEST(GdipFilters, BrightnessAndContrastRules) {
  struct {
    uint8_t v;
    int32_t b, c, t;
    uint8_t want;
  } cases[] = {
      {100, 50, 0, 999, 150},  {250, 50, 0, 0, 255},  {10, -50, 0, 0, 0},
      {127, 0, 255, 128, 0},   {128, 0, 255, 128, 255}, {200, 0, 128, 128, 255},
      {100, 0, 128, 128, 72},  {17, 0, -255, 90, 90},   {240, 0, -255, 90, 90},
      {200, 0, 255, -1, 0},  // unsigned comparison: a negative T makes every value 0
      {100, INT32_MAX, 0, 0, 0},  // wraps to a negative value, raised to 0
  };
  for (const auto& c : cases) {
    uint8_t p[4] = {c.v, c.v, c.v, 7};
    BrightnessContrastKernel(OnePixel(p), c.b, c.c, c.t);
    EXPECT_EQ(p[0], c.want) << int{c.v} << " " << c.b << " " << c.c << " " << c.t;
    EXPECT_EQ(p[3], 7);
  }
}

TEST(GdipFilters, HistogramAverageUses64BitSums) {
  TGraySums s{};
  s[0] = 1;
  s[255] = 1;
  EXPECT_EQ(GdipAverageGray(s), 128);  // 127.5 to even
  s.fill(0);
  s[255] = 20000000;  // 255 x 2e7 passes 2^32
  EXPECT_EQ(GdipAverageGray(s), 255);
  s.fill(0);
  // Without a pixel the average would be 0 / 0; that raises instead of returning a number.
  EXPECT_THROW(GdipAverageGray(s), rtl::EInvalidOp);
  Image im(9, 4);
  // Passed on without being cleared here: the kernel has to set the bins itself, or the total
  // below would be off.
  TGraySums h;
  SumGrayKernel(im.Data(), h);
  uint64_t n = 0;
  for (auto v : h) n += v;
  // Each of the 9 x 4 pixels falls into exactly one bin.
  EXPECT_EQ(n, 36u);
}

// The literal form: a bordered copy of (W + 2R) x (H + 2R) pixels and direct neighbour reads
// (the copy gets one extra column and row so the weight-0 reads stay inside).
struct Bordered {
  // bw and bh include the border of R on both sides, but a stored row is bw + 1 pixels long.
  int64_t R, bw, bh;
  std::vector<uint8_t> px;
  Bordered(const Image& I, int64_t Rad) : R(Rad), bw(I.w + 2 * Rad), bh(I.h + 2 * Rad) {
    px.resize(static_cast<size_t>((bw + 1) * (bh + 1) * 4));
    for (int64_t y = 0; y <= bh; ++y)
      for (int64_t x = 0; x <= bw; ++x) {
        // Clamping repeats the edge pixels outwards: with R = 2, columns 0 to 2 of the copy all
        // show source column 0. The image needs at least one pixel, or the upper limit would lie
        // below the lower one.
        const int64_t sx = std::clamp<int64_t>(x - R, 0, I.w - 1),
                      sy = std::clamp<int64_t>(y - R, 0, I.h - 1);
        std::copy_n(&I.px[static_cast<size_t>((sy * I.w + sx) * 4)], 4,
                    &px[static_cast<size_t>((y * (bw + 1) + x) * 4)]);
      }
  }
  // X and Y are 16.16 fixed point in the bordered copy, and the upper 8 bits of the fraction are
  // the weights. The weights add up to 255 * 255 = 65025, yet the shift divides by 65536, so a
  // flat 90 is read as 89. The kernels have to show the same small loss to match.
  int32_t Sample(int64_t X, int64_t Y, int c) const {
    const int64_t ix = X >> 16, iy = Y >> 16;
    const uint32_t fx = static_cast<uint32_t>((X & 0xFFFF) >> 8), fy = static_cast<uint32_t>((Y & 0xFFFF) >> 8);
    auto at = [&](int64_t x, int64_t y) { return uint32_t{px[static_cast<size_t>((y * (bw + 1) + x) * 4 + c)]}; };
    return static_cast<int32_t>((at(ix, iy) * (255 - fx) * (255 - fy) + at(ix + 1, iy) * fx * (255 - fy) +
                                 at(ix, iy + 1) * (255 - fx) * fy + at(ix + 1, iy + 1) * fx * fy) >> 16);
  }
};

void Dir(float Angle, int64_t Scale, int64_t& Dx, int64_t& Dy) {
  // The angle is narrowed to float before sine and cosine, which can move the rounded step
  // slightly. At Scale 65536, 90 degrees gives the step (0, 65536).
  const auto t = static_cast<float>(static_cast<long double>(Angle) * std::numbers::pi_v<long double> / 180);
  Dx = rtl::Round(std::cos(static_cast<long double>(t)) * Scale);
  Dy = rtl::Round(std::sin(static_cast<long double>(t)) * Scale);
}

Image LiteralGrey(const Image& I, float Angle, uint32_t D, uint32_t A) {
  if (D == 0) D = 1;
  // Half the depth, rounded up: the farthest distance a sample lies from its pixel, and so the
  // border needed.
  const int64_t R = (D + 1) >> 1;
  Bordered b(I, R);
  int64_t dx, dy;
  // 32768 is half a pixel in 16.16, so the two samples lie D / 2 to either side and D apart.
  Dir(Angle, int64_t{D} * 32768, dx, dy);
  // The amount in percent, capped at 500, as a factor in 128ths: 150 gives 192.
  const int32_t K = static_cast<int32_t>(std::min<uint32_t>(A, 500) * 128 / 100);
  Image out = I;
  for (uint32_t y = 0; y < I.h; ++y)
    for (uint32_t x = 0; x < I.w; ++x) {
      const int64_t X = (x + R) << 16, Y = (y + R) << 16;
      for (int c = 0; c < 3; ++c) {
        // With K = 192 a difference of 10 becomes (10 * 192) >> 7 = 15, hence 143. Equal samples
        // give the mid-grey 128.
        const int32_t v = (((b.Sample(X - dx, Y - dy, c) - b.Sample(X + dx, Y + dy, c)) * K) >> 7) + 128;
        out.px[(size_t{y} * I.w + x) * 4 + c] = static_cast<uint8_t>(std::clamp(v, 0, 255));
      }
    }
  return out;
}

Image LiteralSolid(const Image& I, float Angle, uint32_t D, uint32_t Color) {
  if (D == 0) D = 1;
  const int64_t R = (D + 1) >> 1;
  Image g = I;
  GrayKernel(g.Data());
  Bordered b(g, R);
  int64_t dx, dy;
  Dir(Angle, 65536, dx, dy);
  // D samples from k0 to k1 - 1 are averaged and the one at k1 is subtracted. Depth 5 averages
  // steps -2 to 2 and subtracts step 3.
  const int64_t k0 = -static_cast<int64_t>(D >> 1), k1 = D + k0;
  Image out = I;
  for (uint32_t y = 0; y < I.h; ++y)
    for (uint32_t x = 0; x < I.w; ++x) {
      const int64_t X = (x + R) << 16, Y = (y + R) << 16;
      int64_t s = 0;
      // Reading channel 0 is enough, as GrayKernel has made the three colours equal.
      for (int64_t k = k0; k < k1; ++k) s += b.Sample(X + k * dx, Y + k * dy, 0);
      const int64_t v = s / D - b.Sample(X + k1 * dx, Y + k1 * dy, 0);
      for (int c = 0; c < 3; ++c)
        out.px[(size_t{y} * I.w + x) * 4 + c] =
            static_cast<uint8_t>(std::clamp<int64_t>(((Color >> (8 * c)) & 0xFF) + v, 0, 255));
    }
  return out;
}

// Depth 20 needs a border of 10, more than the 9 rows of the image, so samples far outside are
// compared too.
TEST(GdipFilters, ReliefsEqualTheBorderedCopyForm) {
  for (const float angle : {0.0f, 45.0f, 90.0f, 180.0f, 200.0f, 315.0f})
    for (const uint32_t depth : {0u, 1u, 2u, 5u, 8u, 20u}) {
      // The seed depends on the depth, which gives each depth its own noise.
      Image im(13, 9, depth + 7);
      Image grey = im;
      GraySculptureKernel(grey.Data(), angle, depth, 150);
      EXPECT_EQ(grey.px, LiteralGrey(im, angle, depth, 150).px) << angle << " " << depth;
      Image solid = im;
      SolidSculptureKernel(solid.Data(), angle, depth, 0xFF336699, nullptr);
      EXPECT_EQ(solid.px, LiteralSolid(im, angle, depth, 0xFF336699).px) << angle << " " << depth;
    }
}

TEST(GdipFilters, ReliefEdgeValues) {
  Image flat(6, 6);
  // Each fourth byte is alpha, set apart from the colours so that a kernel writing to it would be
  // noticed.
  for (size_t i = 0; i < flat.px.size(); ++i) flat.px[i] = i % 4 == 3 ? 200 : 90;
  Image g = flat;
  GraySculptureKernel(g.Data(), 30, 4, 100);
  EXPECT_EQ(g.px[0], 128);
  EXPECT_EQ(g.px[3], 200);
  Image any(6, 6, 3), any2 = any;
  // Amount 0 wipes out every difference, so even noise turns into 128. Index 4 * 7 + 1 is the
  // green of pixel (1,1).
  GraySculptureKernel(any.Data(), 30, 4, 0);
  EXPECT_EQ(any.px[4 * 7 + 1], 128);
  // An amount of 900 must act like the cap of 500, tested on the same noise.
  GraySculptureKernel(any2.Data(), 30, 4, 900);
  Image any3(6, 6, 3);
  GraySculptureKernel(any3.Data(), 30, 4, 500);
  EXPECT_EQ(any2.px, any3.px);
  Image s = flat;
  SolidSculptureKernel(s.Data(), 10, 3, 0xFF102030, nullptr);
  EXPECT_EQ(s.px[0], 0x30);  // S div D equals L: the base colour
  EXPECT_EQ(s.px[2], 0x10);
  Image d0(5, 5, 9), d1 = d0;
  // Depth 0 is treated as depth 1; the mean over D samples could not be formed otherwise.
  SolidSculptureKernel(d0.Data(), 60, 0, 0xFF808080, nullptr);
  SolidSculptureKernel(d1.Data(), 60, 1, 0xFF808080, nullptr);
  EXPECT_EQ(d0.px, d1.px);
}

TEST(GdipFilters, TextureTilesByPowersOfTwo) {
  Image tex(100, 3);
  // Blue holds the column number, so the result tells which texture column was used.
  for (uint32_t x = 0; x < 100; ++x)
    for (uint32_t y = 0; y < 3; ++y) tex.px[(y * 100 + x) * 4] = static_cast<uint8_t>(x);
  // A flat image has no relief, so the texture comes through unchanged.
  Image flat(130, 2);
  for (auto& b : flat.px) b = 50;
  const TBitmapData t = tex.Data();
  SolidSculptureKernel(flat.Data(), 0, 1, 0, &t);
  // Column x takes texture column (x + R) mod 64 (R = 1).
  EXPECT_EQ(flat.px[0 * 4], 1);
  // Of the 100 texture columns only 64 repeat: column 63 takes 64 mod 64 = 0 and column 100 takes
  // 101 mod 64 = 37.
  EXPECT_EQ(flat.px[63 * 4], 0);
  EXPECT_EQ(flat.px[100 * 4], 37);
  // A texture without pixels is the mid-grey solid relief.
  Image a(8, 8, 4), b = a;
  TBitmapData none;
  SolidSculptureKernel(a.Data(), 30, 3, 0, &none);
  SolidSculptureKernel(b.Data(), 30, 3, 0xFF808080, nullptr);
  EXPECT_EQ(a.px, b.px);
}

TEST(GdipFilters, GuardsOnDepthAngleAndEmptyImages) {
  Image im(4, 4);
  // One above the limit raises; the limit itself is run below.
  EXPECT_THROW(GraySculptureKernel(im.Data(), 0, MaxReliefDepth + 1, 100), rtl::ERangeError);
  EXPECT_THROW(SolidSculptureKernel(im.Data(), std::nanf(""), 3, 0, nullptr), rtl::EInvalidOp);
  EXPECT_THROW(GraySculptureKernel(im.Data(), INFINITY, 3, 100), rtl::EInvalidOp);
  // The largest depth works, reading only inside the image (the sanitizer build checks).
  GraySculptureKernel(im.Data(), 33, MaxReliefDepth, 100);
  // A view without pixels must pass through the kernels without an exception, and the histogram
  // must still come back cleared.
  TBitmapData empty;
  GrayKernel(empty);
  GraySculptureKernel(empty, 10, 5, 100);
  TGraySums h;
  SumGrayKernel(empty, h);
  EXPECT_EQ(h[0], 0u);
}

TEST(GdipFilters, RowsAreWalkedByStride) {
  // Two rows of 2 pixels, 4 bytes of padding after each: the padding is never touched.
  std::vector<uint8_t> buf(2 * 12, 0x55);
  TBitmapData d;
  d.Width = 2;
  d.Height = 2;
  d.Stride = 12;
  d.Scan0 = buf.data();
  InvertKernel(d);
  GrayKernel(d);
  TwoValuesKernel(d, 10);
  GraySculptureKernel(d, 10, 3, 100);
  // Two pixels fill bytes 0 to 7, which leaves 8 to 11 of each 12-byte row as padding.
  for (int r = 0; r < 2; ++r)
    for (int k = 8; k < 12; ++k) EXPECT_EQ(buf[r * 12 + k], 0x55);
}

TEST(GdipFilters, FrontEndsOnBothBitmapKinds) {
  gdiplus::TGPBitmap b(3, 2);
  // GDI+ colours are ARGB, so this is opaque blue; the other five pixels stay transparent black.
  b.SetPixel(0, 0, 0xFF0000FF);
  GdipGray(&b);
  uint32_t c = 0;
  b.GetPixel(0, 0, &c);
  EXPECT_EQ(c, 0xFF1D1D1Du);  // pure blue -> 29
  EXPECT_EQ(GdipAverageGray(&b), 5);  // (29 + 0 x 5) / 6 rounds to 5
  GdipInvert(&b);
  b.GetPixel(0, 0, &c);
  // 255 - 29 = 226 = 0xE2, with alpha left at 0xFF.
  EXPECT_EQ(c, 0xFFE2E2E2u);
  // The same bitmap as texture cannot be locked twice: nothing runs, nothing stays locked.
  GdipTextureSculpture(&b, 0, 3, &b);
  b.GetPixel(0, 0, &c);
  EXPECT_EQ(c, 0xFFE2E2E2u);
  GdipTwoValues(&b, 100);
  b.GetPixel(0, 0, &c);
  EXPECT_EQ(c, 0xFFFFFFFFu);

  vcl::TBitmap v;
  v.SetPixelFormat(vcl::pf24bit);
  v.SetWidth(3);
  v.SetHeight(2);
  v.Canvas()->SetPixels(0, 1, 0xFF0000);  // blue
  BitmapGray(&v);
  // The front-end changes the bitmap's own format, so the caller's 24-bit bitmap has 4 bytes per
  // pixel from here on.
  EXPECT_EQ(v.PixelFormat(), vcl::pf32bit);
  EXPECT_EQ(v.Canvas()->Pixels(0, 1), 0x1D1D1Du);
  EXPECT_EQ(v.ScanLine(1)[3], 0);  // 24 -> 32 sets alpha 0, and the filters keep it
  const TBitmapData d = GetImageData(&v);
  // Scan0 is the last row of the two, not the first: in a bottom-up bitmap that row has the lowest
  // address.
  EXPECT_EQ(d.Scan0, v.ScanLine(1));
  vcl::TBitmap empty;
  // Bitmaps without a size are accepted; the check is that neither call raises.
  BitmapInvert(&empty);
  BitmapGraySculpture(&empty, 0, 3, 100);
}

}  // namespace
}  // namespace zuv::GDIPUtils
