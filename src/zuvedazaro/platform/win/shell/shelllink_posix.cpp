/*
 * Keeps one link in memory as a ShellLinkData plus a dirty flag, its own file name and an optional
 * base file for the relative path. Load parses a file into that state, the setters change it and
 * mark it dirty, and Save, or Resolve with SLR_UPDATE, writes it out through SaveTo. Text is held
 * in UTF-16 and converted to the ANSI code page at the interface and for each file layer call. The
 * relative path must be read through RelativeString, because the loaded string is stale once a
 * base file has been set. Target attributes, times and size are looked up afresh for each write.
 */
#include "zuvedazaro/platform/win/shell/shelllink.h"

#include <algorithm>
#include <cstring>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/atomicfile.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/paths.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/platform/win/shell/shelllink_internal.h"

// On Linux the shell-link object is the library's own, reading and writing link files with
// the format code of shelllink.cpp through the file layer.
namespace zuv::win {

namespace {

std::u16string FromAcp(std::string_view S) { return locale::MultiByteToWide(locale::CP_ACP, S); }
std::string ToAcp(std::u16string_view S) { return locale::WideToMultiByte(locale::CP_ACP, S); }

// The relative path from the folder of the file Base to Target ("" when they share no drive
// or share): ".\name" in the same folder, "..\" for each folder climbed.
std::string RelativeFrom(const std::string& Base, const std::string& Target) {
  // From C:\a\b\x.lnk to C:\a\c\f.txt the shared folder is "a", one folder is climbed, and the
  // result is "..\c\f.txt".
  WinPath b, t;
  DWORD error = 0;
  const std::string cwd = GetCurrentDir();
  if (!ParseFullPath(Base, cwd, b, error) || !ParseFullPath(Target, cwd, t, error)) return "";
  if (b.Root != t.Root || b.Root == PathRoot::Device) return "";
  if (b.Root == PathRoot::Drive && b.Drive != t.Drive) return "";
  if (b.Root == PathRoot::Unc && !(rtl::SameText(b.Server, t.Server) && rtl::SameText(b.Share, t.Share))) {
    return "";
  }
  // A bare root has no last component, and the size() - 1 below would wrap around.
  if (b.Components.empty() || t.Components.empty()) return "";
  const size_t folder = b.Components.size() - 1;
  size_t common = 0;
  // The last component of either path is never matched, so the target's own name always remains:
  // from C:\a\b\x.lnk to the folder C:\a\b gives "..\b", not an empty string.
  while (common < folder && common < t.Components.size() - 1 &&
         rtl::SameText(b.Components[common], t.Components[common])) {
    ++common;
  }
  std::string rel = common == folder ? ".\\" : "";
  for (size_t i = common; i < folder; ++i) rel += "..\\";
  for (size_t i = common; i < t.Components.size(); ++i) {
    rel += t.Components[i];
    if (i + 1 < t.Components.size()) rel += "\\";
  }
  return rel;
}

// Attributes, times and size of the target as the file layer sees them; zeros when missing.
void TargetFacts(const std::u16string& Path, ShellLinkData& D) {
  // The caller passes a copy of the loaded link, so the old target's values must be cleared before
  // any early return.
  D.FileAttributes = 0;
  D.CreationTime = D.AccessTime = D.WriteTime = FILETIME{};
  D.FileSize = 0;
  if (Path.empty()) return;
  const std::string name = ToAcp(Path);
  // Access 0 asks for metadata only, so a target whose content cannot be read may still open;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets a folder be opened.
  OwnedHandle h(CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0));
  if (!h.Valid()) return;
  const DWORD attributes = GetFileAttributesA(name.c_str());
  D.FileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? 0 : attributes;
  GetFileTime(h.Get(), &D.CreationTime, &D.AccessTime, &D.WriteTime);
  if (!(D.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    DWORD high = 0;
    const DWORD low = GetFileSize(h.Get(), &high);
    // 0xFFFFFFFF can be the true low half of a large size, so it counts as a failure only together
    // with a last error. The high half is dropped: a 5 GiB target is recorded as 0x40000000.
    D.FileSize = low == INVALID_FILE_SIZE && GetLastError() != 0 ? 0 : low;
  }
}


// A null name becomes "", since building a string from a null pointer is undefined.
std::u16string WideArg(const char16_t* S) { return S == nullptr ? u"" : std::u16string(S); }

class ShellLinkObject final : public host::ShellLinkObjectBase {
 public:
  HRESULT GetPath(char* pszFile, int32_t cch, WIN32_FIND_DATAA* pfd, DWORD fFlags) override {
    if (pszFile == nullptr || cch < 1) return E_INVALIDARG;
    std::string path = ToAcp(data_.Path);
    if ((fFlags & SLGP_SHORTPATH) && !path.empty()) {
      // A short name can be longer than a short long one ("a b" is "AB~1"): ask for the size.
      const DWORD needed = GetShortPathNameA(path.c_str(), nullptr, 0);
      std::string shortPath(needed, '\0');
      const DWORD n = needed == 0 ? 0
                                  : GetShortPathNameA(path.c_str(), shortPath.data(), needed);
      // needed counts the NUL and n does not, so n < needed means that the name fitted. A missing
      // target, or a name that grew between the two calls, keeps the long path.
      if (n > 0 && n < needed) path.assign(shortPath.data(), n);
    }
    host::CopyLinkText(path, pszFile, cch);
    if (pfd != nullptr) {
      *pfd = WIN32_FIND_DATAA{};
      pfd->dwFileAttributes = data_.FileAttributes;
      pfd->ftCreationTime = data_.CreationTime;
      pfd->ftLastAccessTime = data_.AccessTime;
      pfd->ftLastWriteTime = data_.WriteTime;
      pfd->nFileSizeLow = data_.FileSize;
      // Taken from the path as returned, so with SLGP_SHORTPATH the name here is the short one
      // too.
      const size_t slash = path.find_last_of('\\');
      host::CopyLinkText(slash == std::string::npos ? path : std::string_view(path).substr(slash + 1),
              pfd->cFileName, MAX_PATH);
    }
    return data_.Path.empty() ? S_FALSE : S_OK;
  }

