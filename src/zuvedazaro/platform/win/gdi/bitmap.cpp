/*
 * Holds the pixel arithmetic of bitmaps and the functions that put them behind handles. The Dib
 * constructor settles depth, size limit, stride and palette before it asks MakeDibStore for
 * memory. Pixel access goes through Row, which keeps the bottom-up order out of the per-depth
 * code. Writing a colour runs ValueOf then SetValue, and reading one runs Value then ColorOf.
 * CreateDibBitmap turns the constructor's exceptions into last-error codes, and CreateBitmap
 * builds on it and copies the caller's rows in. The pixel limit is shared by the whole process.
 */
#include "zuvedazaro/platform/win/gdi/bitmap.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::win {
namespace {

constexpr uint64_t kDefaultMaxPixels = uint64_t{1} << 28;
// 0 means that no limit was set by a call, so the environment or the default decides.
std::atomic<uint64_t> g_max_pixels{0};

uint64_t MaxPixelsFromEnvironment() {
  const char* v = std::getenv("ZUV_MAX_PIXELS");
  if (!v || !*v) return kDefaultMaxPixels;
  char* end = nullptr;
  const unsigned long long n = std::strtoull(v, &end, 10);
  // The whole text must be a number above 0: "100x" and "0" both give the default.
  return (end && *end == 0 && n > 0) ? n : kDefaultMaxPixels;
}

std::vector<RGBQUAD> MakeFixed256() {
  std::vector<RGBQUAD> p;
  p.reserve(256);
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        p.push_back(RGBQUAD{static_cast<uint8_t>(b * 51), static_cast<uint8_t>(g * 51),
                            static_cast<uint8_t>(r * 51), 0});
  for (int i = 0; i < 40; ++i) {
    // The greys run from 6 (i = 0) to 249 (i = 39), so black and white exist only in the colour
    // cube.
    const auto l = static_cast<uint8_t>(((i + 1) * 255 + 20) / 41);
    p.push_back(RGBQUAD{l, l, l, 0});
  }
  return p;
}

// The nearest entry of Fixed256Palette: the cube is separable, so each channel rounds to its
// nearest level; the greys are tried at the two levels around the mean. Ties go to the lower
// index, as the general search does.
uint32_t NearestFixed256(uint32_t R, uint32_t G, uint32_t B) {
  // Rounds to the nearest multiple of 51: 25 gives level 0 and 26 gives level 1.
  auto level = [](uint32_t C) { return (C + 25) / 51; };  // 0..5, no ties between integers
  const uint32_t lr = level(R), lg = level(G), lb = level(B);
  auto sq = [](int64_t D) { return D * D; };
  const int64_t cube_d =
      sq(int64_t{R} - lr * 51) + sq(int64_t{G} - lg * 51) + sq(int64_t{B} - lb * 51);
  uint32_t best = 36 * lr + 6 * lg + lb;
  int64_t best_d = cube_d;
  const auto& p = Fixed256Palette();
  // Among greys the squared distance is smallest near the mean of the three channels, so a few
  // entries around it are enough. For 128, 128, 128 the mean gives centre 19 and the loop tries
  // greys 18 to 21. Grey 20 (level 131, distance 27) beats the cube's 153 (distance 1875), so the
  // result is 236.
  const double mean = (R + G + B) / 3.0;
  const int centre = static_cast<int>(mean * 41 / 255) - 1;  // grey i has level (i + 1) * 255 / 41
  for (int i = std::max(0, centre - 1); i <= std::min(39, centre + 2); ++i) {
    const int64_t l = p[216 + i].rgbRed;
    const int64_t d = sq(R - l) + sq(G - l) + sq(B - l);
    // Strictly less, so a tie stays with the cube entry or the lower grey.
    if (d < best_d) best_d = d, best = static_cast<uint32_t>(216 + i);
  }
  return best;
}

// Spreads 0..31 over 0..255, rounding down: 16 gives 131 and 31 gives 255. The rounding in ValueOf
// brings each result back to the value it came from.
int32_t Channel5(uint32_t V) { return static_cast<int32_t>(V * 255 / 31); }
int32_t Channel6(uint32_t V) { return static_cast<int32_t>(V * 255 / 63); }

}  // namespace

