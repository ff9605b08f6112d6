#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/attrib_posix.h"

#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::win {

namespace {

constexpr const char* kAttrName = "user.zuvedazaro.attrib";

DWORD StoredBits(const std::string& HostPath) {
  unsigned char value = 0;
  // getxattr follows a link, so a link shows the bits of its target.
  if (::getxattr(HostPath.c_str(), kAttrName, &value, 1) != 1) return 0;
  return value & kStoredAttributes;
}

// getxattrat (Linux 6.13 and later) reads an extended attribute of an entry relative to an
// open folder. The C library does not wrap it yet; where the kernel lacks it (or a sandbox
// refuses it), the full path is read instead, from then on.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetXattrAt = 464;
#define ZUV_HAVE_GETXATTRAT 1
#endif

std::atomic<bool> g_no_getxattrat{false};

struct XattrArgs {
  uint64_t Value;
  uint32_t Size;
  uint32_t Flags;
};

// The stored bits of entry Name of the open folder DirFd, or -1 when they cannot be read
// that way.
int StoredBitsAt(int DirFd, const std::string& Name) {
#ifdef ZUV_HAVE_GETXATTRAT
  if (g_no_getxattrat.load(std::memory_order_relaxed)) return -1;
  unsigned char value = 0;
  XattrArgs args{reinterpret_cast<uintptr_t>(&value), 1, 0};
  const long r = ::syscall(kGetXattrAt, DirFd, Name.c_str(), 0u, kAttrName, &args, sizeof args);
  if (r == 1) return value & kStoredAttributes;
  // No attribute (or one of another size, or none kept by the file system): no bits, as
  // getxattr answers for the path.
  if (r >= 0 || errno == ENODATA || errno == ERANGE || errno == ENOTSUP) return 0;
  if (errno == ENOSYS || errno == EPERM) g_no_getxattrat.store(true, std::memory_order_relaxed);
  return -1;
#else
  (void)DirFd;
  (void)Name;
  return -1;
#endif
}

std::string JoinName(const std::string& Folder, std::string_view Name) {
  std::string path = Folder;
  if (path.empty() || path.back() != '/') path += '/';
  path += Name;
  return path;
}

std::string_view LastName(const std::string& HostPath) {
  const size_t slash = HostPath.rfind('/');
  return slash == std::string::npos ? std::string_view(HostPath)
                                    : std::string_view(HostPath).substr(slash + 1);
}

}  // namespace

DWORD HostAttributes(const std::string& HostPath, std::string_view Name, const struct stat& Lst) {
  DWORD attrs = 0;
  if (!Name.empty() && Name.front() == '.' && Name != "." && Name != "..") {
    attrs |= FILE_ATTRIBUTE_HIDDEN;
  }
  struct stat target = Lst;
  if (S_ISLNK(Lst.st_mode)) {
    attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
    // A link to nothing has only the bits of the link itself.
    if (::stat(HostPath.c_str(), &target) != 0) return attrs;
  }
  if (S_ISDIR(target.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if ((target.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  attrs |= StoredBits(HostPath);
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

DWORD HostAttributesAt(int DirFd, const std::string& Folder, std::string_view Name,
                       const struct stat& Lst) {
  const std::string name(Name);
  // A link shows its target's bits, which only the path reaches as HostAttributes reads it.
  const int stored = S_ISLNK(Lst.st_mode) ? -1 : StoredBitsAt(DirFd, name);
  if (stored < 0) return HostAttributes(JoinName(Folder, Name), Name, Lst);
  DWORD attrs = static_cast<DWORD>(stored);
  if (!Name.empty() && Name.front() == '.' && Name != "." && Name != "..") {
    attrs |= FILE_ATTRIBUTE_HIDDEN;
  }
  if (S_ISDIR(Lst.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if ((Lst.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

DWORD HostAttributes(const std::string& HostPath) {
  struct stat st;
  if (::lstat(HostPath.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return HostAttributes(HostPath, LastName(HostPath), st);
}

DWORD StoredAttributes(const std::string& HostPath) { return StoredBits(HostPath); }

bool StoreAttributes(const std::string& HostPath, DWORD Attributes) {
  const auto value = static_cast<unsigned char>(Attributes & kStoredAttributes);
  if (value == 0) {
    if (::removexattr(HostPath.c_str(), kAttrName) == 0 || errno == ENODATA) return true;
    // A file system without extended attributes keeps no bits, so there is nothing to clear.
    return errno == ENOTSUP;
  }
  return ::setxattr(HostPath.c_str(), kAttrName, &value, 1, 0) == 0;
}

DWORD GetFileAttributesA(const char* lpFileName) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_FILE_ATTRIBUTES;
  }
  HostPath found;
  if (!ResolvePath(lpFileName, found)) return INVALID_FILE_ATTRIBUTES;
  // A link whose target is missing is still an entry: it has the attributes of a link.
  if (found.Parsed.Root == PathRoot::Device || (!found.Exists && !found.DanglingLink)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_FILE_ATTRIBUTES;
  }
  const DWORD attrs = HostAttributes(found.Path);
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    SetLastErrorFromErrno();
    return attrs;
  }
  SetLastError(ERROR_SUCCESS);
  return attrs;
}

BOOL SetFileAttributesA(const char* lpFileName, DWORD dwFileAttributes) {
  if (lpFileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HostPath found;
  if (!ResolvePath(lpFileName, found)) return FALSE;
  if (found.Parsed.Root == PathRoot::Device || !found.Exists) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  struct stat st;
  if (::stat(found.Path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  if ((dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && ::chmod(found.Path.c_str(), mode) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  if (!StoreAttributes(found.Path, dwFileAttributes) && errno != ENOTSUP) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
