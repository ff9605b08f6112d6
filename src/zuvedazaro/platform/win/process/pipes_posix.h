// The POSIX host's side of the pipes, for the POSIX .cpp files only: a pipe end over a host
// pipe descriptor, and writing without the host's broken-pipe signal.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/pipes.h"
#include "zuvedazaro/platform/win/process/process_posix.h"

namespace zuv::win {

// One end of a host pipe. Bytes that PeekNamedPipe had to take out of the host pipe are kept
// here and read first.
class PipeEnd : public WaitableObject {
 public:
  PipeEnd(int Fd, bool ReadEnd) : fd_(Fd), read_(ReadEnd) {}
  ~PipeEnd() override;
  PipeEnd(const PipeEnd&) = delete;
  PipeEnd& operator=(const PipeEnd&) = delete;

  int Fd() const noexcept { return fd_; }
  bool IsReadEnd() const noexcept { return read_; }
  bool Signaled() override;
  int WaitFd() const override { return fd_; }

  BOOL Read(void* Buffer, DWORD Count, DWORD* Done);
  BOOL Write(const void* Buffer, DWORD Count, DWORD* Done);
  BOOL Peek(void* Buffer, DWORD Size, DWORD* BytesRead, DWORD* TotalAvail);

 private:
  // Moves what the host pipe holds now into peeked_ without blocking; false when no writer
  // is left.
  bool Fill();

  int fd_;
  bool read_;
  std::mutex lock_;
  std::string peeked_;
};

// write(2) with the host's broken-pipe signal held back for the calling thread: a closed
// reader gives -1 with errno EPIPE instead of ending the process.
ssize_t WriteWithoutSignal(int Fd, const void* Buffer, std::size_t Count);

}  // namespace zuv::win