uint64_t MaxImagePixels() {
  const uint64_t v = g_max_pixels.load();
  if (v) return v;
  // The environment is read once, at the first call that finds no set limit; later changes to the
  // variable have no effect.
  static const uint64_t env = MaxPixelsFromEnvironment();
  return env;
}

void SetMaxImagePixels(uint64_t Pixels) { g_max_pixels.store(Pixels); }

// Rounds the row's bits up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words or
// 12 bytes.
int64_t DibStride(int64_t Width, uint16_t Bpp) noexcept { return ((Width * Bpp + 31) / 32) * 4; }

const std::vector<RGBQUAD>& MonoPalette() {
  static const std::vector<RGBQUAD> p = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  return p;
}

const std::vector<RGBQUAD>& Vga16Palette() {
  static const std::vector<RGBQUAD> p = {
      {0, 0, 0, 0},       {0, 0, 128, 0},   {0, 128, 0, 0},   {0, 128, 128, 0},
      {128, 0, 0, 0},     {128, 0, 128, 0}, {128, 128, 0, 0}, {192, 192, 192, 0},
      {128, 128, 128, 0}, {0, 0, 255, 0},   {0, 255, 0, 0},   {0, 255, 255, 0},
      {255, 0, 0, 0},     {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 255, 0}};
  return p;
}

const std::vector<RGBQUAD>& Fixed256Palette() {
  static const std::vector<RGBQUAD> p = MakeFixed256();
  return p;
}

const std::vector<RGBQUAD>& DefaultPalette(uint16_t Bpp) {
  static const std::vector<RGBQUAD> none;
  switch (Bpp) {
    case 1:
      return MonoPalette();
    case 4:
      return Vga16Palette();
    case 8:
      return Fixed256Palette();
    default:
      return none;
  }
}

// A negative width or height becomes 0 and gives a bitmap without pixels.
Dib::Dib(int32_t Width, int32_t Height, uint16_t Bpp, std::vector<RGBQUAD> Palette, bool Rgb565)
    : width_(Width < 0 ? 0 : Width),
      height_(Height < 0 ? 0 : Height),
      bpp_(Bpp),
      rgb565_(Rgb565),
      stride_(0) {
  if (Bpp != 1 && Bpp != 4 && Bpp != 8 && Bpp != 16 && Bpp != 24 && Bpp != 32) {
    throw std::invalid_argument("bits per pixel " + std::to_string(Bpp));
  }
  // Widened before multiplying, since 65536 x 65536 no longer fits in 32 bits.
  const uint64_t pixels = static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  const int64_t stride = DibStride(width_, Bpp);
  // The stride needs its own test: with height 0 the pixel count is 0 however wide the row is.
  if (pixels > MaxImagePixels() || stride > INT32_MAX) throw rtl::EOutOfMemory("Out of memory");
  stride_ = static_cast<int32_t>(stride);
  if (Bpp <= 8) {
    if (Palette.empty()) Palette = DefaultPalette(Bpp);
    // The palette always ends up with exactly 2^Bpp entries, too long ones being cut. ColorOf
    // relies on this when it indexes with a masked value.
    Palette.resize(size_t{1} << Bpp);
  } else {
    Palette.clear();
  }
  palette_ = std::move(Palette);
  // Must be worked out again whenever palette_ changes, or ValueOf would use the cube arithmetic
  // on a different palette.
  fixed256_ = Bpp == 8 && palette_ == Fixed256Palette();
  store_ = MakeDibStore(static_cast<size_t>(stride) * static_cast<size_t>(height_));
  bits_ = store_->Data();
  bits_size_ = store_->Size();
}

// Allocates a new store, because copying the shared pointer would make both bitmaps share pixels.
// bits_ and bits_size_ are read from store_, so store_ must stay declared before them.
Dib::Dib(const Dib& Other)
    : HandleObject(Other),
      width_(Other.width_),
      height_(Other.height_),
      bpp_(Other.bpp_),
      rgb565_(Other.rgb565_),
      stride_(Other.stride_),
      palette_(Other.palette_),
      fixed256_(Other.fixed256_),
      store_(MakeDibStore(Other.bits_size_)),
      bits_(store_->Data()),
      bits_size_(store_->Size()) {
  // An empty bitmap may have a null pointer, which memcpy must not be given even for 0 bytes.
  if (bits_size_) std::memcpy(bits_, Other.bits_, bits_size_);
}

