#include "zuvedazaro/platform/win/kernel/errors.h"

#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the last error is the system's own, so the error of every forwarded call is
// already in place and the library's codes and the system's are one value.
namespace zuv::win {

DWORD GetLastError() noexcept { return ::GetLastError(); }
void SetLastError(DWORD ErrCode) noexcept { ::SetLastError(ErrCode); }

}  // namespace zuv::win
