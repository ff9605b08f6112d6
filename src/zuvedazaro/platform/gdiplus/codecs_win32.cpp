// The GDI+ stand-in's codecs on Windows: PNG, JPEG and GIF through the system's GDI+ (its
// decoders and its encoders by CLSID); BMP stays the platform's own (codecs.cpp). The system
// decodes into 32-bit ARGB, which is the raster's B, G, R, A byte order.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "zuvedazaro/platform/gdiplus/codecs_internal.h"
#include "zuvedazaro/platform/gdiplus/gdiplus.h"
// Last: the system's headers (see gdiplus_win32.h).
#include "zuvedazaro/platform/gdiplus/gdiplus_win32.h"

namespace zuv::gdiplus {

namespace {

using namespace system;

// The pixel format the library reports for an image of Kind that the system decoded as
// SystemFormat: what the stand-in reports (GIF: 32bppARGB; JPEG: 24bppRGB; PNG: 32bppARGB
// with alpha, else 24bppRGB), since the raster is 32-bit whatever the file held. A palette
// PNG counts as one with alpha (its palette may carry it).
int32_t ReportedFormat(TImageKind Kind, Gdiplus::PixelFormat SystemFormat) {
  constexpr Gdiplus::PixelFormat kAlpha = 0x00040000, kIndexed = 0x00010000;
  switch (Kind) {
    case TImageKind::Gif:
      return PixelFormat32bppARGB;
    case TImageKind::Jpeg:
      return PixelFormat24bppRGB;
    default:
      return (SystemFormat & (kAlpha | kIndexed)) != 0 ? PixelFormat32bppARGB
                                                       : PixelFormat24bppRGB;
  }
}

uint32_t Be16(const uint8_t* P) noexcept { return uint32_t{P[0]} << 8 | P[1]; }
uint32_t Be32(const uint8_t* P) noexcept { return Be16(P) << 16 | Be16(P + 2); }

// The size the file's headers declare (PNG: IHDR; JPEG: the first frame header; GIF: the
// logical screen and the first image), read before the system's decoder sees the data: the system allocates what
// a header asks (under Wine 8.0 a huge declared size crashed the process), so the pixel limit
// is checked first. False when the headers hold no size where it belongs.
bool DeclaredSize(TImageKind Kind, const uint8_t* Data, size_t Size, uint32_t* W, uint32_t* H) {
  switch (Kind) {
    case TImageKind::Png:
      if (Size < 24 || std::memcmp(Data + 12, "IHDR", 4) != 0) return false;
      *W = Be32(Data + 16);
      *H = Be32(Data + 20);
      return true;
    case TImageKind::Gif: {
      if (Size < 13) return false;
      auto le16 = [&](size_t At) { return uint32_t{Data[At]} | uint32_t{Data[At + 1]} << 8; };
      *W = le16(6);
      *H = le16(8);
      // The first image may be larger than the screen: the larger of each side counts.
      size_t at = 13 + ((Data[10] & 0x80) ? 3u << ((Data[10] & 7) + 1) : 0);
      while (at < Size) {
        if (Data[at] == 0x2C) {
          if (at + 9 <= Size) {
            *W = std::max(*W, le16(at + 5));
            *H = std::max(*H, le16(at + 7));
          }
          break;
        }
        if (Data[at] != 0x21 || at + 2 > Size) break;
        at += 2;  // the extension's introducer and label, then its sub-blocks
        while (at < Size && Data[at] != 0) at += size_t{Data[at]} + 1;
        ++at;
      }
      return true;
    }
    case TImageKind::Jpeg:
      for (size_t at = 2; at + 4 <= Size;) {
        if (Data[at] != 0xFF) return false;
        const uint8_t marker = Data[at + 1];
        if (marker == 0xFF) {
          ++at;
          continue;
        }
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
          if (at + 9 > Size) return false;
          *H = Be16(Data + at + 5);
          *W = Be16(Data + at + 7);
          return true;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end, or scan data before a frame
        at += 2 + Be16(Data + at + 2);
      }
      return false;
    default:
      return false;
  }
}

Status DecodeWithSystem(TImageKind Kind, const uint8_t* Data, size_t Size, TRaster* Out,
                        TImageHeader* Header, bool HeaderOnly) {
  uint32_t declared_w = 0, declared_h = 0;
  if (DeclaredSize(Kind, Data, Size, &declared_w, &declared_h) && declared_w > 0 &&
      declared_h > 0 && !WithinLimit(declared_w, declared_h)) {
    if (Header) {
      *Header = TImageHeader{Kind, static_cast<int32_t>(std::min<uint32_t>(declared_w, INT32_MAX)),
                             static_cast<int32_t>(std::min<uint32_t>(declared_h, INT32_MAX)),
                             Kind == TImageKind::Jpeg ? PixelFormat24bppRGB : PixelFormat32bppARGB};
    }
    return OutOfMemory;
  }
  if (!Started()) return GdiplusNotInitialized;
  if (Size > UINT_MAX) return OutOfMemory;
  Stream stream;
  stream.p = ::SHCreateMemStream(Data, static_cast<::UINT>(Size));
  if (!stream.p) return OutOfMemory;
  Image image;
  Gdiplus::GpBitmap* bitmap = nullptr;
  const Gdiplus::GpStatus made = gp::GdipCreateBitmapFromStream(stream.p, &bitmap);
  if (made != Gdiplus::Ok) return StatusOf(made);
  image.p = bitmap;
  ::UINT w = 0, h = 0;
  Gdiplus::PixelFormat format = 0;
  Gdiplus::GpStatus s = gp::GdipGetImageWidth(image.p, &w);
  if (s == Gdiplus::Ok) s = gp::GdipGetImageHeight(image.p, &h);
  if (s == Gdiplus::Ok) s = gp::GdipGetImagePixelFormat(image.p, &format);
  if (s != Gdiplus::Ok) return StatusOf(s);
  if (w > INT32_MAX || h > INT32_MAX) return OutOfMemory;
  if (Header) {
    *Header = TImageHeader{Kind, static_cast<int32_t>(w), static_cast<int32_t>(h),
                           ReportedFormat(Kind, format)};
  }
  if (!WithinLimit(w, h)) return OutOfMemory;
  if (HeaderOnly) return Ok;
  const Status a = AllocateRaster(w, h, Out);
  if (a != Ok) return a;
  Gdiplus::GpRect rect(0, 0, static_cast<INT>(w), static_cast<INT>(h));
  Gdiplus::BitmapData data{};
  data.Width = w;
  data.Height = h;
  data.Stride = static_cast<INT>(w) * 4;
  data.PixelFormat = PixelFormat32bppARGB;
  data.Scan0 = Out->Pixels.data();
  s = gp::GdipBitmapLockBits(bitmap, &rect,
                             Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                             PixelFormat32bppARGB, &data);
  if (s == Gdiplus::Ok) s = gp::GdipBitmapUnlockBits(bitmap, &data);
  if (s != Gdiplus::Ok) {
    *Out = TRaster{};
    return StatusOf(s);
  }
  return Ok;
}

// Encodes Image (no alpha: as 24 bits) with the system's encoder Clsid.
Status EncodeWithSystem(const TRaster& Image_, bool Alpha, const TCLSID& Clsid,
                        const Gdiplus::EncoderParameters* Params, std::string* Out) {
  Out->clear();
  if (!Started()) return GdiplusNotInitialized;
  Image source;
  Gdiplus::GpStatus s = BitmapOver(Image_, source);
  if (s != Gdiplus::Ok) return StatusOf(s);
  Image opaque;
  Gdiplus::GpImage* saved = source.p;
  if (!Alpha) {
    Gdiplus::GpBitmap* rgb = nullptr;
    s = gp::GdipCloneBitmapAreaI(0, 0, Image_.Width, Image_.Height, PixelFormat24bppRGB,
                                 static_cast<Gdiplus::GpBitmap*>(source.p), &rgb);
    if (s != Gdiplus::Ok) return StatusOf(s);
    opaque.p = rgb;
    saved = opaque.p;
  }
  Stream stream;
  stream.p = ::SHCreateMemStream(nullptr, 0);
  if (!stream.p) return OutOfMemory;
  const ::CLSID clsid = GuidOf(Clsid);
  s = gp::GdipSaveImageToStream(saved, stream.p, &clsid, Params);
  if (s != Gdiplus::Ok) return StatusOf(s);
  ::STATSTG stat{};
  if (stream.p->Stat(&stat, STATFLAG_NONAME) < 0) return Win32Error;
  if (stat.cbSize.QuadPart > INT32_MAX) return OutOfMemory;
  ::LARGE_INTEGER zero{};
  if (stream.p->Seek(zero, STREAM_SEEK_SET, nullptr) < 0) return Win32Error;
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  ::ULONG read = 0;
  if (stream.p->Read(bytes.data(), static_cast<::ULONG>(bytes.size()), &read) < 0 ||
      read != bytes.size()) {
    return Win32Error;
  }
  *Out = std::move(bytes);
  return Ok;
}

}  // namespace

Status DecodePng(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly) {
  return DecodeWithSystem(TImageKind::Png, Data, Size, Out, Header, HeaderOnly);
}

// A JPEG cut inside its scan data: Wine's GDI+ (8.0) refuses it (GenericError).
Status DecodeJpeg(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                  bool HeaderOnly) {
  return DecodeWithSystem(TImageKind::Jpeg, Data, Size, Out, Header, HeaderOnly);
}

Status DecodeGif(const uint8_t* Data, size_t Size, TRaster* Out, TImageHeader* Header,
                 bool HeaderOnly) {
  return DecodeWithSystem(TImageKind::Gif, Data, Size, Out, Header, HeaderOnly);
}

Status EncodePng(const TRaster& Image, bool Alpha, std::string* Out) {
  if (Image.Width <= 0 || Image.Height <= 0) return InvalidParameter;
  return EncodeWithSystem(Image, Alpha, ClsidPngEncoder, nullptr, Out);
}

Status EncodeJpeg(const TRaster& Image, uint32_t Quality, std::string* Out) {
  if (Image.Width <= 0 || Image.Height <= 0 || Image.Width > 65500 || Image.Height > 65500)
    return InvalidParameter;
  // Wine's GDI+ (8.0) ignores the parameters: its JPEGs all have the encoder's default quality.
  ::ULONG quality = std::min<uint32_t>(Quality, 100);
  Gdiplus::EncoderParameters params{};
  params.Count = 1;
  params.Parameter[0].Guid = GuidOf(EncoderQuality);
  params.Parameter[0].NumberOfValues = 1;
  params.Parameter[0].Type = Gdiplus::EncoderParameterValueTypeLong;
  params.Parameter[0].Value = &quality;
  return EncodeWithSystem(Image, false, ClsidJpegEncoder, &params, Out);
}

}  // namespace zuv::gdiplus
