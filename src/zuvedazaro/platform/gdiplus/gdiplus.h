// The GDI+ stand-in: images and bitmaps with real codecs (codecs.h), graphics that draw and
// scale (through cairo on Linux, the system's GDI+ on Windows) into an image or into the bitmap
// behind a device context, text measured by the
// platform's one text engine, and the small objects around them (pens, brushes, fonts and
// families, string formats, image attributes with a colour matrix, encoders by MIME type).
//
// Every object reports the status of its last operation through GetLastStatus (which, as on
// Windows, also resets it to Ok). An object whose construction failed is inert: every later
// call answers that status again and does nothing (sizes 0, no pixels), and Save refuses it;
// no call raises for bad input.
//
// Pixels are stored non-premultiplied as B, G, R, A bytes, top row first, 4 x Width bytes a
// row, whatever the declared pixel format; the opaque formats keep alpha at 255. An image read
// from a file or a stream takes a copy of the bytes when it is made (so the stream may be
// freed first), reads only the headers at once and decodes the pixels when they are first
// needed; a decoding failure then makes the image inert with its status.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "zuvedazaro/platform/gdiplus/types.h"
#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/rtl/streamadapter.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::gdiplus {

struct TRaster;
struct TImageState;
struct TFaceSpec;

using TCLSID = rtl::TGUID;

