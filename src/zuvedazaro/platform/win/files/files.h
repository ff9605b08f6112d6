// Files through kernel handles: CreateFileA with the Win32 access rights, dispositions and
// errors, reading, writing, the file pointer, sizes and flushing, plus (on Linux) the
// platform's device table for "\\.\NAME" names.
//
// On Windows these are the system's calls on the system's handles (names converted from the
// ANSI code page to UTF-16): its share modes, its devices and pipes, its read-only rule. The
// 32-bit SetFilePointer and GetFileSize are the library's own over the 64-bit calls on both
// systems, so their results and errors are the same everywhere.
//
// On Linux: share modes are checked for validity but conflicts are not enforced (two
// handles may write the same file). Since tests run as root, the layer itself refuses to open
// for writing, truncate or replace a file whose owner write permission (the read-only
// attribute) is clear, with ERROR_ACCESS_DENIED. Only regular files are opened: a folder, and
// any host special file (fifo, socket, device node), is refused with ERROR_ACCESS_DENIED,
// except a folder opened with FILE_FLAG_BACKUP_SEMANTICS for its metadata.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

inline constexpr DWORD GENERIC_READ = 0x80000000;
inline constexpr DWORD GENERIC_WRITE = 0x40000000;
inline constexpr DWORD GENERIC_EXECUTE = 0x20000000;
inline constexpr DWORD GENERIC_ALL = 0x10000000;
inline constexpr DWORD FILE_READ_DATA = 0x0001;
inline constexpr DWORD FILE_WRITE_DATA = 0x0002;
inline constexpr DWORD FILE_APPEND_DATA = 0x0004;

inline constexpr DWORD FILE_SHARE_READ = 0x1;
inline constexpr DWORD FILE_SHARE_WRITE = 0x2;
inline constexpr DWORD FILE_SHARE_DELETE = 0x4;

inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;

inline constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x02;
inline constexpr DWORD FILE_ATTRIBUTE_SYSTEM = 0x04;
inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
inline constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;

inline constexpr DWORD FILE_BEGIN = 0;
inline constexpr DWORD FILE_CURRENT = 1;
inline constexpr DWORD FILE_END = 2;
inline constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFF;
inline constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFF;

// An open file of the host (declared by the host's own code).
class FileObject;

// Opens or creates lpFileName (a Windows name). Returns INVALID_HANDLE_VALUE with the last
// error: ERROR_FILE_NOT_FOUND (missing file), ERROR_PATH_NOT_FOUND (missing folder or drive),
// ERROR_FILE_EXISTS (CREATE_NEW on an existing name), ERROR_ACCESS_DENIED (a folder, or writing
// a read-only file), ERROR_INVALID_NAME, ERROR_INVALID_PARAMETER (unknown disposition or share
// bits). On success the last error is ERROR_ALREADY_EXISTS when CREATE_ALWAYS or OPEN_ALWAYS
// found the file, else 0. lpSecurityAttributes and hTemplateFile are ignored on Linux; Windows
// takes them.
HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* lpSecurityAttributes, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);

// Synchronous I/O at the handle's file pointer. Reading at the end succeeds with 0 bytes.
// A handle opened without the right fails with ERROR_ACCESS_DENIED. lpOverlapped must be null.
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped);
BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped);

// Moves the file pointer. Without lpDistanceToMoveHigh the distance is a signed 32-bit value;
// with it, the two form a signed 64-bit distance and the high half of the result comes back
// in it. Returns the low 32 bits, or INVALID_SET_FILE_POINTER with the last error (a position
// before the start gives ERROR_NEGATIVE_SEEK); on success the last error is 0.
DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, LONG* lpDistanceToMoveHigh,
                     DWORD dwMoveMethod);
// The 64-bit form; lpNewFilePointer is optional.
BOOL SetFilePointerEx(HANDLE hFile, int64_t liDistanceToMove, int64_t* lpNewFilePointer,
                      DWORD dwMoveMethod);

