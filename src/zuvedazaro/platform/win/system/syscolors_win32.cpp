#include "zuvedazaro/platform/win/system/syscolors.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win {

// The user's colour scheme, as the system has it.
uint32_t GetSysColor(int32_t Index) noexcept {
  if (Index < 0 || Index > 30) return 0;
  return static_cast<uint32_t>(::GetSysColor(Index));
}

}  // namespace zuv::win
