#include <cstdlib>

#include "zuvedazaro/platform/rtl/threadslot.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

// A fiber-local storage index of the system: its callback runs for each thread that ends with
// a non-null value (threads without fibers have one fiber each).
namespace zuv::rtl {

ThreadSlot::ThreadSlot(Cleanup AtThreadEnd) : key_(0) {
  const ::DWORD index = ::FlsAlloc(reinterpret_cast<::PFLS_CALLBACK_FUNCTION>(AtThreadEnd));
  if (index == FLS_OUT_OF_INDEXES) std::abort();  // the indexes are used up
  key_ = index;
}

void* ThreadSlot::Get() const noexcept { return ::FlsGetValue(static_cast<::DWORD>(key_)); }

void ThreadSlot::Set(void* Value) noexcept { ::FlsSetValue(static_cast<::DWORD>(key_), Value); }

}  // namespace zuv::rtl
