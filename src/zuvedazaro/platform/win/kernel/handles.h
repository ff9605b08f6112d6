// The kernel-handle table: files, devices and, later, mutexes, processes and pipes are kernel
// objects reached through opaque HANDLE values. 0 and INVALID_HANDLE_VALUE (-1) are never
// valid, and a closed value is never handed out again, so a stale handle fails cleanly.
//
// On Windows the handles are the system's: CloseHandle is the system's, and the table
// (KernelObject, AddHandle, LookupHandle) belongs to the Linux build only, where it stands in
// for the system's objects.
#pragma once

#include <cstdint>
#include <memory>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

using HANDLE = intptr_t;
inline constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Base of every object a kernel handle refers to. An object lives while a handle or a caller
// holding the shared pointer still uses it, so closing a handle during another thread's call
// on it is safe.
class KernelObject {
 public:
  virtual ~KernelObject() = default;
};

// Adds Object to the table and returns its new handle (never 0 or -1).
HANDLE AddHandle(std::shared_ptr<KernelObject> Object);
// The object of Handle, or null (with ERROR_INVALID_HANDLE as the last error) when the handle
// is not open.
std::shared_ptr<KernelObject> LookupHandle(HANDLE Handle);
// As LookupHandle, and also null with ERROR_INVALID_HANDLE when the object is not a T.
template <class T>
std::shared_ptr<T> LookupHandleAs(HANDLE Handle) {
  auto object = std::dynamic_pointer_cast<T>(LookupHandle(Handle));
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

// Removes Handle from the table; the object goes when its last user lets go of it. FALSE with
// ERROR_INVALID_HANDLE when the handle is not open.
BOOL CloseHandle(HANDLE Handle);

// Owns one handle and closes it when it goes, also when an error passes through. 0 and
// INVALID_HANDLE_VALUE hold nothing.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE Handle = 0) noexcept : handle_(Handle) {}
  ~OwnedHandle() { Close(); }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool Valid() const noexcept { return handle_ != 0 && handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const noexcept { return handle_; }
  // Where a call that hands out a handle through a pointer puts it (what was held is closed).
  HANDLE* Out() {
    Close();
    return &handle_;
  }
  // Closes the handle now: CloseHandle's result, TRUE when nothing was held.
  BOOL Close() {
    const HANDLE h = handle_;
    handle_ = 0;
    return h != 0 && h != INVALID_HANDLE_VALUE ? CloseHandle(h) : TRUE;
  }

 private:
  HANDLE handle_;
};

}  // namespace zuv::win
