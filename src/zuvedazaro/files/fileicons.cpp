/*
 * Asks the shell for icon handles, by the name alone or from the file itself, and passes the small
 * by-name icon through a local icon object into an image list.
 */
#include "zuvedazaro/files/fileicons.h"

#include <cstring>

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/shell/fileinfo.h"

namespace zuv::kelfunction {

win::HICON GetFileIcon(const AnsiString& FileName, bool Small) {
  win::SHFILEINFOA info;
  uint32_t flags = win::SHGFI_ICON | win::SHGFI_USEFILEATTRIBUTES;
  if (Small) flags |= win::SHGFI_SMALLICON;
  if (win::SHGetFileInfoA(FileName.c_str(), 0, &info, sizeof info, flags) == 0) return 0;
  return info.hIcon;
}

win::HICON GetFileIcon2(const AnsiString& FileName) {
  constexpr size_t kBuffer = 2050;
  // One byte stays free for the closing zero, so 2049 bytes is the longest name taken; the copy is
  // needed because the call may write into its path buffer.
  if (FileName.size() >= kBuffer) return 0;
  char path[kBuffer] = {};
  std::memcpy(path, FileName.data(), FileName.size());
  win::WORD index = 0;
  return win::ExtractAssociatedIconA(rtl::HInstance, path, &index);
}

int32_t AddFileIconToIL(const AnsiString& FileName, vcl::TImageList* ImageList) {
  vcl::TIcon icon;
  icon.SetHandle(GetFileIcon(FileName, true));
  return ImageList->AddIcon(&icon);
}

}  // namespace zuv::kelfunction