// The low 32 bits of the size (the high ones in lpFileSizeHigh when given), or
// INVALID_FILE_SIZE with the last error set (0 when the size merely has those low bits).
DWORD GetFileSize(HANDLE hFile, DWORD* lpFileSizeHigh);
BOOL GetFileSizeEx(HANDLE hFile, int64_t* lpFileSize);
// Cuts or extends the file to the current file pointer; needs write access.
BOOL SetEndOfFile(HANDLE hFile);
// Writes buffered data to the disk; needs write access.
BOOL FlushFileBuffers(HANDLE hFile);

#ifndef _WIN32
// The device table stands in for the system's devices on Linux; on Windows "\\.\NAME" names
// reach the system's own.
// Opens a device object for the given access; on failure it returns null and sets the last
// error.
using DeviceOpener = std::function<std::shared_ptr<KernelObject>(DWORD DesiredAccess)>;
// Makes "\\.\Name" (without regard to case) open through Opener; an empty Opener removes it.
// The table starts empty, so device names fail as missing files and never reach the host.
void RegisterDevice(std::string_view Name, DeviceOpener Opener);
#endif

// A regular file opened for reading by its Windows name. On Linux the host path that the name
// spells is opened directly first (one open, no lookup of each component); only when that
// finds no regular file is the name resolved as CreateFileA resolves it (any case, short
// names), with its errors. On Windows it is CreateFileA's open, sharing reading, writing and
// deletion, and anything but a disk file is refused with ERROR_ACCESS_DENIED. Reads name their
// offset, so no other user's file pointer moves.
class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Opens Name (closing what was open); false with the last error of CreateFileA
  // (OPEN_EXISTING, GENERIC_READ) when it cannot be opened.
  bool Open(std::string_view Name);
  bool IsOpen() const noexcept { return file_ != nullptr; }
  // The size when it was opened.
  int64_t Size() const noexcept { return size_; }
  // Up to Count bytes from Offset into Buffer in one read: fewer at the end of the file, 0
  // beyond it, -1 with the last error when the host fails (or nothing is open).
  int64_t ReadAt(int64_t Offset, void* Buffer, size_t Count);

 private:
  std::shared_ptr<FileObject> file_;
  int64_t size_ = 0;
};

// A file that records are only ever appended to, named once by its Windows name. The file is
// found and opened at the first append (through CreateFileA, with its errors) and kept open;
// before each record one look at the host path checks that it still names that same file, a
// regular one its owner may write, under the same current directory. When it does not (the
// file was deleted, renamed, replaced or made read-only), the name is found and opened again,
// so every record goes where opening the name afresh would put it (on Windows the file is
// held open sharing deletion, so it can be deleted or renamed meanwhile). The descriptor is
// closed with the object and never inherited. Not synchronised: callers serialise their
// appends.
class AppendOnlyFile {
 public:
  explicit AppendOnlyFile(std::string WinName) : name_(std::move(WinName)) {}
  const std::string& Name() const noexcept { return name_; }

  // Appends Data with one write, creating the file when it is missing (its folder must exist).
  // When the file takes only part of Data (a full disk, a file-size limit), the file is cut
  // back to the length it had before, so no part of the record stays. Returns ERROR_SUCCESS or
  // the Win32 error: those of CreateFileA (OPEN_ALWAYS, FILE_APPEND_DATA), ERROR_DISK_FULL or
  // ERROR_FILE_TOO_LARGE for a record that did not fit, or the host's error.
  DWORD Append(std::string_view Data);
  // For a writer that takes over from one that died while appending: when the file does not
  // end with End (the records' terminator), the torn record after the last End is cut off;
  // when no End lies in the last MiB of the file, End is appended instead, so nothing that
  // cannot be a torn record is lost and the next record starts on its own. A missing or empty
  // file is left alone. Returns ERROR_SUCCESS or the Win32 error.
  DWORD CutTornTail(std::string_view End);

 private:
  std::string name_;
  std::shared_ptr<FileObject> file_;  // open for appending, null before the first append
  std::string cwd_;                   // the current directory the name was found under
  uint64_t device_ = 0;               // the identity of the open file (device and inode, or
  uint64_t inode_ = 0;                // volume serial and file index)
};

// Whether Name (a Windows name) is an existing file or folder; false also when it cannot be
// resolved.
bool FileExistsWin(std::string_view Name);
bool DirectoryExistsWin(std::string_view Name);

}  // namespace zuv::win
