// Device contexts on Windows are the system's: every call forwards to gdi32 and user32, and the
// drawing rules (pixels, raster operations, conversions) are the system's own. The library
// adds two things: the contexts it makes accumulate their bounds from the start (the system's
// contexts do only after SetBoundsRect(DCB_ENABLE)), so GetBoundsRect answers as on Linux; and
// a context from GetDC is refused by DeleteDC (it goes with ReleaseDC). Drawing calls end with
// GdiFlush, so a Dib behind the selected bitmap reads what was drawn.
#include <mutex>
#include <set>

#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"

namespace zuv::win {

using detail::Lib;
using detail::Sys;
using detail::SysDc;

namespace {

constexpr uint32_t kObjBitmap = 7;  // GetCurrentObject's bitmap type

// Contexts handed out by GetDC and not yet given back through ReleaseDC. They need a record of
// their own because the tracker files them under hkDC, just like memory contexts.
struct ScreenDcs {
  std::mutex lock;
  std::set<HDC> handles;
};

// Built on first use and never destroyed, so a context released while the process shuts down still
// finds a live lock and set.
ScreenDcs& Screens() {
  static ScreenDcs* const s = new ScreenDcs();
  return *s;
}

bool IsScreenDc(HDC Dc) {
  ScreenDcs& s = Screens();
  std::lock_guard<std::mutex> g(s.lock);
  return s.handles.count(Dc) != 0;
}

// The drawing call is the argument, so it has already run when GdiFlush is reached. Its result
// passes through unchanged, and the flush follows a failed call too.
BOOL Flushed(BOOL Result) {
  ::GdiFlush();
  return Result;
}

}  // namespace

HPEN CreatePen(int32_t Style, int32_t Width, COLORREF Color) {
  return detail::TrackHandle(hkPen, Lib(::CreatePen(Style, Width, Color)));
}

HPEN CreatePenIndirect(const LOGPEN& Pen) {
  const ::LOGPEN p{Pen.lopnStyle, ::POINT{Pen.lopnWidth.X, Pen.lopnWidth.Y}, Pen.lopnColor};
  return detail::TrackHandle(hkPen, Lib(::CreatePenIndirect(&p)));
}

HBRUSH CreateSolidBrush(COLORREF Color) {
  return detail::TrackHandle(hkBrush, Lib(::CreateSolidBrush(Color)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH& Brush) {
  const ::LOGBRUSH b{Brush.lbStyle, Brush.lbColor, static_cast<::ULONG_PTR>(Brush.lbHatch)};
  return detail::TrackHandle(hkBrush, Lib(::CreateBrushIndirect(&b)));
}

HGDIOBJ GetStockObject(int32_t Object) { return Lib(::GetStockObject(Object)); }

HDC CreateCompatibleDC(HDC Dc) {
  const ::HDC dc = ::CreateCompatibleDC(SysDc(Dc));
  // DCB_RESET empties the bounds rectangle and DCB_ENABLE starts accumulation, so the bounds cover
  // only what is drawn from here on. When creation failed this is skipped, and TrackHandle passes
  // the 0 on without recording it.
  if (dc) ::SetBoundsRect(dc, nullptr, DCB_ENABLE | DCB_RESET);
  return detail::TrackHandle(hkDC, Lib(dc));
}

BOOL DeleteDC(HDC Dc) {
  // HandleKindOf alone cannot tell the two sorts of context apart, hence the separate question to
  // IsScreenDc. It does turn away 0 and handles of other kinds before the system sees them.
  if (IsScreenDc(Dc) || HandleKindOf(Dc) != hkDC) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!::DeleteDC(SysDc(Dc))) return FALSE;
  detail::UntrackHandle(Dc);
  return TRUE;
}

HDC GetDC(intptr_t Wnd) {
  const ::HDC dc = ::GetDC(reinterpret_cast<::HWND>(Wnd));
  if (!dc) return 0;
  ::SetBoundsRect(dc, nullptr, DCB_ENABLE | DCB_RESET);
  {
    ScreenDcs& s = Screens();
    std::lock_guard<std::mutex> g(s.lock);
    // The system may return the same context again, for example for a window class with its own
    // context. The set and TrackHandle both take a repeated value without counting it twice.
    s.handles.insert(Lib(dc));
  }
  return detail::TrackHandle(hkDC, Lib(dc));
}

int32_t ReleaseDC(intptr_t Wnd, HDC Dc) {
  const int32_t r = ::ReleaseDC(reinterpret_cast<::HWND>(Wnd), SysDc(Dc));
  // Only 1 means that the system released the context. Otherwise it stays in both records, so
  // DeleteDC goes on refusing it.
  if (r == 1) {
    ScreenDcs& s = Screens();
    std::lock_guard<std::mutex> g(s.lock);
    s.handles.erase(Dc);
    // The tracker's lock is taken here while the Screens lock is held. Code that needs both must
    // keep this order, or two threads could block each other.
    detail::UntrackHandle(Dc);
  }
  return r;
}

HGDIOBJ SelectObject(HDC Dc, HGDIOBJ Object) {
  const ::HGDIOBJ old = ::SelectObject(SysDc(Dc), Sys(Object));
  // The system reports a failed region selection as HGDI_ERROR and other failures as null. Both
  // become 0, so callers have one value to test.
  return old == HGDI_ERROR ? 0 : Lib(old);
}

HGDIOBJ GetCurrentObject(HDC Dc, uint32_t Type) {
  return Lib(::GetCurrentObject(SysDc(Dc), Type));
}

HBITMAP CreateCompatibleBitmap(HDC Dc, int32_t Width, int32_t Height) {
  // The system wants a context: 0 stands for the screen's.
  const ::HDC screen = Dc == 0 ? ::GetDC(nullptr) : nullptr;
  const ::HBITMAP bmp = ::CreateCompatibleBitmap(screen ? screen : SysDc(Dc), Width, Height);
  // Non-null only when it was borrowed above, so a context passed in by the caller is not released
  // here. The borrowed one bypasses this library's GetDC and enters neither record.
  if (screen) ::ReleaseDC(nullptr, screen);
  return detail::TrackHandle(hkBitmap, Lib(bmp));
}

COLORREF SetTextColor(HDC Dc, COLORREF Color) { return ::SetTextColor(SysDc(Dc), Color); }
COLORREF GetTextColor(HDC Dc) { return ::GetTextColor(SysDc(Dc)); }
COLORREF SetBkColor(HDC Dc, COLORREF Color) { return ::SetBkColor(SysDc(Dc), Color); }
COLORREF GetBkColor(HDC Dc) { return ::GetBkColor(SysDc(Dc)); }
int32_t SetBkMode(HDC Dc, int32_t Mode) { return ::SetBkMode(SysDc(Dc), Mode); }
int32_t GetBkMode(HDC Dc) { return ::GetBkMode(SysDc(Dc)); }
int32_t SetROP2(HDC Dc, int32_t Mode) { return ::SetROP2(SysDc(Dc), Mode); }
int32_t GetROP2(HDC Dc) { return ::GetROP2(SysDc(Dc)); }
int32_t GetDeviceCaps(HDC Dc, int32_t Index) { return ::GetDeviceCaps(SysDc(Dc), Index); }

COLORREF GetPixel(HDC Dc, int32_t X, int32_t Y) { return ::GetPixel(SysDc(Dc), X, Y); }

COLORREF SetPixel(HDC Dc, int32_t X, int32_t Y, COLORREF Color) {
  const COLORREF c = ::SetPixel(SysDc(Dc), X, Y, Color);
  ::GdiFlush();
  return c == static_cast<COLORREF>(-1) ? CLR_INVALID : c;
}

BOOL MoveToEx(HDC Dc, int32_t X, int32_t Y, rtl::TPoint* Old) {
  ::POINT p{};
  if (!::MoveToEx(SysDc(Dc), X, Y, &p)) return FALSE;
  if (Old) *Old = rtl::TPoint{p.x, p.y};
  return TRUE;
}

BOOL LineTo(HDC Dc, int32_t X, int32_t Y) { return Flushed(::LineTo(SysDc(Dc), X, Y)); }

BOOL Rectangle(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  return Flushed(::Rectangle(SysDc(Dc), Left, Top, Right, Bottom));
}

BOOL RoundRect(HDC Dc, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Width,
               int32_t Height) {
  return Flushed(::RoundRect(SysDc(Dc), Left, Top, Right, Bottom, Width, Height));
}

int32_t FillRect(HDC Dc, const rtl::TRect& R, HBRUSH Brush) {
  const ::RECT r{R.Left, R.Top, R.Right, R.Bottom};
  const int32_t done = ::FillRect(SysDc(Dc), &r, reinterpret_cast<::HBRUSH>(Brush));
  ::GdiFlush();
  return done;
}

BOOL BitBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src, int32_t SrcX,
            int32_t SrcY, uint32_t Rop) {
  return Flushed(::BitBlt(SysDc(Dest), X, Y, Width, Height, SysDc(Src), SrcX, SrcY, Rop));
}

BOOL StretchBlt(HDC Dest, int32_t X, int32_t Y, int32_t Width, int32_t Height, HDC Src,
                int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight, uint32_t Rop) {
  return Flushed(::StretchBlt(SysDc(Dest), X, Y, Width, Height, SysDc(Src), SrcX, SrcY, SrcWidth,
                              SrcHeight, Rop));
}

uint32_t GetBoundsRect(HDC Dc, rtl::TRect* R, uint32_t Flags) {
  ::RECT r{};
  const uint32_t kind = ::GetBoundsRect(SysDc(Dc), &r, Flags);
  // Without a DCB_SET bit in the result, R receives an empty rectangle, so the caller's old
  // contents do not survive the call.
  if (R) *R = kind & DCB_SET ? rtl::TRect{r.left, r.top, r.right, r.bottom} : rtl::TRect{};
  return kind;
}

std::shared_ptr<Dib> DcSurface(HDC Dc) {
  // Anything but a context yields null before the system is asked for a bitmap. The flush then has
  // to precede the lookup, so that batched drawing has reached the pixels the caller is about to
  // read.
  if (HandleKindOf(Dc) != hkDC) return nullptr;
  ::GdiFlush();
  return LookupBitmap(Lib(::GetCurrentObject(SysDc(Dc), kObjBitmap)));
}

}  // namespace zuv::win
