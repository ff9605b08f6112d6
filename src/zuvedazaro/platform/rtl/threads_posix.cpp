#include <sys/syscall.h>
#include <unistd.h>

#include "zuvedazaro/platform/rtl/threads.h"

namespace zuv::rtl {

// The kernel's thread id, asked once per thread.
uint32_t CurrentThreadId() noexcept {
  thread_local const uint32_t id = static_cast<uint32_t>(::syscall(SYS_gettid));
  return id;
}

}  // namespace zuv::rtl
