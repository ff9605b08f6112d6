/*
 * Draws lines, shapes and block copies pixel by pixel in memory for contexts named by handles. A
 * call turns its handle into a DcObject and asks Surface() for the Dib to draw on: the selected
 * bitmap, or the framebuffer for a screen context. Colours are converted once to the surface's own
 * pixel values, and the mixing modes work on those values. Lines, fills and single pixels end in
 * PaintValue, which applies the clip region, the mode and the bounds; StretchBlt writes to the Dib
 * itself and does those steps on its own. Selected objects, colours and the pen position stay in
 * the context between calls.
 */
#include "zuvedazaro/platform/win/gdi/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "zuvedazaro/platform/win/gdi/dc_posix.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/screen_posix.h"
#include "zuvedazaro/platform/win/gdi/text.h"

namespace zuv::win {

using detail::DcObject;
using rtl::TRect;

namespace {

constexpr uint32_t OBJ_PEN = 1;
constexpr uint32_t OBJ_BRUSH = 2;
constexpr uint32_t OBJ_FONT = 6;
constexpr uint32_t OBJ_BITMAP = 7;

// Indexed by the stock object numbers, so it needs DEFAULT_GUI_FONT + 1 = 18 slots. Numbers with
// no object here, such as 9, keep the handle 0.
struct StockObjects {
  HGDIOBJ objects[18] = {};
  HBITMAP mono_bitmap = 0;
};

HGDIOBJ StockPen(uint32_t Style, COLORREF Color) {
  auto pen = std::make_shared<PenObject>();
  pen->Pen.lopnStyle = Style;
  pen->Pen.lopnColor = Color;
  return AddObjectHandle(hkPen, pen, true);
}

HGDIOBJ StockBrush(uint32_t Style, COLORREF Color) {
  auto brush = std::make_shared<BrushObject>();
  brush->Brush.lbStyle = Style;
  brush->Brush.lbColor = Color;
  return AddObjectHandle(hkBrush, brush, true);
}

// Built on first use; the language makes the initialisation of a local static run once even when
// threads race. The table is not deleted, so the reference stays valid until the process ends.
const StockObjects& Stock() {
  static const StockObjects* const stock = [] {
    auto* s = new StockObjects();
    s->objects[WHITE_BRUSH] = StockBrush(BS_SOLID, 0xFFFFFF);
    s->objects[1] = StockBrush(BS_SOLID, 0xC0C0C0);
    s->objects[2] = StockBrush(BS_SOLID, 0x808080);
    s->objects[3] = StockBrush(BS_SOLID, 0x404040);
    s->objects[BLACK_BRUSH] = StockBrush(BS_SOLID, 0);
    s->objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    s->objects[WHITE_PEN] = StockPen(PS_SOLID, 0xFFFFFF);
    s->objects[BLACK_PEN] = StockPen(PS_SOLID, 0);
    s->objects[NULL_PEN] = StockPen(PS_NULL, 0);
    auto font = std::make_shared<FontObject>();
    font->Font.lfHeight = -11;
    std::strcpy(font->Font.lfFaceName, "Tahoma");
    s->objects[DEFAULT_GUI_FONT] = AddObjectHandle(hkFont, font, true);
    auto system = std::make_shared<FontObject>();
    system->Font.lfHeight = 16;
    system->Font.lfWeight = FW_BOLD;
    std::strcpy(system->Font.lfFaceName, "System");
    s->objects[SYSTEM_FONT] = AddObjectHandle(hkFont, system, true);
    s->mono_bitmap = AddObjectHandle(hkBitmap, std::make_shared<Dib>(1, 1, 1), true);
    return s;
  }();
  return *stock;
}

// Sets only the three object handles. Colours, modes and position keep the values a new DcObject
// is constructed with.
void InitDefaults(DcObject& Dc) {
  const StockObjects& s = Stock();
  Dc.pen = s.objects[BLACK_PEN];
  Dc.brush = s.objects[WHITE_BRUSH];
  Dc.font = s.objects[SYSTEM_FONT];
}

// The pen is looked up at each drawing call, so a handle that no longer resolves gives the default
// LOGPEN: solid, black, one pixel wide.
LOGPEN PenOf(const DcObject& Dc) {
  const auto p = LookupObjectAs<PenObject>(hkPen, Dc.pen);
  return p ? p->Pen : LOGPEN{};
}

// Unlike PenOf, a brush handle that no longer resolves falls back to a null brush, so the shape
// functions leave their interior unpainted.
LOGBRUSH BrushOf(const DcObject& Dc) {
  const auto b = LookupObjectAs<BrushObject>(hkBrush, Dc.brush);
  return b ? b->Brush : LOGBRUSH{BS_NULL, 0, 0};
}

// D and V are raw pixel values, not colours, so drawing twice with R2_XORPEN and the same V
// restores D. Mask cuts off the bits a complement sets above the pixel depth: R2_NOT on the 8-bit
// value 0x0F gives 0xF0. A mode not listed stores V, as R2_COPYPEN does.
uint32_t ApplyRop2(uint32_t D, uint32_t V, int32_t Rop2, uint32_t Mask) {
  switch (Rop2) {
    case R2_BLACK:
      return 0;
    case R2_NOT:
      return ~D & Mask;
    case R2_XORPEN:
      return (D ^ V) & Mask;
    case R2_NOTXORPEN:
      return ~(D ^ V) & Mask;
    case R2_WHITE:
      return Mask;
    default:
      return V & Mask;
  }
}

// The result of ternary raster operation Rop for pattern P, source S and destination D.
uint32_t ApplyRop3(uint32_t Rop, uint32_t P, uint32_t S, uint32_t D) {
  // Bits 16 to 23 of the code are a truth table: bit i holds the result for P, S and D equal to
  // bits 2, 1 and 0 of i. The switch only shortcuts common tables; the loop below would give the
  // same results.
  const uint32_t index = (Rop >> 16) & 0xFF;
  switch (index) {
    case 0xCC:
      return S;
    case 0x66:
      return S ^ D;
    case 0xEE:
      return S | D;
    case 0x88:
      return S & D;
    case 0x33:
      return ~S;
    case 0xF0:
      return P;
    case 0x55:
      return ~D;
    default:
      break;
  }
  // Ors together one term for each set bit of the table. For SRCERASE (0x44) bits 2 and 6 are set,
  // giving (~P & S & ~D) | (P & S & ~D), which is S & ~D. The result can have bits above the pixel
  // depth, so the caller must mask it.
  uint32_t r = 0;
  for (uint32_t i = 0; i < 8; ++i) {
    if (!((index >> i) & 1)) continue;
    r |= ((i & 4) ? P : ~P) & ((i & 2) ? S : ~S) & ((i & 1) ? D : ~D);
  }
  return r;
}

// Table bits 2, 3, 6 and 7 are the cases with S = 1, and bits 0, 1, 4 and 5 the same cases with S
// = 0. The source matters only if the two groups differ: PATCOPY (0xF0) gives 0x30 on both sides,
// so no source is needed, while SRCCOPY (0xCC) gives 0x33 against 0.
bool RopUsesSource(uint32_t Rop) {
  const uint32_t i = (Rop >> 16) & 0xFF;
  return ((i >> 2) & 0x33) != (i & 0x33);
}

void PaintPenPoint(DcObject& Dc, Dib& S, int32_t X, int32_t Y, uint32_t V, int32_t W) {
  if (W <= 1) {
    detail::PaintValue(Dc, S, X, Y, V, Dc.rop2);
    return;
  }
  // A wide pen paints a W x W square around the point. Odd widths are centred, and even ones reach
  // one pixel further left and up: 3 covers offsets -1..1, 4 covers -2..1.
  const int32_t lo = -(W / 2);
  for (int32_t dy = lo; dy < lo + W; ++dy)
    for (int32_t dx = lo; dx < lo + W; ++dx) detail::PaintValue(Dc, S, X + dx, Y + dy, V, Dc.rop2);
}

}  // namespace

namespace detail {

// A screen context keeps no surface of its own; the framebuffer is asked for at each call.
std::shared_ptr<Dib> DcObject::Surface() const { return screen ? ScreenSurface() : surface; }

// The clip rectangles are half-open and in surface coordinates. With has_clip set and an empty
// list nothing can be painted, which is why the flag is kept apart from the list.
bool DcObject::Paintable(const Dib& S, int32_t X, int32_t Y) const noexcept {
  if (!S.Contains(X, Y)) return false;
  if (!has_clip) return true;
  return std::any_of(clip.begin(), clip.end(), [&](const TRect& r) {
    return X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom;
  });
}

// Grows the bounds to the smallest rectangle holding both. The first rectangle must replace the
// old value, since joining it with stale or zero bounds would stretch the result, for instance
// back to the origin. Empty rectangles are ignored for the same reason.
void DcObject::AddBounds(const TRect& R) noexcept {
  if (R.Left >= R.Right || R.Top >= R.Bottom) return;
  if (!has_bounds) {
    bounds = R;
    has_bounds = true;
    return;
  }
  bounds.Left = std::min(bounds.Left, R.Left);
  bounds.Top = std::min(bounds.Top, R.Top);
  bounds.Right = std::max(bounds.Right, R.Right);
  bounds.Bottom = std::max(bounds.Bottom, R.Bottom);
}

// Null when the handle is not a live context, so callers test the result. The returned pointer
// keeps the context alive for the whole call.
std::shared_ptr<DcObject> LookupDc(HDC Dc) { return LookupObjectAs<DcObject>(hkDC, Dc); }

// The depth test keeps the shift below 32, where it would be undefined. A 1-bit surface gives 1
// and an 8-bit one 0xFF; above 16 bits only the 24 colour bits are kept, so the top byte of a
// 32-bit pixel is written as 0.
uint32_t ValueMask(const Dib& S) noexcept {
  return S.Bpp() <= 16 ? (1u << S.Bpp()) - 1 : 0xFFFFFFu;
}

// Value must already be in the format of S (see Dib::ValueOf), not a COLORREF. A pixel refused by
// the clip region or the surface edge does not enter the bounds, and a plain copy skips reading
// the old pixel.
void PaintValue(DcObject& Dc, Dib& S, int32_t X, int32_t Y, uint32_t Value, int32_t Rop2) {
  if (!Dc.Paintable(S, X, Y)) return;
  const uint32_t mask = ValueMask(S);
  const uint32_t v =
      Rop2 == R2_COPYPEN ? Value & mask : ApplyRop2(S.Value(X, Y), Value, Rop2, mask);
  S.SetValue(X, Y, v);
  Dc.AddBounds(TRect{X, Y, X + 1, Y + 1});
}

// How far row Y starts inside the left edge, and ends inside the right one. With Top 0, Bottom 10
// and both radii 4, row 0 has its centre 0.5 from the edge, so d = 3.5 / 4 = 0.875 and the inset
// is round(4 - 4 * 0.484) = 2; rows 1, 2 and 3 give 1, 0 and 0. The max keeps the root real for a
// Y outside the shape.
int64_t RoundInset(int64_t Top, int64_t Bottom, double Rx, double Ry, int64_t Y) {
  if (Rx <= 0 || Ry <= 0) return 0;
  const double from_edge =
      std::min<double>(static_cast<double>(Y - Top), static_cast<double>(Bottom - 1 - Y)) + 0.5;
  if (from_edge >= Ry) return 0;
  const double d = (Ry - from_edge) / Ry;
  return static_cast<int64_t>(std::lround(Rx - Rx * std::sqrt(std::max(0.0, 1.0 - d * d))));
}

// R is cut to the surface before the loops, so a huge rectangle costs only its visible part, and
// an empty or reversed one paints nothing. The clip region is tested per pixel in PaintValue.
void FillArea(DcObject& Dc, Dib& S, TRect R, COLORREF Color, int32_t Rop2) {
  R.Left = std::max(R.Left, 0);
  R.Top = std::max(R.Top, 0);
  R.Right = std::min(R.Right, S.Width());
  R.Bottom = std::min(R.Bottom, S.Height());
  if (R.Left >= R.Right || R.Top >= R.Bottom) return;
  const uint32_t v = S.ValueOf(static_cast<rtl::TColor>(Color & 0xFFFFFF));
  for (int32_t y = R.Top; y < R.Bottom; ++y)
    for (int32_t x = R.Left; x < R.Right; ++x) PaintValue(Dc, S, x, y, v, Rop2);
}

}  // namespace detail

HPEN CreatePen(int32_t Style, int32_t Width, COLORREF Color) {
  LOGPEN p;
  p.lopnStyle = static_cast<uint32_t>(Style);
  p.lopnWidth.X = Width;
  p.lopnColor = Color;
  return CreatePenIndirect(p);
}

HPEN CreatePenIndirect(const LOGPEN& Pen) {
  auto p = std::make_shared<PenObject>();
  p->Pen = Pen;
  return AddObjectHandle(hkPen, p);
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  return CreateBrushIndirect(LOGBRUSH{BS_SOLID, Color, 0});
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush) {
  auto b = std::make_shared<BrushObject>();
  b->Brush = Brush;
  return AddObjectHandle(hkBrush, b);
}

// Numbers outside the table and slots without an object both give 0.
HGDIOBJ GetStockObject(int32_t Object) {
  if (Object < 0 || Object >= 18) return 0;
  return Stock().objects[Object];
}

HDC CreateCompatibleDC(HDC) {
  auto dc = std::make_shared<DcObject>();
  InitDefaults(*dc);
  dc->bitmap = Stock().mono_bitmap;
  // bitmap and surface change together: the handle is what SelectObject hands back, the shared
  // pointer is what drawing uses. Holding the pointer keeps the pixels alive even if the bitmap's
  // handle is removed while selected.
  dc->surface = LookupBitmap(dc->bitmap);
  return AddObjectHandle(hkDC, dc);
}

BOOL DeleteDC(HDC Dc) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc || dc->screen) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return RemoveObjectHandle(hkDC, Dc) ? TRUE : FALSE;
}

