// Per-thread objects that end with their thread: what a thread_local with a destructor would
// be, for objects that own something (a converter, a buffer). The C++ thread-exit
// destructors are not used: with the Windows compiler's emulated thread storage they run after
// the storage is freed. The object is made on a thread's first Get and deleted when the thread
// ends (or, for the main thread, when the process does, as far as the host runs thread-exit
// work then). A Get during that thread-exit work makes a fresh object, which goes as well.
#pragma once

#include <cstdint>

namespace zuv::rtl {

// The untyped slot: one value per thread, and a function that is given a thread's non-null
// value when the thread ends. Slots live as long as the process (make them with new, or as
// static objects that are never destroyed).
class ThreadSlot {
 public:
  using Cleanup = void (*)(void* Value);
  explicit ThreadSlot(Cleanup AtThreadEnd);
  ThreadSlot(const ThreadSlot&) = delete;
  ThreadSlot& operator=(const ThreadSlot&) = delete;

  void* Get() const noexcept;
  void Set(void* Value) noexcept;

 private:
  uintptr_t key_;
};

// One T per thread, default-constructed on first use.
template <class T>
class ThreadOwned {
 public:
  ThreadOwned() : slot_(&Delete) {}
  T& Get() {
    if (void* p = slot_.Get()) return *static_cast<T*>(p);
    T* object = new T();
    slot_.Set(object);
    return *object;
  }

 private:
  static void Delete(void* Value) { delete static_cast<T*>(Value); }
  ThreadSlot slot_;
};

}  // namespace zuv::rtl
