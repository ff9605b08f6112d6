// The cursor position on Windows is the system's.
#include "zuvedazaro/platform/win/gdi/screen.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

BOOL GetCursorPos(rtl::TPoint* Point) {
  if (!Point) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::POINT p{};
  if (!::GetCursorPos(&p)) return FALSE;
  *Point = rtl::TPoint{p.x, p.y};
  return TRUE;
}

BOOL SetCursorPos(int32_t X, int32_t Y) { return ::SetCursorPos(X, Y); }

}  // namespace zuv::win
