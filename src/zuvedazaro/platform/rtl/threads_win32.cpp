#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::rtl {

// The system's thread id, the one GetCurrentThreadId and the system's tools show.
uint32_t CurrentThreadId() noexcept { return ::GetCurrentThreadId(); }

}  // namespace zuv::rtl
