/*
 * Applies in-place colour filters and relief effects to 32-bit pixels and gathers grey histograms.
 * The kernels that change pixels write blue, green and red through a TBitmapData and leave the
 * alpha byte alone. Gdip wrappers lock a GDI+ bitmap through OnLocked and skip the kernel when the
 * lock fails, while Bitmap wrappers get the same kind of view from GetImageData, which converts to
 * 32 bits first. That view starts at the bottom row, so the Bitmap relief wrappers mirror the
 * angle. Both relief kernels read from a copy taken beforehand, because an output pixel depends on
 * neighbours that the loop overwrites.
 */
#include "zuvedazaro/imaging/gdipfilters.h"

#include <algorithm>
#include <bit>
#include <string>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/math.h"

namespace zuv::GDIPUtils {

namespace {

using gdiplus::TGPBitmap;

// Y is widened and Stride stays signed, so large offsets do not overflow 32 bits and a negative
// stride steps back through memory.
uint8_t* RowOf(const TBitmapData& D, uint32_t Y) noexcept {
  return static_cast<uint8_t*>(D.Scan0) + static_cast<ptrdiff_t>(Y) * D.Stride;
}
bool Empty(const TBitmapData& D) noexcept { return D.Width == 0 || D.Height == 0 || !D.Scan0; }
uint8_t Clamp8(int64_t V) noexcept { return static_cast<uint8_t>(std::clamp<int64_t>(V, 0, 255)); }

// 32-bit wrapping arithmetic of the formulas.
int32_t Add32(int32_t A, int32_t B) noexcept {
  // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(A) + static_cast<uint32_t>(B));
}
int32_t Sub32(int32_t A, int32_t B) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(A) - static_cast<uint32_t>(B));
}
int32_t Mul32(int32_t A, int32_t B) noexcept {
  return static_cast<int32_t>(static_cast<uint32_t>(A) * static_cast<uint32_t>(B));
}

// The unit step of the relief direction scaled by Scale (16.16), with the angle rounded to
// single precision as radians.
void Direction(float Angle, int64_t Scale, int64_t* Dx, int64_t* Dy) {
  // The check comes first because the cosine or sine of an infinity or NaN is NaN, which has no
  // integer step. Angle 0 with Scale 98304 gives (98304, 0), one and a half pixels along x.
  if (!std::isfinite(Angle)) rtl::RaiseInvalidOp();
  const auto theta =
      static_cast<float>(static_cast<rtl::Extended>(Angle) * std::numbers::pi_v<long double> / 180);
  *Dx = rtl::Round(std::cos(static_cast<rtl::Extended>(theta)) * Scale);
  *Dy = rtl::Round(std::sin(static_cast<rtl::Extended>(theta)) * Scale);
}

uint32_t CheckedDepth(uint32_t Depth) {
  if (Depth > MaxReliefDepth)
    throw rtl::ERangeError("Relief depth " + std::to_string(Depth) + " is over " +
                           std::to_string(MaxReliefDepth));
  // Depth 0 acts as 1, which also keeps the division by depth in SolidSculptureKernel defined.
  return Depth == 0 ? 1 : Depth;
}

// Coordinates of the bordered copy (border R) mapped onto the unpadded image, one table per
// axis: entry i is clamp(i - R, 0, N - 1) for i in 0 .. N + 2R (one past the copy's end, which
// the bilinear sample touches only with weight 0).
std::vector<uint32_t> ClampMap(uint32_t N, int64_t R) {
  // N must be at least 1; both relief kernels return on an empty image before building a map. For
  // N = 4 and R = 2 the table is 0 0 0 1 2 3 3 3 3 3, so edge pixels repeat into the border
  // without it being stored.
  std::vector<uint32_t> m(static_cast<size_t>(N + 2 * R + 2));
  for (size_t i = 0; i < m.size(); ++i)
    m[i] = static_cast<uint32_t>(std::clamp<int64_t>(static_cast<int64_t>(i) - R, 0, N - 1));
  return m;
}

