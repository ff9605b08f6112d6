// Fuzzes the shell-link reader: any bytes are either refused with a reason or read into a link
// that the writer writes again and the reader reads back with the same target, strings, item
// list, icon index, show command and hotkey. Besides the input as it is, its first four bytes
// are taken as the link flags of a valid header followed by the rest, so the search reaches
// the item list, link information, strings and extra blocks without first finding the header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace {

void Check(std::string_view Bytes) {
  using namespace zuv::win;
  ShellLinkData link;
  std::string error;
  if (!ParseShellLink(Bytes, link, error)) {
    if (error.empty()) std::abort();
    return;
  }
  if (!link.IDList.empty() && !ItemListLength(link.IDList)) std::abort();
  ItemListPath(link.IDList);
  std::string again;
  if (!BuildShellLink(link, again)) return;  // a path too long for the 16-bit counts
  ShellLinkData back;
  if (!ParseShellLink(again, back, error)) std::abort();
  if (back.Path != link.Path || back.Description != link.Description ||
      back.RelativePath != link.RelativePath || back.WorkingDirectory != link.WorkingDirectory ||
      back.Arguments != link.Arguments || back.IconLocation != link.IconLocation ||
      back.IDList != link.IDList || back.IconIndex != link.IconIndex ||
      back.ShowCommand != link.ShowCommand || back.HotKey != link.HotKey) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  Check(bytes);
  if (Size >= 4) {
    std::string link("\x4C\0\0\0\x01\x14\x02\0\0\0\0\0\xC0\0\0\0\0\0\0\x46", 20);
    link += bytes.substr(0, 4);  // the flags
    link.resize(0x4C, '\0');
    link += bytes.substr(4);
    Check(link);
  }
  return 0;
}