// Each call makes a separate context with its own state, whatever the window argument. bitmap and
// surface are left unset, because Surface() goes to the framebuffer when screen is true.
HDC GetDC(intptr_t) {
  auto dc = std::make_shared<DcObject>();
  InitDefaults(*dc);
  dc->screen = true;
  return AddObjectHandle(hkDC, dc);
}

int32_t ReleaseDC(intptr_t, HDC Dc) {
  const auto dc = detail::LookupDc(Dc);
  // The reverse of the test in DeleteDC, so each kind of context has one function that removes it.
  if (!dc || !dc->screen) return 0;
  return RemoveObjectHandle(hkDC, Dc) ? 1 : 0;
}

HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Object) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc) return 0;
  HGDIOBJ old = 0;
  // The kind is read from the handle, then each case looks the object up, so a stale handle
  // changes nothing and returns 0.
  switch (HandleKindOf(Object)) {
    case hkBitmap: {
      if (dc->screen) return 0;
      auto dib = LookupBitmap(Object);
      if (!dib) return 0;
      old = dc->bitmap;
      dc->bitmap = Object;
      dc->surface = std::move(dib);
      return old;
    }
    case hkPen:
      if (!LookupObject(hkPen, Object)) return 0;
      old = dc->pen, dc->pen = Object;
      return old;
    case hkBrush:
      if (!LookupObject(hkBrush, Object)) return 0;
      old = dc->brush, dc->brush = Object;
      return old;
    case hkFont:
      if (!LookupObject(hkFont, Object)) return 0;
      old = dc->font, dc->font = Object;
      return old;
    // The result is the region's kind, not a previous handle, so it cannot be used to restore the
    // old clipping. Another region replaces the rectangles instead of intersecting with them, and
    // selecting one does not switch clipping off again.
    case hkRegion: {
      const auto r = LookupObjectAs<Region>(hkRegion, Object);
      if (!r) return 0;
      dc->has_clip = true;
      dc->clip = r->Rects;
      return r->Kind();
    }
    default:
      return 0;
  }
}

