/*
 * Provides fonts, pens, brushes, canvases and bitmaps on top of GDI-style handles. The drawing
 * tools keep plain properties and create a handle only when one is asked for; the setters here
 * drop it, and a canvas selects the current handles again before it draws. A bitmap keeps its
 * pixels in a shared Dib that is also registered under a handle, and whenever either is exchanged
 * its canvas must reselect before the old handle is deleted. Files pass through streams to the BMP
 * decoder and encoder.
 */
#include "zuvedazaro/platform/vcl/graphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"
#include "zuvedazaro/platform/vcl/graphics_internal.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/text.h"
#include "zuvedazaro/platform/win/system/syscolors.h"

namespace zuv::vcl {

TColor ColorToRGB(TColor Color) noexcept { return win::ColorToRGB(Color); }

// Gives the storage depth, with pfDevice stored as 32 bits and 0 for pfCustom or an unknown value.
// pf15bit and pf16bit both give 16, so a caller that must tell them apart also has to look at the
// Dib's Rgb565 flag.
uint16_t BitsOfFormat(TPixelFormat Format) noexcept {
  switch (Format) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf15bit:
    case pf16bit:
      return 16;
    case pf24bit:
      return 24;
    case pfDevice:
    case pf32bit:
      return 32;
    default:
      return 0;
  }
}