// Split floors to the pixel index and keeps the top 8 of the 16 fraction bits: 0x28000, which is
// 2.5, gives index 2 and weight 128.
struct Sampler {
  std::vector<uint32_t> cols, rows;
  // Bilinear weights of a 16.16 position inside the bordered copy.
  static void Split(int64_t P, int64_t* I, uint32_t* F) noexcept {
    *I = P >> 16;
    *F = static_cast<uint32_t>((P & 0xFFFF) >> 8);
  }
};

// A copy of the image's pixels, unpadded: W x H pixels of 4 bytes, rows contiguous.
std::vector<uint8_t> CopyPixels(const TBitmapData& D) {
  std::vector<uint8_t> c(static_cast<size_t>(D.Width) * D.Height * 4);
  for (uint32_t y = 0; y < D.Height; ++y)
    std::copy_n(RowOf(D, y), size_t{D.Width} * 4, c.data() + size_t{y} * D.Width * 4);
  return c;
}

// Runs Kernel on a GDI+ bitmap locked whole, unlocking on every path.
template <class Fn>
void OnLocked(TGPBitmap* Bitmap, Fn Kernel) {
  if (!Bitmap) return;
  TBitmapData d;
  const gdiplus::TGPRect r{0, 0, static_cast<int32_t>(Bitmap->GetWidth()),
                           static_cast<int32_t>(Bitmap->GetHeight())};
  // A failed lock is silent: the bitmap stays as it was and Kernel, with its argument checks, does
  // not run.
  if (Bitmap->LockBits(r, gdiplus::ImageLockModeRead | gdiplus::ImageLockModeWrite,
                       gdiplus::PixelFormat32bppARGB, &d) != gdiplus::Ok)
    return;
  // The guard is built only after a successful lock, and its destructor unlocks even when Kernel
  // throws, as the relief kernels do for a depth out of range.
  struct Unlock {
    TGPBitmap* b;
    TBitmapData* d;
    ~Unlock() { b->UnlockBits(d); }
  } unlock{Bitmap, &d};
  Kernel(d);
}

}  // namespace

void GrayKernel(const TBitmapData& D) {
  if (Empty(D)) return;
  for (uint32_t y = 0; y < D.Height; ++y) {
    uint8_t* p = RowOf(D, y);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) {
      const auto g = static_cast<uint8_t>(GrayLevel(p[0], p[1], p[2]));
      p[0] = p[1] = p[2] = g;
    }
  }
}

void InvertKernel(const TBitmapData& D) {
  if (Empty(D)) return;
  // The sizes in locals: the pixel stores could otherwise change D as far as the compiler
  // knows, which keeps the loop from being vectorised.
  const uint32_t width = D.Width, height = D.Height;
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* p = RowOf(D, y);
    // Whole pixels as 32-bit words (little-endian B, G, R, A): XOR 0x00FFFFFF.
    for (uint32_t x = 0; x < width; ++x, p += 4) {
      uint32_t v;
      std::memcpy(&v, p, 4);
      // The zero top byte of the mask keeps alpha; a colour byte of 10 becomes 245.
      v ^= 0x00FFFFFFu;
      std::memcpy(p, &v, 4);
    }
  }
}

// Only the first byte, blue, is compared, so the result follows the grey level when the image has
// been greyed beforehand. The test is strict: with threshold 128, a byte of 128 turns black and
// 129 white. Only the low 8 bits of Threshold count, so 256 acts as 0.
void TwoValuesKernel(const TBitmapData& D, uint32_t Threshold) {
  if (Empty(D)) return;
  const uint32_t t = Threshold & 0xFF;
  for (uint32_t y = 0; y < D.Height; ++y) {
    uint8_t* p = RowOf(D, y);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) {
      const uint8_t v = p[0] > t ? 255 : 0;
      p[0] = p[1] = p[2] = v;
    }
  }
}