  HRESULT GetIDList(LPITEMIDLIST* ppidl) override {
    if (ppidl == nullptr) return E_POINTER;
    *ppidl = 0;
    if (data_.IDList.empty()) return S_FALSE;
    *ppidl = ILCreateFromBytes(data_.IDList);
    return *ppidl != 0 ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT SetIDList(LPITEMIDLIST pidl) override {
    std::string bytes;
    if (!ILGetBytes(pidl, bytes) || bytes.size() > host::kMaxLinkCount) return E_INVALIDARG;
    // Setting the list the link already holds changes neither the path nor the dirty flag.
    if (bytes == data_.IDList) return S_OK;
    data_.IDList = std::move(bytes);
    // A list that names no file-system object gives "", which removes the old path as well.
    ReplacePath(ItemListPath(data_.IDList).value_or(u""));
    dirty_ = true;
    return S_OK;
  }

  HRESULT GetDescription(char* pszName, int32_t cch) override {
    return Get(data_.Description, pszName, cch);
  }
  HRESULT SetDescription(const char* pszName) override { return Set(data_.Description, pszName); }
  HRESULT GetWorkingDirectory(char* pszDir, int32_t cch) override {
    return Get(data_.WorkingDirectory, pszDir, cch);
  }
  HRESULT SetWorkingDirectory(const char* pszDir) override {
    return Set(data_.WorkingDirectory, pszDir);
  }
  HRESULT GetArguments(char* pszArgs, int32_t cch) override {
    return Get(data_.Arguments, pszArgs, cch);
  }
  HRESULT SetArguments(const char* pszArgs) override { return Set(data_.Arguments, pszArgs); }

  HRESULT GetHotkey(uint16_t* pwHotkey) override {
    if (pwHotkey == nullptr) return E_POINTER;
    *pwHotkey = data_.HotKey;
    return S_OK;
  }
  HRESULT SetHotkey(uint16_t wHotkey) override {
    // Compared before the assignment, and or-ed in so that an earlier unsaved change is not
    // forgotten.
    dirty_ |= wHotkey != data_.HotKey;
    data_.HotKey = wHotkey;
    return S_OK;
  }
  HRESULT GetShowCmd(int32_t* piShowCmd) override {
    if (piShowCmd == nullptr) return E_POINTER;
    *piShowCmd = data_.ShowCommand;
    return S_OK;
  }
  HRESULT SetShowCmd(int32_t iShowCmd) override {
    const int32_t value = LinkShowCommand(iShowCmd);
    dirty_ |= value != data_.ShowCommand;
    data_.ShowCommand = value;
    return S_OK;
  }

  HRESULT GetIconLocation(char* pszIconPath, int32_t cch, int32_t* piIcon) override {
    const HRESULT hr = Get(data_.IconLocation, pszIconPath, cch);
    if (SUCCEEDED(hr) && piIcon != nullptr) *piIcon = data_.IconIndex;
    return hr;
  }
  HRESULT SetIconLocation(const char* pszIconPath, int32_t iIcon) override {
    // Set marks a changed text itself; the index is compared separately below, and stays as it was
    // when the text is refused.
    const HRESULT hr = Set(data_.IconLocation, pszIconPath);
    if (FAILED(hr)) return hr;
    dirty_ |= iIcon != data_.IconIndex;
    data_.IconIndex = iIcon;
    return S_OK;
  }

  HRESULT SetRelativePath(const char* pszPathRel, DWORD) override {
    if (pszPathRel == nullptr) return E_INVALIDARG;
    std::string base;
    if (*pszPathRel != '\0' && !FullPathName(pszPathRel, base)) return E_INVALIDARG;
    // Taken before the base changes: the link becomes dirty only when the string it would save
    // differs, so another base file in the same folder changes nothing.
    const std::u16string before = RelativeString();
    relative_base_ = base;
    dirty_ |= RelativeString() != before;
    return S_OK;
  }

  HRESULT Resolve(intptr_t, DWORD fFlags) override {
    if (!TargetExists(data_.Path)) {
      const std::u16string found = FromRelativePath();
      if (found.empty()) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
      // Must be read before ReplacePath, which clears the loaded string and changes the target
      // that a computed one depends on.
      const std::u16string relative = RelativeString();
      ReplacePath(found);
      data_.RelativePath = relative;  // still the way from the link to its target
      dirty_ = true;
    }
    // A link without a file of its own still resolves with S_OK and stays dirty. If the save
    // fails, the object keeps the target it found and remains dirty for a later try.
    if ((fFlags & SLR_UPDATE) && !(fFlags & SLR_NOUPDATE) && dirty_ && !file_.empty()) {
      const HRESULT hr = SaveTo(file_);
      if (FAILED(hr)) return hr;
      dirty_ = false;
    }
    return S_OK;
  }

  HRESULT SetPath(const char* pszFile) override {
    if (pszFile == nullptr) return E_INVALIDARG;
    // Compared in the code page first, so passing back what GetPath returned does not replace
    // characters the code page lacks.
    if (ToAcp(data_.Path) == pszFile) return S_OK;
    std::string full;
    if (*pszFile != '\0' && !FullPathName(pszFile, full)) return E_INVALIDARG;
    const std::u16string path = FromAcp(full);
    if (path.size() > host::kMaxLinkCount) return E_INVALIDARG;
    // Catches another spelling of the present target, such as a relative name, which then keeps
    // its item list.
    if (path == data_.Path) return S_OK;
    ReplacePath(path);
    data_.IDList.clear();
    dirty_ = true;
    return S_OK;
  }

  HRESULT IsDirty() override { return dirty_ ? S_OK : S_FALSE; }

  HRESULT Load(const char16_t* pszFileName, DWORD) override {
    if (pszFileName == nullptr) return E_INVALIDARG;
    const std::string name = ToAcp(WideArg(pszFileName));
    ShellLinkData loaded;
    std::string error;
    // Everything that can fail works on locals, so a refused file leaves the present link
    // untouched.
    const HRESULT hr = ReadShellLinkFile(name, loaded, error);
    if (FAILED(hr)) return hr;
    std::string full;
    if (!FullPathName(name, full)) return host::LastErrorResult();
    data_ = std::move(loaded);
    file_ = full;
    // Drops the previous link's base, so that the relative path just loaded is used.
    relative_base_.reset();
    dirty_ = false;
    return S_OK;
  }

  HRESULT Save(const char16_t* pszFileName, BOOL fRemember) override {
    std::string name = pszFileName != nullptr ? ToAcp(WideArg(pszFileName)) : file_;
    if (name.empty()) return E_INVALIDARG;
    std::string full;
    // Stored in full form, so a later change of the current folder does not redirect the link's
    // file.
    if (!FullPathName(name, full)) return host::LastErrorResult();
    const HRESULT hr = SaveTo(full);
    // Saving a copy under another name without fRemember leaves both the link's file and its dirty
    // state alone.
    if (SUCCEEDED(hr) && (pszFileName == nullptr || fRemember)) {
      file_ = full;
      dirty_ = false;
    }
    return hr;
  }

 private:
  HRESULT Get(const std::u16string& Field, char* Buffer, int32_t Size) {
    if (Buffer == nullptr || Size < 1) return E_INVALIDARG;
    host::CopyLinkText(ToAcp(Field), Buffer, Size);
    return S_OK;
  }
  // Text the code page renders the same as the field's present value leaves the field as it
  // is, so characters the code page lacks survive a read-and-apply round.
  HRESULT Set(std::u16string& Field, const char* Text) {
    if (Text == nullptr) return E_INVALIDARG;
    if (ToAcp(Field) == Text) return S_OK;
    std::u16string value = FromAcp(Text);
    // The limit counts UTF-16 units, not the bytes of Text.
    if (value.size() > host::kMaxLinkCount) return E_INVALIDARG;
    Field = std::move(value);
    dirty_ = true;
    return S_OK;
  }

  // A new target: a relative path loaded with the link described the old one.
  void ReplacePath(const std::u16string& Path) {
    // An unchanged path keeps the loaded relative path. The dirty flag and the item list are left
    // to the callers.
    if (Path == data_.Path) return;
    data_.Path = Path;
    data_.RelativePath.clear();
  }

  // The relative path the link holds: computed from SetRelativePath's file, else as loaded.
  std::u16string RelativeString() const {
    // An unset base means the string as loaded, an empty base means none, and any other is
    // computed against the present target, so it follows later SetPath calls.
    if (!relative_base_) return data_.RelativePath;
    if (relative_base_->empty() || data_.Path.empty()) return u"";
    return FromAcp(RelativeFrom(*relative_base_, ToAcp(data_.Path)));
  }

  static bool TargetExists(const std::u16string& Path) {
    return !Path.empty() && FileExistsWin(ToAcp(Path));
  }

  // The target found by the relative path from the link's folder, or "".
  std::u16string FromRelativePath() const {
    const std::string relative = ToAcp(RelativeString());
    if (relative.empty() || file_.empty()) return u"";
    // A stored path that starts with a share or a drive is used as it is, not joined to the link's
    // folder.
    const bool absolute = relative.rfind("\\\\", 0) == 0 ||
                          (relative.size() >= 2 && relative[1] == ':');
    const size_t slash = file_.find_last_of('\\');
    // With the link at C:\a\x.lnk, "..\c\f.txt" joins to "C:\a\..\c\f.txt", which FullPathName
    // reduces to C:\c\f.txt. The folder is that of the link's present file, so a link moved along
    // with its target still finds it.
    const std::string joined =
        absolute ? relative : file_.substr(0, slash == std::string::npos ? 0 : slash + 1) + relative;
    std::string full;
    if (!FullPathName(joined, full) || !FileExistsWin(full)) return u"";
    return FromAcp(full);
  }

  HRESULT SaveTo(const std::string& Name) const {
    // Works on a copy: the computed relative path and the fresh target facts go to the file, not
    // into the object. Callers clear dirty_ themselves.
    ShellLinkData out = data_;
    out.RelativePath = RelativeString();
    TargetFacts(out.Path, out);
    std::string bytes;
    if (!BuildShellLink(out, bytes)) return E_INVALIDARG;
    if (!WriteWholeFileA(Name.c_str(), bytes.data(), bytes.size())) return host::LastErrorResult();
    return S_OK;
  }

  ShellLinkData data_;
  std::string file_;  // the link's own file, a full Windows name; "" when it has none
  std::optional<std::string> relative_base_;  // from SetRelativePath; unset: as loaded
  bool dirty_ = false;
};

}  // namespace

HRESULT CreateShellLinkObject(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  auto* object = new ShellLinkObject;
  // This reference holds the object during QueryInterface. Releasing it leaves the caller's
  // reference on success, and destroys the object when the interface is refused.
  object->_AddRef();
  const HRESULT hr = object->QueryInterface(riid, ppv);
  object->_Release();
  return hr;
}

}  // namespace zuv::win