HGDIOBJ GetCurrentObject(HDC Dc, uint32_t Type) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc) return 0;
  switch (Type) {
    case OBJ_PEN:
      return dc->pen;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_BITMAP:
      return dc->screen ? 0 : dc->bitmap;
    default:
      return 0;
  }
}

HBITMAP CreateCompatibleBitmap(HDC Dc, int32_t Width, int32_t Height) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  // Pass the context of the real target here. A fresh memory context still holds the 1x1
  // monochrome bitmap, so asking with it yields a 1-bit bitmap. An invalid Dc is treated like the
  // screen and gives 32 bits.
  if (!s || dc->screen) return CreateDibBitmap(Width, Height, 32);
  return CreateDibBitmap(Width, Height, s->Bpp(), s->Palette(), s->Rgb565());
}

// Each setter stores the value unchecked and returns the previous one. For a bad handle both
// functions return -1 in the field's type, which for a COLORREF equals CLR_INVALID.
#define ZUV_DC_FIELD(Getter, Setter, Type, Field)  \
  Type Setter(HDC Dc, Type Value) {                \
    const auto dc = detail::LookupDc(Dc);          \
    if (!dc) return static_cast<Type>(-1);         \
    const Type old = dc->Field;                    \
    dc->Field = Value;                             \
    return old;                                    \
  }                                                \
  Type Getter(HDC Dc) {                            \
    const auto dc = detail::LookupDc(Dc);          \
    return dc ? dc->Field : static_cast<Type>(-1); \
  }
