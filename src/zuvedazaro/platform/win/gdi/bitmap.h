// Device-independent bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel, with
// a palette for up to 8 bits and 555 or 565 layouts for 16 bits. Pixels are stored as Windows
// stores a DIB: bottom-up, each row padded to 4 bytes, so Row(y) = bits + (Height-1-y)*Stride
// (row 0 the top row) and a 32-bit bitmap is one contiguous block of 4*Width*Height bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::win {

struct RGBQUAD {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  friend bool operator==(const RGBQUAD&, const RGBQUAD&) = default;
};

// A 24-bit pixel as stored: blue, green, red.
struct tagRGBTRIPLE {
  uint8_t rgbtBlue = 0;
  uint8_t rgbtGreen = 0;
  uint8_t rgbtRed = 0;
};
using RGBTRIPLE = tagRGBTRIPLE;
static_assert(sizeof(tagRGBTRIPLE) == 3);

// The pixel limit of every image decoder and bitmap allocation (ZUV_MAX_PIXELS, default 2^28).
uint64_t MaxImagePixels();
// Sets the limit for the process (0: back to the environment's or the default value).
void SetMaxImagePixels(uint64_t Pixels);

// The pixel memory of a Dib, provided by the host: heap memory on Linux; on Windows a section
// (an unnamed file mapping) that the DIB sections of the bitmap's handles map as well, so the
// system's drawing and the Dib's pixels are the same bytes. Zero-filled when made.
class DibStore {
 public:
  virtual ~DibStore() = default;
  uint8_t* Data() noexcept { return data_; }
  size_t Size() const noexcept { return size_; }

 protected:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};
// A store of Size bytes, all 0; throws rtl::EOutOfMemory when the memory cannot be had.
std::shared_ptr<DibStore> MakeDibStore(size_t Size);

// A DIB. Width and height are never negative. Pixel values are palette indexes up to 8 bits,
// the packed word for 16 bits and 0x00RRGGBB for 24 and 32 bits (alpha kept apart).
class Dib : public HandleObject {
 public:
  // Allocates a Width x Height bitmap of Bpp bits with all bytes 0 (Palette: up to 2^Bpp
  // entries, missing ones black; none: the fixed palette of the depth; Rgb565 chooses the
  // 16-bit layout). Throws EOutOfMemory when the size passes MaxImagePixels or the memory
  // cannot be had, std::invalid_argument for a depth other than 1, 4, 8, 16, 24 and 32.
  Dib(int32_t Width, int32_t Height, uint16_t Bpp, std::vector<RGBQUAD> Palette = {},
      bool Rgb565 = true);
  // A copy has its own pixels.
  Dib(const Dib& Other);
  Dib& operator=(const Dib& Other);

  int32_t Width() const noexcept { return width_; }
  int32_t Height() const noexcept { return height_; }
  uint16_t Bpp() const noexcept { return bpp_; }
  bool Rgb565() const noexcept { return rgb565_; }
  int32_t Stride() const noexcept { return stride_; }
  const std::vector<RGBQUAD>& Palette() const noexcept { return palette_; }
  // (On Windows the colour table of a DIB section is set when it is made: a new palette
  // reaches the bitmap handles made after it.)
  void SetPalette(std::vector<RGBQUAD> Palette);
  uint8_t* Bits() noexcept { return bits_; }
  const uint8_t* Bits() const noexcept { return bits_; }
  size_t BitsSize() const noexcept { return bits_size_; }
  // The store of the pixels (for the host's code).
  DibStore& Store() const noexcept { return *store_; }
  // The first byte of row Y counted from the top (no check: 0 <= Y < Height).
  uint8_t* Row(int32_t Y) noexcept {
    return bits_ + static_cast<size_t>(height_ - 1 - Y) * static_cast<size_t>(stride_);
  }
  const uint8_t* Row(int32_t Y) const noexcept {
    return bits_ + static_cast<size_t>(height_ - 1 - Y) * static_cast<size_t>(stride_);
  }

