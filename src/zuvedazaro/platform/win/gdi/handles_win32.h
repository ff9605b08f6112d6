// Windows only: the handles are the system's. The library keeps the set of the handles it made
// and has not deleted, by kind (for LiveHandleCount, and for the library object behind a
// bitmap or icon it made); the creating and deleting calls of each topic report to it.
#pragma once

#include <memory>

#include "zuvedazaro/platform/win/gdi/handles.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win::detail {

// Records Handle (when not 0) as alive, of Kind, with Object behind it (may be null); returns
// Handle.
intptr_t TrackHandle(THandleKind Kind, intptr_t Handle,
                     std::shared_ptr<HandleObject> Object = nullptr);
// Forgets Handle; false when it was not recorded.
bool UntrackHandle(intptr_t Handle);
// Whether Handle is recorded, and as what.
bool IsTracked(intptr_t Handle, THandleKind* Kind = nullptr);
// The object recorded with Handle, or null.
std::shared_ptr<HandleObject> TrackedObject(intptr_t Handle);

inline ::HGDIOBJ Sys(intptr_t Handle) { return reinterpret_cast<::HGDIOBJ>(Handle); }
inline ::HDC SysDc(intptr_t Handle) { return reinterpret_cast<::HDC>(Handle); }
inline ::HRGN SysRgn(intptr_t Handle) { return reinterpret_cast<::HRGN>(Handle); }
inline intptr_t Lib(const void* Handle) { return reinterpret_cast<intptr_t>(Handle); }

}  // namespace zuv::win::detail