// These two colours also steer StretchBlt: the destination's pair colours a monochrome source, and
// the source's background decides which pixels become 1 in a monochrome destination.
ZUV_DC_FIELD(GetTextColor, SetTextColor, COLORREF, text)
ZUV_DC_FIELD(GetBkColor, SetBkColor, COLORREF, bk)
ZUV_DC_FIELD(GetBkMode, SetBkMode, int32_t, bk_mode)
ZUV_DC_FIELD(GetROP2, SetROP2, int32_t, rop2)
#undef ZUV_DC_FIELD

int32_t GetDeviceCaps(HDC Dc, int32_t Index) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s) return 0;
  switch (Index) {
    case HORZRES:
      // A memory context reports the size of the screen, not of its bitmap, whereas BITSPIXEL
      // below reports the depth of the surface itself.
      return dc->screen ? s->Width() : GetSystemMetrics(SM_CXSCREEN);
    case VERTRES:
      return dc->screen ? s->Height() : GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL:
      return s->Bpp();
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

COLORREF GetPixel(HDC Dc, int32_t X, int32_t Y) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  // Reading ignores the clip region; SetPixel also refuses pixels outside it.
  if (!s || !s->Contains(X, Y)) return CLR_INVALID;
  return static_cast<COLORREF>(s->Pixel(X, Y));
}