Dib& Dib::operator=(const Dib& Other) {
  if (this == &Other) return *this;
  // Copying first means that a failed allocation throws before this bitmap has changed. The moved
  // store keeps its memory in place, so the copied bits_ stays valid.
  Dib copy(Other);
  width_ = copy.width_;
  height_ = copy.height_;
  bpp_ = copy.bpp_;
  rgb565_ = copy.rgb565_;
  stride_ = copy.stride_;
  palette_ = std::move(copy.palette_);
  fixed256_ = copy.fixed256_;
  store_ = std::move(copy.store_);
  bits_ = copy.bits_;
  bits_size_ = copy.bits_size_;
  return *this;
}

// Only the table changes: stored indexes stay, so existing pixels take on the new colours.
void Dib::SetPalette(std::vector<RGBQUAD> Palette) {
  if (bpp_ > 8) return;
  Palette.resize(size_t{1} << bpp_);
  palette_ = std::move(Palette);
  fixed256_ = bpp_ == 8 && palette_ == Fixed256Palette();
}

// Below 8 bits the leftmost pixel sits in the highest bits of its byte: at 1 bit, X = 10 is byte
// 1, shifted right by 5. For 24 and 32 bits the stored order blue, green, red becomes 0x00RRGGBB,
// without the fourth byte.
uint32_t Dib::Value(int32_t X, int32_t Y) const noexcept {
  const uint8_t* row = Row(Y);
  switch (bpp_) {
    case 1:
      return (row[X >> 3] >> (7 - (X & 7))) & 1u;
    case 4:
      return (X & 1) ? row[X >> 1] & 0x0Fu : row[X >> 1] >> 4;
    case 8:
      return row[X];
    case 16:
      return static_cast<uint32_t>(row[2 * X] | row[2 * X + 1] << 8);
    case 24: {
      const uint8_t* p = row + 3 * static_cast<size_t>(X);
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    }
    default: {
      const uint8_t* p = row + 4 * static_cast<size_t>(X);
      return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16);
    }
  }
}

// Mirrors Value. At 1 and 4 bits the neighbours in the same byte are kept, and excess bits of V
// are dropped.
void Dib::SetValue(int32_t X, int32_t Y, uint32_t V) noexcept {
  uint8_t* row = Row(Y);
  switch (bpp_) {
    case 1: {
      const auto bit = static_cast<uint8_t>(0x80 >> (X & 7));
      row[X >> 3] = static_cast<uint8_t>((V & 1) ? row[X >> 3] | bit : row[X >> 3] & ~bit);
      break;
    }
    case 4: {
      uint8_t& b = row[X >> 1];
      b = static_cast<uint8_t>((X & 1) ? (b & 0xF0) | (V & 0x0F) : (b & 0x0F) | (V & 0x0F) << 4);
      break;
    }
    case 8:
      row[X] = static_cast<uint8_t>(V);
      break;
    case 16:
      row[2 * X] = static_cast<uint8_t>(V);
      row[2 * X + 1] = static_cast<uint8_t>(V >> 8);
      break;
    case 24: {
      uint8_t* p = row + 3 * static_cast<size_t>(X);
      p[0] = static_cast<uint8_t>(V);
      p[1] = static_cast<uint8_t>(V >> 8);
      p[2] = static_cast<uint8_t>(V >> 16);
      break;
    }
    // The fourth byte is not written, so whatever alpha it holds survives.
    default: {
      uint8_t* p = row + 4 * static_cast<size_t>(X);
      p[0] = static_cast<uint8_t>(V);
      p[1] = static_cast<uint8_t>(V >> 8);
      p[2] = static_cast<uint8_t>(V >> 16);
      break;
    }
  }
}

