// GDI handles on Windows are the system's. The library records the handles it made (by kind,
// with the Dib behind a bitmap and the icon object behind an icon it made), so LiveHandleCount
// counts them and LookupObject finds the library's object. A pen, brush, font or region has no
// library object of its own: LookupObject reads the system's (GetObjectW, GetRegionData).
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/bitmap_win32.h"
#include "zuvedazaro/platform/win/gdi/dc.h"
#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"
#include "zuvedazaro/platform/win/gdi/icons.h"
#include "zuvedazaro/platform/win/gdi/regions.h"
#include "zuvedazaro/platform/win/gdi/text.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win {

namespace {

// What is recorded for one handle. The object stays null for kinds whose description is read back
// from the system on demand.
struct Entry {
  THandleKind kind;
  std::shared_ptr<HandleObject> object;
};

struct Tracker {
  std::mutex lock;
  std::unordered_map<intptr_t, Entry> entries;
  std::array<int64_t, hkKindCount> live{};
};

Tracker& Handles() {
  static Tracker* const t = new Tracker();  // never freed: handles may go at exit
  return *t;
}

// The system's object types (GetObjectType) and region data type; the shield leaves these names
// to the library's headers.
constexpr ::DWORD kObjPen = 1, kObjBrush = 2, kObjDc = 3, kObjMetaDc = 4, kObjFont = 6,
                  kObjBitmap = 7, kObjRegion = 8, kObjMemDc = 10, kObjExtPen = 11,
                  kObjEnhMetaDc = 12;
constexpr ::DWORD kRdhRectangles = 1;

// Several system types fold into one kind: memory and metafile contexts all count as hkDC, and
// extended pens as hkPen. Icons are not GDI objects and have no type here, so hkIcon can come only
// from the tracker.
THandleKind KindOfType(::DWORD Type) {
  switch (Type) {
    case kObjBitmap:
      return hkBitmap;
    case kObjDc:
    case kObjMemDc:
    case kObjMetaDc:
    case kObjEnhMetaDc:
      return hkDC;
    case kObjRegion:
      return hkRegion;
    case kObjPen:
    case kObjExtPen:
      return hkPen;
    case kObjBrush:
      return hkBrush;
    case kObjFont:
      return hkFont;
    default:
      return hkKindCount;
  }
}

::LOGFONTW SystemFont(const LOGFONTA& F) {
  ::LOGFONTW w{};
  w.lfHeight = F.lfHeight;
  w.lfWidth = F.lfWidth;
  w.lfEscapement = F.lfEscapement;
  w.lfOrientation = F.lfOrientation;
  w.lfWeight = F.lfWeight;
  w.lfItalic = F.lfItalic;
  w.lfUnderline = F.lfUnderline;
  w.lfStrikeOut = F.lfStrikeOut;
  w.lfCharSet = F.lfCharSet;
  w.lfOutPrecision = F.lfOutPrecision;
  w.lfClipPrecision = F.lfClipPrecision;
  w.lfQuality = F.lfQuality;
  w.lfPitchAndFamily = F.lfPitchAndFamily;
  const rtl::WideString face = locale::MultiByteToWide(
      locale::CP_ACP, std::string_view(F.lfFaceName, strnlen(F.lfFaceName, sizeof F.lfFaceName)));
  // At most LF_FACESIZE - 1 characters are copied into the zeroed structure, so a longer face name
  // is cut and still ends with a terminator.
  const size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  for (size_t i = 0; i < n; ++i) w.lfFaceName[i] = static_cast<wchar_t>(face[i]);
  return w;
}

LOGFONTA LibraryFont(const ::LOGFONTW& W) {
  LOGFONTA f;
  f.lfHeight = W.lfHeight;
  f.lfWidth = W.lfWidth;
  f.lfEscapement = W.lfEscapement;
  f.lfOrientation = W.lfOrientation;
  f.lfWeight = W.lfWeight;
  f.lfItalic = W.lfItalic;
  f.lfUnderline = W.lfUnderline;
  f.lfStrikeOut = W.lfStrikeOut;
  f.lfCharSet = W.lfCharSet;
  f.lfOutPrecision = W.lfOutPrecision;
  f.lfClipPrecision = W.lfClipPrecision;
  f.lfQuality = W.lfQuality;
  f.lfPitchAndFamily = W.lfPitchAndFamily;
  // The length is bounded by the array, so a name that fills it without a terminator is not read
  // past its end. The cast holds because wchar_t is 16 bits wide on Windows.
  const std::u16string face(reinterpret_cast<const char16_t*>(W.lfFaceName),
                            wcsnlen(W.lfFaceName, LF_FACESIZE));
  const std::string a = locale::WideToMultiByte(locale::CP_ACP, face);
  std::memcpy(f.lfFaceName, a.data(), std::min<size_t>(a.size(), sizeof f.lfFaceName - 1));
  return f;
}

::HRGN SystemRegion(const std::vector<rtl::TRect>& Rects) {
  // An empty list has no first rectangle to start the bounding box from, so the empty region is
  // made directly.
  if (Rects.empty()) return ::CreateRectRgn(0, 0, 0, 0);
  // ExtCreateRegion expects the header and the rectangles in one block. For two rectangles that is
  // 32 + 2 * 16 = 64 bytes, of which nRgnSize counts only the 32 after the header.
  std::vector<uint8_t> data(sizeof(::RGNDATAHEADER) + Rects.size() * sizeof(::RECT));
  auto* h = reinterpret_cast<::RGNDATAHEADER*>(data.data());
  h->dwSize = sizeof(::RGNDATAHEADER);
  h->iType = kRdhRectangles;
  h->nCount = static_cast<::DWORD>(Rects.size());
  h->nRgnSize = static_cast<::DWORD>(Rects.size() * sizeof(::RECT));
  // Grows from the first rectangle to enclose them all: (0,0,10,10) and (5,5,20,8) give
  // (0,0,20,10).
  rtl::TRect box = Rects.front();
  for (const rtl::TRect& r : Rects) {
    box.Left = std::min(box.Left, r.Left), box.Top = std::min(box.Top, r.Top);
    box.Right = std::max(box.Right, r.Right), box.Bottom = std::max(box.Bottom, r.Bottom);
  }
  h->rcBound = ::RECT{box.Left, box.Top, box.Right, box.Bottom};
  auto* rects = reinterpret_cast<::RECT*>(data.data() + sizeof(::RGNDATAHEADER));
  for (size_t i = 0; i < Rects.size(); ++i) {
    rects[i] = ::RECT{Rects[i].Left, Rects[i].Top, Rects[i].Right, Rects[i].Bottom};
  }
  return ::ExtCreateRegion(nullptr, static_cast<::DWORD>(data.size()),
                           reinterpret_cast<const ::RGNDATA*>(data.data()));
}

::HICON SystemIcon(const IconObject& Icon) {
  // The system cannot make an icon without a mask bitmap, while the colour bitmap may be absent
  // for a monochrome icon.
  if (!Icon.Mask) return nullptr;
  ::ICONINFO info{};
  info.fIcon = Icon.Icon ? 1 : 0;
  info.xHotspot = Icon.HotX;
  info.yHotspot = Icon.HotY;
  info.hbmMask = detail::MakeDibSection(*Icon.Mask);
  info.hbmColor = Icon.Color ? detail::MakeDibSection(*Icon.Color) : nullptr;
  ::HICON h = nullptr;
  // A colour bitmap that was wanted but could not be made stops the creation. Going on without it
  // would make the system read the mask as a monochrome icon of double height.
  if (info.hbmMask && (info.hbmColor || !Icon.Color)) h = ::CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so the temporary sections are deleted whether or not
  // it succeeded. They are never tracked and do not show in the live counts.
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  return h;
}

// The library's object for a system pen, brush, font or region (read now).
std::shared_ptr<HandleObject> SystemObject(THandleKind Kind, intptr_t Handle) {
  switch (Kind) {
    case hkPen: {
      ::LOGPEN p{};
      // GetObjectW returns the number of bytes it stored. Any other count than the structure's
      // size means the handle is not described by this structure, and the caller gets null. The
      // brush and font cases follow the same rule.
      if (::GetObjectW(detail::Sys(Handle), sizeof p, &p) != sizeof p) return nullptr;
      auto o = std::make_shared<PenObject>();
      o->Pen.lopnStyle = p.lopnStyle;
      o->Pen.lopnWidth = rtl::TPoint{p.lopnWidth.x, p.lopnWidth.y};
      o->Pen.lopnColor = p.lopnColor;
      return o;
    }
    case hkBrush: {
      ::LOGBRUSH b{};
      if (::GetObjectW(detail::Sys(Handle), sizeof b, &b) != sizeof b) return nullptr;
      auto o = std::make_shared<BrushObject>();
      o->Brush = LOGBRUSH{b.lbStyle, b.lbColor, static_cast<uintptr_t>(b.lbHatch)};
      return o;
    }
    case hkFont: {
      ::LOGFONTW f{};
      if (::GetObjectW(detail::Sys(Handle), sizeof f, &f) != sizeof f) return nullptr;
      auto o = std::make_shared<FontObject>();
      o->Font = LibraryFont(f);
      return o;
    }
    case hkRegion: {
      auto o = std::make_shared<Region>();
      // The rectangles are a copy taken now; changing the returned Region does not change the
      // system's region.
      o->Rects = RegionRects(Handle);
      return o;
    }
    default:
      return nullptr;
  }
}

}  // namespace

