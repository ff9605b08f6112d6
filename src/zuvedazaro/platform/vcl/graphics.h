// The VCL graphics: colours, fonts, pens and brushes, the canvas that draws with them on a
// device context, and TBitmap, a DIB of the platform GDI with BMP load and save.
//
// TBitmap rules: rows are stored bottom-up and padded to 4 bytes (ScanLine(0) is the top row,
// a 32-bit bitmap is contiguous from ScanLine(Height - 1) upward); a resize keeps the top-left
// content and makes new pixels white; pf1bit uses 0 = black, 1 = white; format changes go
// through colours (24 -> 32 sets alpha 0, to 1/4/8 bits by the nearest entry of the fixed
// palettes of win::DefaultPalette, 15/16 bits are 555/565); pfDevice is stored as 32 bits;
// pfCustom is refused; a negative size becomes 0; a size over the pixel limit or memory that
// cannot be had throws EOutOfMemory.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/dc.h"

namespace zuv::vcl {

using rtl::AnsiString;
using rtl::TColor;
using rtl::TPoint;
using rtl::TRect;

inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clMaroon = 0x000080;
inline constexpr TColor clGreen = 0x008000;
inline constexpr TColor clNavy = 0x800000;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clSilver = 0xC0C0C0;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clLime = 0x00FF00;
inline constexpr TColor clYellow = 0x00FFFF;
inline constexpr TColor clBlue = 0xFF0000;
inline constexpr TColor clFuchsia = 0xFF00FF;
inline constexpr TColor clAqua = 0xFFFF00;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clNone = 0x1FFFFFFF;
inline constexpr TColor clDefault = 0x20000000;
inline constexpr TColor clWindow = static_cast<TColor>(0xFF000005);
inline constexpr TColor clWindowText = static_cast<TColor>(0xFF000008);
inline constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000F);
inline constexpr TColor clHighlight = static_cast<TColor>(0xFF00000D);

// A system colour (negative) as its current RGB value; others unchanged.
TColor ColorToRGB(TColor Color) noexcept;

enum TPixelFormat : uint8_t {
  pfDevice,
  pf1bit,
  pf4bit,
  pf8bit,
  pf15bit,
  pf16bit,
  pf24bit,
  pf32bit,
  pfCustom
};
// Bits per pixel of the storage of a format (pfDevice 32; pfCustom 0).
uint16_t BitsOfFormat(TPixelFormat Format) noexcept;
// "pf24bit" and so on.
const char* PixelFormatName(TPixelFormat Format) noexcept;

enum TFontStyle : uint8_t { fsBold, fsItalic, fsUnderline, fsStrikeOut };
using TFontStyles = uint8_t;  // bit (1 << style)
enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame
};
enum TBrushStyle : uint8_t { bsSolid, bsClear };
enum TTransparentMode : uint8_t { tmAuto, tmFixed };
using TCopyMode = uint32_t;
inline constexpr TCopyMode cmSrcCopy = win::SRCCOPY;
inline constexpr TCopyMode cmSrcInvert = win::SRCINVERT;
inline constexpr TCopyMode cmSrcPaint = win::SRCPAINT;
inline constexpr TCopyMode cmSrcAnd = win::SRCAND;
inline constexpr TCopyMode cmNotSrcCopy = win::NOTSRCCOPY;
inline constexpr TCopyMode cmBlackness = win::BLACKNESS;
inline constexpr TCopyMode cmWhiteness = win::WHITENESS;

// A font, pen or brush: its handle is made when first asked for and remade after a change.
class TGraphicsObject : public rtl::TPersistent {
  ZUV_CLASS(TGraphicsObject, rtl::TPersistent)

 public:
  ~TGraphicsObject() override;
  win::HGDIOBJ HandleOf();

 protected:
  void Changed();
  virtual win::HGDIOBJ CreateHandleObject() { return 0; }

 private:
  win::HGDIOBJ handle_ = 0;
};

// Default: "Tahoma" 8 points (Height -11 at 96 DPI), clWindowText, DEFAULT_CHARSET.
class TFont : public TGraphicsObject {
  ZUV_CLASS(TFont, TGraphicsObject)

