#include "zuvedazaro/platform/win/kernel/errors.h"

// The last error of the Linux build: one value per thread, as the system keeps it on Windows.
namespace zuv::win {

namespace {
thread_local DWORD t_last_error = ERROR_SUCCESS;
}  // namespace

DWORD GetLastError() noexcept { return t_last_error; }
void SetLastError(DWORD ErrCode) noexcept { t_last_error = ErrCode; }

}  // namespace zuv::win
