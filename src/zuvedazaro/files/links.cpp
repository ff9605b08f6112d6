#include "zuvedazaro/files/links.h"

#include <cstring>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::kelfunction {

namespace {

// Holds one reference of an interface and releases it when it goes.
template <class T>
class InterfaceRef {
 public:
  InterfaceRef() = default;
  ~InterfaceRef() {
    if (p_ != nullptr) p_->_Release();
  }
  InterfaceRef(const InterfaceRef&) = delete;
  InterfaceRef& operator=(const InterfaceRef&) = delete;
  void** Out() { return reinterpret_cast<void**>(&p_); }
  T* operator->() const { return p_; }

 private:
  T* p_ = nullptr;
};

// A text field up to its NUL, or its whole size when it has none.
template <size_t N>
std::string Field(const char (&Text)[N]) {
  return std::string(Text, strnlen(Text, N));
}

template <size_t N>
char* Cleared(char (&Text)[N]) {
  std::memset(Text, 0, N);
  return Text;
}

}  // namespace

bool LinkFileInfo(const AnsiString& LinkFile, LINK_FILE_INFO& Info, bool Apply) {
  using namespace zuv::win;
  if (FAILED(CoInitialize(nullptr))) return false;
  InterfaceRef<IShellLinkA> link;
  InterfaceRef<IPersistFile> file;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              link.Out())) ||
      FAILED(link->QueryInterface(IID_IPersistFile, file.Out()))) {
    return false;
  }
  // The name goes in a 260-unit buffer; a longer one is refused rather than cut, since a cut
  // name could name another file.
  const std::u16string name = locale::MultiByteToWide(locale::CP_ACP, LinkFile);
  if (name.size() >= MAX_PATH) return false;
  if (FAILED(file->Load(name.c_str(), STGM_READ)) || FAILED(link->Resolve(0, SLR_NO_UI))) {
    return false;
  }
  if (!Apply) {
    link->GetPath(Cleared(Info.FileName), MAX_PATH, nullptr, SLGP_RAWPATH);
    link->GetIconLocation(Cleared(Info.IconLocation), MAX_PATH, &Info.IconIndex);
    link->GetWorkingDirectory(Cleared(Info.WorkDirectory), MAX_PATH);
    link->GetDescription(Cleared(Info.Description), 255);
    link->GetArguments(Cleared(Info.Arguments), MAX_PATH);
    link->GetHotkey(&Info.HotKey);
    link->GetIDList(&Info.ItemIDList);
    link->GetShowCmd(&Info.ShowState);
    return true;
  }
  link->SetArguments(Field(Info.Arguments).c_str());
  link->SetDescription(Field(Info.Description).c_str());
  link->SetHotkey(Info.HotKey);
  link->SetIconLocation(Field(Info.IconLocation).c_str(), Info.IconIndex);
  // A handed-back list that was freed, or was never one, is refused by SetIDList; SetPath
  // then gives the target anyway.
  if (Info.ItemIDList != 0) link->SetIDList(Info.ItemIDList);
  link->SetPath(Field(Info.FileName).c_str());
  link->SetShowCmd(Info.ShowState);
  link->SetRelativePath(Field(Info.RelativePath).c_str(), 0);
  link->SetWorkingDirectory(Field(Info.WorkDirectory).c_str());
  return SUCCEEDED(link->Resolve(0, SLR_UPDATE));
}

AnsiString LinkTarget(const AnsiString& LinkFile) {
  LINK_FILE_INFO info{};
  if (!LinkFileInfo(LinkFile, info, false)) return "";
  win::ILFree(info.ItemIDList);
  return Field(info.FileName);
}

}  // namespace zuv::kelfunction
