/*
 * Carries the library's file calls to the Win32 wide-character API and builds two file classes on
 * it. Names are converted from the ANSI code page to UTF-16 on the way in, and handles pass
 * through by value. ReadOnlyFile reads at explicit offsets. AppendOnlyFile keeps its file open
 * between appends, but checks that the name still leads there, and can repair an unfinished last
 * record. Both hold the system handle in a FileObject, which closes it.
 */
#include "zuvedazaro/platform/win/files/files_win32.h"

#include <algorithm>
#include <cstring>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_host.h"

namespace zuv::win {

std::wstring WideName(std::string_view Name) {
  const rtl::WideString wide = locale::MultiByteToWide(locale::CP_ACP, Name);
  return std::wstring(wide.begin(), wide.end());
}

std::string NarrowName(std::wstring_view Name) {
  // The cast relies on wchar_t being a 16-bit UTF-16 unit, as it is on Windows.
  const std::u16string_view units(reinterpret_cast<const char16_t*>(Name.data()), Name.size());
  return locale::WideToMultiByte(locale::CP_ACP, units);
}

namespace {

HANDLE Fail(DWORD Error) {
  SetLastError(Error);
  return INVALID_HANDLE_VALUE;
}

BOOL FailBool(DWORD Error) {
  SetLastError(Error);
  return FALSE;
}

::HANDLE OpenSys(std::string_view Name, DWORD Access, DWORD Share, DWORD Disposition, DWORD Flags) {
  // The returned handle has no owner yet: the caller closes it or wraps it in a FileObject.
  return ::CreateFileW(WideName(Name).c_str(), Access, Share, nullptr, Disposition, Flags, nullptr);
}

// The identity of an open file: its volume's serial number and its index on the volume.
bool Identity(::HANDLE File, uint64_t& Volume, uint64_t& Index) {
  ::BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(File, &info)) return false;
  Volume = info.dwVolumeSerialNumber;
  // The index comes in two 32-bit halves; high 1 and low 2 make 0x100000002. Widening before the
  // shift keeps the high half.
  Index = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  return true;
}

std::string CurrentDirectory() {
  const ::DWORD need = ::GetCurrentDirectoryW(0, nullptr);
  std::wstring dir(need, L'\0');
  // The first call counts the terminator, a successful second call does not: "C:\dir" gives need 7
  // and got 6. If got is not below need, the directory became longer in between or the first call
  // failed, and the result is empty, as it is when the second call fails.
  const ::DWORD got = ::GetCurrentDirectoryW(need, dir.data());
  dir.resize(got < need ? got : 0);
  return NarrowName(dir);
}

}  // namespace

HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile) {
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  const ::HANDLE h =
      ::CreateFileW(WideName(lpFileName).c_str(), dwDesiredAccess, dwShareMode,
                    static_cast<::LPSECURITY_ATTRIBUTES>(lpSecurityAttributes),
                    dwCreationDisposition, dwFlagsAndAttributes, SysHandle(hTemplateFile));
  // A failed open comes back as INVALID_HANDLE_VALUE without further translation, since both sides
  // use the same handle values.
  return LibHandle(h);
}

BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped) {
  // Cleared before the checks, so a refused call reports 0 bytes too.
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  // Reads here are synchronous, so an overlapped request is refused. A null buffer is accepted for
  // a zero-byte read.
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
    return FailBool(ERROR_INVALID_PARAMETER);
  }
  ::DWORD done = 0;
  // The system requires a count pointer when there is no OVERLAPPED, so a local one stands in when
  // the caller passes null. Success with 0 bytes from a disk file means its end.
  const BOOL ok = ::ReadFile(SysHandle(hFile), lpBuffer, nNumberOfBytesToRead, &done, nullptr);
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  return ok;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  // The same argument rules as in ReadFile.
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
    return FailBool(ERROR_INVALID_PARAMETER);
  }
  ::DWORD done = 0;
  const BOOL ok = ::WriteFile(SysHandle(hFile), lpBuffer, nNumberOfBytesToWrite, &done, nullptr);
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  return ok;
}