void BrightnessContrastKernel(const TBitmapData& D, int32_t B, int32_t C, int32_t T) {
  if (Empty(D)) return;
  // The rule depends on the byte only: a table of the 256 results.
  uint8_t lut[256];
  for (int32_t v = 0; v < 256; ++v) {
    int32_t r;
    if (C < 0) {
      // Negative contrast pulls values towards T: v = 200, B = 0, T = 128, C = -100 adds -7200 /
      // 255 = -28 and gives 172. At C = -255 each byte ends at T + B before clamping.
      r = Add32(Add32(v, B), Mul32(Sub32(v, T), C) / 255);
    } else {
      int32_t v1 = Add32(v, B);
      if (v1 < 0) v1 = 0;
      if (C == 0) {
        // C = 255 needs its own branch because the slope below divides by 255 - C. The result is a
        // hard threshold at T, and the unsigned compare makes a negative T exceed every v1, so all
        // become 0.
        r = v1;
      } else if (C == 255) {
        r = static_cast<uint32_t>(v1) < static_cast<uint32_t>(T) ? 0 : 255;
      } else {
        // k is the extra slope in 255ths. C = 127 gives 65025 / 128 - 255 = 253, nearly doubling
        // the distance from T: v1 = 150 with T = 128 adds 22 * 253 / 255 = 21 and gives 171.
        const int32_t k = Sub32(65025 / (255 - C), 255);
        r = Add32(v1, Mul32(Sub32(v1, T), k) / 255);
      }
    }
    lut[v] = Clamp8(r);
  }
  for (uint32_t y = 0; y < D.Height; ++y) {
    uint8_t* p = RowOf(D, y);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) {
      p[0] = lut[p[0]];
      p[1] = lut[p[1]];
      p[2] = lut[p[2]];
    }
  }
}

void SumGrayKernel(const TBitmapData& D, TGraySums& Sums) {
  // Cleared before the empty test, so an empty image yields zeros and counts never carry over from
  // an earlier call.
  Sums.fill(0);
  if (Empty(D)) return;
  for (uint32_t y = 0; y < D.Height; ++y) {
    const uint8_t* p = RowOf(D, y);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) ++Sums[GrayLevel(p[0], p[1], p[2])];
  }
}

