#include <functional>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"
#include "zuvedazaro/platform/win/shell/shelllink_internal.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

// On Windows the shell-link object is the system's (CLSID_ShellLink through IShellLinkW and
// IPersistFile), behind the library's ANSI interface: text goes between the library's ANSI
// code page and UTF-16, item lists between the shell allocator's handles and the system's
// pointers, find data between the two records.
//
// Wine 8's object differs from Windows' in ways this file leaves as they are: it writes each
// string's count with the terminating NUL counted, GetShowCmd after Load answers SW_SHOWNORMAL
// whatever the file holds, and SetPath of a missing file answers S_FALSE. Its Save writes the
// string of SetRelativePath (the given name itself, even "") without SLDF_HAS_RELPATH in the
// header, so every reader takes that string for the next field (the working folder or the
// arguments); its Resolve answers S_OK for a missing target and, with SLR_UPDATE, never saves a
// changed link; the target of a link with an item list only is named by the items'
// primary 8.3-style names, not the long names of their extension blocks; and Load answers S_OK
// for a link whose item list runs past the end of the file (Resolve then names the desktop).
namespace zuv::win {

namespace {

constexpr int kTextUnits = 32768;  // the longest text a link field gives back

std::u16string FromAcp(std::string_view S) { return locale::MultiByteToWide(locale::CP_ACP, S); }
std::string ToAcp(std::u16string_view S) { return locale::WideToMultiByte(locale::CP_ACP, S); }

const wchar_t* W(const std::u16string& S) { return reinterpret_cast<const wchar_t*>(S.c_str()); }

// The text a wide getter writes into a buffer of its own.
HRESULT WideText(const std::function<HRESULT(wchar_t*, int)>& Getter, std::u16string& Out) {
  std::vector<wchar_t> buffer(kTextUnits, L'\0');
  const HRESULT hr = Getter(buffer.data(), kTextUnits);
  buffer.back() = L'\0';
  Out.clear();
  for (const wchar_t* p = buffer.data(); *p != L'\0'; ++p) Out.push_back(static_cast<char16_t>(*p));
  return hr;
}

FILETIME FromSystem(const ::FILETIME& T) { return FILETIME{T.dwLowDateTime, T.dwHighDateTime}; }

class SystemShellLink final : public host::ShellLinkObjectBase {
 public:
  SystemShellLink(::IShellLinkW* Link, ::IPersistFile* File) : link_(Link), file_(File) {}
  ~SystemShellLink() override {
    file_->Release();
    link_->Release();
  }
  SystemShellLink(const SystemShellLink&) = delete;
  SystemShellLink& operator=(const SystemShellLink&) = delete;

  HRESULT GetPath(char* pszFile, int32_t cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) override {
    if (pszFile == nullptr || cch < 1) return E_INVALIDARG;
    ::WIN32_FIND_DATAW found{};
    std::u16string path;
    const HRESULT hr = WideText(
        [&](wchar_t* B, int N) {
          return link_->GetPath(B, N, pfd != nullptr ? &found : nullptr, fFlags);
        },
        path);
    if (FAILED(hr)) return hr;
    host::CopyLinkText(ToAcp(path), pszFile, cch);
    if (pfd != nullptr) {
      *pfd = WIN32_FIND_DATAA{};
      pfd->dwFileAttributes = found.dwFileAttributes;
      pfd->ftCreationTime = FromSystem(found.ftCreationTime);
      pfd->ftLastAccessTime = FromSystem(found.ftLastAccessTime);
      pfd->ftLastWriteTime = FromSystem(found.ftLastWriteTime);
      pfd->nFileSizeHigh = found.nFileSizeHigh;
      pfd->nFileSizeLow = found.nFileSizeLow;
      std::u16string name;
      for (const wchar_t* p = found.cFileName; *p != L'\0' && p < found.cFileName + 260; ++p) {
        name.push_back(static_cast<char16_t>(*p));
      }
      host::CopyLinkText(ToAcp(name), pfd->cFileName, MAX_PATH);
    }
    return hr;
  }