// The result has red in the lowest byte, the reverse of the 24 and 32-bit pixel value: 0x00FF8000
// becomes 0x000080FF.
rtl::TColor Dib::ColorOf(uint32_t V) const noexcept {
  int32_t r, g, b;
  if (bpp_ <= 8) {
    const RGBQUAD& q = palette_[V & ((1u << bpp_) - 1)];
    r = q.rgbRed, g = q.rgbGreen, b = q.rgbBlue;
  } else if (bpp_ == 16) {
    if (rgb565_) {
      r = Channel5((V >> 11) & 31), g = Channel6((V >> 5) & 63), b = Channel5(V & 31);
    } else {
      r = Channel5((V >> 10) & 31), g = Channel5((V >> 5) & 31), b = Channel5(V & 31);
    }
  } else {
    r = (V >> 16) & 0xFF, g = (V >> 8) & 0xFF, b = V & 0xFF;
  }
  return r | g << 8 | b << 16;
}

uint32_t Dib::ValueOf(rtl::TColor Color) const noexcept {
  const uint32_t r = Color & 0xFF, g = (Color >> 8) & 0xFF, b = (Color >> 16) & 0xFF;
  // Avoids measuring all 256 entries for each colour.
  if (fixed256_) return NearestFixed256(r, g, b);
  if (bpp_ <= 8) {
    uint32_t best = 0;
    int64_t best_d = INT64_MAX;
    for (size_t i = 0; i < palette_.size(); ++i) {
      const int64_t dr = int64_t{palette_[i].rgbRed} - r, dg = int64_t{palette_[i].rgbGreen} - g,
                    db = int64_t{palette_[i].rgbBlue} - b;
      const int64_t d = dr * dr + dg * dg + db * db;
      if (d < best_d) best_d = d, best = static_cast<uint32_t>(i);
      // An exact match cannot be beaten, and being the first one found it has the lowest index.
      if (d == 0) break;
    }
    return best;
  }
  if (bpp_ == 16) {
    // Adding 127 before dividing by 255 rounds to the nearest step: red 200 gives 6327 / 255 = 24.
    if (rgb565_)
      return ((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | (b * 31 + 127) / 255;
    return ((r * 31 + 127) / 255) << 10 | ((g * 31 + 127) / 255) << 5 | (b * 31 + 127) / 255;
  }
  return r << 16 | g << 8 | b;
}

bool Dib::SameFormat(const Dib& Other) const noexcept {
  if (bpp_ != Other.bpp_) return false;
  // The 565 flag only has a meaning at 16 bits, and the palette only up to 8, so differences
  // elsewhere are ignored.
  if (bpp_ == 16) return rgb565_ == Other.rgb565_;
  return bpp_ > 8 || palette_ == Other.palette_;
}

HBITMAP AddBitmapHandle(std::shared_ptr<Dib> Bits) {
  return AddObjectHandle(hkBitmap, std::move(Bits));
}

HBITMAP CreateDibBitmap(int32_t Width, int32_t Height, uint16_t Bpp,
                        const std::vector<RGBQUAD>& Palette, bool Rgb565) {
  try {
    return AddBitmapHandle(std::make_shared<Dib>(Width, Height, Bpp, Palette, Rgb565));
  } catch (const rtl::EOutOfMemory&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  } catch (const std::invalid_argument&) {
    SetLastError(ERROR_INVALID_PARAMETER);
  }
  return 0;
}

HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount,
                     const void* Bits) {
  if (Planes != 1 || Width < 0 || Height < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const HBITMAP h = CreateDibBitmap(Width, Height, static_cast<uint16_t>(BitCount));
  if (!h || !Bits || Width == 0) return h;
  const auto dib = LookupBitmap(h);
  // Source rows are padded to 2 bytes and stored rows to 4, so they are copied one by one. 5
  // pixels of 8 bits take 6 bytes in the source, 5 of them used, and 8 in the Dib.
  const int64_t src_stride = ((int64_t{Width} * BitCount + 15) / 16) * 2;
  const int64_t used = (int64_t{Width} * BitCount + 7) / 8;
  for (int32_t y = 0; y < Height; ++y) {
    // Row(y) counts from the top, so the first source row lands in the last stored one. The
    // padding of the stored row stays 0.
    std::memcpy(dib->Row(y), static_cast<const uint8_t*>(Bits) + y * src_stride,
                static_cast<size_t>(used));
  }
  return h;
}

std::shared_ptr<Dib> LookupBitmap(HBITMAP Bitmap) { return LookupObjectAs<Dib>(hkBitmap, Bitmap); }

}  // namespace zuv::win
