// Device contexts: memory contexts that draw on the bitmap selected into them, and screen
// contexts (GetDC(0)). Pens, brushes and fonts are handles selected into a context. Drawing
// follows the Windows pixel rules: LineTo leaves its end point unpainted, Rectangle paints its
// outline on columns Left..Right-1 and rows Top..Bottom-1, everything is clipped to the
// surface. Context defaults: black text, white background, OPAQUE, R2_COPYPEN, black pen,
// white brush, the system font.
//
// On Linux this is the in-memory GDI, which draws by the rules written at each call below; a
// screen context draws on its framebuffer (screen_posix.h). On Windows every call is the
// system's (gdi32, user32), with its own rules where they differ (e.g. colour to a 1-bit DIB
// section takes the nearest colour of its table; the conversion by the context colours is for
// device-dependent monochrome bitmaps); the contexts the library makes accumulate their
// bounds from the start, and a drawing call ends with GdiFlush.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::win {

using COLORREF = uint32_t;
inline constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

inline constexpr int32_t PS_SOLID = 0;
inline constexpr int32_t PS_NULL = 5;
inline constexpr uint32_t BS_SOLID = 0;
inline constexpr uint32_t BS_NULL = 1;
inline constexpr int32_t TRANSPARENT = 1;
inline constexpr int32_t OPAQUE = 2;
inline constexpr int32_t R2_BLACK = 1;
inline constexpr int32_t R2_NOT = 6;
inline constexpr int32_t R2_XORPEN = 7;
inline constexpr int32_t R2_NOTXORPEN = 10;
inline constexpr int32_t R2_COPYPEN = 13;
inline constexpr int32_t R2_WHITE = 16;

// Raster operations of BitBlt.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t SRCERASE = 0x00440328;
inline constexpr uint32_t NOTSRCCOPY = 0x00330008;
inline constexpr uint32_t NOTSRCERASE = 0x001100A6;
inline constexpr uint32_t MERGEPAINT = 0x00BB0226;
inline constexpr uint32_t DSTINVERT = 0x00550009;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t BLACKNESS = 0x00000042;
inline constexpr uint32_t WHITENESS = 0x00FF0062;

// Stock objects.
inline constexpr int32_t WHITE_BRUSH = 0;
inline constexpr int32_t BLACK_BRUSH = 4;
inline constexpr int32_t NULL_BRUSH = 5;
inline constexpr int32_t WHITE_PEN = 6;
inline constexpr int32_t BLACK_PEN = 7;
inline constexpr int32_t NULL_PEN = 8;
inline constexpr int32_t SYSTEM_FONT = 13;
inline constexpr int32_t DEFAULT_GUI_FONT = 17;

inline constexpr uint32_t DCB_RESET = 1;
inline constexpr uint32_t DCB_ACCUMULATE = 2;
inline constexpr uint32_t DCB_SET = 3;

inline constexpr int32_t HORZRES = 8;
inline constexpr int32_t VERTRES = 10;
inline constexpr int32_t BITSPIXEL = 12;
inline constexpr int32_t PLANES = 14;
inline constexpr int32_t LOGPIXELSX = 88;
inline constexpr int32_t LOGPIXELSY = 90;

struct LOGPEN {
  uint32_t lopnStyle = PS_SOLID;
  rtl::TPoint lopnWidth{1, 0};
  COLORREF lopnColor = 0;
};
struct LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  uintptr_t lbHatch = 0;
};

class PenObject : public HandleObject {
 public:
  LOGPEN Pen;
};
class BrushObject : public HandleObject {
 public:
  LOGBRUSH Brush;
};

HPEN CreatePen(int32_t Style, int32_t Width, COLORREF Color);
HPEN CreatePenIndirect(const LOGPEN& Pen);
HBRUSH CreateSolidBrush(COLORREF Color);
HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush);
HGDIOBJ GetStockObject(int32_t Object);

