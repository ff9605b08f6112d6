/*
 * Recognises an image by its first bytes and hands it to the matching decoder, and carries the BMP
 * decoder and encoder itself. Header reading and full decoding share one dispatcher and differ
 * only in a flag and in whether the caller supplied a raster. Decoded pixels end up as four bytes
 * B, G, R, A whatever the source depth, in a raster obtained from the shared allocation routine,
 * which applies the pixel limit. Failures come back as status codes.
 */
#include "zuvedazaro/platform/gdiplus/codecs.h"

#include <cstring>
#include <memory>
#include <new>

#include "zuvedazaro/platform/gdiplus/codecs_internal.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::gdiplus {

namespace {

// ---------------------------------------------------------------- BMP

Status DecodeBmpImage(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                      bool HeaderOnly) {
  try {
    const vcl::TBmpInfo info = vcl::ReadBmpInfo(Data, Size);
    TImageHeader h;
    h.Kind = TImageKind::Bmp;
    h.Width = info.Width;
    h.Height = info.Height;
    // Only 32-bit data with a non-zero alpha mask count as having alpha; otherwise the fourth byte
    // is ignored and the rows below are made opaque.
    const bool alpha = info.BitCount == 32 && info.Masks[3] != 0;
    // A green mask of 0x07E0 is six bits wide, which tells 565 from 555. Depths other than 16 and
    // 32 report 24-bit RGB, palette images included.
    h.PixelFormat = alpha                   ? PixelFormat32bppARGB
                    : info.BitCount == 32   ? PixelFormat32bppRGB
                    : info.BitCount == 16   ? (info.Masks[1] == 0x07E0 ? PixelFormat16bppRGB565
                                                                       : PixelFormat16bppRGB555)
                                            : PixelFormat24bppRGB;
    // Stored before the limit check, so a caller still learns the size of an image refused as too
    // large.
    if (Header) *Header = h;
    if (!WithinLimit(info.Width, info.Height)) return OutOfMemory;
    if (HeaderOnly) return Ok;
    const std::shared_ptr<win::Dib> dib = vcl::DecodeBmp(Data, Size);
    const Status s = AllocateRaster(dib->Width(), dib->Height(), Out);
    if (s != Ok) return s;
    for (int32_t y = 0; y < dib->Height(); ++y) {
      const uint8_t* src = dib->Row(y);
      uint8_t* dst = Out->Row(y);
      if (dib->Bpp() == 32) {
        std::memcpy(dst, src, static_cast<size_t>(dib->Width()) * 4);
        if (!alpha)
          for (int32_t x = 0; x < dib->Width(); ++x) dst[4 * x + 3] = 255;
      } else if (dib->Bpp() == 24) {
        for (int32_t x = 0; x < dib->Width(); ++x) {
          dst[4 * x] = src[3 * x];
          dst[4 * x + 1] = src[3 * x + 1];
          dst[4 * x + 2] = src[3 * x + 2];
          dst[4 * x + 3] = 255;
        }
      } else {
        for (int32_t x = 0; x < dib->Width(); ++x) {
          // The colour value is laid out 0x00BBGGRR: 0x00102030 gives blue 0x10, green 0x20 and
          // red 0x30.
          const rtl::TColor c = dib->Pixel(x, y);
          dst[4 * x] = static_cast<uint8_t>(c >> 16);
          dst[4 * x + 1] = static_cast<uint8_t>(c >> 8);
          dst[4 * x + 2] = static_cast<uint8_t>(c);
          dst[4 * x + 3] = 255;
        }
      }
    }
    return Ok;
  } catch (const rtl::EOutOfMemory&) {
    *Out = TRaster{};
    return OutOfMemory;
  } catch (const rtl::Exception&) {
    *Out = TRaster{};
    return GenericError;
  } catch (const std::bad_alloc&) {
    *Out = TRaster{};
    return OutOfMemory;
  }
}

Status Decode(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
              bool HeaderOnly) {
  // Stands in when only the header is wanted, so that decoders can reset or fill their raster
  // without testing for null.
  TRaster scratch;
  TRaster* out = Out ? Out : &scratch;
  switch (DetectImageKind(Data, Size)) {
    case TImageKind::Png:
      return DecodePng(Data, Size, out, Header, HeaderOnly);
    case TImageKind::Jpeg:
      return DecodeJpeg(Data, Size, out, Header, HeaderOnly);
    case TImageKind::Gif:
      return DecodeGif(Data, Size, out, Header, HeaderOnly);
    case TImageKind::Bmp:
      return DecodeBmpImage(Data, Size, out, Header, HeaderOnly);
    case TImageKind::Unknown:
      break;
  }
  if (Header) *Header = TImageHeader{};
  return UnknownImageFormat;
}

}  // namespace

