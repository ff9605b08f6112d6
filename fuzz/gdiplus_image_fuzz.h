// What the GDI+ decoder fuzz targets share: the input, behind the format's signature, is read
// as a TGPImage from a memory stream; an image that opens must report a size inside the
// (lowered) pixel limit, and drawing it, thumbnailing it and saving it as PNG must either work
// or fail with a status. Nothing may crash, hang or raise.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

inline int FuzzGdiplusImage(const uint8_t* Data, size_t Size, const std::string& Signature) {
  using namespace zuv;
  win::SetMaxImagePixels(1u << 16);
  std::string bytes(reinterpret_cast<const char*>(Data), Size);
  if (bytes.compare(0, Signature.size(), Signature) != 0) bytes.insert(0, Signature);
  rtl::TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
  m.SetPosition(0);
  rtl::TStreamAdapter a(&m);
  gdiplus::TGPBitmap image(&a);
  if (image.GetLastStatus() != gdiplus::Ok) return 0;
  const uint64_t w = image.GetWidth(), h = image.GetHeight();
  if (w * h > (1u << 16)) std::abort();
  gdiplus::TGPBitmap target(16, 16);
  gdiplus::TGPGraphics g(&target);
  g.DrawImage(&image, 0, 0, 16, 16);
  std::unique_ptr<gdiplus::TGPImage> thumb(image.GetThumbnailImage(5, 3));
  if (image.Pixels() && thumb->GetWidth() != 5) std::abort();
  rtl::TMemoryStream out;
  rtl::TStreamAdapter o(&out);
  image.Save(&o, gdiplus::ClsidPngEncoder);
  return 0;
}
