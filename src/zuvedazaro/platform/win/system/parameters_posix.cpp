#include "zuvedazaro/platform/win/system/parameters.h"
#include "zuvedazaro/platform/win/system/parameters_internal.h"

namespace zuv::win::host {

// The host's desktop is never changed: the record is all a call leaves.
BOOL ApplyParameters(uint32_t, uint32_t, void*, uint32_t) {
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win::host
