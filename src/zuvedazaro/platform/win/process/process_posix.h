// The POSIX host's side of the process layer, for the POSIX .cpp files only: the kernel objects
// that WaitForSingleObject and WaitForMultipleObjects wait for (processes, pipe ends, mutexes).
#pragma once

#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win {

// A kernel object a wait can wait for. Signaled() is cheap and never blocks; WaitFd() is a
// host descriptor that becomes readable when the object may have become signaled, or -1 when
// there is none (a wait then looks again every few milliseconds).
class WaitableObject : public KernelObject {
 public:
  virtual bool Signaled() = 0;
  virtual int WaitFd() const = 0;
};

}  // namespace zuv::win