// Encoders {557CF400..406-1A04-11D3-9A73-0000F81EF32E}: BMP, JPEG, PNG (GIF decodes only).
inline constexpr TCLSID ClsidBmpEncoder{0x557CF400, 0x1A04, 0x11D3,
                                        {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr TCLSID ClsidJpegEncoder{0x557CF401, 0x1A04, 0x11D3,
                                         {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
inline constexpr TCLSID ClsidPngEncoder{0x557CF406, 0x1A04, 0x11D3,
                                        {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};
// {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}
inline constexpr rtl::TGUID EncoderQuality{0x1D5BE4B5, 0xFA4A, 0x452D,
                                           {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};
inline constexpr uint32_t EncoderParameterValueTypeLong = 4;

// Finds the encoder of a MIME type ("image/bmp", "image/jpeg", "image/png"): its index, with
// Clsid set; -1 with Clsid zeroed for any other type (Save then fails with InvalidParameter).
int32_t GetEncoderClsid(const char* Mime, TCLSID* Clsid);

struct TEncoderParameter {
  rtl::TGUID Guid;
  uint32_t NumberOfValues = 0;
  uint32_t Type = 0;
  void* Value = nullptr;
};
// The parameter list: Count entries of Parameter (at most its capacity). Only EncoderQuality
// (type Long, for JPEG: 0..100, larger values taken as 100) is read; others are ignored.
struct TEncoderParameters {
  uint32_t Count = 0;
  TEncoderParameter Parameter[4];
};

// The locked pixel data: rows top-down, Stride bytes apart (Width x 4 for 32 bits).
struct TBitmapData {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int32_t Stride = 0;
  int32_t PixelFormat = 0;
  void* Scan0 = nullptr;
  uintptr_t Reserved = 0;
};

class TGPImage {
 public:
  // From a file (a Windows name) or from the rest of a stream from its current position; the
  // format is found by signature, never by name. UseEmbeddedColorManagement is ignored (no
  // colour management). FileNotFound for a file that cannot be opened, UnknownImageFormat for
  // no known signature, OutOfMemory for a size over the pixel limit.
  explicit TGPImage(const rtl::WideString& FileName, bool UseEmbeddedColorManagement = false);
  explicit TGPImage(rtl::TStreamAdapter* Stream, bool UseEmbeddedColorManagement = false);
  TGPImage(const TGPImage&) = delete;
  TGPImage& operator=(const TGPImage&) = delete;
  virtual ~TGPImage();

  uint32_t GetWidth();
  uint32_t GetHeight();
  int32_t GetPixelFormat();
  // The whole image scaled to exactly Width x Height (a new 32bppARGB bitmap the caller frees;
  // never null). Width or Height 0 gives an inert bitmap with InvalidParameter.
  TGPImage* GetThumbnailImage(uint32_t Width, uint32_t Height, void* Callback = nullptr,
                              void* CallbackData = nullptr);
  // Encodes with the encoder Clsid and writes the file whole through the file layer's atomic
  // writer (a failed save leaves no file and the old one unchanged), or into the stream at its
  // position (nothing written unless the encoding succeeded).
  Status Save(const rtl::WideString& FileName, const TCLSID& Clsid,
              const TEncoderParameters* Params = nullptr);
  Status Save(rtl::TStreamAdapter* Stream, const TCLSID& Clsid,
              const TEncoderParameters* Params = nullptr);
  // The status of the last operation; resets it to Ok.
  Status GetLastStatus();

  // The decoded pixels (null for an inert image or when decoding fails). For the stand-in's
  // own drawing and locking code.
  TRaster* Pixels();

 protected:
  TGPImage();
  Status SetStatus(Status S);
  std::unique_ptr<TImageState> state_;
};

class TGPBitmap : public TGPImage {
 public:
  // A new bitmap of a supported format: transparent black for the alpha formats, opaque black
  // otherwise. InvalidParameter for a size <= 0 or an unknown code, OutOfMemory over the pixel
  // limit (both inert).
  TGPBitmap(int32_t Width, int32_t Height, int32_t PixelFormat = PixelFormat32bppARGB);
  explicit TGPBitmap(const rtl::WideString& FileName, bool UseEmbeddedColorManagement = false);
  explicit TGPBitmap(rtl::TStreamAdapter* Stream, bool UseEmbeddedColorManagement = false);

  // Locks Rect (inside the bitmap) in 32bppARGB, 32bppRGB, 32bppPARGB (premultiplied copy) or
  // 24bppRGB (rows padded to 4 bytes). Rows are top-down; 32-bit rows are Width x 4 apart.
  // One lock at a time: a second gives WrongState. UnlockBits writes the pixels back for a
  // write lock (ImageLockModeWrite) and always ends the lock.
  Status LockBits(const TGPRect& Rect, uint32_t Flags, int32_t Format, TBitmapData* Data);
  Status UnlockBits(TBitmapData* Data);
  // One pixel as 0xAARRGGBB, and setting one.
  Status GetPixel(int32_t X, int32_t Y, uint32_t* Color);
  Status SetPixel(int32_t X, int32_t Y, uint32_t Color);
};

// A 5 x 5 colour matrix applied to the row vector [r g b a 1] (components in 0..1).
using TColorMatrix = std::array<std::array<float, 5>, 5>;

class TGPImageAttributes {
 public:
  // Flags ColorMatrixFlagsDefault only; adjust type ColorAdjustTypeDefault or
  // ColorAdjustTypeBitmap. InvalidParameter otherwise or for a null matrix.
  Status SetColorMatrix(const TColorMatrix* Matrix, int32_t Flags = ColorMatrixFlagsDefault,
                        int32_t Type = ColorAdjustTypeDefault);
  Status ClearColorMatrix();
  const TColorMatrix* ColorMatrix() const noexcept { return has_ ? &matrix_ : nullptr; }
  Status GetLastStatus();

 private:
  TColorMatrix matrix_{};
  bool has_ = false;
  Status last_ = Ok;
};

class TGPPen {
 public:
  explicit TGPPen(uint32_t Color, float Width = 1.0f);
  uint32_t GetColor() const noexcept { return color_; }
  float GetWidth() const noexcept { return width_; }
  Status GetLastStatus();

 private:
  uint32_t color_;
  float width_;
  Status last_ = Ok;
};

class TGPSolidBrush {
 public:
  explicit TGPSolidBrush(uint32_t Color) noexcept : color_(Color) {}
  uint32_t GetColor() const noexcept { return color_; }
  Status GetLastStatus();

 private:
  uint32_t color_;
  Status last_ = Ok;
};

class TGPStringFormat {
 public:
  explicit TGPStringFormat(int32_t FormatFlags = 0, uint16_t Language = 0) noexcept
      : flags_(FormatFlags), language_(Language) {}
  int32_t GetFormatFlags() const noexcept { return flags_; }
  uint16_t GetLanguage() const noexcept { return language_; }
  Status GetLastStatus();

 private:
  int32_t flags_;
  uint16_t language_;
  Status last_ = Ok;
};

// Opaque stand-in for a font collection (only the installed fonts exist).
class TGPFontCollection;

class TGPFontFamily {
 public:
  // A family of the installed fonts. A name the host lacks gets the host's substitute
  // (fontconfig's on Linux; the status stays Ok); an empty name gives an inert family with
  // InvalidParameter.
  explicit TGPFontFamily(const rtl::WideString& Name, TGPFontCollection* Collection = nullptr);
  ~TGPFontFamily();
  rtl::WideString GetFamilyName() const;
  // The font file the host chose for the family's regular face (fontconfig's; on Windows the
  // file the system's font list names, empty when it names none; empty for an inert family).
  std::string FontFile() const;
  Status GetLastStatus();
  std::shared_ptr<const TFaceSpec> Face() const noexcept { return face_; }

 private:
  std::shared_ptr<const TFaceSpec> face_;
  Status last_ = Ok;
};

class TGPFont {
 public:
  // A font of Family at EmSize in Unit (UnitPixel, UnitWorld or UnitDisplay: pixels;
  // UnitPoint: 1/72 inch at 96 DPI) with Style bits (bold 1, italic 2, underline 4,
  // strikeout 8). The font keeps the family's face alive on its own, so the family may be
  // freed first. InvalidParameter (inert) for a null or inert family, a size that is not
  // finite and positive, or another unit.
  TGPFont(const TGPFontFamily* Family, float EmSize, int32_t Style = FontStyleRegular,
          int32_t Unit = UnitPoint);
  ~TGPFont();
  float GetSize() const noexcept { return size_; }
  int32_t GetStyle() const noexcept { return style_; }
  // The em size in pixels (0 for an inert font).
  float PixelSize() const noexcept { return pixels_; }
  std::shared_ptr<const TFaceSpec> Face() const noexcept { return face_; }
  Status GetLastStatus();

 private:
  std::shared_ptr<const TFaceSpec> face_;
  float size_ = 0;
  float pixels_ = 0;
  int32_t style_ = 0;
  Status last_ = Ok;
};

class TGPGraphics {
 public:
  // Draws into Image's pixels (InvalidParameter, inert, for a null or inert image).
  explicit TGPGraphics(TGPImage* Image);
  // Draws into the bitmap selected into Dc (read again at each call), treated as opaque: the
  // result is composed over its colours and its own alpha bytes are kept. InvalidParameter
  // (inert) for a handle that is not a device context.
  explicit TGPGraphics(win::HDC Dc);
  TGPGraphics(const TGPGraphics&) = delete;
  TGPGraphics& operator=(const TGPGraphics&) = delete;
  ~TGPGraphics();

  // The whole image scaled into (X, Y, Width, Height), composed OVER the target and clipped at
  // its edges. Enlarging is bilinear, reducing averages the covered pixels (cairo's GOOD
  // filter; on Windows the system's high-quality bilinear), pixel centres at +0.5, edges padded
  // (an opaque image stays opaque at its border). An unscaled draw at integer coordinates
  // copies the pixels exactly.
  Status DrawImage(TGPImage* Image, float X, float Y, float Width, float Height);
  Status DrawImage(TGPImage* Image, int32_t X, int32_t Y, int32_t Width, int32_t Height);
  // The source rectangle (pixels, SrcUnit UnitPixel only) scaled into Dest; the parts of it
  // outside the image are transparent. Attributes' colour matrix, when set, is applied to the
  // source's components first (clamped, rounded to 8 bits). Callback is not supported (must
  // be null).
  Status DrawImage(TGPImage* Image, const TGPRect& Dest, int32_t SrcX, int32_t SrcY,
                   int32_t SrcWidth, int32_t SrcHeight, int32_t SrcUnit,
                   const TGPImageAttributes* Attributes = nullptr, void* Callback = nullptr,
                   void* CallbackData = nullptr);
  // An antialiased line in the pen's colour and width, flat ends.
  Status DrawLine(const TGPPen* Pen, const TGPPointF& P1, const TGPPointF& P2);
  // Fills the whole target with Color (0xAARRGGBB).
  Status Clear(uint32_t Color);
  // The bounding box of Text (Length -1: up to a terminating zero or the end) at Origin:
  // width = the engine's advance width of the longest line (trailing spaces not counted) plus
  // 1/6 em of padding on each side, height = lines x (ascent + descent); an empty text gives a
  // box of 0 x 0. The string format is not used.
  Status MeasureString(const rtl::WideString& Text, int32_t Length, const TGPFont* Font,
                       const TGPPointF& Origin, TGPRectF* Box);
  Status GetLastStatus();

 private:
  struct Target;
  Status Compose(const TRaster& Source, double X, double Y, double Width, double Height);
  Status SetStatus(Status S);
  TGPImage* image_ = nullptr;
  win::HDC dc_ = 0;
  Status failed_ = Ok;
  Status last_ = Ok;
};

}  // namespace zuv::gdiplus