  // Raw pixel value at (X, Y) (no check).
  uint32_t Value(int32_t X, int32_t Y) const noexcept;
  void SetValue(int32_t X, int32_t Y, uint32_t V) noexcept;
  // The pixel as a colour 0x00BBGGRR, and the value that stores Color here (the nearest
  // palette entry, ties to the lower index, for palette formats).
  rtl::TColor ColorOf(uint32_t V) const noexcept;
  uint32_t ValueOf(rtl::TColor Color) const noexcept;
  rtl::TColor Pixel(int32_t X, int32_t Y) const noexcept { return ColorOf(Value(X, Y)); }
  void SetPixel(int32_t X, int32_t Y, rtl::TColor Color) noexcept {
    SetValue(X, Y, ValueOf(Color));
  }
  bool Contains(int32_t X, int32_t Y) const noexcept {
    return X >= 0 && Y >= 0 && X < width_ && Y < height_;
  }
  // Whether both store pixels the same way (depth, 16-bit layout and palette).
  bool SameFormat(const Dib& Other) const noexcept;

 private:
  int32_t width_, height_;
  uint16_t bpp_;
  bool rgb565_;
  int32_t stride_;
  std::vector<RGBQUAD> palette_;
  bool fixed256_ = false;  // the palette is Fixed256Palette(): nearest entries by arithmetic
  std::shared_ptr<DibStore> store_;  // never null
  uint8_t* bits_ = nullptr;          // store_->Data()
  size_t bits_size_ = 0;
};

// Bytes in one stored row of Width pixels of Bpp bits (padded to 4 bytes).
int64_t DibStride(int64_t Width, uint16_t Bpp) noexcept;
// The platform's fixed palettes: black and white; the 16 VGA colours; the 8-bit palette of
// the 6x6x6 colour cube (index 36r + 6g + b, levels 0, 51, ..., 255) followed by 40 greys.
const std::vector<RGBQUAD>& MonoPalette();
const std::vector<RGBQUAD>& Vga16Palette();
const std::vector<RGBQUAD>& Fixed256Palette();
// The fixed palette of a depth (1, 4, 8); empty for others.
const std::vector<RGBQUAD>& DefaultPalette(uint16_t Bpp);

struct BITMAP {
  int32_t bmType = 0;
  int32_t bmWidth = 0;
  int32_t bmHeight = 0;
  int32_t bmWidthBytes = 0;
  uint16_t bmPlanes = 1;
  uint16_t bmBitsPixel = 0;
  void* bmBits = nullptr;
};

// Bitmap handles: on Linux values of the in-memory GDI's table; on Windows the system's DIB
// sections, made over the Dib's store, so LookupBitmap gives the Dib of a bitmap the library
// made (a bitmap the system made, e.g. by CreateCompatibleBitmap, has none: null).
//
// A new bitmap handle of a fresh DIB (see Dib); 0 with ERROR_NOT_ENOUGH_MEMORY or
// ERROR_INVALID_PARAMETER when it cannot be made.
HBITMAP CreateDibBitmap(int32_t Width, int32_t Height, uint16_t Bpp,
                        const std::vector<RGBQUAD>& Palette = {}, bool Rgb565 = true);
// CreateBitmap: a device-dependent bitmap of 1 plane; Bits (may be null) are rows top-down,
// each padded to 2 bytes as Win32 expects. Only 1, 4, 8, 16, 24 and 32 bits are accepted.
HBITMAP CreateBitmap(int32_t Width, int32_t Height, uint32_t Planes, uint32_t BitCount,
                     const void* Bits);
// The DIB behind a bitmap handle, or null.
std::shared_ptr<Dib> LookupBitmap(HBITMAP Bitmap);
// Adds an existing DIB to the table and returns its handle.
HBITMAP AddBitmapHandle(std::shared_ptr<Dib> Bits);
// GetObjectA for bitmaps: fills a BITMAP (Buffer null: its size); 0 for a buffer too small,
// another kind of handle or one that is not open. On Windows the system's answer: bmBits is
// the DIB section's own view of the pixels (the same bytes as the Dib's at another address).
int32_t GetObjectA(HGDIOBJ Object, int32_t Size, void* Buffer);

}  // namespace zuv::win