 public:
  TFont() = default;
  void Assign(rtl::TPersistent* Source) override;
  win::HFONT Handle() { return HandleOf(); }
  const AnsiString& Name() const noexcept { return name_; }
  void SetName(const AnsiString& Value);
  // Points; Height is pixels, negative for the em size: Height = -round(Size * 96 / 72).
  int32_t Size() const noexcept;
  void SetSize(int32_t Value);
  int32_t Height() const noexcept { return height_; }
  void SetHeight(int32_t Value);
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor Value) { color_ = Value; }
  TFontStyles Style() const noexcept { return style_; }
  void SetStyle(TFontStyles Value);
  uint8_t Charset() const noexcept { return charset_; }
  void SetCharset(uint8_t Value);

 protected:
  win::HGDIOBJ CreateHandleObject() override;

 private:
  AnsiString name_ = "Tahoma";
  int32_t height_ = -11;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  uint8_t charset_ = 1;
};

// Default: black, width 1, solid.
class TPen : public TGraphicsObject {
  ZUV_CLASS(TPen, TGraphicsObject)

 public:
  TPen() = default;
  void Assign(rtl::TPersistent* Source) override;
  win::HPEN Handle() { return HandleOf(); }
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor Value);
  int32_t Width() const noexcept { return width_; }
  void SetWidth(int32_t Value);
  TPenStyle Style() const noexcept { return style_; }
  void SetStyle(TPenStyle Value);

 protected:
  win::HGDIOBJ CreateHandleObject() override;

 private:
  TColor color_ = clBlack;
  int32_t width_ = 1;
  TPenStyle style_ = psSolid;
};

// Default: white, solid.
class TBrush : public TGraphicsObject {
  ZUV_CLASS(TBrush, TGraphicsObject)

 public:
  TBrush() = default;
  void Assign(rtl::TPersistent* Source) override;
  win::HBRUSH Handle() { return HandleOf(); }
  TColor Color() const noexcept { return color_; }
  void SetColor(TColor Value);
  TBrushStyle Style() const noexcept { return style_; }
  void SetStyle(TBrushStyle Value);

 protected:
  win::HGDIOBJ CreateHandleObject() override;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
};

class TGraphic;
class TBitmap;

// Draws on a device context with its pen, brush and font. Before each operation the three are
// selected, the text colour is the font's and the background the brush's colour, opaque for a
// solid brush and transparent for bsClear. A plain canvas draws on the context given to
// SetHandle (not owned); a bitmap's canvas makes its own.
class TCanvas : public rtl::TPersistent {
  ZUV_CLASS(TCanvas, rtl::TPersistent)

 public:
  TCanvas() = default;
  ~TCanvas() override = default;

  // The context with pen, brush, font and colours selected, ready for GDI calls.
  win::HDC Handle() { return RequiredState(); }
  void SetHandle(win::HDC Value) { handle_ = Value; }
  TFont* Font() noexcept { return &font_; }
  TPen* Pen() noexcept { return &pen_; }
  TBrush* Brush() noexcept { return &brush_; }
  TCopyMode CopyMode() const noexcept { return copy_mode_; }
  void SetCopyMode(TCopyMode Value) noexcept { copy_mode_ = Value; }
  TPoint PenPos();
  void SetPenPos(const TPoint& P) { MoveTo(P.X, P.Y); }

  void MoveTo(int32_t X, int32_t Y);
  // The end point is not painted.
  void LineTo(int32_t X, int32_t Y);
  void Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3);
  void FillRect(const TRect& R);
  // Draws Graphic at (X, Y) with its own size; a null or empty graphic draws nothing.
  void Draw(int32_t X, int32_t Y, TGraphic* Graphic);
  void StretchDraw(const TRect& R, TGraphic* Graphic);
  // Copies Source's SourceRect into Dest (scaled to Dest's size) with CopyMode.
  void CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect);
  // Copies Bitmap's Source into Dest (nearest pixel when the sizes differ), with the pixels of
  // Color replaced by the brush colour (left out with a bsClear brush).
  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);
  void TextOut(int32_t X, int32_t Y, const AnsiString& Text);
  rtl::TSize TextExtent(const AnsiString& Text);
  int32_t TextWidth(const AnsiString& Text) { return TextExtent(Text).cx; }
  int32_t TextHeight(const AnsiString& Text) { return TextExtent(Text).cy; }
  // The colour at (X, Y), or -1 (CLR_INVALID) outside the surface.
  TColor Pixels(int32_t X, int32_t Y);
  void SetPixels(int32_t X, int32_t Y, TColor Color);

 protected:
  // Makes the context when there is none (the bitmap canvas).
  virtual void CreateHandle() {}
  // The handle with pen, brush, font and colours selected.
  win::HDC RequiredState();
  // The handle as it is (made first when there is none).
  win::HDC PlainHandle();
  win::HDC handle_ = 0;

 private:
  TFont font_;
  TPen pen_;
  TBrush brush_;
  TCopyMode copy_mode_ = cmSrcCopy;
};

