// The system's GDI+ for the stand-in's Windows files (codecs_win32.cpp, graphics_win32.cpp).
// <gdiplus.h> needs the macros the Windows API shield takes back (TRUE, FALSE, RGB) and itself
// defines the PixelFormat* names the library declares in types.h, so it cannot join the shield:
// it is included here after the system headers (win32_system.h) and before the shield, and then
// its PixelFormat* macros are undefined (the library's constants have the same values). The
// system's calls are Gdiplus::DllExports::Gdip*; the system's types are Gdiplus::Gp*. Not
// installed.
#pragma once

#ifndef _WIN32
#error "gdiplus_win32.h is for the Windows build only"
#endif
// The C++ and library headers first: the shield takes back errno and the E* codes, which the
// standard headers need.
#include <cstring>
#include <string>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/gdiplus/types.h"
#include "zuvedazaro/platform/rtl/interfaces.h"

#include "zuvedazaro/platform/win/host/win32_system.h"
#include <gdiplus.h>

#include "zuvedazaro/platform/win/host/win32_api.h"

#undef PixelFormat1bppIndexed
#undef PixelFormat4bppIndexed
#undef PixelFormat8bppIndexed
#undef PixelFormat16bppRGB555
#undef PixelFormat16bppRGB565
#undef PixelFormat24bppRGB
#undef PixelFormat32bppRGB
#undef PixelFormat32bppARGB
#undef PixelFormat32bppPARGB

namespace zuv::gdiplus::system {

namespace gp = Gdiplus::DllExports;

// Starts GDI+ once for the process (at the first use; it is never shut down, as a library
// cannot know the last use). False when the system refuses.
inline bool Started() {
  static const bool started = [] {
    ULONG_PTR token = 0;
    Gdiplus::GdiplusStartupInput input;
    return Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
  }();
  return started;
}

// The system's status codes have the library's values.
inline Status StatusOf(Gdiplus::GpStatus S) noexcept { return static_cast<Status>(S); }

inline ::GUID GuidOf(const rtl::TGUID& G) noexcept {
  static_assert(sizeof(::GUID) == sizeof(rtl::TGUID));
  ::GUID g;
  std::memcpy(&g, &G, sizeof g);
  return g;
}

// Owns one of the system's objects, which Free releases at the end.
template <class T, auto Free>
struct Owned {
  T* p = nullptr;
  Owned() = default;
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() {
    if (p) Free(p);
  }
};

inline void ReleaseStream(::IStream* S) { S->Release(); }

// A GDI+ image or bitmap, a graphics, image attributes, a pen; a COM stream.
using Image = Owned<Gdiplus::GpImage, &gp::GdipDisposeImage>;
using Graphics = Owned<Gdiplus::GpGraphics, &gp::GdipDeleteGraphics>;
using Attributes = Owned<Gdiplus::GpImageAttributes, &gp::GdipDisposeImageAttributes>;
using Pen = Owned<Gdiplus::GpPen, &gp::GdipDeletePen>;
using Stream = Owned<::IStream, &ReleaseStream>;

// Out owns a GDI+ bitmap over Raster's pixels (32-bit ARGB in rows of Width * 4 bytes; they
// are not copied and must outlive it).
inline Gdiplus::GpStatus BitmapOver(const TRaster& Raster, Image& Out) {
  Gdiplus::GpBitmap* bitmap = nullptr;
  const Gdiplus::GpStatus s = gp::GdipCreateBitmapFromScan0(
      Raster.Width, Raster.Height, Raster.Width * 4, PixelFormat32bppARGB,
      const_cast<BYTE*>(Raster.Pixels.data()), &bitmap);
  if (s == Gdiplus::Ok) Out.p = bitmap;
  return s;
}

}  // namespace zuv::gdiplus::system