const char* PixelFormatName(TPixelFormat Format) noexcept {
  static const char* const names[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                      "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
  // The bound check protects the table index, and the names must stay in the enum's order.
  return Format <= pfCustom ? names[Format] : "unknown";
}

// Never answers pfDevice: 32-bit storage is reported as pf32bit. A bitmap loaded from a stream or
// taken over by handle therefore differs in format from a newly constructed one, though the
// storage is the same.
TPixelFormat FormatOfBits(const win::Dib& Bits) noexcept {
  switch (Bits.Bpp()) {
    case 1:
      return pf1bit;
    case 4:
      return pf4bit;
    case 8:
      return pf8bit;
    case 16:
      return Bits.Rgb565() ? pf16bit : pf15bit;
    case 24:
      return pf24bit;
    default:
      return pf32bit;
  }
}

std::shared_ptr<win::Dib> ConvertBits(const win::Dib& B, TPixelFormat Format) {
  const uint16_t bpp = BitsOfFormat(Format);
  // The last argument chooses the 16-bit layout, and only pf15bit turns Rgb565 off. At other
  // depths the flag does not affect which format FormatOfBits reports.
  auto out = std::make_shared<win::Dib>(B.Width(), B.Height(), bpp, std::vector<win::RGBQUAD>{},
                                        Format != pf15bit);
  // Between 24 and 32 bits the three colour bytes are the same, so they are copied without going
  // through a TColor. Pixel 2 moves from byte 6 to byte 8 of its row; the fourth byte keeps what
  // the new Dib was created with.
  if (B.Bpp() == 24 && bpp == 32) {
    for (int32_t y = 0; y < B.Height(); ++y) {
      const uint8_t* s = B.Row(y);
      uint8_t* d = out->Row(y);
      for (int32_t x = 0; x < B.Width(); ++x) std::memcpy(d + 4 * x, s + 3 * x, 3);
    }
    return out;
  }
  if (B.Bpp() == 32 && bpp == 24) {
    for (int32_t y = 0; y < B.Height(); ++y) {
      const uint8_t* s = B.Row(y);
      uint8_t* d = out->Row(y);
      for (int32_t x = 0; x < B.Width(); ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
    }
    return out;
  }
  // Through colours; nearest palette entries are looked up once per colour.
  std::unordered_map<TColor, uint32_t> cache;
  for (int32_t y = 0; y < B.Height(); ++y) {
    for (int32_t x = 0; x < B.Width(); ++x) {
      const TColor c = B.Pixel(x, y);
      uint32_t v;
      if (bpp <= 8) {
        // Neighbouring pixels often repeat a colour, and the output palette does not change during
        // the loop, so a remembered index stays right for the whole conversion.
        const auto it = cache.find(c);
        v = it != cache.end() ? it->second : (cache[c] = out->ValueOf(c));
      } else {
        v = out->ValueOf(c);
      }
      out->SetValue(x, y, v);
    }
  }
  return out;
}

// TGraphicsObject

TGraphicsObject::~TGraphicsObject() {
  if (handle_) win::DeleteObject(handle_);
}

// Creates the handle on first request, so several property changes in a row cost one creation at
// the next use. The object keeps ownership, and callers must not hold the value across a setter,
// which deletes it.
win::HGDIOBJ TGraphicsObject::HandleOf() {
  if (!handle_) handle_ = CreateHandleObject();
  return handle_;
}

// Only drops the handle; HandleOf builds the new one from the current fields. Setters must store
// the new value and call this, or the canvas would go on drawing with the old tool.
void TGraphicsObject::Changed() {
  if (handle_) win::DeleteObject(handle_);
  handle_ = 0;
}

// TFont

void TFont::Assign(rtl::TPersistent* Source) {
  // Copies the properties but not the handle. Each object deletes its own handle, so a shared one
  // would be deleted twice. Any other source type is left to the base class.
  if (auto* f = dynamic_cast<TFont*>(Source)) {
    name_ = f->name_, height_ = f->height_, color_ = f->color_, style_ = f->style_;
    charset_ = f->charset_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TFont::SetName(const AnsiString& Value) {
  name_ = Value;
  Changed();
}

// Converts pixels at 96 per inch to points at 72 per inch. Negative heights give positive sizes:
// -13 becomes 9.75 and rounds to 10.
int32_t TFont::Size() const noexcept {
  return static_cast<int32_t>(std::lround(-static_cast<double>(height_) * 72.0 / 96.0));
}

void TFont::SetSize(int32_t Value) {
  // Stores the size as a negative height, which in GDI means character height without the internal
  // leading. Size 10 becomes 13.33 and is stored as -13, which Size reads back as 10.
  height_ = -static_cast<int32_t>(std::lround(static_cast<double>(Value) * 96.0 / 72.0));
  Changed();
}

void TFont::SetHeight(int32_t Value) {
  height_ = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  style_ = Value;
  Changed();
}

void TFont::SetCharset(uint8_t Value) {
  charset_ = Value;
  Changed();
}

win::HGDIOBJ TFont::CreateHandleObject() {
  win::LOGFONTA lf;
  lf.lfHeight = height_;
  // style_ is a set with one bit per style, at position 1 << fsBold and so on, so the styles
  // combine freely.
  lf.lfWeight = (style_ & (1 << fsBold)) ? win::FW_BOLD : win::FW_NORMAL;
  lf.lfItalic = (style_ & (1 << fsItalic)) ? 1 : 0;
  lf.lfUnderline = (style_ & (1 << fsUnderline)) ? 1 : 0;
  lf.lfStrikeOut = (style_ & (1 << fsStrikeOut)) ? 1 : 0;
  lf.lfCharSet = charset_;
  // A face name longer than the field is cut to fit.
  std::strncpy(lf.lfFaceName, name_.c_str(), sizeof lf.lfFaceName - 1);
  return win::CreateFontIndirectA(lf);
}

// TPen

void TPen::Assign(rtl::TPersistent* Source) {
  if (auto* p = dynamic_cast<TPen*>(Source)) {
    color_ = p->color_, width_ = p->width_, style_ = p->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TPen::SetColor(TColor Value) {
  color_ = Value;
  Changed();
}
void TPen::SetWidth(int32_t Value) {
  width_ = Value;
  Changed();
}
void TPen::SetStyle(TPenStyle Value) {
  style_ = Value;
  Changed();
}

win::HGDIOBJ TPen::CreateHandleObject() {
  // Only psClear gives a null pen; every other style draws solid. The colour is resolved here,
  // when the handle is made, and stays fixed until a setter drops the handle.
  return win::CreatePen(style_ == psClear ? win::PS_NULL : win::PS_SOLID, width_,
                        static_cast<win::COLORREF>(ColorToRGB(color_)));
}

// TBrush

void TBrush::Assign(rtl::TPersistent* Source) {
  if (auto* b = dynamic_cast<TBrush*>(Source)) {
    color_ = b->color_, style_ = b->style_;
    Changed();
    return;
  }
  TGraphicsObject::Assign(Source);
}

void TBrush::SetColor(TColor Value) {
  color_ = Value;
  // Choosing a colour makes a clear brush solid again. To have a clear brush that remembers a
  // colour, call SetColor first and SetStyle(bsClear) after it.
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle Value) {
  style_ = Value;
  Changed();
}

win::HGDIOBJ TBrush::CreateHandleObject() {
  win::LOGBRUSH b;
  b.lbStyle = style_ == bsClear ? win::BS_NULL : win::BS_SOLID;
  b.lbColor = static_cast<win::COLORREF>(ColorToRGB(color_));
  return win::CreateBrushIndirect(b);
}

// TCanvas

win::HDC TCanvas::PlainHandle() {
  // Creates the context on first use and selects no tools. This is enough for calls that only read
  // or set pixels or the position.
  if (!handle_) CreateHandle();
  return handle_;
}

// Brings the context up to date before drawing. The tools are selected every time because any
// setter may have replaced their handles since the last call. Text takes its colour from the font
// and its background from the brush; a clear brush leaves the background behind the text
// untouched. Returns 0 when there is no context.
win::HDC TCanvas::RequiredState() {
  const win::HDC dc = PlainHandle();
  if (!dc) return 0;
  win::SelectObject(dc, pen_.Handle());
  win::SelectObject(dc, brush_.Handle());
  win::SelectObject(dc, font_.Handle());
  win::SetTextColor(dc, static_cast<win::COLORREF>(ColorToRGB(font_.Color())));
  win::SetBkColor(dc, static_cast<win::COLORREF>(ColorToRGB(brush_.Color())));
  win::SetBkMode(dc, brush_.Style() == bsClear ? win::TRANSPARENT : win::OPAQUE);
  return dc;
}

TPoint TCanvas::PenPos() {
  TPoint p;
  const win::HDC dc = PlainHandle();
  // MoveToEx reports the position it leaves, so this moves to the origin to learn the old
  // position, and the next call moves back there.
  win::MoveToEx(dc, 0, 0, &p);
  win::MoveToEx(dc, p.X, p.Y, nullptr);
  return p;
}

void TCanvas::MoveTo(int32_t X, int32_t Y) { win::MoveToEx(PlainHandle(), X, Y, nullptr); }
void TCanvas::LineTo(int32_t X, int32_t Y) { win::LineTo(RequiredState(), X, Y); }
void TCanvas::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  win::Rectangle(RequiredState(), X1, Y1, X2, Y2);
}
void TCanvas::RoundRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3) {
  win::RoundRect(RequiredState(), X1, Y1, X2, Y2, X3, Y3);
}
void TCanvas::FillRect(const TRect& R) {
  const win::HDC dc = RequiredState();
  win::FillRect(dc, R, brush_.Handle());
}

void TCanvas::Draw(int32_t X, int32_t Y, TGraphic* Graphic) {
  if (!Graphic || Graphic->Empty()) return;
  Graphic->Draw(this, TRect{X, Y, X + Graphic->Width(), Y + Graphic->Height()});
}

void TCanvas::StretchDraw(const TRect& R, TGraphic* Graphic) {
  // Draws into the caller's rectangle as given, whereas Draw builds one from the graphic's own
  // width and height.
  if (Graphic && !Graphic->Empty()) Graphic->Draw(this, R);
}

void TCanvas::CopyRect(const TRect& Dest, TCanvas* Source, const TRect& SourceRect) {
  if (!Source) return;
  // Both contexts are brought up to date first, and the copy mode is that of the destination
  // canvas, not of Source. Copying within one canvas uses the same context on both sides.
  const win::HDC src = Source->RequiredState();
  win::StretchBlt(RequiredState(), Dest.Left, Dest.Top, Dest.Right - Dest.Left,
                  Dest.Bottom - Dest.Top, src, SourceRect.Left, SourceRect.Top,
                  SourceRect.Right - SourceRect.Left, SourceRect.Bottom - SourceRect.Top,
                  copy_mode_);
}

// Copies Source scaled into Dest, pixel by pixel. Pixels equal to Color take the brush colour, or
// leave the destination as it was when the brush is clear.
void TCanvas::BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color) {
  if (!Bitmap) return;
  const win::HDC dc = RequiredState();
  const auto bits = Bitmap->Bits();
  // The sides are computed in 64 bits so that neither the differences nor the products in the
  // scaling below overflow. Empty or reversed rectangles draw nothing.
  const int64_t dw = int64_t{Dest.Right} - Dest.Left, dh = int64_t{Dest.Bottom} - Dest.Top;
  const int64_t sw = int64_t{Source.Right} - Source.Left, sh = int64_t{Source.Bottom} - Source.Top;
  if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
  const auto surface = win::DcSurface(dc);
  if (!surface) return;
  // Both colours are cut to their 24 colour bits, so flag bits in the top byte cannot spoil the
  // comparison with a pixel.
  const TColor key = ColorToRGB(Color) & 0xFFFFFF;
  const TColor brush = ColorToRGB(brush_.Color()) & 0xFFFFFF;
  // Only the destination pixels on the surface are visited.
  const int64_t y_from = std::max<int64_t>(0, Dest.Top),
                y_to = std::min<int64_t>(surface->Height(), Dest.Bottom);
  const int64_t x_from = std::max<int64_t>(0, Dest.Left),
                x_to = std::min<int64_t>(surface->Width(), Dest.Right);
  for (int64_t y = y_from; y < y_to; ++y) {
    // The offset is measured from the unclipped Dest, so clipping does not shift the picture. With
    // Dest rows -4 to 6 and Source rows 0 to 5, surface row 0 reads source row 4 * 5 / 10 = 2.
    const int64_t sy = Source.Top + (y - Dest.Top) * sh / dh;
    for (int64_t x = x_from; x < x_to; ++x) {
      const int64_t sx = Source.Left + (x - Dest.Left) * sw / dw;
      // Source positions outside the bitmap count as black, and so also match the key when Color
      // is black.
      const TColor c = bits->Contains(static_cast<int32_t>(sx), static_cast<int32_t>(sy))
                           ? bits->Pixel(static_cast<int32_t>(sx), static_cast<int32_t>(sy))
                           : clBlack;
      if (c == key && brush_.Style() == bsClear) continue;
      win::SetPixel(dc, static_cast<int32_t>(x), static_cast<int32_t>(y),
                    static_cast<win::COLORREF>(c == key ? brush : c));
    }
  }
}

void TCanvas::TextOut(int32_t X, int32_t Y, const AnsiString& Text) {
  const win::HDC dc = RequiredState();
  win::TextOutA(dc, X, Y, Text.data(), static_cast<int32_t>(Text.size()));
  // Leaves the pen position at the right edge of the text, on its top line: text 40 wide drawn at
  // X = 10 ends at 50, and a following LineTo starts there.
  win::MoveToEx(dc, X + TextWidth(Text), Y, nullptr);
}

rtl::TSize TCanvas::TextExtent(const AnsiString& Text) {
  rtl::TSize s;
  // Needs the full state, not just the context, because the text is measured with the font
  // selected in it.
  win::GetTextExtentPoint32A(RequiredState(), Text.data(), static_cast<int32_t>(Text.size()), &s);
  return s;
}

TColor TCanvas::Pixels(int32_t X, int32_t Y) {
  return static_cast<TColor>(win::GetPixel(PlainHandle(), X, Y));
}

void TCanvas::SetPixels(int32_t X, int32_t Y, TColor Color) {
  win::SetPixel(PlainHandle(), X, Y, static_cast<win::COLORREF>(ColorToRGB(Color)));
}

// TGraphic

void TGraphic::LoadFromFile(const AnsiString& FileName) {
  rtl::TFileStream s(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  LoadFromStream(&s);
}

void TGraphic::SaveToFile(const AnsiString& FileName) {
  // The picture is encoded in memory first, so a failure while encoding happens before the file is
  // touched.
  rtl::TMemoryStream data;
  SaveToStream(&data);
  if (!win::WriteWholeFileA(FileName.c_str(), data.Memory(), static_cast<size_t>(data.Size()))) {
    // The error code is taken before the message is built, since further calls could overwrite it.
    const win::DWORD code = win::GetLastError();
    throw rtl::EFCreateError("Cannot create file \"" + FileName + "\". " +
                             win::SysErrorMessage(code));
  }
}

// TBitmap

// The canvas of a bitmap: a memory context with the bitmap's handle selected, kept in step
// when the bitmap gets new pixels.
class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* Owner) : owner_(Owner) {}
  // Puts the context's original bitmap back before deleting the context, so the owner's bitmap is
  // no longer selected anywhere when TBitmap deletes its handle.
  ~TBitmapCanvas() override {
    if (handle_) {
      win::SelectObject(handle_, old_);
      win::DeleteDC(handle_);
    }
  }
  void BitmapChanged() {
    // The bitmap returned by SelectObject is ignored on purpose: old_ must stay the one the
    // context was created with, because the destructor restores it.
    if (handle_) win::SelectObject(handle_, owner_->Handle());
  }

 protected:
  void CreateHandle() override {
    handle_ = win::CreateCompatibleDC(0);
    old_ = win::SelectObject(handle_, owner_->Handle());
  }

 private:
  // Not owned. The bitmap owns this canvas and resets it first in its destructor, so the pointer
  // stays valid for the canvas's whole life.
  TBitmap* owner_;
  win::HGDIOBJ old_ = 0;
};

// Starts with a 0 by 0 Dib rather than none, because the other methods use dib_ without checking
// for null.
TBitmap::TBitmap() { Replace(std::make_shared<win::Dib>(0, 0, 32), pfDevice); }

TBitmap::~TBitmap() {
  canvas_.reset();
  if (handle_) win::DeleteObject(handle_);
}

// Installs new pixels under a new handle, and the order matters. The handle is registered before
// Bits is moved from, the canvas reselects once handle_ is new, and only then is the old handle
// deleted, when the canvas no longer has it selected. Pointers from ScanLine refer to the old
// pixels afterwards.
void TBitmap::Replace(std::shared_ptr<win::Dib> Bits, TPixelFormat Format) {
  const win::HBITMAP h = win::AddBitmapHandle(Bits);
  const win::HBITMAP old = handle_;
  dib_ = std::move(Bits);
  handle_ = h;
  format_ = Format;
  if (canvas_) canvas_->BitmapChanged();
  if (old) win::DeleteObject(old);
}

int32_t TBitmap::Width() const { return dib_->Width(); }
int32_t TBitmap::Height() const { return dib_->Height(); }
void TBitmap::SetWidth(int32_t Value) { SetSize(Value, Height()); }
void TBitmap::SetHeight(int32_t Value) { SetSize(Width(), Value); }

// Keeps the top-left part that fits both sizes and fills the rest with white. Negative sizes count
// as 0, and an unchanged size keeps the current pixels and handle.
void TBitmap::SetSize(int32_t AWidth, int32_t AHeight) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (AWidth == Width() && AHeight == Height()) return;
  // The new Dib takes over depth, palette and 16-bit layout, so raw pixel values mean the same in
  // both and can be copied without conversion.
  auto fresh =
      std::make_shared<win::Dib>(AWidth, AHeight, dib_->Bpp(), dib_->Palette(), dib_->Rgb565());
  // One white row, copied to every row; then the kept part of the old rows over it.
  if (AWidth > 0 && AHeight > 0) {
    const uint32_t white = fresh->ValueOf(clWhite);
    for (int32_t x = 0; x < AWidth; ++x) fresh->SetValue(x, 0, white);
    for (int32_t y = 1; y < AHeight; ++y)
      std::memcpy(fresh->Row(y), fresh->Row(0), static_cast<size_t>(fresh->Stride()));
  }
  const int32_t keep_w = std::min(AWidth, Width()), keep_h = std::min(AHeight, Height());
  const uint16_t bpp = dib_->Bpp();
  for (int32_t y = 0; y < keep_h && keep_w > 0; ++y) {
    // From 8 bits up a pixel fills whole bytes, so 5 pixels of 24 bits are 15 bytes. Below that,
    // pixels share bytes: 3 pixels of 4 bits end in the middle of one, and a byte copy would
    // overwrite the white pixel beside them.
    if (bpp >= 8) {
      std::memcpy(fresh->Row(y), dib_->Row(y), static_cast<size_t>(keep_w) * (bpp / 8));
    } else {
      for (int32_t x = 0; x < keep_w; ++x) fresh->SetValue(x, y, dib_->Value(x, y));
    }
  }
  Replace(std::move(fresh), format_);
}

void TBitmap::SetPixelFormat(TPixelFormat Value) {
  if (Value >= pfCustom) throw rtl::EInvalidGraphic("Invalid pixel format");
  // An 8-bit bitmap loaded with its own palette already has format pf8bit, so asking for pf8bit
  // leaves that palette as it is.
  if (Value == format_) return;
  const uint16_t bpp = BitsOfFormat(Value);
  // Conversion is skipped only when the stored data would be the same: equal depth, the same
  // layout at 16 bits, and the default palette at 8 bits or fewer.
  if (bpp == dib_->Bpp() && (bpp != 16 || dib_->Rgb565() == (Value == pf16bit)) &&
      (bpp > 8 || dib_->Palette() == win::DefaultPalette(bpp))) {
    format_ = Value;  // same storage (pfDevice and pf32bit)
    return;
  }
  Replace(ConvertBits(*dib_, Value), Value);
}

void TBitmap::SetMonochrome(bool Value) {
  if (Value) {
    SetPixelFormat(pf1bit);
  } else if (format_ == pf1bit) {
    SetPixelFormat(pfDevice);
  }
}

// Gives direct access to the row's storage, RowStride bytes long. The pointer is good only until
// the pixels are replaced, for example by SetSize, SetPixelFormat or Assign, so fetch it again
// after such calls.
uint8_t* TBitmap::ScanLine(int32_t Row) {
  if (Row < 0 || Row >= Height())
    throw rtl::EInvalidGraphicOperation("Scan line index out of range");
  return dib_->Row(Row);
}

int32_t TBitmap::RowStride() const { return dib_->Stride(); }

TCanvas* TBitmap::Canvas() {
  if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(this);
  return canvas_.get();
}

void TBitmap::SetHandle(win::HBITMAP Value) {
  // Without this test, assigning the bitmap's own handle would end by deleting the handle just
  // installed.
  if (Value == handle_) return;
  auto bits = Value ? win::LookupBitmap(Value) : nullptr;
  const win::HBITMAP old = handle_;
  // Zero or an unknown handle empties the bitmap; Replace deletes the old handle on this path.
  if (!bits) {
    Replace(std::make_shared<win::Dib>(0, 0, 32), pfDevice);
    return;
  }
  // The bitmap takes ownership of Value and will delete it later, so the caller must not. The Dib
  // is the one behind the handle, not a copy, and the format is read from it. As in Replace, the
  // canvas switches over before the old handle is deleted.
  dib_ = std::move(bits);
  handle_ = Value;
  format_ = FormatOfBits(*dib_);
  if (canvas_) canvas_->BitmapChanged();
  if (old) win::DeleteObject(old);
}

// Hands the current handle and its pixels to the caller, who must then delete it. The bitmap goes
// on with a copy of the pixels under a new handle, and its canvas reselects so that later drawing
// does not reach the released one.
win::HBITMAP TBitmap::ReleaseHandle() {
  const win::HBITMAP h = handle_;
  auto copy = std::make_shared<win::Dib>(*dib_);
  dib_ = std::move(copy);
  handle_ = win::AddBitmapHandle(dib_);
  if (canvas_) canvas_->BitmapChanged();
  return h;
}

TColor TBitmap::TransparentColor() const {
  if (transparent_mode_ == tmFixed) return transparent_color_;
  if (Empty()) return clDefault;
  // In automatic mode the first pixel of the last row is read afresh on every call, so drawing
  // over that pixel changes the transparent colour.
  return dib_->Pixel(0, Height() - 1);
}

void TBitmap::SetTransparentColor(TColor Value) {
  transparent_color_ = Value;
  // Setting clDefault returns to automatic mode; any other colour fixes it.
  transparent_mode_ = Value == clDefault ? tmAuto : tmFixed;
}

void TBitmap::Assign(rtl::TPersistent* Source) {
  if (auto* b = dynamic_cast<TBitmap*>(Source)) {
    if (b == this) return;
    // Copies the pixels, so later drawing on one bitmap does not show in the other. The colour and
    // its mode are then copied as fields, because SetTransparentColor would derive the mode from
    // the colour.
    Replace(std::make_shared<win::Dib>(*b->dib_), b->format_);
    SetTransparent(b->Transparent());
    transparent_color_ = b->transparent_color_;
    transparent_mode_ = b->transparent_mode_;
    return;
  }
  TGraphic::Assign(Source);
}

// Takes one of three ways: pixel by pixel when transparent, through a recoloured copy for one-bit
// pixels, and otherwise a plain stretch from the bitmap's own canvas.
void TBitmap::Draw(TCanvas* Canvas, const TRect& R) {
  if (!Canvas || Empty()) return;
  const win::HDC dest = Canvas->Handle();
  // Colours for monochrome sources: 0 the text colour, 1 the background (the brush).
  win::SetTextColor(dest, static_cast<win::COLORREF>(ColorToRGB(Canvas->Font()->Color())));
  win::SetBkColor(dest, static_cast<win::COLORREF>(ColorToRGB(Canvas->Brush()->Color())));
  const int32_t w = R.Right - R.Left, h = R.Bottom - R.Top;
  if (Transparent()) {
    const TColor key = ColorToRGB(TransparentColor()) & 0xFFFFFF;
    const auto surface = win::DcSurface(dest);
    // This way draws nothing for an empty or reversed rectangle, while the StretchBlt calls below
    // receive the signed sizes as they are.
    if (!surface || w <= 0 || h <= 0) return;
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        // Picks the nearest source column at or before the scaled position: a bitmap 4 wide drawn
        // 8 wide reads column 5 * 4 / 8 = 2 for x = 5. The product is formed in 64 bits against
        // overflow.
        const int32_t sx = static_cast<int32_t>(int64_t{x} * Width() / w);
        const int32_t sy = static_cast<int32_t>(int64_t{y} * Height() / h);
        const TColor c = dib_->Pixel(sx, sy);
        // Pixels are set directly, so the canvas's copy mode has no effect here, and a one-bit
        // bitmap shows its palette colours rather than the font and brush colours.
        if (c != key) win::SetPixel(dest, R.Left + x, R.Top + y, static_cast<win::COLORREF>(c));
      }
    }
    return;
  }
  if (dib_->Bpp() == 1) {
    const auto recoloured = graphics_internal::MonoForDrawing(
        *dib_, static_cast<win::COLORREF>(ColorToRGB(Canvas->Font()->Color())),
        static_cast<win::COLORREF>(ColorToRGB(Canvas->Brush()->Color())));
    // Without a recoloured copy, drawing goes on to the general stretch below.
    if (recoloured) {
      const win::HBITMAP bitmap = win::AddBitmapHandle(recoloured);
      const win::HDC src = win::CreateCompatibleDC(dest);
      const win::HGDIOBJ old = win::SelectObject(src, bitmap);
      win::StretchBlt(dest, R.Left, R.Top, w, h, src, 0, 0, Width(), Height(),
                      Canvas->CopyMode());
      // The temporary bitmap has to leave the context before either is deleted.
      win::SelectObject(src, old);
      win::DeleteDC(src);
      win::DeleteObject(bitmap);
      return;
    }
  }
  // The parameter hides the method of the same name, hence this->. The first draw creates the
  // bitmap's own canvas and context.
  win::HDC src = this->Canvas()->Handle();
  win::StretchBlt(dest, R.Left, R.Top, w, h, src, 0, 0, Width(), Height(), Canvas->CopyMode());
}