Status AllocateRaster(int64_t Width, int64_t Height, TRaster* Out) {
  *Out = TRaster{};
  if (Width < 0 || Height < 0) return InvalidParameter;
  // WithinLimit refuses zero sides, so they are let past it here: 0 x 5 yields Ok with no pixels.
  if (Width > 0 && Height > 0 && !WithinLimit(Width, Height)) return OutOfMemory;
  try {
    Out->Pixels.assign(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4, 0);
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
  // The size is set only once the memory is there; on failure the raster stays 0 x 0 and matches
  // its empty pixel vector.
  Out->Width = static_cast<int32_t>(Width);
  Out->Height = static_cast<int32_t>(Height);
  return Ok;
}

// Each test checks Size before it touches the bytes, so short or empty input falls through to
// Unknown. The signatures exclude one another, so their order does not affect the result.
TImageKind DetectImageKind(const uint8_t* Data, size_t Size) noexcept {
  if (!Data) return TImageKind::Unknown;
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (Size >= 8 && std::memcmp(Data, kPng, 8) == 0) return TImageKind::Png;
  if (Size >= 3 && Data[0] == 0xFF && Data[1] == 0xD8 && Data[2] == 0xFF) return TImageKind::Jpeg;
  if (Size >= 6 && (std::memcmp(Data, "GIF87a", 6) == 0 || std::memcmp(Data, "GIF89a", 6) == 0))
    return TImageKind::Gif;
  if (Size >= 2 && Data[0] == 'B' && Data[1] == 'M') return TImageKind::Bmp;
  return TImageKind::Unknown;
}

Status ReadImageHeader(const uint8_t* Data, size_t Size, TImageHeader* Out) {
  return Decode(Data, Size, nullptr, Out, true);
}

Status DecodeImage(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header) {
  return Decode(Data, Size, Out, Header, false);
}

bool IsSupportedFormat(int32_t F) noexcept {
  switch (F) {
    case PixelFormat1bppIndexed:
    case PixelFormat4bppIndexed:
    case PixelFormat8bppIndexed:
    case PixelFormat16bppRGB555:
    case PixelFormat16bppRGB565:
    case PixelFormat24bppRGB:
    case PixelFormat32bppRGB:
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
      return true;
    default:
      return false;
  }
}

bool FormatHasAlpha(int32_t F) noexcept {
  return F == PixelFormat32bppARGB || F == PixelFormat32bppPARGB;
}

Status EncodeBmp(const TRaster& Image, int32_t PixelFormat, std::string* Out) {
  if (!IsSupportedFormat(PixelFormat)) return InvalidParameter;
  if (Image.Width <= 0 || Image.Height <= 0) return InvalidParameter;
  try {
    // Bits 8 to 15 of a GDI+ pixel-format code hold the bits per pixel: 24bppRGB is 0x00021808,
    // and 0x18 is 24.
    const uint16_t bpp = static_cast<uint16_t>((PixelFormat >> 8) & 0xFF);
    win::Dib dib(Image.Width, Image.Height, bpp, {}, PixelFormat != PixelFormat16bppRGB555);
    for (int32_t y = 0; y < Image.Height; ++y) {
      const uint8_t* src = Image.Row(y);
      uint8_t* dst = dib.Row(y);
      // The 32-bit and 24-bit rows have the raster's byte order and are copied directly. Lower
      // depths go through SetPixel, which takes 0x00BBGGRR, so red from byte 2 lands lowest and
      // blue from byte 0 is shifted by 16.
      if (bpp == 32) {
        std::memcpy(dst, src, static_cast<size_t>(Image.Width) * 4);
      } else if (bpp == 24) {
        for (int32_t x = 0; x < Image.Width; ++x) {
          dst[3 * x] = src[4 * x];
          dst[3 * x + 1] = src[4 * x + 1];
          dst[3 * x + 2] = src[4 * x + 2];
        }
      } else {
        for (int32_t x = 0; x < Image.Width; ++x)
          dib.SetPixel(x, y, src[4 * x + 2] | src[4 * x + 1] << 8 | src[4 * x] << 16);
      }
    }
    *Out = vcl::EncodeBmp(dib);
    return Ok;
  } catch (const rtl::EOutOfMemory&) {
    return OutOfMemory;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  }
}

}  // namespace zuv::gdiplus