namespace detail {

intptr_t TrackHandle(THandleKind Kind, intptr_t Handle, std::shared_ptr<HandleObject> Object) {
  // Passing 0 through unrecorded lets callers wrap a creating call directly and hand its failure
  // on.
  if (Handle == 0 || Kind >= hkKindCount) return Handle;
  Tracker& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  // A value that is already recorded gets its entry replaced, and the count rises only for a new
  // entry. So a context that GetDC returns twice is counted once.
  const auto [it, added] = t.entries.insert_or_assign(Handle, Entry{Kind, std::move(Object)});
  (void)it;
  if (added) ++t.live[Kind];
  return Handle;
}

bool UntrackHandle(intptr_t Handle) {
  std::shared_ptr<HandleObject> last;  // released outside the lock
  Tracker& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  const auto it = t.entries.find(Handle);
  if (it == t.entries.end()) return false;
  last = std::move(it->second.object);
  // The kind is read from the entry, so the count has to drop before the entry is erased.
  --t.live[it->second.kind];
  t.entries.erase(it);
  return true;
}

bool IsTracked(intptr_t Handle, THandleKind* Kind) {
  Tracker& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  const auto it = t.entries.find(Handle);
  if (it == t.entries.end()) return false;
  // Kind is written only when the handle is found; after false the caller's variable is untouched.
  if (Kind) *Kind = it->second.kind;
  return true;
}

std::shared_ptr<HandleObject> TrackedObject(intptr_t Handle) {
  Tracker& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  const auto it = t.entries.find(Handle);
  return it == t.entries.end() ? nullptr : it->second.object;
}

}  // namespace detail