void TBitmap::LoadFromStream(rtl::TStream* Stream) {
  uint8_t head[14];
  // Reads the 14-byte BMP file header first to learn how long the picture is. A shorter read skips
  // the rest and passes the few bytes on to the decoder.
  const int32_t got = Stream->Read(head, sizeof head);
  std::string data(reinterpret_cast<const char*>(head), static_cast<size_t>(std::max(got, 0)));
  if (got == static_cast<int32_t>(sizeof head)) {
    const int64_t rest = Stream->Size() - Stream->Position();
    // The size is little-endian at offset 2: bytes 36 10 00 00 in hex give 0x1036, 4150, so 4136
    // bytes remain after the header. Stopping there leaves data that follows the picture in the
    // stream unread. The top byte is shifted as unsigned because it could reach the sign bit of an
    // int.
    const uint32_t file_size = static_cast<uint32_t>(head[2] | head[3] << 8 | head[4] << 16) |
                               static_cast<uint32_t>(head[5]) << 24;
    // The file's own size when it is plausible, else the rest of the stream.
    int64_t want = file_size > sizeof head && file_size - sizeof head <= static_cast<uint64_t>(rest)
                       ? file_size - static_cast<int64_t>(sizeof head)
                       : rest;
    while (want > 0) {
      char buf[65536];
      const int32_t n =
          Stream->Read(buf, static_cast<int32_t>(std::min<int64_t>(want, sizeof buf)));
      // The stream may end early; the decoder then gets what has been read so far.
      if (n <= 0) break;
      data.append(buf, static_cast<size_t>(n));
      want -= n;
    }
  }
  // Decoding comes before Replace, so the old picture stays if the decoder throws. The format is
  // read before bits is moved away.
  auto bits = DecodeBmp(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  const TPixelFormat f = FormatOfBits(*bits);
  Replace(std::move(bits), f);
}

void TBitmap::SaveToStream(rtl::TStream* Stream) {
  // Only the pixel data goes to the encoder; the transparent colour and its mode are not saved.
  const std::string bytes = EncodeBmp(*dib_);
  Stream->WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace zuv::vcl
