#include <pthread.h>

#include <cstdlib>

#include "zuvedazaro/platform/rtl/threadslot.h"

// A POSIX thread key: its destructor runs for each thread that ends with a non-null value.
namespace zuv::rtl {

ThreadSlot::ThreadSlot(Cleanup AtThreadEnd) : key_(0) {
  pthread_key_t key;
  if (pthread_key_create(&key, AtThreadEnd) != 0) std::abort();  // the keys are used up
  key_ = static_cast<uintptr_t>(key);
}

void* ThreadSlot::Get() const noexcept {
  return pthread_getspecific(static_cast<pthread_key_t>(key_));
}

void ThreadSlot::Set(void* Value) noexcept {
  pthread_setspecific(static_cast<pthread_key_t>(key_), Value);
}

}  // namespace zuv::rtl
