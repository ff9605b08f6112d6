// GDI object handles: bitmaps, device contexts, regions, pens, brushes, fonts, icons and
// resource updates are reached through opaque values. 0 is none. Every kind can say how many
// of its handles are alive, so a test sees that a function destroyed what it took over.
//
// On Linux the values come from one table per kind of the in-memory GDI: a handle carries its
// kind, so DeleteObject can tell what it names, and a deleted value is never handed out again.
// On Windows they are the system's handles (cast to the library's types); the library counts
// the handles it made and keeps the library object behind a bitmap or icon it made
// (handles_win32.h), and the system may hand out a deleted value again.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

using HGDIOBJ = intptr_t;
using HBITMAP = HGDIOBJ;
using HDC = HGDIOBJ;
using HRGN = HGDIOBJ;
using HPEN = HGDIOBJ;
using HBRUSH = HGDIOBJ;
using HFONT = HGDIOBJ;
using HICON = HGDIOBJ;

// The kinds of handle. Later areas add theirs before hkKindCount.
enum THandleKind : uint8_t {
  hkBitmap,
  hkDC,
  hkRegion,
  hkPen,
  hkBrush,
  hkFont,
  hkIcon,
  hkResourceUpdate,
  hkKindCount
};

// Base of every object a GDI-style handle refers to.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

// Adds Object to the table of Kind and returns its handle. A stock object is not counted as
// alive and DeleteObject leaves it in place. On Windows the system makes the object from
// Object (a DIB section over a Dib's pixels, a pen, brush or font from its logical form, a
// region from its rectangles, an icon from its bitmaps; not a context), and Stock is unused.
intptr_t AddObjectHandle(THandleKind Kind, std::shared_ptr<HandleObject> Object,
                         bool Stock = false);
// The object behind Handle when Handle is an open handle of Kind, else null. On Windows: the
// Dib or icon object the library made the handle from, or for a pen, brush, font or region a
// new object read from the system's; null for a context.
std::shared_ptr<HandleObject> LookupObject(THandleKind Kind, intptr_t Handle);
template <class T>
std::shared_ptr<T> LookupObjectAs(THandleKind Kind, intptr_t Handle) {
  return std::dynamic_pointer_cast<T>(LookupObject(Kind, Handle));
}
// Removes Handle from its table: false when it is not open (or is a stock object, which
// stays). The object goes when its last user lets go.
bool RemoveObjectHandle(THandleKind Kind, intptr_t Handle);
// The kind a handle value was made for; hkKindCount for 0 and values never handed out.
THandleKind HandleKindOf(intptr_t Handle) noexcept;
// Whether Handle is an open stock object.
bool IsStockHandle(intptr_t Handle);

// Deletes a bitmap, region, pen, brush or font (contexts go with DeleteDC or ReleaseDC). Stock
// objects stay and report success; FALSE with ERROR_INVALID_HANDLE for anything else.
BOOL DeleteObject(HGDIOBJ Object);

// How many handles of Kind are alive now (stock objects not counted; on Windows those the
// library made). hkResourceUpdate counts
// the resource updates begun and not yet ended (kernel handles of the resource layer).
int64_t LiveHandleCount(THandleKind Kind);

}  // namespace zuv::win
