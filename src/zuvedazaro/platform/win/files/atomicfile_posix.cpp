#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/atomicfile_host.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::win {

namespace {

void SplitHost(const std::string& Path, std::string& Folder, std::string& Name) {
  const size_t slash = Path.rfind('/');
  if (slash == std::string::npos) {
    Folder.assign(1, '.');
    Name = Path;
  } else {
    Folder = slash == 0 ? "/" : Path.substr(0, slash);
    Name = Path.substr(slash + 1);
  }
}

// The write error of errno: a full disk or quota is ERROR_DISK_FULL.
DWORD WriteError(int Errno) {
  return Errno == ENOSPC || Errno == EDQUOT ? ERROR_DISK_FULL : ErrorFromErrno(Errno);
}

// Whether the process Pid has ended: gone, or a zombie that no one has reaped yet (a killed
// writer whose parent died too waits for the system's reaper, which may be slow or absent in a
// container).
bool Ended(long Pid) {
  if (::kill(static_cast<pid_t>(Pid), 0) != 0) return errno == ESRCH;
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%ld/stat", Pid);
  FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  char buf[512];
  const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = '\0';
  // "PID (NAME) STATE ...": the name may hold anything, so the state follows the last ')'.
  const char* close = std::strrchr(buf, ')');
  return close != nullptr && close[1] == ' ' && close[2] == 'Z';
}

// Removes named temporaries in Folder whose writer process no longer runs.
void RemoveStaleTemporaries(int DirFd) {
  const int fd = ::dup(DirFd);
  if (fd < 0) return;
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    const long pid = WriterOfTemporary(name);
    if (pid > 0 && Ended(pid)) stale.emplace_back(name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) ::unlinkat(DirFd, name.c_str(), 0);
}

}  // namespace

struct AtomicFileWriter::State : AtomicWriterStatus {
  std::string Target;  // host path
  std::string Name;    // last component of Target
  std::string Temp;    // name of a named temporary in the folder, empty while unnamed
  int DirFd = -1;
  int Fd = -1;
  // A copy takes its source's mode, times and stored attributes (CopyFrom).
  bool Copy = false;
  mode_t CopyMode = 0;
  timespec CopyTimes[2] = {};
  DWORD CopyAttributes = 0;

  ~State() {
    if (Fd >= 0) ::close(Fd);
    if (!Done && !Temp.empty()) ::unlinkat(DirFd, Temp.c_str(), 0);
    if (DirFd >= 0) ::close(DirFd);
  }

