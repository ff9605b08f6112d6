// What the image, graphics and font files of the GDI+ stand-in share: the state behind an
// image, the face description behind families and fonts, and the encoding of a raster.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/gdiplus/gdiplus.h"

namespace zuv::gdiplus {

struct TImageState {
  Status failed = Ok;  // not Ok: the image is inert
  Status last = Ok;
  std::string source;  // the file's bytes (or its first ones) until the pixels are decoded
  std::string rest_of_file;  // the file to read whole when source holds only its first bytes
  bool decoded = false;
  TRaster raster;
  int32_t width = 0, height = 0, format = 0;
  bool locked = false;
  struct Lock {
    TGPRect rect;
    uint32_t flags = 0;
    int32_t format = 0;
    std::vector<uint8_t> copy;  // the locked pixels when not handed out directly
  } lock;

  // Takes the file's bytes and reads their headers.
  Status Open(std::string Bytes);
  // The pixels, decoding them first (null, and inert, when that fails).
  TRaster* Decoded();
  void MakeInert(Status S);
};

// A face: the family name as asked (byte string in the ANSI code page) and as given.
struct TFaceSpec {
  std::string name;
  rtl::WideString wide_name;
};

// Sets every alpha byte to 255.
void ForceOpaque(TRaster& R) noexcept;
// The file image of R in PixelFormat through the encoder Clsid.
Status EncodeRaster(const TRaster& R, int32_t PixelFormat, const TCLSID& Clsid,
                    const TEncoderParameters* Params, std::string* Out);

}  // namespace zuv::gdiplus
