#include <sys/stat.h>

#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/rtl/sysutils_files_internal.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files_time.h"

namespace zuv::rtl {

// The modification time of the file the name reaches (links followed) as a local DOS date.
int32_t FileAge(const AnsiString& FileName) {
  win::HostPath found;
  struct stat st;
  if (!win::ResolvePath(FileName, found) || !found.Exists || found.Directory ||
      ::stat(found.Path.c_str(), &st) != 0) {
    return -1;
  }
  const win::FILETIME utc = win::UnixToFileTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return detail::LocalDosAge(utc);
}

}  // namespace zuv::rtl