  HRESULT GetIDList(LPITEMIDLIST* ppidl) override {
    if (ppidl == nullptr) return E_POINTER;
    *ppidl = 0;
    ::ITEMIDLIST* list = nullptr;
    const HRESULT hr = link_->GetIDList(&list);
    if (hr != S_OK || list == nullptr) {
      if (list != nullptr) ::CoTaskMemFree(list);
      return FAILED(hr) ? hr : S_FALSE;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(list), ::ILGetSize(list));
    *ppidl = ILCreateFromBytes(bytes);
    ::CoTaskMemFree(list);
    return *ppidl != 0 ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT SetIDList(LPITEMIDLIST pidl) override {
    std::string bytes;
    if (!ILGetBytes(pidl, bytes) || bytes.size() > host::kMaxLinkCount) return E_INVALIDARG;
    return link_->SetIDList(reinterpret_cast<const ::ITEMIDLIST*>(bytes.data()));
  }

  HRESULT GetDescription(char* pszName, int32_t cch) override {
    return Get([&](wchar_t* B, int N) { return link_->GetDescription(B, N); }, pszName, cch);
  }
  HRESULT SetDescription(const char* pszName) override {
    return Set(pszName, [&](const wchar_t* T) { return link_->SetDescription(T); });
  }
  HRESULT GetWorkingDirectory(char* pszDir, int32_t cch) override {
    return Get([&](wchar_t* B, int N) { return link_->GetWorkingDirectory(B, N); }, pszDir, cch);
  }
  HRESULT SetWorkingDirectory(const char* pszDir) override {
    return Set(pszDir, [&](const wchar_t* T) { return link_->SetWorkingDirectory(T); });
  }
  HRESULT GetArguments(char* pszArgs, int32_t cch) override {
    return Get([&](wchar_t* B, int N) { return link_->GetArguments(B, N); }, pszArgs, cch);
  }
  HRESULT SetArguments(const char* pszArgs) override {
    return Set(pszArgs, [&](const wchar_t* T) { return link_->SetArguments(T); });
  }

  HRESULT GetHotkey(uint16_t* pwHotkey) override {
    if (pwHotkey == nullptr) return E_POINTER;
    ::WORD key = 0;
    const HRESULT hr = link_->GetHotkey(&key);
    *pwHotkey = key;
    return hr;
  }
  HRESULT SetHotkey(uint16_t wHotkey) override { return link_->SetHotkey(wHotkey); }
  HRESULT GetShowCmd(int32_t* piShowCmd) override {
    if (piShowCmd == nullptr) return E_POINTER;
    int show = 0;
    const HRESULT hr = link_->GetShowCmd(&show);
    *piShowCmd = LinkShowCommand(show);
    return hr;
  }
  HRESULT SetShowCmd(int32_t iShowCmd) override {
    return link_->SetShowCmd(LinkShowCommand(iShowCmd));
  }

  HRESULT GetIconLocation(char* pszIconPath, int32_t cch, int32_t* piIcon) override {
    if (pszIconPath == nullptr || cch < 1) return E_INVALIDARG;
    int index = 0;
    std::u16string text;
    const HRESULT hr =
        WideText([&](wchar_t* B, int N) { return link_->GetIconLocation(B, N, &index); }, text);
    if (FAILED(hr)) return hr;
    host::CopyLinkText(ToAcp(text), pszIconPath, cch);
    if (piIcon != nullptr) *piIcon = index;
    return S_OK;
  }
  HRESULT SetIconLocation(const char* pszIconPath, int32_t iIcon) override {
    return Set(pszIconPath, [&](const wchar_t* T) { return link_->SetIconLocation(T, iIcon); });
  }

  HRESULT SetRelativePath(const char* pszPathRel, DWORD dwReserved) override {
    return Set(pszPathRel, [&](const wchar_t* T) { return link_->SetRelativePath(T, dwReserved); });
  }

  // Never a window, a search or link tracking, whatever the flags ask: the high word is the
  // time-out of the no-window form, one millisecond.
  HRESULT Resolve(intptr_t, DWORD fFlags) override {
    const DWORD flags = (fFlags & 0xFFFF & ~DWORD{SLR_ANY_MATCH}) | SLR_NO_UI | SLR_NOSEARCH |
                        SLR_NOTRACK | (DWORD{1} << 16);
    return link_->Resolve(nullptr, flags);
  }

  HRESULT SetPath(const char* pszFile) override {
    return Set(pszFile, [&](const wchar_t* T) { return link_->SetPath(T); });
  }

  HRESULT IsDirty() override { return file_->IsDirty(); }
  HRESULT Load(const char16_t* pszFileName, DWORD dwMode) override {
    if (pszFileName == nullptr) return E_INVALIDARG;
    const HRESULT hr = file_->Load(reinterpret_cast<const wchar_t*>(pszFileName), dwMode);
    if (SUCCEEDED(hr)) has_file_ = true;
    return hr;
  }
  // A link that never had a file has nowhere to save itself: E_INVALIDARG, as the interface
  // promises (Wine's object answers S_OK there and writes nothing).
  HRESULT Save(const char16_t* pszFileName, BOOL fRemember) override {
    if (pszFileName == nullptr && !has_file_) return E_INVALIDARG;
    const HRESULT hr = file_->Save(reinterpret_cast<const wchar_t*>(pszFileName), fRemember != 0);
    if (SUCCEEDED(hr) && fRemember) has_file_ = true;
    return hr;
  }

 private:
  static HRESULT Get(const std::function<HRESULT(wchar_t*, int)>& Getter, char* Buffer,
                     int32_t Size) {
    if (Buffer == nullptr || Size < 1) return E_INVALIDARG;
    std::u16string text;
    const HRESULT hr = WideText(Getter, text);
    if (FAILED(hr)) return hr;
    host::CopyLinkText(ToAcp(text), Buffer, Size);
    return S_OK;
  }
  static HRESULT Set(const char* Text, const std::function<HRESULT(const wchar_t*)>& Setter) {
    if (Text == nullptr) return E_INVALIDARG;
    const std::u16string value = FromAcp(Text);
    if (value.size() > host::kMaxLinkCount) return E_INVALIDARG;
    return Setter(W(value));
  }

  ::IShellLinkW* link_;
  ::IPersistFile* file_;
  bool has_file_ = false;  // loaded from or saved to a file that became its own
};

}  // namespace

HRESULT CreateShellLinkObject(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = nullptr;
  ::IShellLinkW* link = nullptr;
  HRESULT hr = ::CoCreateInstance(::CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                  ::IID_IShellLinkW, reinterpret_cast<void**>(&link));
  if (FAILED(hr)) return hr;
  ::IPersistFile* file = nullptr;
  hr = link->QueryInterface(::IID_IPersistFile, reinterpret_cast<void**>(&file));
  if (FAILED(hr)) {
    link->Release();
    return hr;
  }
  auto* object = new SystemShellLink(link, file);
  object->_AddRef();
  hr = object->QueryInterface(riid, ppv);
  object->_Release();
  return hr;
}

}  // namespace zuv::win