// Each colour channel becomes mid-grey plus the scaled difference of two samples, half of Depth to
// either side of the pixel along Angle. The arguments are checked before the empty test, so a bad
// depth or angle raises even for an empty image.
void GraySculptureKernel(const TBitmapData& D, float Angle, uint32_t Depth, uint32_t Amount) {
  const uint32_t depth = CheckedDepth(Depth);
  int64_t dx, dy;
  Direction(Angle, int64_t{depth} * 32768, &dx, &dy);
  if (Empty(D)) return;
  // Half the depth rounded up, the farthest a sample reaches, so positions never go below 0 in the
  // bordered copy. Depth 3 moves 1.5 pixels and gets a border of 2.
  const int64_t R = (int64_t{depth} + 1) >> 1;
  // Amount is a percentage in 128ths, matching the shift by 7 below: 100 gives 128, a factor of
  // one, and anything above 500 is held at 640.
  const int32_t K = static_cast<int32_t>(std::min<uint32_t>(Amount, 500) * 128 / 100);
  const std::vector<uint8_t> copy = CopyPixels(D);
  const std::vector<uint32_t> cols = ClampMap(D.Width, R), rows = ClampMap(D.Height, R);
  const size_t w = D.Width;
  // The rows and vertical weight of a sample depend on the row only: taken once per row.
  struct RowPair {
    const uint8_t* r0;
    const uint8_t* r1;
    uint32_t fy;
  };
  auto rows_at = [&](int64_t Y) {
    int64_t iy;
    uint32_t fy;
    Sampler::Split(Y, &iy, &fy);
    return RowPair{copy.data() + size_t{rows[static_cast<size_t>(iy)]} * w * 4,
                   copy.data() + size_t{rows[static_cast<size_t>(iy) + 1]} * w * 4, fy};
  };
  auto sample = [&](const RowPair& Rp, int64_t X, int32_t out[3]) {
    int64_t ix;
    uint32_t fx;
    Sampler::Split(X, &ix, &fx);
    const size_t c0 = size_t{cols[static_cast<size_t>(ix)]} * 4;
    const size_t c1 = size_t{cols[static_cast<size_t>(ix) + 1]} * 4;
    const uint32_t fy = Rp.fy;
    // The four weights add up to 255 * 255 = 65025, so after the shift by 16 a flat area of 255
    // samples as 253. Both samples scale alike, so a flat area still has a difference of 0.
    const uint32_t w00 = (255 - fx) * (255 - fy), w10 = fx * (255 - fy), w01 = (255 - fx) * fy,
                   w11 = fx * fy;
    for (int c = 0; c < 3; ++c)
      out[c] = static_cast<int32_t>((Rp.r0[c0 + c] * w00 + Rp.r0[c1 + c] * w10 +
                                     Rp.r1[c0 + c] * w01 + Rp.r1[c1 + c] * w11) >>
                                    16);
  };
  for (uint32_t y = 0; y < D.Height; ++y) {
    uint8_t* p = RowOf(D, y);
    const int64_t Y = (int64_t{y} + R) << 16;
    const RowPair a = rows_at(Y - dy), b = rows_at(Y + dy);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) {
      const int64_t X = (int64_t{x} + R) << 16;
      int32_t s1[3], s2[3];
      sample(a, X - dx, s1);
      sample(b, X + dx, s2);
      // With Amount 50, K is 64, so a difference of 40 adds 20 to the neutral 128 and gives 148.
      for (int c = 0; c < 3; ++c) p[c] = Clamp8((((s1[c] - s2[c]) * K) >> 7) + 128);
    }
  }
}

