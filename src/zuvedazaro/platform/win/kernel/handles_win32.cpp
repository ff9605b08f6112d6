#include "zuvedazaro/platform/win/kernel/handles.h"

#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows every handle the library hands out is the system's, so closing one is the
// system's CloseHandle; the handle table of the Linux build is not part of this build.
namespace zuv::win {

BOOL CloseHandle(HANDLE Handle) { return ::CloseHandle(reinterpret_cast<::HANDLE>(Handle)); }

}  // namespace zuv::win
