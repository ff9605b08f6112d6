#include "zuvedazaro/platform/win/shell/com.h"

#include <sys/syscall.h>
#include <unistd.h>

// On Linux the component library is the library's own: a count per thread, and the process's
// main thread counts as initialised from the start.
namespace zuv::win {

namespace {

thread_local int t_com_count = 0;  // trivially destructible

bool IsMainThread() noexcept { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

}  // namespace

HRESULT CoInitialize(void* pvReserved) {
  if (pvReserved != nullptr) return E_INVALIDARG;
  const bool was = IsCoInitialized();
  ++t_com_count;
  return was ? S_FALSE : S_OK;
}

void CoUninitialize() {
  if (t_com_count > 0) --t_com_count;
}

bool IsCoInitialized() noexcept { return t_com_count > 0 || IsMainThread(); }

}  // namespace zuv::win
