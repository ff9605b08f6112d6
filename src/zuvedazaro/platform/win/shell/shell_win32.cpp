#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/shell/shell.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the special folders and the taskbar are the system's. The system's item lists are
// copied into the shell allocator's table (com.h) and freed at once, so the library's handles
// are the same on both systems.
namespace zuv::win {

namespace {

std::string Acp(const wchar_t* Text) {
  std::u16string wide;
  for (const wchar_t* p = Text; *p != L'\0'; ++p) wide.push_back(static_cast<char16_t>(*p));
  return locale::WideToMultiByte(locale::CP_ACP, wide);
}

}  // namespace

std::string SpecialFolderPath(int Csidl) {
  wchar_t path[MAX_PATH] = {};
  if (::SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  std::string out = Acp(path);
  if (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

// Wine 8 answers a few CSIDLs beyond Windows' own (0x63, its Searches folder).
HRESULT SHGetSpecialFolderLocation(HWND /*hwndOwner*/, int nFolder, PIDLIST_ABSOLUTE* ppidl) {
  if (ppidl == nullptr) return E_INVALIDARG;
  *ppidl = 0;
  ::ITEMIDLIST* list = nullptr;
  const HRESULT hr = ::SHGetSpecialFolderLocation(nullptr, nFolder, &list);
  if (FAILED(hr) || list == nullptr) {
    if (list != nullptr) ::CoTaskMemFree(list);
    return FAILED(hr) ? hr : E_FAIL;
  }
  const std::string_view bytes(reinterpret_cast<const char*>(list), ::ILGetSize(list));
  *ppidl = ILCreateFromBytes(bytes);
  ::CoTaskMemFree(list);
  return *ppidl != 0 ? S_OK : E_OUTOFMEMORY;
}

// Wine 8's SHGetPathFromIDListW gives the printers folder its parsing name
// ("::{20D04FE0-...}\::{2227A280-...}") as a path and TRUE; Windows gives FALSE.
BOOL SHGetPathFromIDListA(PIDLIST_ABSOLUTE pidl, char* pszPath) {
  if (pszPath == nullptr) return FALSE;
  pszPath[0] = '\0';
  std::string bytes;
  if (!ILGetBytes(pidl, bytes)) return FALSE;
  wchar_t wide[MAX_PATH] = {};
  if (!::SHGetPathFromIDListW(reinterpret_cast<const ::ITEMIDLIST*>(bytes.data()), wide)) {
    return FALSE;
  }
  const std::string path = Acp(wide);
  if (path.empty() || path.size() >= MAX_PATH) return FALSE;
  path.copy(pszPath, path.size());
  pszPath[path.size()] = '\0';
  return TRUE;
}

std::optional<TTaskbar> CurrentTaskbar() {
  ::APPBARDATA data{};
  data.cbSize = sizeof data;
  if (::SHAppBarMessage(5 /* ABM_GETTASKBARPOS */, &data) == 0) return std::nullopt;
  TTaskbar bar;
  bar.Edge = data.uEdge;
  bar.Rect = rtl::Rect(data.rc.left, data.rc.top, data.rc.right, data.rc.bottom);
  ::APPBARDATA state{};
  state.cbSize = sizeof state;
  const ::UINT_PTR bits = ::SHAppBarMessage(4 /* ABM_GETSTATE */, &state);
  bar.AutoHide = (bits & ABS_AUTOHIDE) != 0;
  bar.AlwaysOnTop = (bits & ABS_ALWAYSONTOP) != 0;
  return bar;
}

bool TaskbarWindowRect(rtl::TRect& Rect) {
  const ::HWND tray = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  ::RECT r{};
  if (tray == nullptr || !::GetWindowRect(tray, &r)) return false;
  Rect = rtl::Rect(r.left, r.top, r.right, r.bottom);
  return true;
}

}  // namespace zuv::win
