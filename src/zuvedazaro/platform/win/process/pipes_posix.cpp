/*
 * Implements anonymous pipes over host pipe descriptors, with a buffer in front of the read end so
 * that peeking does not lose bytes. Peeking drains the host pipe into that buffer, and reads empty
 * the buffer before they go to the descriptor, which keeps the byte order. The readiness test
 * consults both places, because poll cannot see bytes already moved out. The buffer is touched
 * only under the object's lock, while a read that may block runs without it.
 */
#include "zuvedazaro/platform/win/process/pipes_posix.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace zuv::win {

namespace {

// Whether the host pipe behind Fd has no writer left: it reports a hang-up with nothing to
// read.
bool HungUp(int Fd) {
  // The poll comes before the count: once a hang-up is seen no writer can add bytes, so a count of
  // 0 is final. poll reports POLLHUP and POLLERR without their being requested.
  pollfd p{Fd, POLLIN, 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  int waiting = 0;
  if (::ioctl(Fd, FIONREAD, &waiting) != 0) return false;
  return (p.revents & (POLLHUP | POLLERR)) != 0 && waiting == 0;
}

}  // namespace

ssize_t WriteWithoutSignal(int Fd, const void* Buffer, std::size_t Count) {
  sigset_t block;
  sigset_t old;
  sigemptyset(&block);
  sigaddset(&block, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &block, &old);
  sigset_t pending;
  sigpending(&pending);
  // A SIGPIPE that was already pending belongs to someone else and must stay pending, so only one
  // raised by this write is consumed below.
  const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
  const ssize_t n = ::write(Fd, Buffer, Count);
  // Saved because the signal calls that follow may change errno, which callers read to tell EPIPE
  // from other failures.
  const int err = errno;
  if (n < 0 && err == EPIPE && !wasPending) {
    // Take the signal this write raised before it is unblocked again.
    const timespec zero{0, 0};
    while (sigtimedwait(&block, nullptr, &zero) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

PipeEnd::~PipeEnd() {
  if (fd_ >= 0) ::close(fd_);
}

bool PipeEnd::Signaled() {
  if (!read_) return true;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (!peeked_.empty()) return true;
  }
  pollfd p{fd_, POLLIN, 0};
  // A hang-up also makes poll return a positive count, so a waiter wakes when the last writer
  // closes.
  return ::poll(&p, 1, 0) > 0;
}

bool PipeEnd::Fill() {
  int waiting = 0;
  // A failed count is treated as an empty pipe, leaving the answer to the hang-up test.
  if (::ioctl(fd_, FIONREAD, &waiting) != 0) waiting = 0;
  if (waiting <= 0) return !HungUp(fd_);
  const std::size_t old = peeked_.size();
  peeked_.resize(old + static_cast<std::size_t>(waiting));
  // FIONREAD counted these bytes and only this object reads the host pipe, so this read
  // does not block.
  ssize_t n;
  do {
    n = ::read(fd_, peeked_.data() + old, static_cast<std::size_t>(waiting));
  } while (n < 0 && errno == EINTR);
  // Trims to what really arrived; after a failed read (-1) the buffer returns to its old size.
  peeked_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  return true;
}

BOOL PipeEnd::Read(void* Buffer, DWORD Count, DWORD* Done) {
  if (Done != nullptr) *Done = 0;
  if (!read_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (Count == 0) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  std::unique_lock<std::mutex> guard(lock_);
  if (!peeked_.empty()) {
    // Returns buffered bytes alone, without topping up from the host pipe: with 5 buffered and
    // Count 8 the caller gets 5 at once instead of possibly blocking.
    const std::size_t n = std::min<std::size_t>(Count, peeked_.size());
    std::memcpy(Buffer, peeked_.data(), n);
    peeked_.erase(0, n);
    if (Done != nullptr) *Done = static_cast<DWORD>(n);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  // Released before the blocking read; otherwise a peek or readiness test on another thread would
  // hang until data came.
  guard.unlock();
  ssize_t n;
  do {
    n = ::read(fd_, Buffer, Count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  if (n == 0) {
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
  }
  if (Done != nullptr) *Done = static_cast<DWORD>(n);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PipeEnd::Write(const void* Buffer, DWORD Count, DWORD* Done) {
  if (Done != nullptr) *Done = 0;
  if (read_) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* in = static_cast<const char*>(Buffer);
  DWORD written = 0;
  // Continues after partial writes, so success means all Count bytes went out; on failure Done
  // holds how many did.
  while (written < Count) {
    const ssize_t n = WriteWithoutSignal(fd_, in + written, Count - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (Done != nullptr) *Done = written;
      SetLastError(errno == EPIPE ? ERROR_NO_DATA : ErrorFromErrno(errno));
      return FALSE;
    }
    written += static_cast<DWORD>(n);
  }
  if (Done != nullptr) *Done = written;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PipeEnd::Peek(void* Buffer, DWORD Size, DWORD* BytesRead, DWORD* TotalAvail) {
  std::lock_guard<std::mutex> guard(lock_);
  const bool writers = Fill();
  // Bytes left by a vanished writer still count as success; the broken pipe shows only once the
  // buffer is empty.
  if (!writers && peeked_.empty()) {
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
  }
  const std::size_t n = Buffer != nullptr ? std::min<std::size_t>(Size, peeked_.size()) : 0;
  if (n > 0) std::memcpy(Buffer, peeked_.data(), n);
  if (BytesRead != nullptr) *BytesRead = static_cast<DWORD>(n);
  // The total is the whole buffer, not the part copied: with 10 bytes waiting and Size 4,
  // BytesRead is 4 and TotalAvail 10, and a repeated peek sees the same bytes.
  if (TotalAvail != nullptr) *TotalAvail = static_cast<DWORD>(peeked_.size());
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL CreatePipe(HANDLE* hReadPipe, HANDLE* hWritePipe, SECURITY_ATTRIBUTES* /*lpPipeAttributes*/,
                DWORD nSize) {
  if (hReadPipe == nullptr || hWritePipe == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  // The host rounds the size up and may refuse a large one; the default stays then.
  if (nSize > 0) ::fcntl(fds[1], F_SETPIPE_SZ, static_cast<int>(std::min<DWORD>(nSize, 1 << 20)));
  *hReadPipe = AddHandle(std::make_shared<PipeEnd>(fds[0], true));
  *hWritePipe = AddHandle(std::make_shared<PipeEnd>(fds[1], false));
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE hNamedPipe, void* lpBuffer, DWORD nBufferSize, DWORD* lpBytesRead,
                   DWORD* lpTotalBytesAvail, DWORD* lpBytesLeftThisMessage) {
  if (lpBytesLeftThisMessage != nullptr) *lpBytesLeftThisMessage = 0;
  const auto pipe = LookupHandleAs<PipeEnd>(hNamedPipe);
  if (!pipe || !pipe->IsReadEnd()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return pipe->Peek(lpBuffer, nBufferSize, lpBytesRead, lpTotalBytesAvail);
}

}  // namespace zuv::win
