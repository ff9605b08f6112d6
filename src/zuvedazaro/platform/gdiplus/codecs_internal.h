// What the shared codec code (BMP, the format dispatch) and the host codecs share: the pixel
// limit and the host decoders of PNG, JPEG and GIF (codecs_posix.cpp: libpng, libjpeg-turbo,
// giflib; codecs_win32.cpp: the system's GDI+). Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::gdiplus {

// Whether Width x Height passes the platform's pixel limit (and fits the 32-bit sizes).
inline bool WithinLimit(int64_t Width, int64_t Height) noexcept {
  if (Width <= 0 || Height <= 0) return false;
  if (Width > INT32_MAX / 4 || Height > INT32_MAX) return false;
  const auto pixels = static_cast<uint64_t>(Width) * static_cast<uint64_t>(Height);
  return pixels <= win::MaxImagePixels();
}

// The decoders of one format each: with HeaderOnly, only Header is filled; otherwise the whole
// image goes to Out (left empty on failure). The status as DecodeImage documents it.
Status DecodePng(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly);
Status DecodeJpeg(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                  bool HeaderOnly);
Status DecodeGif(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly);

}  // namespace zuv::gdiplus
