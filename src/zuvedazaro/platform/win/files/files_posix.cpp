/*
 * Serves the Win32 file calls with POSIX descriptors. CreateFileA checks its arguments, resolves
 * the name to a host path, opens it and enters a FileObject in the handle table; the later calls
 * look that object up from the handle, check the rights recorded in it where they matter, and work
 * on its descriptor. Failures reach the caller as a return value plus a last error, often
 * translated from errno. ReadOnlyFile and AppendOnlyFile borrow CreateFileA for its naming rules,
 * then give the handle back and hold the shared object itself. Device names leave this path early,
 * for a table of openers guarded by its own mutex.
 */
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_host.h"
#include "zuvedazaro/platform/win/files/files_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/process/pipes_posix.h"

namespace zuv::win {

namespace {

// Lock guards Openers. RegisterDevice and OpenDevice both upper-case the name before touching the
// map, so "com1" and "COM1" meet in one entry; a key stored in any other form would never be
// found.
struct DeviceTable {
  std::mutex Lock;
  std::unordered_map<std::string, DeviceOpener> Openers;  // keyed by the upper-case name
};

// The table is allocated at first use and never freed, so a device opened or removed while static
// objects are being destroyed still finds a live mutex and map.
DeviceTable& Devices() {
  static DeviceTable* table = new DeviceTable();
  return *table;
}

// Lets a failing path in a handle-returning function be a single return. The argument is evaluated
// before SetLastError runs, so errno may be translated right in the call.
HANDLE Fail(DWORD Error) {
  SetLastError(Error);
  return INVALID_HANDLE_VALUE;
}

// The opener is copied under the lock and run after the lock is released. It may therefore
// register or open devices itself without deadlocking on the non-recursive mutex, and a slow one
// holds up nobody else.
HANDLE OpenDevice(const std::string& Name, DWORD Access) {
  DeviceOpener opener;
  {
    DeviceTable& table = Devices();
    std::lock_guard<std::mutex> guard(table.Lock);
    const auto it = table.Openers.find(rtl::UpperCase(Name));
    if (it != table.Openers.end()) opener = it->second;
  }
  if (!opener) return Fail(ERROR_FILE_NOT_FOUND);
  std::shared_ptr<KernelObject> object = opener(Access);
  // By the DeviceOpener contract the opener has already set the last error, so it must not be
  // overwritten here.
  if (!object) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return AddHandle(std::move(object));
}

// The returned pointer shares ownership, so the descriptor stays open for the length of a call
// even if another thread closes the handle meanwhile. Callers that get null return at once and
// leave the last error as the lookup left it.
std::shared_ptr<FileObject> LookupFile(HANDLE Handle) { return LookupHandleAs<FileObject>(Handle); }

}  // namespace

// The descriptor is closed with the last shared owner, which need not be the handle table: the two
// file classes outlive their handle this way.
FileObject::~FileObject() {
  if (fd_ >= 0) ::close(fd_);
}

// Refusals that can be decided from the arguments and the resolved name come before the open, so
// they leave the host untouched. After the open, the file type is verified first and old content
// is discarded last.
HANDLE CreateFileA(const char* lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                   void* /*lpSecurityAttributes*/, DWORD dwCreationDisposition,
                   DWORD dwFlagsAndAttributes, HANDLE /*hTemplateFile*/) {
  if (lpFileName == nullptr) return Fail(ERROR_INVALID_PARAMETER);
  if ((dwShareMode & ~(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) != 0 ||
      dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  // These two flags become the rights of the FileObject. An access of 0 sets neither: an existing
  // file still opens, with O_RDONLY, but ReadFile and WriteFile refuse the handle while size and
  // seek calls work.
  const bool wantRead = (dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
  const bool wantWrite =
      (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
  // Append access alone selects O_APPEND, where the host puts each write at the end whatever the
  // file pointer says. Combined with a fuller write right, writes go to the file pointer as usual.
  const bool appendOnly = (dwDesiredAccess & FILE_APPEND_DATA) != 0 &&
                          (dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA)) == 0;
  if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) {
    return Fail(ERROR_INVALID_PARAMETER);
  }

  HostPath target;
  if (!ResolvePath(lpFileName, target)) return INVALID_HANDLE_VALUE;
  // Device names must end here, before the path is used for a host open. Components behind the
  // device name make it a missing file.
  if (target.Parsed.Root == PathRoot::Device) {
    if (!target.Parsed.Components.empty()) return Fail(ERROR_FILE_NOT_FOUND);
    return OpenDevice(target.Parsed.Device, dwDesiredAccess);
  }
  // An existing folder passes this test and is judged below like any other folder; an existing
  // file spelled with a trailing separator fails as an invalid name.
  if (target.Parsed.Components.empty() || target.Parsed.TrailingSeparator) {
    // A name ending in a separator names a folder, never a file.
    if (!target.Exists || !target.Directory) return Fail(ERROR_INVALID_NAME);
  }

  if (target.Exists) {
    if (dwCreationDisposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
    if (target.Directory) {
      // CREATE_NEW has already been refused, and TRUNCATE_EXISTING needs write access, which is
      // excluded here, so only OPEN_EXISTING and OPEN_ALWAYS can open a folder.
      const bool folderOpen = (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) != 0 &&
                              !wantWrite && dwCreationDisposition != CREATE_ALWAYS;
      if (!folderOpen) return Fail(ERROR_ACCESS_DENIED);
      const int fd = ::open(target.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) return Fail(ErrorFromErrno(errno));
      SetLastError(dwCreationDisposition == OPEN_ALWAYS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
      // Both rights are false whatever was asked for, so reading or writing through a folder
      // handle ends in ERROR_ACCESS_DENIED.
      return AddHandle(std::make_shared<FileObject>(fd, false, false, target.Path));
    }
    const bool replaces =
        dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING;
    // CREATE_ALWAYS is refused even when only reading was requested, because it would empty the
    // file.
    if (target.ReadOnly && (wantWrite || replaces)) return Fail(ERROR_ACCESS_DENIED);
  } else if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
    return Fail(ERROR_FILE_NOT_FOUND);
  }

  // O_NONBLOCK keeps the open from waiting for a peer if the path turns out to be a fifo, so the
  // type check below gets its chance to refuse it. O_NOCTTY likewise keeps a terminal from
  // becoming the controlling one.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const bool creating = !target.Exists;
  // A file created for reading only still needs a descriptor that can be opened; writing
  // through it stays refused by the handle's rights.
  if (wantWrite || (creating && !wantRead)) {
    flags |= wantRead ? O_RDWR : O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (appendOnly) flags |= O_APPEND;
  // O_EXCL makes the open fail with EEXIST when the name has appeared since it was resolved,
  // instead of opening a file that the checks above never saw.
  if (creating) flags |= O_CREAT | O_EXCL;
  const bool truncate = target.Exists && (dwCreationDisposition == CREATE_ALWAYS ||
                                          dwCreationDisposition == TRUNCATE_EXISTING);
  // The read-only attribute of a new file: the creating handle may still write (as on
  // Windows), later opens for writing are refused.
  const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
  int fd = ::open(target.Path.c_str(), flags, mode);
  if (fd < 0) {
    const int err = errno;
    // Lost a race with another creator: report it as the disposition would have.
    if (err == EEXIST && dwCreationDisposition == CREATE_NEW) return Fail(ERROR_FILE_EXISTS);
    // With O_CREAT, ENOENT means that a folder on the way is missing; without it, the file has
    // vanished since it was resolved.
    if (err == ENOENT) return Fail(creating ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND);
    return Fail(ErrorFromErrno(err));
  }
  struct stat st;
  // The check is made on the descriptor, not the path, so what is tested is exactly what will be
  // used.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(ERROR_ACCESS_DENIED);
  }
  // The flag was only needed for the open itself; the handle's later I/O is meant to be
  // synchronous.
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  // Truncation waits until here instead of using O_TRUNC, so nothing is emptied before it is known
  // to be a regular file.
  if (truncate && ::ftruncate(fd, 0) != 0) {
    const DWORD code = ErrorFromErrno(errno);
    ::close(fd);
    return Fail(code);
  }
  const bool existed = target.Exists && (dwCreationDisposition == CREATE_ALWAYS ||
                                         dwCreationDisposition == OPEN_ALWAYS);
  const HANDLE handle =
      AddHandle(std::make_shared<FileObject>(fd, wantRead, wantWrite, std::move(target.Path)));
  // Set after AddHandle, so nothing done on the way can disturb the code by which the caller
  // learns whether the file was already there.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

// The count is cleared before anything can fail, so a refused call reports 0 bytes. Pipe ends are
// tried first and do their own reading; the rest is handled as a file.
BOOL ReadFile(HANDLE hFile, void* lpBuffer, DWORD nNumberOfBytesToRead, DWORD* lpNumberOfBytesRead,
              void* lpOverlapped) {
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = 0;
  if (const auto pipe = std::dynamic_pointer_cast<PipeEnd>(LookupHandle(hFile))) {
    if (lpOverlapped == nullptr && lpBuffer != nullptr) {
      return pipe->Read(lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead);
    }
  }
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToRead > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->CanRead()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  auto* out = static_cast<unsigned char*>(lpBuffer);
  DWORD done = 0;
  // The host may return less than asked, so reading goes on until the count is met or the end is
  // reached. With 30 bytes left and 100 asked for, one pass gives 30, the next gives 0, and the
  // call succeeds with 30.
  while (done < nNumberOfBytesToRead) {
    const ssize_t n = ::read(file->Fd(), out + done, nNumberOfBytesToRead - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The bytes already read are reported along with the failure, since the file pointer has
      // moved past them.
      if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
      SetLastErrorFromErrno();
      return FALSE;
    }
    if (n == 0) break;
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesRead != nullptr) *lpNumberOfBytesRead = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, const void* lpBuffer, DWORD nNumberOfBytesToWrite,
               DWORD* lpNumberOfBytesWritten, void* lpOverlapped) {
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = 0;
  if (const auto pipe = std::dynamic_pointer_cast<PipeEnd>(LookupHandle(hFile))) {
    if (lpOverlapped == nullptr && lpBuffer != nullptr) {
      return pipe->Write(lpBuffer, nNumberOfBytesToWrite, lpNumberOfBytesWritten);
    }
  }
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (lpOverlapped != nullptr || (lpBuffer == nullptr && nNumberOfBytesToWrite > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const auto* in = static_cast<const unsigned char*>(lpBuffer);
  DWORD done = 0;
  // A short write is continued from where it stopped, so success means the full count was written;
  // on an error the caller learns how much went out before it.
  while (done < nNumberOfBytesToWrite) {
    const ssize_t n = ::write(file->Fd(), in + done, nNumberOfBytesToWrite - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
      SetLastErrorFromErrno();
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (lpNumberOfBytesWritten != nullptr) *lpNumberOfBytesWritten = done;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// SetFilePointer is built on this call: it reads the current position with distance 0 from
// FILE_CURRENT, and passes a null result pointer when it restores the old one. Moving beyond the
// end is allowed and does not change the file's size.
BOOL SetFilePointerEx(HANDLE hFile, int64_t liDistanceToMove, int64_t* lpNewFilePointer,
                      DWORD dwMoveMethod) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  int whence = SEEK_SET;
  switch (dwMoveMethod) {
    case FILE_BEGIN:
      whence = SEEK_SET;
      break;
    case FILE_CURRENT:
      whence = SEEK_CUR;
      break;
    case FILE_END:
      whence = SEEK_END;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
  const off_t pos = ::lseek(file->Fd(), static_cast<off_t>(liDistanceToMove), whence);
  if (pos < 0) {
    // The host refuses a position before the start with EINVAL, as it does an offset beyond
    // its range; tell them apart by the sign of the target.
    if (errno == EINVAL && liDistanceToMove < 0) {
      SetLastError(ERROR_NEGATIVE_SEEK);
    } else {
      SetLastErrorFromErrno();
    }
    return FALSE;
  }
  if (lpNewFilePointer != nullptr) *lpNewFilePointer = pos;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Asks the host each time, so growth through other handles is seen. No read or write right is
// needed.
BOOL GetFileSizeEx(HANDLE hFile, int64_t* lpFileSize) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (lpFileSize == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  struct stat st;
  if (::fstat(file->Fd(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  *lpFileSize = st.st_size;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The file pointer becomes the new length: at 10 in a 40-byte file the last 30 bytes go, at 100
  // the file grows by 60 zero bytes. The pointer itself stays put.
  const off_t pos = ::lseek(file->Fd(), 0, SEEK_CUR);
  if (pos < 0 || ::ftruncate(file->Fd(), pos) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  const auto file = LookupFile(hFile);
  if (!file) return FALSE;
  if (!file->CanWrite()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::fsync(file->Fd()) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

bool ReadOnlyFile::Open(std::string_view Name) {
  // Cleared first, so a failed Open leaves the object closed with size 0 and not still showing the
  // previous file.
  file_.reset();
  size_ = 0;
  std::string spelled;
  if (SpelledHostPath(Name, spelled)) {
    // O_NONBLOCK guards against a fifo as in CreateFileA, but is not cleared afterwards, since it
    // has no effect on regular files.
    const int fd = ::open(spelled.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd >= 0) {
      struct stat st;
      // Anything but a regular file goes the long way, which refuses it with its own error.
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        file_ = std::make_shared<FileObject>(fd, true, false, std::move(spelled));
        size_ = static_cast<int64_t>(st.st_size);
        SetLastError(ERROR_SUCCESS);
        return true;
      }
      ::close(fd);
    }
  }
  const HANDLE handle = CreateFileA(std::string(Name).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The object must be fetched before CloseHandle: afterwards the handle no longer leads to it,
  // and the descriptor could already be closed.
  std::shared_ptr<FileObject> file = LookupFile(handle);
  CloseHandle(handle);  // the object keeps the descriptor
  struct stat st;
  if (!file || ::fstat(file->Fd(), &st) != 0) {
    SetLastError(file ? ErrorFromErrno(errno) : ERROR_INVALID_HANDLE);
    return false;
  }
  file_ = std::move(file);
  size_ = static_cast<int64_t>(st.st_size);
  SetLastError(ERROR_SUCCESS);
  return true;
}

// pread takes its own offset and leaves the descriptor's alone, so reads at different offsets do
// not disturb each other.
int64_t ReadOnlyFile::ReadAt(int64_t Offset, void* Buffer, size_t Count) {
  if (!file_ || Offset < 0) {
    SetLastError(file_ ? ERROR_NEGATIVE_SEEK : ERROR_INVALID_HANDLE);
    return -1;
  }
  // One read: a regular file gives all that is there up to Count.
  ssize_t n;
  do {
    n = ::pread(file_->Fd(), Buffer, Count, static_cast<off_t>(Offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  return static_cast<int64_t>(n);
}

namespace {

// Writes Data at the end of Fd (opened with O_APPEND) in one write; when the file takes only a
// part, the error of the rest is learnt and the part is cut off again.
DWORD AppendWhole(int Fd, std::string_view Data) {
  if (Data.empty()) return ERROR_SUCCESS;
  ssize_t n;
  do {
    n = ::write(Fd, Data.data(), Data.size());
  } while (n < 0 && errno == EINTR);
  // Short writes carry no error code, which is why a second write is tried below. Say the file
  // held 1000 bytes and took 60 of 100: n is 60 and the offset afterwards 1060.
  if (n == static_cast<ssize_t>(Data.size())) return ERROR_SUCCESS;
  if (n < 0) return ErrorFromErrno(errno);  // nothing was written
  // With O_APPEND the offset now sits just behind the part written.
  const off_t end = ::lseek(Fd, 0, SEEK_CUR);
  ssize_t more;
  do {
    more = ::write(Fd, Data.data() + n, Data.size() - static_cast<size_t>(n));
  } while (more < 0 && errno == EINTR);
  if (more == static_cast<ssize_t>(Data.size()) - n) return ERROR_SUCCESS;  // it fitted after all
  // If the second write fails outright, its errno names the cause and the file is cut to 1060 - 60
  // = 1000. If it takes another part, there is still no errno, and a full disk is reported.
  const DWORD code = more < 0 ? ErrorFromErrno(errno) : ERROR_DISK_FULL;
  if (more > 0) {
    // Neither write took the whole rest; both parts go.
    const off_t now = ::lseek(Fd, 0, SEEK_CUR);
    // With 20 more bytes taken the offset is 1080, and 1080 - 60 - 20 gives the old length of
    // 1000.
    if (now >= 0) (void)!::ftruncate(Fd, now - static_cast<off_t>(n) - more);
  } else if (end >= 0) {
    (void)!::ftruncate(Fd, end - static_cast<off_t>(n));
  }
  return code;
}

}  // namespace

// The usual case costs one statx and one write; any doubt about the open file leads to a fresh
// open by name. The current directory is compared because a relative name means another file under
// another directory.
DWORD AppendOnlyFile::Append(std::string_view Data) {
  const std::string cwd = GetCurrentDir();
  if (file_ && cwd == cwd_) {
    // The layer's rules for writing hold for the file as it is now: a regular file whose
    // owner may write, still the one the name leads to.
    struct statx sx;
    // makedev puts the two device halves into the form of st_dev, which is what device_ was stored
    // from. Together with the inode it tells a replacement file from the one held open.
    if (::statx(AT_FDCWD, file_->HostPath().c_str(), AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_MODE | STATX_INO, &sx) == 0 &&
        S_ISREG(sx.stx_mode) && (sx.stx_mode & S_IWUSR) != 0 &&
        static_cast<uint64_t>(makedev(sx.stx_dev_major, sx.stx_dev_minor)) == device_ &&
        sx.stx_ino == inode_) {
      return AppendWhole(file_->Fd(), Data);
    }
  }
  // Dropped before reopening, so if that fails the next append starts from the name again.
  file_.reset();
  // FILE_APPEND_DATA must stand alone here: it is what gives the descriptor O_APPEND, on which
  // AppendWhole relies for its placement and its offsets.
  const HANDLE handle = CreateFileA(name_.c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, 0);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  std::shared_ptr<FileObject> file = LookupFile(handle);
  CloseHandle(handle);  // the object keeps the descriptor
  if (!file) return ERROR_INVALID_HANDLE;
  const DWORD code = AppendWhole(file->Fd(), Data);
  struct stat st;
  // The file is kept even when the write failed, as its identity still holds. Without a host path
  // or a file identity the check above could not be made, so the next append opens the name again.
  if (!file->HostPath().empty() && ::fstat(file->Fd(), &st) == 0) {
    file_ = std::move(file);
    cwd_ = cwd;
    device_ = static_cast<uint64_t>(st.st_dev);
    inode_ = static_cast<uint64_t>(st.st_ino);
  }
  return code;
}

DWORD AppendOnlyFile::CutTornTail(std::string_view End) {
  // An empty terminator would also give FindLastRecordEnd an overlap of -1.
  if (End.empty()) return ERROR_SUCCESS;
  // Uses a descriptor of its own, for reading and without O_APPEND; file_ is left as it is, and
  // its O_APPEND writes follow the new end by themselves.
  const HANDLE handle = CreateFileA(name_.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, 0);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : code;
  }
  const std::shared_ptr<FileObject> file = LookupFile(handle);
  CloseHandle(handle);
  if (!file) return ERROR_INVALID_HANDLE;
  const int fd = file->Fd();
  struct stat st;
  if (::fstat(fd, &st) != 0) return ErrorFromErrno(errno);
  const int64_t size = st.st_size;
  if (size == 0) return ERROR_SUCCESS;
  int64_t keep = -1;  // the length to cut the file to
  // For the 8 bytes "a\nb\ntorn" with "\n" as End, the last terminator is at offset 3, so keep
  // becomes 4 and the cut leaves "a\nb\n".
  const DWORD found =
      FindLastRecordEnd(size, End, keep, [fd](int64_t At, char* Buffer, size_t Count, size_t& Got) {
        const ssize_t n = ::pread(fd, Buffer, Count, At);
        if (n < 0) return ErrorFromErrno(errno);
        Got = static_cast<size_t>(n);
        return DWORD{ERROR_SUCCESS};
      });
  if (found != ERROR_SUCCESS) return found;
  if (keep == size) return ERROR_SUCCESS;  // the last record is whole
  if (keep >= 0) return ::ftruncate(fd, keep) == 0 ? ERROR_SUCCESS : ErrorFromErrno(errno);
  // No terminator anywhere near: end what is there rather than cut it.
  const ssize_t w = ::pwrite(fd, End.data(), End.size(), size);
  return w == static_cast<ssize_t>(End.size()) ? ERROR_SUCCESS : ErrorFromErrno(errno);
}

// Registering a name again replaces its opener. An open already under way is unaffected, because
// OpenDevice works on its own copy.
void RegisterDevice(std::string_view Name, DeviceOpener Opener) {
  DeviceTable& table = Devices();
  std::lock_guard<std::mutex> guard(table.Lock);
  std::string key = rtl::UpperCase(Name);
  if (Opener) {
    table.Openers[std::move(key)] = std::move(Opener);
  } else {
    table.Openers.erase(key);
  }
}

// A successful ResolvePath alone proves nothing, since it also succeeds for names that CreateFileA
// is yet to create; hence the test of Exists.
bool FileExistsWin(std::string_view Name) {
  HostPath found;
  return ResolvePath(Name, found) && found.Exists && !found.Directory;
}

bool DirectoryExistsWin(std::string_view Name) {
  HostPath found;
  return ResolvePath(Name, found) && found.Exists && found.Directory;
}

}  // namespace zuv::win