  // Gives the unnamed file a name of its own so that it can be renamed over the target.
  bool NameTemporary() {
    if (!Temp.empty()) return true;
    const std::string proc = "/proc/self/fd/" + std::to_string(Fd);
    for (int attempt = 0; attempt < 8; ++attempt) {
      std::string name = TemporaryName(::getpid());
      if (::linkat(AT_FDCWD, proc.c_str(), DirFd, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        Temp = std::move(name);
        return true;
      }
      if (errno != EEXIST) break;
    }
    return Fail(WriteError(errno));
  }
};

AtomicFileWriter::AtomicFileWriter(std::unique_ptr<State> S) : s_(std::move(S)) {}
AtomicFileWriter::~AtomicFileWriter() = default;

const std::string& AtomicFileWriter::TargetPath() const noexcept { return s_->Target; }

std::unique_ptr<AtomicFileWriter> AtomicFileWriter::Open(std::string_view FileName) {
  HostPath found;
  if (!ResolvePath(FileName, found)) return nullptr;
  if (found.Path.empty() || found.Parsed.Components.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return OpenHost(found.Path);
}

std::unique_ptr<AtomicFileWriter> AtomicFileWriter::OpenHost(const std::string& HostPath) {
  auto s = std::make_unique<State>();
  std::string folder;
  SplitHost(HostPath, folder, s->Name);
  s->Target = HostPath;
  if (s->Name.empty() || s->Name == "." || s->Name == "..") {
    SetLastError(ERROR_INVALID_NAME);
    return nullptr;
  }
  s->DirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (s->DirFd < 0) {
    SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND
                                                     : ErrorFromErrno(errno));
    return nullptr;
  }
  // The new file takes the old one's permission bits; a new name gets the default ones.
  mode_t mode = 0666;
  struct stat old_st;
  const bool replacing = ::fstatat(s->DirFd, s->Name.c_str(), &old_st, AT_SYMLINK_NOFOLLOW) == 0;
  if (replacing) {
    if (S_ISDIR(old_st.st_mode)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    if (S_ISREG(old_st.st_mode)) {
      if ((old_st.st_mode & S_IWUSR) == 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
      }
      mode = old_st.st_mode & 07777;
    }
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode &= ~mask;
  }
  RemoveStaleTemporaries(s->DirFd);
  s->Fd = ::openat(s->DirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (s->Fd < 0) {
    // No unnamed files here: a random name, made exclusively, never through a link.
    for (int attempt = 0; attempt < 8 && s->Fd < 0; ++attempt) {
      std::string name =
          TemporaryName(::getpid());
      s->Fd = ::openat(s->DirFd, name.c_str(),
                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (s->Fd >= 0) s->Temp = std::move(name);
      else if (errno != EEXIST) break;
    }
    if (s->Fd < 0) {
      SetLastError(WriteError(errno));
      return nullptr;
    }
  }
  if (::fchmod(s->Fd, mode) != 0) {
    SetLastError(ErrorFromErrno(errno));
    return nullptr;
  }
  if (replacing && S_ISREG(old_st.st_mode)) {
    // Only a privileged process may give a file away; others keep their own ownership.
    if (::fchown(s->Fd, old_st.st_uid, old_st.st_gid) != 0 && errno != EPERM) {
      SetLastError(ErrorFromErrno(errno));
      return nullptr;
    }
  }
  return std::unique_ptr<AtomicFileWriter>(new AtomicFileWriter(std::move(s)));
}

bool AtomicFileWriter::Write(const void* Data, size_t Size) {
  if (s_->Closed()) return false;
  const char* p = static_cast<const char*>(Data);
  while (Size > 0) {
    const auto n = ::write(s_->Fd, p, Size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return s_->Fail(WriteError(errno));
    }
    if (n == 0) return s_->Fail(ERROR_DISK_FULL);
    p += n;
    Size -= static_cast<size_t>(n);
  }
  return true;
}

namespace {

// Copies the rest of In to Out, in the kernel where the host can.
DWORD CopyContent(int In, int Out) {
  for (;;) {
    const auto n = ::copy_file_range(In, nullptr, Out, nullptr, size_t{1} << 30, 0);
    if (n > 0) continue;
    if (n == 0) return ERROR_SUCCESS;
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
      return WriteError(errno);
    }
    break;  // the host cannot copy in the kernel here: copy through a buffer
  }
  std::vector<char> buffer(size_t{1} << 16);
  for (;;) {
    const auto n = ::read(In, buffer.data(), buffer.size());
    if (n == 0) return ERROR_SUCCESS;
    if (n < 0) {
      if (errno == EINTR) continue;
      return ErrorFromErrno(errno);
    }
    for (long done = 0; done < n;) {
      const auto w = ::write(Out, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return WriteError(errno);
      }
      done += w;
    }
  }
}

}  // namespace

bool AtomicFileWriter::CopyFrom(const std::string& HostSource) {
  State& s = *s_;
  if (s.Closed()) return false;
  struct stat st;
  if (::stat(HostSource.c_str(), &st) != 0) return s.Fail(ErrorFromErrno(errno));
  if (!S_ISREG(st.st_mode)) return s.Fail(ERROR_ACCESS_DENIED);
  const int in = ::open(HostSource.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (in < 0) return s.Fail(ErrorFromErrno(errno));
  // What was opened is checked again, so a special file swapped in meanwhile is refused too.
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return s.Fail(ERROR_ACCESS_DENIED);
  }
  if (const int fl = ::fcntl(in, F_GETFL); fl >= 0) ::fcntl(in, F_SETFL, fl & ~O_NONBLOCK);
  const DWORD code = CopyContent(in, s.Fd);
  ::close(in);
  if (code != ERROR_SUCCESS) return s.Fail(code);
  s.Copy = true;
  s.CopyMode = st.st_mode & 07777;
  s.CopyTimes[0] = st.st_atim;
  s.CopyTimes[1] = st.st_mtim;
  s.CopyAttributes = StoredAttributes(HostSource);
  return true;
}

bool AtomicFileWriter::Commit() { return Finish(true); }
bool AtomicFileWriter::CommitNew() { return Finish(false); }

bool AtomicFileWriter::Finish(bool Replace) {
  State& s = *s_;
  if (s.Closed()) return false;
  if (s.Copy && (::fchmod(s.Fd, s.CopyMode) != 0 || ::futimens(s.Fd, s.CopyTimes) != 0)) {
    return s.Fail(ErrorFromErrno(errno));
  }
  if (::fsync(s.Fd) != 0) return s.Fail(WriteError(errno));
  if (!s.NameTemporary()) return false;
  // The stored attributes of the source of a copy, else of the replaced file (none for a new
  // name or a link), go with the content.
  std::string folder, name;
  SplitHost(s.Target, folder, name);
  const std::string temp_host = (folder == "/" ? "" : folder) + "/" + s.Temp;
  DWORD attrs = s.CopyAttributes;
  if (!s.Copy) {
    struct stat old_st;
    if (::fstatat(s.DirFd, s.Name.c_str(), &old_st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old_st.st_mode)) {
      attrs = StoredAttributes(s.Target);
    }
  }
  StoreAttributes(temp_host, attrs);
  const int r = Replace ? ::renameat(s.DirFd, s.Temp.c_str(), s.DirFd, s.Name.c_str())
                        : ::renameat2(s.DirFd, s.Temp.c_str(), s.DirFd, s.Name.c_str(),
                                      RENAME_NOREPLACE);
  if (r != 0) {
    return s.Fail(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFromErrno(errno));
  }
  s.Done = true;
  s.Temp.clear();
  ::fsync(s.DirFd);
  SetLastError(ERROR_SUCCESS);
  return true;
}

}  // namespace zuv::win
