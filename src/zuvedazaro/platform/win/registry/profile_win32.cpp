// The profile functions' file access on Windows: the system's files under their Windows names.
//
// The profile functions keep their own parser and writer here rather than forwarding to
// GetPrivateProfileStringW and WritePrivateProfileStringW, because those cannot keep what
// profile.h promises: the system rewrites the file in place (a killed writer can leave half a
// file, and writers in several processes can lose each other's entries), it takes no UTF-8
// file with a byte-order mark, and it reads values only up to the caller's buffer. Only the
// file access below is the host's.
#include <algorithm>
#include <string>

#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_win32.h"
#include "zuvedazaro/platform/win/registry/profile_host.h"
// The shield last: after it the library's names mean the library's declarations.
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win::profile_host {

namespace {

// The system's failed handle (the library's INVALID_HANDLE_VALUE has the library's type).
const ::HANDLE kNoFile = reinterpret_cast<::HANDLE>(INVALID_HANDLE_VALUE);

// The stamp of an open file: volume and file index for its identity, size, and the times of
// the last write and the last change.
bool StampOfHandle(::HANDLE File, Stamp& Out) {
  ::BY_HANDLE_FILE_INFORMATION info{};
  ::FILE_BASIC_INFO basic{};
  if (!::GetFileInformationByHandle(File, &info) ||
      !::GetFileInformationByHandleEx(File, ::FileBasicInfo, &basic, sizeof basic)) {
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  Out.Device = info.dwVolumeSerialNumber;
  Out.Inode = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  Out.Size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  // Times in seconds and nanoseconds since 1601 (the stamp is only compared).
  Out.MtimeSec = basic.LastWriteTime.QuadPart / 10000000;
  Out.MtimeNsec = basic.LastWriteTime.QuadPart % 10000000 * 100;
  Out.CtimeSec = basic.ChangeTime.QuadPart / 10000000;
  Out.CtimeNsec = basic.ChangeTime.QuadPart % 10000000 * 100;
  return true;
}

// Opens Path for reading (or, with Access 0, for its facts only) while others read, write or
// delete it.
::HANDLE OpenShared(const std::string& Path, ::DWORD Access) {
  const std::wstring name = WideName(Path);
  return ::CreateFileW(name.c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

bool Find(const std::string& WindowsName, Place& Out) {
  const std::wstring name = WideName(WindowsName);
  Out = Place{};
  Out.Path = WindowsName;
  const ::DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    Out.Exists = true;
    Out.Directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return true;
  }
  // A missing file is a place to write; a missing folder on the way or a bad name is not.
  return ::GetLastError() == ERROR_FILE_NOT_FOUND;
}

bool StampOf(const std::string& Path, Stamp& Out) {
  const ::HANDLE file = OpenShared(Path, 0);
  if (file == kNoFile) return false;
  const bool ok = StampOfHandle(file, Out);
  ::CloseHandle(file);
  return ok;
}

bool ReadAll(const std::string& Path, std::string& Data, Stamp& Out, bool& Complete) {
  const ::HANDLE file = OpenShared(Path, GENERIC_READ);
  if (file == kNoFile) return false;
  bool ok = StampOfHandle(file, Out);
  Data.clear();
  if (ok) {
    Data.resize(static_cast<std::size_t>(Out.Size));
    std::size_t got = 0;
    while (true) {
      if (got == Data.size()) Data.resize(Data.size() + 4096);  // the file grew meanwhile
      const std::size_t want = std::min<std::size_t>(Data.size() - got, 1u << 30);
      ::DWORD n = 0;
      if (!::ReadFile(file, Data.data() + got, static_cast<::DWORD>(want), &n, nullptr)) {
        ok = false;
        break;
      }
      if (n == 0) break;
      got += n;
    }
    Data.resize(got);
  }
  ::CloseHandle(file);
  Complete = ok && Data.size() == Out.Size;
  return ok;
}

WriteLock::WriteLock(const std::string& Path) {
  const std::size_t slash = Path.find_last_of("\\/");
  const std::string lock = Path.substr(0, slash + 1) + LockName(Path.substr(slash + 1));
  const std::wstring name = WideName(lock);
  const ::HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (file == kNoFile) {
    error_ = ::GetLastError();
    return;
  }
  // The lock waits for the writer before; closing the handle releases it.
  ::OVERLAPPED at{};
  if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    error_ = ::GetLastError();
    ::CloseHandle(file);
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
}

WriteLock::~WriteLock() {
  if (handle_ != -1) ::CloseHandle(reinterpret_cast<::HANDLE>(handle_));
}

BOOL Replace(const std::string& Path, const std::string& Data) {
  auto writer = AtomicFileWriter::Open(Path);
  if (!writer) return FALSE;
  if (!writer->Write(Data.data(), Data.size()) || !writer->Commit()) return FALSE;
  const std::wstring name = WideName(Path);
  const ::DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    ::SetFileAttributesW(name.c_str(), attributes | FILE_ATTRIBUTE_ARCHIVE);
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win::profile_host
