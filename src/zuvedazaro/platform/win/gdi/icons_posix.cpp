/*
 * Icons and cursors live as IconObject entries in the handle table, their pixels in Dib copies.
 * Creation copies the caller's bitmaps in and GetIconInfo copies them out under new handles, so
 * neither side can change the other's pixels.
 */
#include "zuvedazaro/platform/win/gdi/icons.h"

namespace zuv::win {

std::shared_ptr<IconObject> LookupIcon(HICON Icon) {
  return LookupObjectAs<IconObject>(hkIcon, Icon);
}

HICON CreateIconIndirect(const ICONINFO& Info) {
  const auto mask = LookupBitmap(Info.hbmMask);
  const auto colour = Info.hbmColor ? LookupBitmap(Info.hbmColor) : nullptr;
  if (!mask || (Info.hbmColor && !colour)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto icon = std::make_shared<IconObject>();
  icon->Icon = Info.fIcon != FALSE;
  icon->Mask = std::make_shared<Dib>(*mask);
  if (colour) icon->Color = std::make_shared<Dib>(*colour);
  if (icon->Icon) {
    // An icon's hot spot is its centre, whatever the caller passed.
    icon->HotX = static_cast<DWORD>(icon->Mask->Width() / 2);
    // A mask without a colour bitmap is stacked at twice the icon's height, so it is halved first:
    // a 32x64 mask alone and a 32x32 mask with colour both give 16.
    icon->HotY = static_cast<DWORD>((colour ? icon->Mask->Height() : icon->Mask->Height() / 2) / 2);
  } else {
    icon->HotX = Info.xHotspot;
    icon->HotY = Info.yHotspot;
  }
  return AddObjectHandle(hkIcon, std::move(icon));
}

BOOL GetIconInfo(HICON Icon, ICONINFO* Info) {
  const auto icon = LookupIcon(Icon);
  if (!icon || !Info) {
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
  const auto icon = LookupIcon(Icon);
  if (!icon) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // The copy is a separate object, but its Mask and Color pointers share the Dibs with the
  // original, so those pixels must not be edited in place.
  return AddObjectHandle(hkIcon, std::make_shared<IconObject>(*icon));
}

BOOL DestroyIcon(HICON Icon) {
  if (RemoveObjectHandle(hkIcon, Icon)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

}  // namespace zuv::win