COLORREF SetPixel(HDC Dc, int32_t X, int32_t Y, COLORREF Color) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s || !dc->Paintable(*s, X, Y)) return CLR_INVALID;
  const uint32_t v = s->ValueOf(static_cast<rtl::TColor>(Color & 0xFFFFFF));
  // R2_COPYPEN is passed on purpose: the context's own mode does not apply to single pixels. The
  // return value is converted back from v, so it shows any colour lost to the surface's depth or
  // palette.
  detail::PaintValue(*dc, *s, X, Y, v, R2_COPYPEN);
  return static_cast<COLORREF>(s->ColorOf(v));
}

BOOL MoveToEx(HDC Dc, int32_t X, int32_t Y, rtl::TPoint* Old) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc) return FALSE;
  // Old is written before the position changes and may be null. No surface is needed, as nothing
  // is drawn.
  if (Old) *Old = dc->pos;
  dc->pos = rtl::TPoint{X, Y};
  return TRUE;
}

BOOL LineTo(HDC Dc, int32_t X, int32_t Y) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s) return FALSE;
  const LOGPEN pen = PenOf(*dc);
  if (pen.lopnStyle != PS_NULL) {
    const uint32_t v = s->ValueOf(static_cast<rtl::TColor>(pen.lopnColor & 0xFFFFFF));
    // Steps t = 0 .. L - 1 along the major axis (L the longer extent, so the end point is left
    // out); the minor coordinate is m0 + dm * t / L rounded half up. Only the steps whose major
    // coordinate can lie on the surface (widened by the pen) are walked, so a line far longer
    // than the surface costs the surface.
    const int64_t x0 = dc->pos.X, y0 = dc->pos.Y;
    // The difference of two 32-bit coordinates can need 33 bits, hence the wider type. On an exact
    // diagonal x counts as the major axis.
    const int64_t dx = int64_t{X} - x0, dy = int64_t{Y} - y0;
    const bool x_major = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
    // When start and end coincide this is 0 and the loop below has no steps, so the division by 2
    // * len is not reached.
    const int64_t len = x_major ? (dx < 0 ? -dx : dx) : (dy < 0 ? -dy : dy);
    const int64_t major0 = x_major ? x0 : y0, minor0 = x_major ? y0 : x0;
    const int64_t dmajor = x_major ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
    const int64_t dminor = x_major ? dy : dx;
    const int64_t extent = x_major ? s->Width() : s->Height();
    // The square of a wide pen can reach onto the surface from a point just outside it, so the
    // walked range is widened by the pen's width.
    const int64_t margin = pen.lopnWidth.X > 1 ? pen.lopnWidth.X : 1;
    // Steps whose major coordinate lies in [-margin, extent + margin).
    int64_t t_from = 0, t_to = len;
    // Solves -margin <= major0 + t < extent + margin for t. With major0 -1000, extent 100, margin
    // 1 and length 5000, t runs from 999 to 1100: 102 steps instead of 5000.
    if (dmajor > 0) {
      t_from = std::max<int64_t>(t_from, -margin - major0);
      t_to = std::min<int64_t>(t_to, extent + margin - major0);
    } else {
      // Going backwards the coordinate is major0 - t, so the limits swap, and the + 1 turns a
      // strict lower and an inclusive upper limit into a half-open range. With major0 105, extent
      // 100 and margin 1, a long line starts at t = 5 (coordinate 100) and may go on to t = 106
      // (coordinate -1).
      t_from = std::max<int64_t>(t_from, major0 - (extent + margin) + 1);
      t_to = std::min<int64_t>(t_to, major0 + margin + 1);
    }
    for (int64_t t = t_from; t < t_to; ++t) {
      // num / den is t * dminor / len + 1/2, kept in integers. From (0,0) to (4,2) the quotients
      // 4/8, 8/8, 12/8 and 16/8 give the pixels (0,0), (1,1), (2,1) and (3,2). The product can
      // pass 64 bits on extreme coordinates, hence __int128.
      const __int128 num = static_cast<__int128>(2) * t * dminor + len;
      const __int128 den = static_cast<__int128>(2) * len;
      __int128 q = num / den;
      // Integer division truncates toward zero, which would round negative slopes differently. For
      // dminor -2, len 4 and t 2, num is -4 and den 8: the quotient 0 must become -1.
      if ((num % den != 0) && ((num < 0) != (den < 0))) --q;  // floor
      const int64_t major = major0 + dmajor * t;
      const int64_t minor = minor0 + static_cast<int64_t>(q);
      const int64_t px = x_major ? major : minor, py = x_major ? minor : major;
      if (px < INT32_MIN || px > INT32_MAX || py < INT32_MIN || py > INT32_MAX) continue;
      PaintPenPoint(*dc, *s, static_cast<int32_t>(px), static_cast<int32_t>(py), v,
                    pen.lopnWidth.X);
    }
  }
  // The position moves even with a null pen, but not when the context has no surface.
  dc->pos = rtl::TPoint{X, Y};
  return TRUE;
}

