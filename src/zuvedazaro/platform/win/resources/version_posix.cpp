// Version information on Linux: the file's RT_VERSION resource read through the library's
// module reader, and queries answered by the library's own walk of the block.
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "zuvedazaro/platform/win/resources/version.h"
#include "zuvedazaro/platform/win/resources/version_internal.h"

namespace zuv::win {

using detail::VersionRecord;

namespace detail {

// The block of the file's version resource: the root record, the mark, the tail's length and
// the ANSI texts, each with its NUL.
bool BuildVersionBlock(const char* FileName, std::string& Block) {
  const HMODULE m = LoadLibraryExA(FileName, 0, LOAD_LIBRARY_AS_DATAFILE);
  if (m == 0) {
    if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string resource;
  for (const ResourceInfo& r : ListResources(m)) {
    if (r.Type != "#16") continue;
    // The first name; its language as FindResourceA chooses.
    const HRSRC h = FindResourceA(m, r.Name.c_str(), RT_VERSION);
    const auto* p = static_cast<const char*>(LockResource(LoadResource(m, h)));
    if (p != nullptr) resource.assign(p, SizeofResource(m, h));
    break;
  }
  FreeLibrary(m);
  if (resource.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  if (!VersionBlockFromResource(resource, Block)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}

}  // namespace detail

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
  VersionRecord root;
  if (!detail::VersionQueryRoot(pBlock, lpSubBlock, lplpBuffer, puLen, root)) return FALSE;
  const auto* b = static_cast<const unsigned char*>(pBlock);
  // Descend one key at a time, keys without regard to ASCII case.
  VersionRecord node = root;
  std::string_view path(lpSubBlock);
  int depth = 0;
  while (!path.empty()) {
    const size_t skip = path.find_first_not_of('\\');
    if (skip == std::string_view::npos) break;
    path.remove_prefix(skip);
    const size_t end = path.find('\\');
    const std::string_view part = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
    ResId want;
    want.IsName = true;
    want.Name = locale::MultiByteToWide(locale::CP_ACP, part);
    bool found = false;
    if (++depth > detail::kVersionMaxDepth) return FALSE;
    for (const VersionRecord& c : detail::VersionChildren(b, node)) {
      ResId key;
      key.IsName = true;
      key.Name = c.Key;
      if (ResIdMatches(key, want)) {
        node = c;
        found = true;
        break;
      }
    }
    if (!found) return FALSE;
  }
  if (node.Type != 1) {
    if (node.ValueBytes == 0) return FALSE;
    *lplpBuffer = const_cast<unsigned char*>(b + node.Value);
    *puLen = node.ValueBytes;
    return TRUE;
  }
  // A text value: its ANSI form from the tail.
  return detail::VersionAnsiText(b, root, node.Start, lplpBuffer, puLen) ? TRUE : FALSE;
}

}  // namespace zuv::win
