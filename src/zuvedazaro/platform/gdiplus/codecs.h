// The codecs of the GDI+ stand-in: BMP (the platform's own hardened reader and writer), PNG,
// JPEG and GIF (reading only), between file images in memory and rasters of non-premultiplied
// B, G, R, A bytes, top-down, 4 x Width bytes a row. On Linux PNG, JPEG and GIF go through
// libpng, libjpeg-turbo and giflib; on Windows through the system's GDI+ (its decoders and its
// encoders by CLSID).
//
// Every decoder finds the format by its signature, checks Width x Height against the
// platform's pixel limit (win::MaxImagePixels) before it allocates the raster (on Windows from
// the size the headers declare, before the system sees the data), and turns every library
// error into a status: OutOfMemory for a size over the limit, UnknownImageFormat for no known
// signature, GenericError for data the library refuses (on Windows: the system's status). No
// library error exit ends the process. Colour management (gAMA, cHRM, iCCP, sRGB, embedded
// ICC) and Exif orientation are ignored (Linux; the system's codecs on Windows do as they do).
// On Linux a JPEG cut inside its scan data decodes with the rest grey (libjpeg-turbo's own
// ending) and a JPEG of more than MaxJpegScans scans is refused. A GIF gives its first image
// only, read record by record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/gdiplus/types.h"

namespace zuv::gdiplus {

struct TRaster {
  int32_t Width = 0;
  int32_t Height = 0;
  std::vector<uint8_t> Pixels;  // B, G, R, A; Width * 4 bytes a row, top row first
  uint8_t* Row(int32_t Y) noexcept { return Pixels.data() + static_cast<size_t>(Y) * Width * 4; }
  const uint8_t* Row(int32_t Y) const noexcept {
    return Pixels.data() + static_cast<size_t>(Y) * Width * 4;
  }
};

// Allocates a Width x Height raster of zero bytes. OutOfMemory for a size over the pixel
// limit or memory that cannot be had; InvalidParameter for a negative size.
Status AllocateRaster(int64_t Width, int64_t Height, TRaster* Out);

enum class TImageKind : uint8_t { Unknown, Bmp, Png, Jpeg, Gif };

inline constexpr int32_t MaxJpegScans = 500;

// The format by signature at the start of Data.
TImageKind DetectImageKind(const uint8_t* Data, size_t Size) noexcept;

struct TImageHeader {
  TImageKind Kind = TImageKind::Unknown;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t PixelFormat = 0;  // the pixel-format code the decoded image reports
};
// Reads only the headers (no pixel data).
Status ReadImageHeader(const uint8_t* Data, size_t Size, TImageHeader* Out);
// Decodes the whole image.
Status DecodeImage(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header);

// PNG: 8 bits a channel, RGBA when Alpha, else RGB. Linux: zlib level 6 and libpng's adaptive
// filters, no time chunk, 96 DPI: the same pixels give the same bytes. Windows: the system's
// encoder.
Status EncodePng(const TRaster& Image, bool Alpha, std::string* Out);
// JPEG: Quality 0..100 (larger values are taken as 100), JFIF, no Exif; alpha dropped. Linux:
// baseline, 4:2:0, JFIF 1.01 with 96 DPI. Windows: the system's encoder with EncoderQuality.
Status EncodeJpeg(const TRaster& Image, uint32_t Quality, std::string* Out);
// BMP with an info header, bottom-up, BI_RGB, at the depth of PixelFormat: 32 bits keep the
// alpha byte, 24 bits, 16 bits 555 or 565, and 1, 4 and 8 bits through the platform's fixed
// palettes by the nearest colour. InvalidParameter for another code.
Status EncodeBmp(const TRaster& Image, int32_t PixelFormat, std::string* Out);

// Whether a pixel-format code is one the stand-in supports, and whether it carries alpha.
bool IsSupportedFormat(int32_t PixelFormat) noexcept;
bool FormatHasAlpha(int32_t PixelFormat) noexcept;

}  // namespace zuv::gdiplus
