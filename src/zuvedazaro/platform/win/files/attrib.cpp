/*
 * Maps Windows file attributes onto a POSIX host. Directory, read-only and link bits are derived
 * from the file's mode, while the bits in kStoredAttributes live in a one-byte extended attribute.
 * Reading merges both with the dot-file rule; setting splits them again into a chmod and an
 * attribute write.
 */
#include "zuvedazaro/platform/win/files/attrib.h"

#include <sys/xattr.h>

#include <cerrno>

#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::win {

namespace {

constexpr const char* kAttrName = "user.zuvedazaro.attrib";

DWORD StoredBits(const std::string& HostPath) {
  // A missing attribute, a file system without them, or a value longer than one byte all read as
  // no stored bits.
  unsigned char value = 0;
  // getxattr follows a link, so a link shows the bits of its target.
  if (::getxattr(HostPath.c_str(), kAttrName, &value, 1) != 1) return 0;
  return value & kStoredAttributes;
}

std::string_view LastName(const std::string& HostPath) {
  const size_t slash = HostPath.rfind('/');
  return slash == std::string::npos ? std::string_view(HostPath)
                                    : std::string_view(HostPath).substr(slash + 1);
}

}  // namespace

DWORD HostAttributes(const std::string& HostPath, std::string_view Name, const struct stat& Lst) {
  DWORD attrs = 0;
  struct stat target = Lst;
  if (S_ISLNK(Lst.st_mode)) {
    attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
    // A dangling link reports the reparse bit alone, since there is no target to take a mode from.
    if (::stat(HostPath.c_str(), &target) != 0) return attrs;
  }
  if (S_ISDIR(target.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  if ((target.st_mode & S_IWUSR) == 0) attrs |= FILE_ATTRIBUTE_READONLY;
  attrs |= StoredBits(HostPath);
  // A dot name is hidden whatever is stored, so clearing the stored bit does not unhide it. A
  // read-only ".cfg" with nothing stored gives 1 | 2 = 3.
  if (!Name.empty() && Name.front() == '.' && Name != "." && Name != "..") {
    attrs |= FILE_ATTRIBUTE_HIDDEN;
  }
  // FILE_ATTRIBUTE_NORMAL stands for "no other bit", so it is never combined with the rest.
  return attrs == 0 ? FILE_ATTRIBUTE_NORMAL : attrs;
}

DWORD HostAttributes(const std::string& HostPath) {
  struct stat st;
  if (::lstat(HostPath.c_str(), &st) != 0) return INVALID_FILE_ATTRIBUTES;
  return HostAttributes(HostPath, LastName(HostPath), st);
}

DWORD StoredAttributes(const std::string& HostPath) { return StoredBits(HostPath); }

// Zero is kept as the absence of the attribute, so clearing a file that never had one succeeds. On
// false, errno still holds the cause, which SetFileAttributesA tests.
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
  if (found.Parsed.Root == PathRoot::Device || !found.Exists) {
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
  // Follows links as chmod does, so the mode compared and the mode changed are both the target's.
  if (::stat(found.Path.c_str(), &st) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  mode_t mode = st.st_mode & 07777;
  if ((dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    // Setting read-only drops write permission for everyone, but clearing it returns only the
    // owner's: 0664 becomes 0444, then 0644.
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    mode |= S_IWUSR;
  }
  // An unchanged mode skips chmod, which would fail for a caller who does not own the file.
  if (mode != (st.st_mode & 07777) && ::chmod(found.Path.c_str(), mode) != 0) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  // Where the file system has no extended attributes the stored bits are dropped and the call
  // still succeeds.
  if (!StoreAttributes(found.Path, dwFileAttributes) && errno != ENOTSUP) {
    SetLastErrorFromErrno();
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