// Adds a grey relief to a solid colour or a repeating texture: the mean of Depth samples along the
// direction, less the sample one step beyond them. Where the grey is flat the two cancel and the
// base colour shows unchanged.
void SolidSculptureKernel(const TBitmapData& D, float Angle, uint32_t Depth, uint32_t Color,
                          const TBitmapData* Texture) {
  const uint32_t depth = CheckedDepth(Depth);
  int64_t dx, dy;
  Direction(Angle, 65536, &dx, &dy);
  if (Empty(D)) return;
  // An empty texture falls back to mid-grey, which also keeps the size masks below from being
  // built from a zero width or height.
  if (Texture && Empty(*Texture)) Texture = nullptr, Color = 0xFF808080;
  const int64_t R = (int64_t{depth} + 1) >> 1;
  // The grey copy: one byte a pixel (the relief samples only the grey).
  const size_t w = D.Width;
  std::vector<uint8_t> grey(w * D.Height);
  for (uint32_t y = 0; y < D.Height; ++y) {
    const uint8_t* p = RowOf(D, y);
    for (uint32_t x = 0; x < D.Width; ++x, p += 4)
      grey[size_t{y} * w + x] = static_cast<uint8_t>(GrayLevel(p[0], p[1], p[2]));
  }
  const std::vector<uint32_t> cols = ClampMap(D.Width, R), rows = ClampMap(D.Height, R);
  auto sample = [&](int64_t X, int64_t Y) -> int64_t {
    int64_t ix, iy;
    uint32_t fx, fy;
    Sampler::Split(X, &ix, &fx);
    Sampler::Split(Y, &iy, &fy);
    const uint8_t* r0 = grey.data() + size_t{rows[static_cast<size_t>(iy)]} * w;
    const uint8_t* r1 = grey.data() + size_t{rows[static_cast<size_t>(iy) + 1]} * w;
    const uint32_t c0 = cols[static_cast<size_t>(ix)], c1 = cols[static_cast<size_t>(ix) + 1];
    return (r0[c0] * (255 - fx) * (255 - fy) + r0[c1] * fx * (255 - fy) +
            r1[c0] * (255 - fx) * fy + r1[c1] * fx * fy) >>
           16;
  };
  // The run is centred on the pixel: depth 3 averages steps -1, 0 and 1 and subtracts step 2. No
  // step goes farther than R, so the clamp maps cover each sample.
  const int64_t k0 = -static_cast<int64_t>(depth >> 1), k1 = int64_t{depth} + k0;
  uint32_t wm = 0, hm = 0;
  if (Texture) {
    // Masking needs a power of two, so a texture 100 pixels wide repeats only its first 64
    // columns, with mask 63.
    wm = std::bit_floor(Texture->Width) - 1;
    hm = std::bit_floor(Texture->Height) - 1;
  }
  const uint8_t solid[3] = {static_cast<uint8_t>(Color), static_cast<uint8_t>(Color >> 8),
                            static_cast<uint8_t>(Color >> 16)};
  for (uint32_t y = 0; y < D.Height; ++y) {
    uint8_t* p = RowOf(D, y);
    const int64_t Y = (int64_t{y} + R) << 16;
    // Texture coordinates include the border, so image row 0 takes texture row R, wrapped by the
    // mask.
    const uint8_t* trow =
        Texture ? RowOf(*Texture, static_cast<uint32_t>((int64_t{y} + R) & hm)) : nullptr;
    for (uint32_t x = 0; x < D.Width; ++x, p += 4) {
      const int64_t X = (int64_t{x} + R) << 16;
      int64_t s = 0;
      for (int64_t k = k0; k < k1; ++k) s += sample(X + k * dx, Y + k * dy);
      const int64_t v = s / depth - sample(X + k1 * dx, Y + k1 * dy);
      const uint8_t* base =
          trow ? trow + 4 * static_cast<size_t>((int64_t{x} + R) & wm) : solid;
      for (int c = 0; c < 3; ++c) p[c] = Clamp8(base[c] + v);
    }
  }
}

// The conversion to pf32bit changes the caller's bitmap and stays. The view points into the
// bitmap's own pixels, so it must not outlive them.
TBitmapData GetImageData(vcl::TBitmap* Bitmap) {
  Bitmap->SetPixelFormat(vcl::pf32bit);
  TBitmapData d;
  d.Width = static_cast<uint32_t>(Bitmap->Width());
  d.Height = static_cast<uint32_t>(Bitmap->Height());
  d.Stride = static_cast<int32_t>(d.Width * 4);
  if (d.Width == 0 || d.Height == 0) return d;
  // The last scan line has the lowest address, so row 0 of the view is the bottom of the picture.
  // For 10 x 3 pixels the stride is 40 and ScanLine(0) must lie 80 bytes above Scan0.
  d.Scan0 = Bitmap->ScanLine(Bitmap->Height() - 1);
  if (Bitmap->ScanLine(0) != static_cast<uint8_t*>(d.Scan0) + size_t{d.Height - 1} * d.Stride)
    throw rtl::EInvalidGraphicOperation("Bitmap rows are not stored as one bottom-up block");
  return d;
}

void GdipGray(TGPBitmap* B) { OnLocked(B, [](const TBitmapData& d) { GrayKernel(d); }); }
void BitmapGray(vcl::TBitmap* B) { GrayKernel(GetImageData(B)); }
void GdipInvert(TGPBitmap* B) { OnLocked(B, [](const TBitmapData& d) { InvertKernel(d); }); }
void BitmapInvert(vcl::TBitmap* B) { InvertKernel(GetImageData(B)); }
void GdipTwoValues(TGPBitmap* B, uint32_t T) {
  OnLocked(B, [&](const TBitmapData& d) { TwoValuesKernel(d, T); });
}
void BitmapTwoValues(vcl::TBitmap* B, uint32_t T) { TwoValuesKernel(GetImageData(B), T); }
void GdipBrightnessAndContrast(TGPBitmap* B, int32_t Bright, int32_t Contrast, int32_t T) {
  OnLocked(B, [&](const TBitmapData& d) { BrightnessContrastKernel(d, Bright, Contrast, T); });
}