BOOL Rectangle(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s) return FALSE;
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  const LOGPEN pen = PenOf(*dc);
  const LOGBRUSH brush = BrushOf(*dc);
  // Without an outline the filled area is one column and one row smaller: 0,0,10,10 fills columns
  // and rows 0 to 8.
  if (pen.lopnStyle == PS_NULL) {
    if (brush.lbStyle != BS_NULL)
      detail::FillArea(*dc, *s, TRect{Left, Top, Right - 1, Bottom - 1}, brush.lbColor, dc->rop2);
    return TRUE;
  }
  // The interior leaves out the outline's pixels, so under a mode such as R2_XORPEN the brush and
  // the pen do not mix on the same pixel.
  if (brush.lbStyle != BS_NULL)
    detail::FillArea(*dc, *s, TRect{Left + 1, Top + 1, Right - 1, Bottom - 1}, brush.lbColor,
                     dc->rop2);
  if (Right - Left < 1 || Bottom - Top < 1) return TRUE;
  const COLORREF c = pen.lopnColor;
  // The four strips do not overlap: the columns leave the corners to the rows, and the tests on
  // height and width stop a shape one pixel thick from being drawn twice. A 4x3 rectangle gets 4 +
  // 4 + 1 + 1 outline pixels around 2 inner ones.
  detail::FillArea(*dc, *s, TRect{Left, Top, Right, Top + 1}, c, dc->rop2);
  if (Bottom - Top > 1)
    detail::FillArea(*dc, *s, TRect{Left, Bottom - 1, Right, Bottom}, c, dc->rop2);
  detail::FillArea(*dc, *s, TRect{Left, Top + 1, Left + 1, Bottom - 1}, c, dc->rop2);
  if (Right - Left > 1)
    detail::FillArea(*dc, *s, TRect{Right - 1, Top + 1, Right, Bottom - 1}, c, dc->rop2);
  return TRUE;
}