BOOL SetFilePointerEx(HANDLE hFile, int64_t liDistanceToMove, int64_t* lpNewFilePointer,
                      DWORD dwMoveMethod) {
  ::LARGE_INTEGER distance;
  distance.QuadPart = liDistanceToMove;
  ::LARGE_INTEGER now;
  now.QuadPart = 0;
  // The new position goes to a local first, so the caller's variable changes only on success.
  if (!::SetFilePointerEx(SysHandle(hFile), distance, &now, dwMoveMethod)) return FALSE;
  if (lpNewFilePointer != nullptr) *lpNewFilePointer = now.QuadPart;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, int64_t* lpFileSize) {
  if (lpFileSize == nullptr) return FailBool(ERROR_INVALID_PARAMETER);
  ::LARGE_INTEGER size;
  if (!::GetFileSizeEx(SysHandle(hFile), &size)) return FALSE;
  *lpFileSize = size.QuadPart;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// The file is cut or extended at the current file pointer, so a caller moves that first with
// SetFilePointerEx.
BOOL SetEndOfFile(HANDLE hFile) { return ::SetEndOfFile(SysHandle(hFile)); }

BOOL FlushFileBuffers(HANDLE hFile) { return ::FlushFileBuffers(SysHandle(hFile)); }

bool ReadOnlyFile::Open(std::string_view Name) {
  // The previous file is let go first, so a failed Open leaves the object without a file and with
  // size 0.
  file_.reset();
  size_ = 0;
  const ::HANDLE h =
      OpenSys(Name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == SysInvalidHandle()) return false;
  // From here the FileObject owns h, and the early returns below close it.
  auto file = std::make_shared<FileObject>(h);
  // Pipes, consoles and other devices can be opened by name too, but have no fixed size or offsets
  // to read at.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  ::LARGE_INTEGER size;
  if (!::GetFileSizeEx(h, &size)) return false;
  file_ = std::move(file);
  // The size is the one at opening; it does not follow later growth of the file.
  size_ = size.QuadPart;
  SetLastError(ERROR_SUCCESS);
  return true;
}

int64_t ReadOnlyFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  if (!file_ || Offset < 0) {
    // Without an open file the handle is the error, even when the offset is negative as well.
    SetLastError(file_ ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_HANDLE);
    return -1;
  }
  // One read at the given offset: a disk file gives all that is there up to Count.
  ::OVERLAPPED at{};
  // The offset travels with the call in two halves, so the result does not depend on the file
  // pointer: 0x100000005 becomes Offset 5 and OffsetHigh 1.
  at.Offset = static_cast<::DWORD>(static_cast<uint64_t>(Offset));
  at.OffsetHigh = static_cast<::DWORD>(static_cast<uint64_t>(Offset) >> 32);
  // The clamp keeps the cast from wrapping: a Count of 4 GiB would otherwise become 0. A larger
  // request yields a shorter read, so callers must go by the returned count.
  const ::DWORD want = static_cast<::DWORD>(std::min<size_t>(Count, 0x7FFFF000));
  ::DWORD got = 0;
  if (!::ReadFile(file_->Handle(), Buffer, want, &got, &at)) {
    // A synchronous read from the end or beyond it reports the end of the file.
    if (GetLastError() == ERROR_HANDLE_EOF) return 0;
    return -1;
  }
  return static_cast<int64_t>(got);
}

