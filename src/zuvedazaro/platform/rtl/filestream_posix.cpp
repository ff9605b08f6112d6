#include <sys/stat.h>

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::rtl {

// The same file: the same device and inode, the target itself (a link is what gets replaced)
// against the other file with its links followed.
bool TFileReplaceStream::Replaces(const AnsiString& OtherFile) const {
  win::HostPath other;
  if (!win::ResolvePath(OtherFile, other) || !other.Exists) return false;
  struct stat mine, theirs;
  return ::lstat(writer_->TargetPath().c_str(), &mine) == 0 &&
         ::stat(other.Path.c_str(), &theirs) == 0 && mine.st_dev == theirs.st_dev &&
         mine.st_ino == theirs.st_ino;
}

}  // namespace zuv::rtl