// With rows running bottom-up, y changes sign; 360 - Angle negates the sine and keeps the cosine,
// so the relief faces the same way as on a top-down bitmap.
static float MirrorAngle(float Angle) {
  return static_cast<float>(360.0L - static_cast<rtl::Extended>(Angle));
}

void GdipGraySculpture(TGPBitmap* B, float Angle, uint32_t Depth, uint32_t Amount) {
  OnLocked(B, [&](const TBitmapData& d) { GraySculptureKernel(d, Angle, Depth, Amount); });
}
void BitmapGraySculpture(vcl::TBitmap* B, float Angle, uint32_t Depth, uint32_t Amount) {
  GraySculptureKernel(GetImageData(B), MirrorAngle(Angle), Depth, Amount);
}
void GdipSolidSculpture(TGPBitmap* B, float Angle, uint32_t Depth, uint32_t Color) {
  OnLocked(B,
           [&](const TBitmapData& d) { SolidSculptureKernel(d, Angle, Depth, Color, nullptr); });
}
void BitmapSolidSculpture(vcl::TBitmap* B, float Angle, uint32_t Depth, uint32_t Color) {
  SolidSculptureKernel(GetImageData(B), MirrorAngle(Angle), Depth, Color, nullptr);
}
void GdipTextureSculpture(TGPBitmap* B, float Angle, uint32_t Depth, TGPBitmap* Texture) {
  if (!Texture) return GdipSolidSculpture(B, Angle, Depth, 0xFF808080);
  OnLocked(B, [&](const TBitmapData& d) {
    // The texture is locked inside the lock on B, so if this second lock fails B is left
    // unchanged.
    OnLocked(Texture, [&](const TBitmapData& t) {
      SolidSculptureKernel(d, Angle, Depth, 0xFF808080, &t);
    });
  });
}
void BitmapTextureSculpture(vcl::TBitmap* B, float Angle, uint32_t Depth, vcl::TBitmap* Texture) {
  if (!Texture) return BitmapSolidSculpture(B, Angle, Depth, 0xFF808080);
  const TBitmapData d = GetImageData(B);
  // The texture, too, is converted to 32 bits in place.
  const TBitmapData t = GetImageData(Texture);
  SolidSculptureKernel(d, MirrorAngle(Angle), Depth, 0xFF808080, &t);
}

void GdipSumGray(TGPBitmap* B, TGraySums& Sums) {
  // Cleared here as well, because OnLocked skips the kernel for a null bitmap or a failed lock.
  Sums.fill(0);
  OnLocked(B, [&](const TBitmapData& d) { SumGrayKernel(d, Sums); });
}

int32_t GdipAverageGray(const TGraySums& Sums) {
  // 64-bit sums are needed, as 17 million pixels of level 255 already pass 32 bits.
  uint64_t s = 0, n = 0;
  for (uint32_t i = 0; i < 256; ++i) {
    s += uint64_t{i} * Sums[i];
    n += Sums[i];
  }
  if (n == 0) rtl::RaiseInvalidOp();
  return static_cast<int32_t>(
      rtl::Round(static_cast<rtl::Extended>(s) / static_cast<rtl::Extended>(n)));
}

// A null, unlockable or empty bitmap leaves all counts at zero, which the overload above reports
// through RaiseInvalidOp instead of dividing by zero.
int32_t GdipAverageGray(TGPBitmap* B) {
  TGraySums sums{};
  GdipSumGray(B, sums);
  return GdipAverageGray(sums);
}

}  // namespace zuv::GDIPUtils
