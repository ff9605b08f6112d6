// The profile functions' file access on Linux: names through the drive map, the parsed-file
// stamps from stat, flock on the lock file, and the atomic writer over host paths.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/registry/profile_host.h"

namespace zuv::win::profile_host {

namespace {

// The change time is included because it moves on even when a program sets the modification time
// back, so such an edit is still noticed.
Stamp StampOfStat(const struct stat& St) {
  Stamp s;
  s.Device = St.st_dev;
  s.Inode = St.st_ino;
  s.Size = static_cast<uint64_t>(St.st_size);
  s.MtimeSec = St.st_mtim.tv_sec;
  s.MtimeNsec = St.st_mtim.tv_nsec;
  s.CtimeSec = St.st_ctim.tv_sec;
  s.CtimeNsec = St.st_ctim.tv_nsec;
  return s;
}

}  // namespace

bool Find(const std::string& WindowsName, Place& Out) {
  HostPath path;
  if (!ResolvePath(WindowsName, path)) return false;
  Out.Path = path.Path;
  Out.Exists = path.Exists;
  Out.Directory = path.Directory;
  return true;
}

bool StampOf(const std::string& Path, Stamp& Out) {
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  Out = StampOfStat(st);
  return true;
}

bool ReadAll(const std::string& Path, std::string& Data, Stamp& Out, bool& Complete) {
  const int fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  // Checked on the open descriptor, so the type, the size and the bytes read belong to the same
  // file even if the path is given another one meanwhile.
  bool ok = stated && S_ISREG(st.st_mode);
  Data.clear();
  if (ok) {
    Data.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (true) {
      // Also keeps the request above zero bytes: a read of length 0 returns 0 and would look like
      // the end of the file.
      if (got == Data.size()) Data.resize(Data.size() + 4096);  // the file grew meanwhile
      const ssize_t n = ::read(fd, Data.data() + got, Data.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    Data.resize(got);
  }
  if (stated) Out = StampOfStat(st);
  ::close(fd);
  // A file that grew or shrank after fstat fails this comparison, so Load uses the data once but
  // does not cache it.
  Complete = ok && static_cast<off_t>(Data.size()) == st.st_size;
  return ok;
}

// The lock sits on a separate file because Replace puts a new file at Path, and a lock on the old
// one would not hold back writers opening the new one. "/a/x.ini" locks "/a/.x.ini.lock"; without
// a slash, npos + 1 is 0 and the lock name stands alone.
WriteLock::WriteLock(const std::string& Path) {
  const std::size_t slash = Path.find_last_of('/');
  const std::string lock = Path.substr(0, slash + 1) + LockName(Path.substr(slash + 1));
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    // With O_CREAT a missing lock file is created, so ENOENT points to the folder.
    error_ = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
    return;
  }
  // Waits until other holders release the lock; a signal can interrupt the wait, which is then
  // started again.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      error_ = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno);
      ::close(fd);
      return;
    }
  }
  // Set only once the lock is owned, so Held is false after each failure above.
  handle_ = fd;
}

WriteLock::~WriteLock() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));  // closing releases the lock
}

BOOL Replace(const std::string& Path, const std::string& Data) {
  auto writer = AtomicFileWriter::OpenHost(Path);
  if (!writer) return FALSE;
  if (!writer->Write(Data.data(), Data.size()) || !writer->Commit()) return FALSE;
  // Done after Commit, when Path names the new file. The OR keeps the attributes already stored
  // there.
  StoreAttributes(Path, StoredAttributes(Path) | FILE_ATTRIBUTE_ARCHIVE);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win::profile_host