namespace {

// Writes Data at the end of File (open for appending) in one write; when the file takes only
// a part, the part is cut off again through a second handle that may set the end of the file.
DWORD AppendWhole(::HANDLE File, const std::string& Name, std::string_view Data) {
  if (Data.empty()) return ERROR_SUCCESS;
  ::LARGE_INTEGER before;
  // The length before the write is the point to cut back to if the write stays partial.
  if (!::GetFileSizeEx(File, &before)) return GetLastError();
  ::DWORD done = 0;
  const bool wrote =
      ::WriteFile(File, Data.data(), static_cast<::DWORD>(Data.size()), &done, nullptr) != 0;
  if (wrote && done == Data.size()) return ERROR_SUCCESS;
  // A write the file took only in part ran out of room.
  const DWORD code = wrote ? ERROR_DISK_FULL : GetLastError();
  ::LARGE_INTEGER after;
  if (::GetFileSizeEx(File, &after) && after.QuadPart > before.QuadPart) {
    const ::HANDLE cut =
        OpenSys(Name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (cut != SysInvalidHandle()) {
      uint64_t v1 = 0, i1 = 0, v2 = 0, i2 = 0;
      // The name may lead to another file by now, so volume and index must agree before anything
      // is cut. With 100 bytes before and 130 after, the file goes back to 100.
      if (Identity(File, v1, i1) && Identity(cut, v2, i2) && v1 == v2 && i1 == i2 &&
          ::SetFilePointerEx(cut, before, nullptr, FILE_BEGIN)) {
        ::SetEndOfFile(cut);
      }
      ::CloseHandle(cut);
    }
  }
  // Two system codes mean a full disk; callers get one of them.
  return code == DWORD{ERROR_HANDLE_DISK_FULL} ? ERROR_DISK_FULL : code;
}

}  // namespace

DWORD AppendOnlyFile::Append(std::string_view Data) {
  const std::string cwd = CurrentDirectory();
  // The name may be relative, so after a change of directory the open file may no longer be the
  // one it means.
  if (file_ && cwd == cwd_) {
    // The name must still lead to the open file, a disk file that may be written.
    const ::HANDLE now = OpenSys(name_, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
    if (now != SysInvalidHandle()) {
      ::BY_HANDLE_FILE_INFORMATION info;
      // A handle opened earlier would still write to a file since made read-only, renamed or
      // replaced. A mismatch leads to the reopening below, where the system judges the name
      // afresh.
      const bool same =
          ::GetFileInformationByHandle(now, &info) &&
          (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
          info.dwVolumeSerialNumber == device_ &&
          ((uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow) == inode_;
      ::CloseHandle(now);
      if (same) return AppendWhole(file_->Handle(), name_, Data);
    }
  }
  file_.reset();
  // FILE_APPEND_DATA without the right to write data puts writes at the end of the file whatever
  // the file pointer says. FILE_READ_ATTRIBUTES serves the size and identity queries, and
  // OPEN_ALWAYS creates a file that is missing.
  const ::HANDLE h = OpenSys(name_, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL);
  if (h == SysInvalidHandle()) return GetLastError();
  auto file = std::make_shared<FileObject>(h);
  if (::GetFileType(h) != FILE_TYPE_DISK) return ERROR_ACCESS_DENIED;
  const DWORD code = AppendWhole(h, name_, Data);
  uint64_t volume = 0;
  uint64_t index = 0;
  // The file is kept even when the append failed, since the handle itself is good. Without an
  // identity it could not be checked next time, so it is closed on return and the next call opens
  // it again.
  if (Identity(h, volume, index)) {
    file_ = std::move(file);
    cwd_ = cwd;
    device_ = volume;
    inode_ = index;
  }
  return code;
}

DWORD AppendOnlyFile::CutTornTail(std::string_view End) {
  if (End.empty()) return ERROR_SUCCESS;
  // FILE_SHARE_DELETE is left out, so the file cannot be deleted or renamed while its tail is
  // examined and cut.
  const ::HANDLE h =
      OpenSys(name_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
  if (h == SysInvalidHandle()) {
    const DWORD code = GetLastError();
    // A file that does not exist has no torn tail.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : code;
  }
  const FileObject file(h);
  ::LARGE_INTEGER size;
  if (!::GetFileSizeEx(h, &size)) return GetLastError();
  if (size.QuadPart == 0) return ERROR_SUCCESS;
  int64_t keep = -1;  // the length to cut the file to
  // The search reads the file through the callback and sets keep to the length up to and including
  // the last terminator. With End "\n", the 5 bytes "ab\ncd" give 3 and the file is cut to "ab\n";
  // keep stays -1 when no terminator is found.
  const DWORD found = FindLastRecordEnd(
      size.QuadPart, End, keep, [h](int64_t At, char* Buffer, size_t Count, size_t& Got) {
        ::OVERLAPPED at{};
        at.Offset = static_cast<::DWORD>(static_cast<uint64_t>(At));
        at.OffsetHigh = static_cast<::DWORD>(static_cast<uint64_t>(At) >> 32);
        ::DWORD n = 0;
        Got = 0;
        if (!::ReadFile(h, Buffer, static_cast<::DWORD>(Count), &n, &at)) {
          // Reading at the end is no failure for the search: it gets success with Got 0.
          return GetLastError() == ERROR_HANDLE_EOF ? DWORD{ERROR_SUCCESS} : GetLastError();
        }
        Got = n;
        return DWORD{ERROR_SUCCESS};
      });
  if (found != ERROR_SUCCESS) return found;
  if (keep == size.QuadPart) return ERROR_SUCCESS;  // the last record is whole
  if (keep >= 0) {
    ::LARGE_INTEGER to;
    to.QuadPart = keep;
    // SetEndOfFile cuts at the file pointer, so the pointer has to be moved first.
    if (!::SetFilePointerEx(h, to, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
      return GetLastError();
    }
    return ERROR_SUCCESS;
  }
  // No terminator anywhere near: end what is there rather than cut it.
  ::OVERLAPPED at{};
  // Writing at offset size puts the terminator right behind the unfinished text, making it a
  // record of its own.
  at.Offset = static_cast<::DWORD>(static_cast<uint64_t>(size.QuadPart));
  at.OffsetHigh = static_cast<::DWORD>(static_cast<uint64_t>(size.QuadPart) >> 32);
  ::DWORD w = 0;
  if (!::WriteFile(h, End.data(), static_cast<::DWORD>(End.size()), &w, &at)) {
    return GetLastError();
  }
  return w == End.size() ? ERROR_SUCCESS : ERROR_DISK_FULL;
}

bool FileExistsWin(std::string_view Name) {
  const ::DWORD attrs = ::GetFileAttributesW(WideName(Name).c_str());
  // A failed query, for whatever reason, counts as no file.
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool DirectoryExistsWin(std::string_view Name) {
  const ::DWORD attrs = ::GetFileAttributesW(WideName(Name).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit among them, so without the first
  // test a missing name would pass for a folder.
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace zuv::win
