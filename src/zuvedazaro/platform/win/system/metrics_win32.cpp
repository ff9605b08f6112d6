#include "zuvedazaro/platform/win/system/metrics.h"
#include "zuvedazaro/platform/win/system/sysinfo.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

int GetSystemMetrics(int nIndex) {
  switch (nIndex) {
    // The scroll-bar sizes are the system's unless the process set its own (sysinfo.h).
    case SM_CXVSCROLL:
      return ScrollBarSize().VScrollWidth;
    case SM_CYHSCROLL:
      return ScrollBarSize().HScrollHeight;
    case SM_CYVSCROLL:
      return ScrollBarSize().VScrollWidth;
    case SM_CXHSCROLL:
      return ScrollBarSize().HScrollHeight;
    default:
      return ::GetSystemMetrics(nIndex);
  }
}

}  // namespace zuv::win