// A memory context; Dc 0 or any context: its surface is first the 1x1 monochrome stock bitmap.
HDC CreateCompatibleDC(HDC Dc);
// Deletes a memory context (the objects selected into it stay their owners'); FALSE for a bad
// handle or a screen context (use ReleaseDC).
BOOL DeleteDC(HDC Dc);
// A context of the whole screen (Wnd 0); release it with ReleaseDC.
HDC GetDC(intptr_t Wnd);
int32_t ReleaseDC(intptr_t Wnd, HDC Dc);
// Selects a bitmap (memory contexts only), pen, brush or font; the object it replaces, or 0.
// Regions set the clip region instead (the region stays the caller's): the region kind.
HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Object);
// The object of a kind now selected (OBJ_BITMAP 7, OBJ_PEN 1, OBJ_BRUSH 2, OBJ_FONT 6).
HGDIOBJ GetCurrentObject(HDC Dc, uint32_t Type);
// A bitmap compatible with Dc: the depth of its surface (32 bits for 0 and the screen).
HBITMAP CreateCompatibleBitmap(HDC Dc, int32_t Width, int32_t Height);

COLORREF SetTextColor(HDC Dc, COLORREF Color);
COLORREF GetTextColor(HDC Dc);
COLORREF SetBkColor(HDC Dc, COLORREF Color);
COLORREF GetBkColor(HDC Dc);
int32_t SetBkMode(HDC Dc, int32_t Mode);
int32_t GetBkMode(HDC Dc);
int32_t SetROP2(HDC Dc, int32_t Mode);
int32_t GetROP2(HDC Dc);
int32_t GetDeviceCaps(HDC Dc, int32_t Index);

COLORREF GetPixel(HDC Dc, int32_t X, int32_t Y);
// The colour actually stored, or CLR_INVALID outside the surface.
COLORREF SetPixel(HDC Dc, int32_t X, int32_t Y, COLORREF Color);
BOOL MoveToEx(HDC Dc, int32_t X, int32_t Y, rtl::TPoint* Old);
// A line from the current position to (X, Y) in the pen, without the end point; the current
// position becomes (X, Y).
BOOL LineTo(HDC Dc, int32_t X, int32_t Y);
BOOL Rectangle(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
// A rectangle with corners rounded by an ellipse of Width x Height: a row whose distance to
// the nearer horizontal edge is below Height/2 starts at Left + round(w/2 - w/2*sqrt(1-d^2))
// with d the normalised distance of the row's centre from the ellipse centre (and ends as far
// inside Right). The outline is every shape pixel with a 4-neighbour outside the shape.
BOOL RoundRect(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
               int32_t Height);
// Fills Left..Right-1 x Top..Bottom-1 with the brush (no pen, no ROP2).
int32_t FillRect(HDC Dc, const rtl::TRect& R, HBRUSH Brush);
// Copies a block. Pixels of another format are converted: colour to monochrome gives 1 where
// the source equals the source context's background colour; monochrome to colour maps 0 to the
// destination's text colour and 1 to its background colour; the same format and palette copy
// value for value. Source pixels outside the source surface read as black.
BOOL BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src, int32_t SrcX,
            int32_t SrcY, uint32_t Rop);
// As BitBlt with nearest-pixel scaling from SrcWidth x SrcHeight to Width x Height.
BOOL StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src,
                int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop);
// The bounds of what was drawn since the last reset, and resets them with DCB_RESET; the
// kind: 0 for a bad handle, DCB_RESET (1) when empty, DCB_SET (3) otherwise.
uint32_t GetBoundsRect(HDC Dc, rtl::TRect* R, uint32_t Flags);

// The surface a context draws on (the selected bitmap or, on Linux, the screen), or null. On
// Windows: the Dib of the selected bitmap when the library made it (null for a screen context
// and for bitmaps the system made).
std::shared_ptr<Dib> DcSurface(HDC Dc);

}  // namespace zuv::win