// The system makes the object from the library's description: a DIB section over a Dib's
// store, a pen, brush or font from its logical form, a region from its rectangles, an icon
// from its bitmaps. Stock objects are the system's own (GetStockObject), so Stock is not used.
intptr_t AddObjectHandle(THandleKind Kind, std::shared_ptr<HandleObject> Object, bool) {
  // A null Object is refused at once. An Object whose class does not fit Kind fails its cast
  // below, leaves h at 0 and ends in the common failure branch.
  if (!Object) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  intptr_t h = 0;
  std::shared_ptr<HandleObject> kept;
  switch (Kind) {
    case hkBitmap:
      if (const auto dib = std::dynamic_pointer_cast<Dib>(Object)) {
        h = detail::Lib(detail::MakeDibSection(*dib));
        // Keeping the Dib in the tracker keeps the pixels under the section alive as long as the
        // handle, and lets LookupObject return this same object. Pens, brushes, fonts and regions
        // leave kept null.
        kept = Object;
      }
      break;
    case hkPen:
      if (const auto pen = std::dynamic_pointer_cast<PenObject>(Object)) {
        const ::LOGPEN p{pen->Pen.lopnStyle, ::POINT{pen->Pen.lopnWidth.X, pen->Pen.lopnWidth.Y},
                         pen->Pen.lopnColor};
        h = detail::Lib(::CreatePenIndirect(&p));
      }
      break;
    case hkBrush:
      if (const auto brush = std::dynamic_pointer_cast<BrushObject>(Object)) {
        const ::LOGBRUSH b{brush->Brush.lbStyle, brush->Brush.lbColor,
                           static_cast<::ULONG_PTR>(brush->Brush.lbHatch)};
        h = detail::Lib(::CreateBrushIndirect(&b));
      }
      break;
    case hkFont:
      if (const auto font = std::dynamic_pointer_cast<FontObject>(Object)) {
        const ::LOGFONTW f = SystemFont(font->Font);
        h = detail::Lib(::CreateFontIndirectW(&f));
      }
      break;
    case hkRegion:
      if (const auto region = std::dynamic_pointer_cast<Region>(Object)) {
        h = detail::Lib(SystemRegion(region->Rects));
      }
      break;
    case hkIcon:
      if (const auto icon = std::dynamic_pointer_cast<IconObject>(Object)) {
        h = detail::Lib(SystemIcon(*icon));
        kept = Object;
      }
      break;
    default:
      break;
  }
  if (h == 0) {
    // An error code already set is left in place, and a general one is supplied only when there is
    // none, so a returned 0 comes with an error.
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return detail::TrackHandle(Kind, h, std::move(kept));
}

THandleKind HandleKindOf(intptr_t Handle) noexcept {
  if (Handle == 0) return hkKindCount;
  THandleKind kind;
  // The tracker is asked first because it also knows icons, which GetObjectType does not. Handles
  // made outside the library are then classified by the system.
  if (detail::IsTracked(Handle, &kind)) return kind;
  return KindOfType(::GetObjectType(detail::Sys(Handle)));
}

std::shared_ptr<HandleObject> LookupObject(THandleKind Kind, intptr_t Handle) {
  if (Kind >= hkKindCount || HandleKindOf(Handle) != Kind) return nullptr;
  if (Kind == hkBitmap || Kind == hkIcon) {
    if (Kind == hkBitmap) ::GdiFlush();  // the Dib reads what the system drew
    // A bitmap the library did not make has no entry, so the result is null although its kind is
    // right.
    return detail::TrackedObject(Handle);
  }
  return SystemObject(Kind, Handle);
}

bool RemoveObjectHandle(THandleKind Kind, intptr_t Handle) {
  if (Kind >= hkKindCount || HandleKindOf(Handle) != Kind || IsStockHandle(Handle)) return false;
  bool done = false;
  switch (Kind) {
    case hkIcon:
      // Icons belong to user32 and contexts have a deleting call of their own, so neither may go
      // through DeleteObject in the default branch.
      done = ::DestroyIcon(reinterpret_cast<::HICON>(Handle)) != 0;
      break;
    case hkDC:
      done = ::DeleteDC(detail::SysDc(Handle)) != 0;
      break;
    case hkResourceUpdate:
      return false;
    default:
      done = ::DeleteObject(detail::Sys(Handle)) != 0;
      break;
  }
  // The record goes only after the system has agreed. A refused delete leaves the handle counted
  // and its object reachable.
  if (done) detail::UntrackHandle(Handle);
  return done;
}

bool IsStockHandle(intptr_t Handle) {
  // Some stock indices in the range have no object and give null, which would match a Handle of 0
  // if it were not turned away here.
  if (Handle == 0) return false;
  // DC_PEN is the highest stock index, so the loop compares Handle with each stock object in turn.
  for (int i = 0; i <= DC_PEN; ++i) {
    if (detail::Lib(::GetStockObject(i)) == Handle) return true;
  }
  return false;
}

BOOL DeleteObject(HGDIOBJ Object) {
  if (IsStockHandle(Object)) return TRUE;  // stock objects stay
  switch (HandleKindOf(Object)) {
    case hkBitmap:
    case hkRegion:
    case hkPen:
    case hkBrush:
    case hkFont:
      // The system's function is called for tracked and foreign handles alike. For a foreign one
      // UntrackHandle finds nothing and the result is still TRUE.
      if (::DeleteObject(detail::Sys(Object))) {
        detail::UntrackHandle(Object);
        return TRUE;
      }
      break;
    default:
      break;
  }
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

int64_t LiveHandleCount(THandleKind Kind) {
  if (Kind >= hkKindCount) return 0;
  // Resource updates are not entered in this tracker; the resource layer keeps their count.
  if (Kind == hkResourceUpdate) return static_cast<int64_t>(LiveResourceUpdateCount());
  Tracker& t = Handles();
  std::lock_guard<std::mutex> g(t.lock);
  return t.live[Kind];
}

}  // namespace zuv::win
