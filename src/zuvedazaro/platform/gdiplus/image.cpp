/*
 * Holds an image as a raster of four bytes a pixel (blue, green, red, alpha) and loads, edits,
 * scales and saves it. Opening parses only the header, which answers size and format queries; the
 * first call that needs pixels goes through Pixels() to TImageState::Decoded, which decodes once
 * and drops the encoded bytes. The state keeps two statuses: last, which reading resets, and
 * failed, which stays and makes later calls fail. LockBits and UnlockBits form a pair around one
 * lock record in the state, and Save encodes in memory before it writes anything.
 */
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "zuvedazaro/platform/gdiplus/codecs.h"
#include "zuvedazaro/platform/gdiplus/gdiplus.h"
#include "zuvedazaro/platform/gdiplus/state.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"

namespace zuv::gdiplus {

namespace {

// Loading and Save both convert names here, so the same wide name leads to the same file.
rtl::AnsiString AnsiName(const rtl::WideString& Name) {
  return locale::WideToMultiByte(locale::GetACP(), Name);
}

// Reads the file whole, or only its first Limit bytes (Whole then tells whether that was all).
Status ReadFileBytes(const rtl::AnsiString& FileName, std::string* Out, size_t Limit = SIZE_MAX,
                     bool* Whole = nullptr) {
  try {
    rtl::TFileStream f(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    rtl::TStreamAdapter a(&f);
    if (Limit == SIZE_MAX) {
      *Out = a.ReadRest();
      if (Whole) *Whole = true;
      return Ok;
    }
    // Makes room for Limit bytes, then shrinks to the count really read.
    Out->resize(Limit);
    Out->resize(static_cast<size_t>(a.Read(Out->data(), static_cast<int64_t>(Limit))));
    // A short read means the end was reached. A read of exactly Limit bytes needs the file's size
    // to decide: with a limit of 65536, a file of 65536 bytes is whole and one of 65537 is not.
    if (Whole) *Whole = Out->size() < Limit || f.Size() == static_cast<int64_t>(Limit);
    return Ok;
  } catch (const rtl::EFOpenError&) {
    // This handler must stand before the one for rtl::Exception, as the first that matches is
    // taken.
    return FileNotFound;
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (const rtl::Exception&) {
    return Win32Error;
  }
}

// The quality of an encoder parameter list (75 when it has none).
Status QualityOf(const TEncoderParameters* Params, uint32_t* Quality) {
  *Quality = 75;
  if (!Params) return Ok;
  // Checked before the loop, which would otherwise index past the fixed array.
  if (Params->Count > std::size(Params->Parameter)) return InvalidParameter;
  for (uint32_t i = 0; i < Params->Count; ++i) {
    const TEncoderParameter& p = Params->Parameter[i];
    // Other parameters are skipped without an error. If quality appears twice, the last one
    // counts.
    if (!(p.Guid == EncoderQuality)) continue;
    if (p.Type != EncoderParameterValueTypeLong || p.NumberOfValues < 1 || !p.Value)
      return InvalidParameter;
    // The value is untyped memory, so it is copied bytewise, with no demand on its alignment. Its
    // range is not checked here.
    std::memcpy(Quality, p.Value, sizeof(uint32_t));
  }
  return Ok;
}

}  // namespace

void ForceOpaque(TRaster& R) noexcept {
  const size_t n = R.Pixels.size();
  for (size_t i = 3; i < n; i += 4) R.Pixels[i] = 255;
}

// Returns the encoder's index (0 to 2), or -1 with Clsid zeroed. The match is exact and
// case-sensitive, so "image/jpg" gives -1.
int32_t GetEncoderClsid(const char* Mime, TCLSID* Clsid) {
  if (!Clsid) return -1;
  *Clsid = TCLSID{};
  if (!Mime) return -1;
  const std::string m(Mime);
  if (m == "image/bmp") return *Clsid = ClsidBmpEncoder, 0;
  if (m == "image/jpeg") return *Clsid = ClsidJpegEncoder, 1;
  if (m == "image/png") return *Clsid = ClsidPngEncoder, 2;
  return -1;
}

// Params is looked at for JPEG only, so a malformed list does not fail a BMP or PNG.
Status EncodeRaster(const TRaster& R, int32_t PixelFormat, const TCLSID& Clsid,
                    const TEncoderParameters* Params, std::string* Out) {
  if (Clsid == ClsidBmpEncoder) return EncodeBmp(R, PixelFormat, Out);
  if (Clsid == ClsidPngEncoder) return EncodePng(R, FormatHasAlpha(PixelFormat), Out);
  if (Clsid == ClsidJpegEncoder) {
    uint32_t q = 75;
    const Status s = QualityOf(Params, &q);
    if (s != Ok) return s;
    return EncodeJpeg(R, q, Out);
  }
  return InvalidParameter;
}

// ---------------------------------------------------------------- TGPImage

TGPImage::TGPImage() : state_(std::make_unique<TImageState>()) {}

TGPImage::TGPImage(const rtl::WideString& FileName, bool) : TGPImage() {
  // The headers come from the first bytes; the rest is read when the pixels are needed, so
  // the size of an image costs the same whatever its pixel count.
  constexpr size_t kPrefix = 64 * 1024;
  const rtl::AnsiString name = AnsiName(FileName);
  std::string bytes;
  bool whole = false;
  Status s = ReadFileBytes(name, &bytes, kPrefix, &whole);
  if (s == Ok) {
    s = state_->Open(std::move(bytes));
    // With only the first bytes at hand, an error may just mean that the header runs past them, so
    // the file is read whole and tried again. An unknown format or a lack of memory is final.
    if (!whole && s != Ok && s != UnknownImageFormat && s != OutOfMemory) {
      s = ReadFileBytes(name, &bytes);
      if (s == Ok) s = state_->Open(std::move(bytes));
      whole = true;
    }
    // Only the name is kept, and Decoded opens the file again later, so it must still be there
    // when the pixels are first needed.
    if (s == Ok && !whole) state_->rest_of_file = name;
  }
  // Both statuses are set: failed stops all later use, last is what the next GetLastStatus
  // returns.
  state_->failed = s;
  SetStatus(s);
}

TGPImage::TGPImage(rtl::TStreamAdapter* Stream, bool) : TGPImage() {
  Status s = InvalidParameter;
  if (Stream && Stream->Stream()) {
    try {
      // The stream is read out now, so it is not needed after the constructor.
      s = state_->Open(Stream->ReadRest());
    } catch (const std::bad_alloc&) {
      s = OutOfMemory;
    } catch (const rtl::Exception&) {
      s = Win32Error;
    }
  }
  state_->failed = s;
  SetStatus(s);
}

TGPImage::~TGPImage() = default;

// Takes over the encoded bytes and keeps them for Decoded; on failure they are dropped and the
// size and format stay as they were.
Status TImageState::Open(std::string Bytes) {
  source = std::move(Bytes);
  TImageHeader h;
  const Status s =
      ReadImageHeader(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &h);
  if (s != Ok) {
    source.clear();
    return s;
  }
  width = h.Width;
  height = h.Height;
  format = h.PixelFormat;
  return Ok;
}

// Returns the state's own raster, or null once failed is set. The first successful call decodes;
// later ones return at once.
TRaster* TImageState::Decoded() {
  if (failed != Ok) return nullptr;
  if (decoded) return &raster;
  // Only the file's first bytes were loaded, so they are replaced by the whole file before
  // decoding.
  if (!rest_of_file.empty()) {
    std::string all;
    const Status r = ReadFileBytes(rest_of_file, &all);
    rest_of_file.clear();
    if (r != Ok) {
      MakeInert(r);
      return nullptr;
    }
    source = std::move(all);
  }
  TImageHeader h;
  const Status s =
      DecodeImage(reinterpret_cast<const uint8_t*>(source.data()), source.size(), &raster, &h);
  if (s != Ok) {
    MakeInert(s);
    return nullptr;
  }
  decoded = true;
  source.clear();
  // clear() alone may keep the memory, and the encoded bytes are of no more use beside the raster.
  source.shrink_to_fit();
  // From here on the raster's size counts, not the one read from the header.
  width = raster.Width;
  height = raster.Height;
  return &raster;
}

// Turns the image into a lasting failure of size 0 x 0. It does not touch last, so callers set
// that themselves.
void TImageState::MakeInert(Status S) {
  failed = S;
  raster = TRaster{};
  source.clear();
  width = height = 0;
}

Status TGPImage::SetStatus(Status S) {
  state_->last = S;
  return S;
}

// Resets last but not failed: a broken image reports Ok on a second read, until another call fails
// and sets last again.
Status TGPImage::GetLastStatus() {
  const Status s = state_->last;
  state_->last = Ok;
  return s;
}

// The pointer stays the image's property. On success last is left alone; on null it holds the
// reason.
TRaster* TGPImage::Pixels() {
  TRaster* r = state_->Decoded();
  if (!r) SetStatus(state_->failed);
  return r;
}

// Answers from the header without decoding. The result is 0 for a failed image, with the reason in
// last.
uint32_t TGPImage::GetWidth() {
  if (state_->failed != Ok) return SetStatus(state_->failed), 0;
  SetStatus(Ok);
  return static_cast<uint32_t>(state_->width);
}

uint32_t TGPImage::GetHeight() {
  if (state_->failed != Ok) return SetStatus(state_->failed), 0;
  SetStatus(Ok);
  return static_cast<uint32_t>(state_->height);
}

int32_t TGPImage::GetPixelFormat() {
  if (state_->failed != Ok) return SetStatus(state_->failed), 0;
  SetStatus(Ok);
  return state_->format;
}

// The result is never null and belongs to the caller; a failure comes back as an inert bitmap that
// carries the status.
TGPImage* TGPImage::GetThumbnailImage(uint32_t Width, uint32_t Height, void*, void*) {
  if (state_->failed != Ok) {
    SetStatus(state_->failed);
    // A 0 x 0 bitmap is inert with InvalidParameter, which the next lines replace by this image's
    // own failure.
    auto* t = new TGPBitmap(0, 0);
    t->state_->MakeInert(state_->failed);
    t->SetStatus(state_->failed);
    return t;
  }
  // Sizes above INT32_MAX would turn negative in the casts below.
  if (Width == 0 || Height == 0 || Width > INT32_MAX || Height > INT32_MAX) {
    SetStatus(InvalidParameter);
    return new TGPBitmap(0, 0);
  }
  auto* t = new TGPBitmap(static_cast<int32_t>(Width), static_cast<int32_t>(Height));
  if (t->GetLastStatus() == Ok) {
    TGPGraphics g(t);
    // The whole image is stretched to the given size without keeping its proportions: 400 x 200
    // asked for as 100 x 100 is squeezed to half its relative width.
    const Status s = g.DrawImage(this, 0, 0, static_cast<int32_t>(Width),
                                 static_cast<int32_t>(Height));
    SetStatus(s);
    if (s != Ok) {
      t->state_->MakeInert(s);
      t->SetStatus(s);
    }
  } else {
    SetStatus(t->state_->failed);
    // GetLastStatus above has reset the bitmap's last status, so it is set again for the caller.
    t->SetStatus(t->state_->failed);
  }
  return t;
}

Status TGPImage::Save(const rtl::WideString& FileName, const TCLSID& Clsid,
                      const TEncoderParameters* Params) {
  TRaster* r = Pixels();
  if (!r) return SetStatus(state_->failed);
  std::string bytes;
  // Encoding comes before the file is touched, so an unknown encoder or a failed encoding leaves
  // an existing file as it was.
  Status s = EncodeRaster(*r, state_->format, Clsid, Params, &bytes);
  if (s != Ok) return SetStatus(s);
  const rtl::AnsiString name = AnsiName(FileName);
  if (!win::WriteWholeFileA(name.c_str(), bytes.data(), bytes.size())) {
    // Fetched right after the failed write, before another call can change it.
    const uint32_t e = win::GetLastError();
    return SetStatus(e == win::ERROR_PATH_NOT_FOUND || e == win::ERROR_FILE_NOT_FOUND
                         ? FileNotFound
                     : e == win::ERROR_ACCESS_DENIED ? AccessDenied
                                                     : Win32Error);
  }
  return SetStatus(Ok);
}

Status TGPImage::Save(rtl::TStreamAdapter* Stream, const TCLSID& Clsid,
                      const TEncoderParameters* Params) {
  if (!Stream || !Stream->Stream()) return SetStatus(InvalidParameter);
  TRaster* r = Pixels();
  if (!r) return SetStatus(state_->failed);
  std::string bytes;
  Status s = EncodeRaster(*r, state_->format, Clsid, Params, &bytes);
  if (s != Ok) return SetStatus(s);
  try {
    const int64_t n = Stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    // A stream that takes fewer bytes than offered counts as a failure.
    return SetStatus(n == static_cast<int64_t>(bytes.size()) ? Ok : Win32Error);
  } catch (const rtl::EOutOfMemory&) {
    return SetStatus(OutOfMemory);
  } catch (const rtl::Exception&) {
    return SetStatus(Win32Error);
  }
}

// ---------------------------------------------------------------- TGPBitmap

TGPBitmap::TGPBitmap(int32_t Width, int32_t Height, int32_t PixelFormat) : TGPImage() {
  Status s = Ok;
  if (Width <= 0 || Height <= 0 || !IsSupportedFormat(PixelFormat)) {
    s = InvalidParameter;
  } else {
    s = AllocateRaster(Width, Height, &state_->raster);
  }
  if (s == Ok) {
    if (!FormatHasAlpha(PixelFormat)) ForceOpaque(state_->raster);
    // There are no encoded bytes behind this raster, so Decoded must find it marked as done and
    // not try to decode an empty source.
    state_->decoded = true;
    state_->width = Width;
    state_->height = Height;
    state_->format = PixelFormat;
  } else {
    state_->MakeInert(s);
  }
  SetStatus(s);
}

TGPBitmap::TGPBitmap(const rtl::WideString& FileName, bool Icm) : TGPImage(FileName, Icm) {}
TGPBitmap::TGPBitmap(rtl::TStreamAdapter* Stream, bool Icm) : TGPImage(Stream, Icm) {}

// The two straight 32-bit formats give direct access to the image's memory; the other two work on
// a converted copy that UnlockBits writes back. Only one lock can be open at a time.
Status TGPBitmap::LockBits(const TGPRect& Rect, uint32_t Flags, int32_t Format,
                           TBitmapData* Data) {
  if (!Data) return SetStatus(InvalidParameter);
  TRaster* r = Pixels();
  if (!r) return SetStatus(state_->failed);
  if (state_->locked) return SetStatus(WrongState);
  // The sums are done in 64 bits so that a large X + Width cannot overflow and pass.
  if (Rect.X < 0 || Rect.Y < 0 || Rect.Width <= 0 || Rect.Height <= 0 ||
      int64_t{Rect.X} + Rect.Width > r->Width || int64_t{Rect.Y} + Rect.Height > r->Height ||
      (Flags & (ImageLockModeRead | ImageLockModeWrite)) == 0)
    return SetStatus(InvalidParameter);
  if (Format != PixelFormat32bppARGB && Format != PixelFormat32bppRGB &&
      Format != PixelFormat32bppPARGB && Format != PixelFormat24bppRGB)
    return SetStatus(InvalidParameter);
  // Rectangle, flags and format are remembered here, as UnlockBits works from this record.
  TImageState::Lock& l = state_->lock;
  l = TImageState::Lock{};
  l.rect = Rect;
  l.flags = Flags;
  l.format = Format;
  const bool direct = (Format == PixelFormat32bppARGB || Format == PixelFormat32bppRGB);
  const size_t w = static_cast<size_t>(Rect.Width);
  if (direct) {
    // The stride is that of the image's full row, not the rectangle's. In an image 10 wide, a
    // rectangle at (2, 1) has stride 40 and starts at byte 48.
    Data->Stride = static_cast<int32_t>(r->Width * 4);
    Data->Scan0 = r->Row(Rect.Y) + 4 * static_cast<size_t>(Rect.X);
  } else {
    // Rows of 24-bit pixels are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, so the
    // stride is 16.
    const size_t stride = Format == PixelFormat24bppRGB ? (w * 3 + 3) / 4 * 4 : w * 4;
    try {
      l.copy.assign(stride * static_cast<size_t>(Rect.Height), 0);
    } catch (const std::bad_alloc&) {
      return SetStatus(OutOfMemory);
    }
    // The copy is filled even for a lock that only writes, so pixels the caller leaves alone are
    // not blanked on unlocking.
    for (int32_t y = 0; y < Rect.Height; ++y) {
      const uint8_t* s = r->Row(Rect.Y + y) + 4 * static_cast<size_t>(Rect.X);
      uint8_t* d = l.copy.data() + stride * static_cast<size_t>(y);
      for (size_t x = 0; x < w; ++x) {
        if (Format == PixelFormat24bppRGB) {
          std::memcpy(d + 3 * x, s + 4 * x, 3);
        } else {
          const uint32_t a = s[4 * x + 3];
          for (int c = 0; c < 3; ++c)
            d[4 * x + c] = static_cast<uint8_t>((s[4 * x + c] * a + 127) / 255);
          d[4 * x + 3] = static_cast<uint8_t>(a);
        }
      }
    }
    Data->Stride = static_cast<int32_t>(stride);
    Data->Scan0 = l.copy.data();
  }
  Data->Width = static_cast<uint32_t>(Rect.Width);
  Data->Height = static_cast<uint32_t>(Rect.Height);
  Data->PixelFormat = Format;
  Data->Reserved = 0;
  state_->locked = true;
  return SetStatus(Ok);
}

Status TGPBitmap::UnlockBits(TBitmapData* Data) {
  if (!Data) return SetStatus(InvalidParameter);
  if (state_->failed != Ok) return SetStatus(state_->failed);
  // locked is set only after the pixels were decoded, so the raster can be used directly below.
  if (!state_->locked) return SetStatus(WrongState);
  TRaster& r = state_->raster;
  TImageState::Lock& l = state_->lock;
  const bool write = (l.flags & ImageLockModeWrite) != 0;
  const size_t w = static_cast<size_t>(l.rect.Width);
  // An empty copy means a direct lock, whose changes are already in the raster.
  if (write && !l.copy.empty()) {
    const size_t stride = static_cast<size_t>(Data->Stride);
    for (int32_t y = 0; y < l.rect.Height; ++y) {
      uint8_t* d = r.Row(l.rect.Y + y) + 4 * static_cast<size_t>(l.rect.X);
      const uint8_t* s = l.copy.data() + stride * static_cast<size_t>(y);
      for (size_t x = 0; x < w; ++x) {
        if (l.format == PixelFormat24bppRGB) {
          std::memcpy(d + 4 * x, s + 3 * x, 3);
          // The 24-bit format carries no alpha, so each pixel written back becomes opaque.
          d[4 * x + 3] = 255;
        } else {
          const uint32_t a = s[4 * x + 3];
          // Undoes the premultiplication with rounding and a limit of 255, and avoids dividing by
          // an alpha of 0. A stored 100 at alpha 128 gives 199.
          for (int c = 0; c < 3; ++c)
            d[4 * x + c] = a == 0 ? 0
                                  : static_cast<uint8_t>(
                                        std::min<uint32_t>(255, (s[4 * x + c] * 255 + a / 2) / a));
          d[4 * x + 3] = static_cast<uint8_t>(a);
        }
      }
    }
  }
  // The opaque formats keep alpha 255, whatever a direct lock wrote there.
  if (write && (!FormatHasAlpha(state_->format) || l.format == PixelFormat32bppRGB)) {
    for (int32_t y = 0; y < l.rect.Height; ++y) {
      uint8_t* d = r.Row(l.rect.Y + y) + 4 * static_cast<size_t>(l.rect.X);
      if (!FormatHasAlpha(state_->format))
        for (size_t x = 0; x < w; ++x) d[4 * x + 3] = 255;
    }
  }
  // Frees the copy, so from here on Scan0 of a converted lock points to memory that is gone.
  l.copy.clear();
  l.copy.shrink_to_fit();
  state_->locked = false;
  return SetStatus(Ok);
}

Status TGPBitmap::GetPixel(int32_t X, int32_t Y, uint32_t* Color) {
  if (!Color) return SetStatus(InvalidParameter);
  TRaster* r = Pixels();
  if (!r) return SetStatus(state_->failed);
  if (X < 0 || Y < 0 || X >= r->Width || Y >= r->Height) return SetStatus(InvalidParameter);
  // The bytes 10, 20, 30, FF (hex) give 0xFF302010. Alpha is widened to unsigned before its shift,
  // since 128 or more shifted by 24 does not fit a signed int.
  const uint8_t* p = r->Row(Y) + 4 * static_cast<size_t>(X);
  *Color = static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | uint32_t{p[3]} << 24;
  return SetStatus(Ok);
}

// Replaces the pixel without blending. For a format without alpha, the colour's top byte is
// ignored and 255 stored, as the other writers of such images do.
Status TGPBitmap::SetPixel(int32_t X, int32_t Y, uint32_t Color) {
  TRaster* r = Pixels();
  if (!r) return SetStatus(state_->failed);
  if (X < 0 || Y < 0 || X >= r->Width || Y >= r->Height) return SetStatus(InvalidParameter);
  uint8_t* p = r->Row(Y) + 4 * static_cast<size_t>(X);
  p[0] = static_cast<uint8_t>(Color);
  p[1] = static_cast<uint8_t>(Color >> 8);
  p[2] = static_cast<uint8_t>(Color >> 16);
  p[3] = FormatHasAlpha(state_->format) ? static_cast<uint8_t>(Color >> 24) : 255;
  return SetStatus(Ok);
}

}  // namespace zuv::gdiplus
