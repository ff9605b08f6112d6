// The BMP file format for TBitmap: a hardened reader of the core (12-byte), info (40), V2/V3
// (52, 56), V4 (108) and V5 (124) headers with palettes, bit fields, top-down rows and RLE4/RLE8
// compression, and a writer of the info header. Every size, offset, run and delta is checked
// against the data before it is used, and the pixel count against the platform's pixel limit
// before anything is allocated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::vcl {

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t BI_RLE8 = 1;
inline constexpr uint32_t BI_RLE4 = 2;
inline constexpr uint32_t BI_BITFIELDS = 3;
inline constexpr uint32_t BI_ALPHABITFIELDS = 6;

// What the headers of a BMP file say.
struct TBmpInfo {
  uint32_t HeaderSize = 0;
  int32_t Width = 0;
  int32_t Height = 0;  // rows, positive
  bool TopDown = false;
  uint16_t BitCount = 0;
  uint32_t Compression = BI_RGB;
  uint32_t PaletteSize = 0;  // entries read
  uint32_t Masks[4] = {};    // red, green, blue, alpha (bit fields; else the implied ones)
};

// Reads and checks the headers. Throws rtl::EInvalidGraphic ("Bitmap image is not valid: WHY")
// for data that is not a BMP this reader accepts, rtl::EOutOfMemory for a size over the limit.
TBmpInfo ReadBmpInfo(const uint8_t* Data, size_t Size);
// Decodes a whole BMP file image into a DIB: 1, 4 and 8 bits (RLE too) keep their depth and
// palette, 16 bits in 555 or 565 stay 16-bit, 24 bits stay 24-bit, 32 bits with the usual
// masks stay 32-bit (alpha kept when there is an alpha mask), other bit fields become 32-bit.
// Errors as ReadBmpInfo.
std::shared_ptr<win::Dib> DecodeBmp(const uint8_t* Data, size_t Size);
// The BMP file of a DIB: info header, the 565 masks for 16-bit 565, the palette up to 8 bits,
// and the rows as stored (bottom-up).
std::string EncodeBmp(const win::Dib& Bits);

}  // namespace zuv::vcl
