// Version information on Windows: the system reads the file's version resource
// (GetFileVersionInfoSizeW, GetFileVersionInfoW) and finds the records (VerQueryValueW). The
// block handed out is the library's: the resource followed by the ANSI forms of its texts in
// the library's ANSI code page, so a string query returns the library's ANSI text, not the
// system code page's.
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/host/win32_api.h"
#include "zuvedazaro/platform/win/resources/version.h"
#include "zuvedazaro/platform/win/resources/version_internal.h"

namespace zuv::win {

namespace detail {

bool BuildVersionBlock(const char* FileName, std::string& Block) {
  const rtl::WideString w = locale::MultiByteToWide(locale::CP_ACP, FileName);
  const std::wstring name(w.begin(), w.end());
  ::DWORD unused = 0;
  const ::DWORD size = ::GetFileVersionInfoSizeW(name.c_str(), &unused);
  if (size == 0) return false;
  std::string raw(size, '\0');
  if (!::GetFileVersionInfoW(name.c_str(), 0, size, raw.data())) return false;
  if (!VersionBlockFromResource(raw, Block)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}

}  // namespace detail

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
  detail::VersionRecord root;
  if (!detail::VersionQueryRoot(pBlock, lpSubBlock, lplpBuffer, puLen, root)) return FALSE;
  const auto* b = static_cast<const unsigned char*>(pBlock);
  const rtl::WideString w = locale::MultiByteToWide(locale::CP_ACP, lpSubBlock);
  const std::wstring path(w.begin(), w.end());
  void* value = nullptr;
  ::UINT length = 0;
  if (!::VerQueryValueW(pBlock, path.c_str(), &value, &length)) return FALSE;
  const auto* at = static_cast<const unsigned char*>(value);
  if (at < b || at >= b + root.End) return FALSE;
  // A text value answers with its ANSI form from the tail: the text record whose value the
  // system found.
  std::vector<detail::VersionRecord> texts;
  detail::CollectVersionText(b, root, 0, texts);
  for (const detail::VersionRecord& t : texts) {
    if (b + t.Value == at) {
      return detail::VersionAnsiText(b, root, t.Start, lplpBuffer, puLen) ? TRUE : FALSE;
    }
  }
  *lplpBuffer = value;
  *puLen = length;
  return TRUE;
}

}  // namespace zuv::win
