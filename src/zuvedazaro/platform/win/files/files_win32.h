// The host side of files.h on Windows, for the Windows sources of the platform only: the
// system handle behind a library HANDLE, the file object of ReadOnlyFile and AppendOnlyFile,
// and names between the ANSI code page and UTF-16.
#pragma once

#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

// The library's HANDLE is the system's handle value.
inline ::HANDLE SysHandle(HANDLE Handle) noexcept { return reinterpret_cast<::HANDLE>(Handle); }
inline HANDLE LibHandle(::HANDLE Handle) noexcept { return reinterpret_cast<HANDLE>(Handle); }
// The system's INVALID_HANDLE_VALUE.
inline ::HANDLE SysInvalidHandle() noexcept { return SysHandle(INVALID_HANDLE_VALUE); }

// A name in the library's ANSI code page as UTF-16, and back.
std::wstring WideName(std::string_view Name);
std::string NarrowName(std::wstring_view Name);

// A system file handle, closed with the object.
class FileObject {
 public:
  explicit FileObject(::HANDLE Handle) noexcept : handle_(Handle) {}
  ~FileObject() {
    if (handle_ != SysInvalidHandle() && handle_ != nullptr) ::CloseHandle(handle_);
  }
  FileObject(const FileObject&) = delete;
  FileObject& operator=(const FileObject&) = delete;
  ::HANDLE Handle() const noexcept { return handle_; }

 private:
  ::HANDLE handle_;
};

}  // namespace zuv::win