BOOL RoundRect(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
               int32_t Height) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  if (!s) return FALSE;
  if (Right < Left) std::swap(Left, Right);
  if (Bottom < Top) std::swap(Top, Bottom);
  const int64_t w = Right - Left, h = Bottom - Top;
  if (w <= 0 || h <= 0) return TRUE;
  // The ellipse is limited to the rectangle, so opposite corners cannot overlap: an ellipse 40
  // wide on a shape 10 wide gives a radius of 5. The sign of Width and Height does not matter.
  const double rx = std::min<double>(std::abs(Width), static_cast<double>(w)) / 2.0;
  const double ry = std::min<double>(std::abs(Height), static_cast<double>(h)) / 2.0;
  // The inset of each row from both sides; only rows that can reach the surface matter.
  const int32_t y_from = std::max(Top, 0), y_to = std::min(Bottom, s->Height());
  auto inset = [&](int64_t y) { return detail::RoundInset(Top, Bottom, rx, ry, y); };
  // Tests against the whole shape, not its visible part, so a shape running off the surface gets
  // no false outline along the surface's edge.
  auto inside = [&](int64_t x, int64_t y) {
    if (y < Top || y >= Bottom) return false;
    const int64_t in = inset(y);
    return x >= Left + in && x < Right - in;
  };
  const LOGPEN pen = PenOf(*dc);
  const LOGBRUSH brush = BrushOf(*dc);
  for (int32_t y = y_from; y < y_to; ++y) {
    const int64_t in = inset(y);
    const int64_t x_from = std::max<int64_t>(Left + in, 0),
                  x_to = std::min<int64_t>(Right - in, s->Width());
    for (int64_t x = x_from; x < x_to; ++x) {
      // The tests above and below are needed where the inset changes by more than one between
      // rows; there several pixels of a row belong to the outline, which keeps it closed.
      const bool edge =
          !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      const auto xi = static_cast<int32_t>(x);
      // With a null pen the outline pixels fall through to the brush, so the shape keeps its full
      // size, unlike in Rectangle.
      if (edge && pen.lopnStyle != PS_NULL) {
        detail::PaintValue(*dc, *s, xi, y,
                           s->ValueOf(static_cast<rtl::TColor>(pen.lopnColor & 0xFFFFFF)),
                           dc->rop2);
      } else if (brush.lbStyle != BS_NULL) {
        detail::PaintValue(*dc, *s, xi, y,
                           s->ValueOf(static_cast<rtl::TColor>(brush.lbColor & 0xFFFFFF)),
                           dc->rop2);
      }
    }
  }
  return TRUE;
}

int32_t FillRect(HDC Dc, const TRect& R, HBRUSH Brush) {
  const auto dc = detail::LookupDc(Dc);
  const auto s = dc ? dc->Surface() : nullptr;
  const auto b = LookupObjectAs<BrushObject>(hkBrush, Brush);
  if (!s || !b) return 0;
  // A null brush paints nothing but still counts as success. The clip region and the bounds apply
  // as for other fills.
  if (b->Brush.lbStyle != BS_NULL) detail::FillArea(*dc, *s, R, b->Brush.lbColor, R2_COPYPEN);
  return 1;
}

