// The host side of files.h on POSIX: the kernel object behind a file handle. Included only by
// the POSIX sources of the platform.
#pragma once

#include <string>
#include <utility>

#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

// An open host file; the descriptor closes with the last user of the object.
class FileObject : public KernelObject {
 public:
  FileObject(int Fd, bool CanRead, bool CanWrite, std::string HostPath)
      : fd_(Fd), read_(CanRead), write_(CanWrite), host_(std::move(HostPath)) {}
  ~FileObject() override;
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  int Fd() const noexcept { return fd_; }
  bool CanRead() const noexcept { return read_; }
  bool CanWrite() const noexcept { return write_; }
  const std::string& HostPath() const noexcept { return host_; }

 private:
  int fd_;
  bool read_;
  bool write_;
  std::string host_;
};

}  // namespace zuv::win
