// Icons on Windows are the system's (CreateIconIndirect, GetIconInfo, CopyIcon, DestroyIcon).
// An icon the library made keeps the library's object (copies of its bitmaps, a PNG's bytes),
// which LookupIcon returns; for any other icon LookupIcon reads the system's bitmaps into a new
// object. GetIconInfo hands out new library bitmaps (DIB sections) of the icon's pixels.
#include "zuvedazaro/platform/win/gdi/bitmap_win32.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"
#include "zuvedazaro/platform/win/gdi/icons.h"

namespace zuv::win {

using detail::Lib;

namespace {

::HICON SysIcon(HICON Icon) { return reinterpret_cast<::HICON>(Icon); }

// The library's object of a system icon, read now; null when Icon is not one.
std::shared_ptr<IconObject> ReadIcon(HICON Icon) {
  ::ICONINFO info{};
  if (!::GetIconInfo(SysIcon(Icon), &info)) return nullptr;
  auto icon = std::make_shared<IconObject>();
  icon->Icon = info.fIcon != 0;
  icon->HotX = info.xHotspot;
  icon->HotY = info.yHotspot;
  icon->Mask = detail::DibFromBitmap(info.hbmMask, 1);
  if (info.hbmColor) icon->Color = detail::DibFromBitmap(info.hbmColor, 32);
  const bool whole = icon->Mask && (!info.hbmColor || icon->Color);
  if (info.hbmMask) ::DeleteObject(info.hbmMask);
  if (info.hbmColor) ::DeleteObject(info.hbmColor);
  return whole ? icon : nullptr;
}

}  // namespace

std::shared_ptr<IconObject> LookupIcon(HICON Icon) {
  if (Icon == 0) return nullptr;
  if (auto icon = std::dynamic_pointer_cast<IconObject>(detail::TrackedObject(Icon))) return icon;
  return ReadIcon(Icon);
}

HICON CreateIconIndirect(const ICONINFO& Info) {
  ::ICONINFO info{};
  info.fIcon = Info.fIcon;
  info.xHotspot = Info.xHotspot;
  info.yHotspot = Info.yHotspot;
  info.hbmMask = reinterpret_cast<::HBITMAP>(Info.hbmMask);
  info.hbmColor = reinterpret_cast<::HBITMAP>(Info.hbmColor);
  const HICON h = Lib(::CreateIconIndirect(&info));
  if (h == 0) return 0;
  // The system copied the bitmaps; the library's object is what it reports back.
  return detail::TrackHandle(hkIcon, h, ReadIcon(h));
}

BOOL GetIconInfo(HICON Icon, ICONINFO* Info) {
  const auto icon = Info ? LookupIcon(Icon) : nullptr;
  if (!icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  Info->fIcon = icon->Icon ? TRUE : FALSE;
  Info->xHotspot = icon->HotX;
  Info->yHotspot = icon->HotY;
  Info->hbmMask = AddBitmapHandle(std::make_shared<Dib>(*icon->Mask));
  Info->hbmColor = icon->Color ? AddBitmapHandle(std::make_shared<Dib>(*icon->Color)) : 0;
  return TRUE;
}

HICON CopyIcon(HICON Icon) {
  const HICON h = Lib(::CopyIcon(SysIcon(Icon)));
  if (h == 0) return 0;
  const auto icon = std::dynamic_pointer_cast<IconObject>(detail::TrackedObject(Icon));
  return detail::TrackHandle(hkIcon, h, icon ? std::make_shared<IconObject>(*icon) : ReadIcon(h));
}

BOOL DestroyIcon(HICON Icon) {
  if (!::DestroyIcon(SysIcon(Icon))) return FALSE;
  detail::UntrackHandle(Icon);
  return TRUE;
}

}  // namespace zuv::win
