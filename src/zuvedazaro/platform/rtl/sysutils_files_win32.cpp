#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/rtl/sysutils_files_internal.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/files_time.h"

namespace zuv::rtl {

// The modification time of the file the name reaches (links followed) as a local DOS date,
// read through the system's file calls.
int32_t FileAge(const AnsiString& FileName) {
  const win::DWORD attrs = win::GetFileAttributesA(FileName.c_str());
  if (attrs == win::INVALID_FILE_ATTRIBUTES || (attrs & win::FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return -1;
  }
  // No access is asked for: the times are metadata, readable without read rights.
  win::OwnedHandle file(win::CreateFileA(
      FileName.c_str(), 0, win::FILE_SHARE_READ | win::FILE_SHARE_WRITE | win::FILE_SHARE_DELETE,
      nullptr, win::OPEN_EXISTING, win::FILE_ATTRIBUTE_NORMAL, 0));
  win::FILETIME utc{};
  if (!file.Valid() || !win::GetFileTime(file.Get(), nullptr, nullptr, &utc)) return -1;
  return detail::LocalDosAge(utc);
}

}  // namespace zuv::rtl
