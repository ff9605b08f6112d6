// Icons and cursors: an icon is a monochrome AND mask, an optional colour bitmap, a hot spot
// and whether it is an icon or a cursor. The icon keeps copies of the bitmaps it was made
// from, so the caller's bitmaps stay the caller's. On Linux they are objects of the in-memory
// GDI; on Windows the system's icons, whose library object (LookupIcon) is the one the library
// made them from or one read from the system's bitmaps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/handles.h"

namespace zuv::win {

struct ICONINFO {
  BOOL fIcon = TRUE;
  DWORD xHotspot = 0;
  DWORD yHotspot = 0;
  HBITMAP hbmMask = 0;
  HBITMAP hbmColor = 0;
};

class IconObject : public HandleObject {
 public:
  bool Icon = true;
  DWORD HotX = 0, HotY = 0;
  std::shared_ptr<Dib> Mask;   // never null
  std::shared_ptr<Dib> Color;  // null for a monochrome icon (mask of twice the height)
  std::string Png;             // the encoded image of an icon read from a PNG entry, else empty
};

// A new icon or cursor from copies of Info's bitmaps; 0 with ERROR_INVALID_PARAMETER when the
// mask is not a bitmap or the colour bitmap (when given) is not one.
HICON CreateIconIndirect(const ICONINFO& Info);
// Fills Info with the flag, the hot spot (the centre for an icon, as Windows reports it) and
// new copies of the mask and colour bitmaps, which the caller deletes. FALSE for a bad handle.
BOOL GetIconInfo(HICON Icon, ICONINFO* Info);
// A new icon with the same bitmaps and hot spot.
HICON CopyIcon(HICON Icon);
BOOL DestroyIcon(HICON Icon);
// The icon behind a handle, or null.
std::shared_ptr<IconObject> LookupIcon(HICON Icon);

}  // namespace zuv::win