// A picture that can draw itself on a canvas and be read from and written to streams.
class TGraphic : public rtl::TPersistent {
  ZUV_CLASS(TGraphic, rtl::TPersistent)

 public:
  virtual int32_t Width() const = 0;
  virtual int32_t Height() const = 0;
  virtual void SetWidth(int32_t Value) = 0;
  virtual void SetHeight(int32_t Value) = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }
  bool Transparent() const noexcept { return transparent_; }
  virtual void SetTransparent(bool Value) { transparent_ = Value; }
  virtual void Draw(TCanvas* Canvas, const TRect& R) = 0;
  virtual void LoadFromStream(rtl::TStream* Stream) = 0;
  virtual void SaveToStream(rtl::TStream* Stream) = 0;
  // LoadFromFile reads through a file stream (a missing file raises EFOpenError); SaveToFile
  // replaces the file whole, atomically (EFCreateError when it cannot; the old file stays).
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);

 private:
  bool transparent_ = false;
};

class TBitmapCanvas;

class TBitmap : public TGraphic {
  ZUV_CLASS(TBitmap, TGraphic)

 public:
  // An empty (0 x 0) pfDevice bitmap.
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const override;
  int32_t Height() const override;
  void SetWidth(int32_t Value) override;
  void SetHeight(int32_t Value) override;
  void SetSize(int32_t AWidth, int32_t AHeight);
  TPixelFormat PixelFormat() const noexcept { return format_; }
  // Converts the pixels in place; pfCustom raises EInvalidGraphic.
  void SetPixelFormat(TPixelFormat Value);
  bool Monochrome() const noexcept { return format_ == pf1bit; }
  // True converts to pf1bit (white -> 1); false turns a monochrome bitmap into pfDevice.
  void SetMonochrome(bool Value);
  // The first byte of row Row (0 the top row); EInvalidGraphicOperation ("Scan line index out
  // of range") outside 0..Height-1.
  uint8_t* ScanLine(int32_t Row);
  // Bytes from one row to the next one stored (rows are stored bottom-up).
  int32_t RowStride() const;
  TCanvas* Canvas();
  // The bitmap handle, owned by the bitmap.
  win::HBITMAP Handle() const noexcept { return handle_; }
  // Adopts Value (the bitmap deletes it when it goes or gets another one); the pixel format
  // follows its depth. 0 makes the bitmap empty.
  void SetHandle(win::HBITMAP Value);
  // Hands the handle to the caller, who deletes it; the bitmap goes on with a copy.
  win::HBITMAP ReleaseHandle();
  // The pixels (platform access for the codecs and the row operations).
  std::shared_ptr<win::Dib> Bits() const { return dib_; }

  TColor TransparentColor() const;
  void SetTransparentColor(TColor Value);
  TTransparentMode TransparentMode() const noexcept { return transparent_mode_; }
  void SetTransparentMode(TTransparentMode Value) noexcept { transparent_mode_ = Value; }

  void Assign(rtl::TPersistent* Source) override;
  void Draw(TCanvas* Canvas, const TRect& R) override;
  // BMP: errors as vcl::DecodeBmp (EInvalidGraphic, EOutOfMemory); the bitmap is unchanged
  // when loading fails.
  void LoadFromStream(rtl::TStream* Stream) override;
  void SaveToStream(rtl::TStream* Stream) override;

 private:
  void Replace(std::shared_ptr<win::Dib> Bits, TPixelFormat Format);

  std::shared_ptr<win::Dib> dib_;
  win::HBITMAP handle_ = 0;
  TPixelFormat format_ = pfDevice;
  std::unique_ptr<TBitmapCanvas> canvas_;
  TColor transparent_color_ = clDefault;
  TTransparentMode transparent_mode_ = tmAuto;
};

// A pixel format for a DIB's depth (16 bits: pf16bit for 565, pf15bit for 555).
TPixelFormat FormatOfBits(const win::Dib& Bits) noexcept;
// A copy of Bits in Format's storage, converted through colours.
std::shared_ptr<win::Dib> ConvertBits(const win::Dib& Bits, TPixelFormat Format);

}  // namespace zuv::vcl