BOOL StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src,
                int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop) {
  const auto dd = detail::LookupDc(Dest);
  const auto ds = dd ? dd->Surface() : nullptr;
  if (!ds) return FALSE;
  // Operations such as PATCOPY or WHITENESS ignore Src, so it may be 0 for them; ss and sd then
  // stay null and must not be used below.
  const bool uses_source = RopUsesSource(Rop);
  std::shared_ptr<DcObject> sd;
  std::shared_ptr<Dib> ss;
  if (uses_source) {
    sd = detail::LookupDc(Src);
    ss = sd ? sd->Surface() : nullptr;
    if (!ss) return FALSE;
    if (ss == ds) ss = std::make_shared<Dib>(*ss);  // overlapping blocks read the old pixels
  }
  if (Width <= 0 || Height <= 0 || SrcWidth <= 0 || SrcHeight <= 0) return TRUE;
  Dib& d = *ds;
  // Cuts the block to the surface; the sums are 64-bit because X + Width can pass the 32-bit
  // range.
  const int64_t x_from = std::max<int64_t>(X, 0),
                x_to = std::min<int64_t>(int64_t{X} + Width, d.Width());
  const int64_t y_from = std::max<int64_t>(Y, 0),
                y_to = std::min<int64_t>(int64_t{Y} + Height, d.Height());
  if (x_from >= x_to || y_from >= y_to) return TRUE;
  const bool stretch = SrcWidth != Width || SrcHeight != Height;
  const uint32_t mask = detail::ValueMask(d);
  const LOGBRUSH brush = BrushOf(*dd);
  const uint32_t pattern = d.ValueOf(static_cast<rtl::TColor>(brush.lbColor & 0xFFFFFF));
  const uint32_t black = d.ValueOf(0);

  // A straight copy of whole rows when nothing needs converting.
  if (uses_source && !stretch && !dd->has_clip && ss->SameFormat(d) && d.Bpp() >= 8 &&
      (Rop == SRCCOPY) && SrcX + (x_from - X) >= 0 && SrcY + (y_from - Y) >= 0 &&
      SrcX + (x_to - X) <= ss->Width() && SrcY + (y_to - Y) <= ss->Height()) {
    // Whole bytes can be moved only because depths below 8, where a row slice may begin inside a
    // byte, are excluded, as are clip regions and source blocks reaching outside the source. At 16
    // bits, x_from 10 starts at byte 20.
    const size_t bytes = static_cast<size_t>((x_to - x_from) * d.Bpp() / 8);
    for (int64_t y = y_from; y < y_to; ++y) {
      const auto sy = static_cast<int32_t>(SrcY + (y - Y));
      std::memmove(d.Row(static_cast<int32_t>(y)) + x_from * d.Bpp() / 8,
                   ss->Row(sy) + (SrcX + (x_from - X)) * ss->Bpp() / 8, bytes);
    }
    // The row copy bypasses PaintValue, so the bounds must be added here.
    dd->AddBounds(TRect{static_cast<int32_t>(x_from), static_cast<int32_t>(y_from),
                        static_cast<int32_t>(x_to), static_cast<int32_t>(y_to)});
    return TRUE;
  }

  // How a source value becomes a destination value.
  const bool same = uses_source && ss->SameFormat(d);
  const bool to_mono = uses_source && d.Bpp() == 1 && ss->Bpp() != 1;
  const bool from_mono = uses_source && ss->Bpp() == 1 && d.Bpp() != 1;
  // The background in the source's own format, so the conversion to monochrome compares raw values
  // without working out each pixel's colour.
  const uint32_t src_bk =
      uses_source ? ss->ValueOf(static_cast<rtl::TColor>(sd->bk & 0xFFFFFF)) : 0;
  const uint32_t fg_value = d.ValueOf(static_cast<rtl::TColor>(dd->text & 0xFFFFFF));
  const uint32_t bg_value = d.ValueOf(static_cast<rtl::TColor>(dd->bk & 0xFFFFFF));
  // Call only when the operation uses a source. Pixels outside it count as black before
  // conversion: for a monochrome source that is value 0, hence the text colour, and for a
  // monochrome destination it gives 1 only if the source's background is black too.
  auto convert = [&](int64_t sx, int64_t sy) -> uint32_t {
    if (sx < 0 || sy < 0 || sx >= ss->Width() || sy >= ss->Height()) {
      return to_mono ? (src_bk == ss->ValueOf(0) ? 1u : 0u) : from_mono ? fg_value : black;
    }
    const uint32_t v = ss->Value(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    if (same) return v;
    if (to_mono) return v == src_bk ? 1u : 0u;
    if (from_mono) return v ? bg_value : fg_value;
    return d.ValueOf(ss->ColorOf(v));
  };
  for (int64_t y = y_from; y < y_to; ++y) {
    // Picks the source row by truncation; y - Y cannot be negative after the cut above, so this
    // rounds down. Two source rows stretched to four are read as 0, 0, 1, 1.
    const int64_t sy = SrcY + (y - Y) * SrcHeight / Height;
    for (int64_t x = x_from; x < x_to; ++x) {
      const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
      if (!dd->Paintable(d, xi, yi)) continue;
      const uint32_t s = uses_source ? convert(SrcX + (x - X) * SrcWidth / Width, sy) : 0;
      // The mask removes high bits left by complements in ApplyRop3. SetValue is used directly,
      // since the clip test is done above and the bounds are added once after the loops.
      d.SetValue(xi, yi, ApplyRop3(Rop, pattern, s, d.Value(xi, yi)) & mask);
    }
  }
  // Covers the whole block within the surface, including pixels the clip region held back, whereas
  // PaintValue counts only painted ones.
  dd->AddBounds(TRect{static_cast<int32_t>(x_from), static_cast<int32_t>(y_from),
                      static_cast<int32_t>(x_to), static_cast<int32_t>(y_to)});
  return TRUE;
}

BOOL BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src, int32_t SrcX,
            int32_t SrcY, uint32_t Rop) {
  // Equal sizes leave the block unscaled, so the row copy in StretchBlt can apply.
  return StretchBlt(Dest, X, Y, Width, Height, Src, SrcX, SrcY, Width, Height, Rop);
}

uint32_t GetBoundsRect(HDC Dc, TRect* R, uint32_t Flags) {
  const auto dc = detail::LookupDc(Dc);
  if (!dc) return 0;
  const bool had = dc->has_bounds;
  // The bounds are handed out before the reset, so one call can both read and clear them; R may be
  // null.
  if (R) *R = had ? dc->bounds : TRect{};
  // Clearing the flag is enough, as AddBounds then overwrites the old rectangle. DCB_SET (3)
  // contains this bit and resets too.
  if (Flags & DCB_RESET) dc->has_bounds = false;
  return had ? DCB_SET : DCB_RESET;
}

// Pixels written through the returned Dib skip the clip region and are not added to the bounds.
std::shared_ptr<Dib> DcSurface(HDC Dc) {
  const auto dc = detail::LookupDc(Dc);
  return dc ? dc->Surface() : nullptr;
}

}  // namespace zuv::win
