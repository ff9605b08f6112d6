// The default provider's dialogs on Windows: the system's own message box and folder browser,
// when the process's window station is interactive (a service has none to show them on).
#include <cwchar>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/vcl/dialogs_internal.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::vcl::dialogs_internal {

namespace {

std::wstring Wide(std::string_view Bytes) {
  const rtl::WideString w = locale::MultiByteToWide(locale::CP_ACP, Bytes);
  return std::wstring(w.begin(), w.end());
}

std::string Narrow(const wchar_t* Text) {
  const std::u16string_view w(reinterpret_cast<const char16_t*>(Text), std::wcslen(Text));
  return std::string(locale::WideToMultiByte(locale::CP_ACP, w));
}

// Whether dialogs can be shown: the window station is visible (not a service's).
bool Interactive() {
  ::HWINSTA station = ::GetProcessWindowStation();
  ::USEROBJECTFLAGS flags{};
  ::DWORD needed = 0;
  if (station == nullptr ||
      !::GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof(flags), &needed)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

// The message-box type showing exactly the buttons of a message dialog (mbHelp aside), or -1
// when no message box has that set. The box's IDxxx answers equal the buttons' mrXxx results.
int32_t BoxTypeOf(TMsgDlgButtons Buttons) {
  const TMsgDlgButtons set = static_cast<TMsgDlgButtons>(Buttons & ~(1u << mbHelp));
  struct Pair {
    TMsgDlgButtons Set;
    uint32_t Type;
  };
  static const Pair kPairs[] = {
      {DlgButtons({mbOK}), MB_OK},
      {0, MB_OK},
      {DlgButtons({mbOK, mbCancel}), MB_OKCANCEL},
      {DlgButtons({mbAbort, mbRetry, mbIgnore}), MB_ABORTRETRYIGNORE},
      {DlgButtons({mbYes, mbNo, mbCancel}), MB_YESNOCANCEL},
      {DlgButtons({mbYes, mbNo}), MB_YESNO},
      {DlgButtons({mbRetry, mbCancel}), MB_RETRYCANCEL},
  };
  for (const Pair& p : kPairs) {
    if (p.Set == set) return static_cast<int32_t>(p.Type);
  }
  return -1;
}

uint32_t IconOf(TMsgDlgType Type) {
  switch (Type) {
    case mtWarning:
      return MB_ICONEXCLAMATION;
    case mtError:
      return MB_ICONHAND;
    case mtInformation:
      return MB_ICONASTERISK;
    case mtConfirmation:
      return MB_ICONQUESTION;
    case mtCustom:
      break;
  }
  return 0;
}

// The default button's MB_DEFBUTTONn for a message dialog shown as box type Type.
uint32_t DefaultButtonOf(TMsgDlgButtons Buttons, uint32_t Type) {
  const std::vector<int32_t> ids = MessageBoxButtons(Type);
  const int32_t wanted = DlgResult(DefaultDlgButton(Buttons));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == wanted) return static_cast<uint32_t>(i) << 8;
  }
  return MB_DEFBUTTON1;
}

int CALLBACK BrowseCallback(::HWND Window, ::UINT Message, ::LPARAM, ::LPARAM Data) {
  if (Message == BFFM_INITIALIZED && Data != 0) {
    // BFFM_SETSELECTIONW (WM_USER + 103; the shield takes WM_USER back for the library).
    constexpr ::UINT kSetSelectionW = 0x0400 + 103;
    ::SendMessageW(Window, kSetSelectionW, 1, Data);
  }
  return 0;
}

bool BrowseFolder(const TDialogRequest& R, TDialogAnswer& Answer) {
  const ::HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::wstring title = Wide(R.Caption);
  const std::wstring initial = Wide(R.InitialDir);
  ::LPITEMIDLIST root = nullptr;
  if (!R.Root.empty()) {
    const std::wstring root_name = Wide(R.Root);
    if (::SHParseDisplayName(root_name.c_str(), nullptr, &root, 0, nullptr) < 0) root = nullptr;
  }
  ::BROWSEINFOW info{};
  info.pidlRoot = root;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = initial.empty() ? 0 : reinterpret_cast<::LPARAM>(initial.c_str());
  ::LPITEMIDLIST chosen = ::SHBrowseForFolderW(&info);
  Answer = TDialogAnswer{IDCANCEL, {}};
  if (chosen != nullptr) {
    wchar_t path[32768];
    if (::SHGetPathFromIDListEx(chosen, path, 32768, 0)) Answer = TDialogAnswer{IDOK, Narrow(path)};
    ::CoTaskMemFree(chosen);
  }
  if (root != nullptr) ::CoTaskMemFree(root);
  if (com >= 0) ::CoUninitialize();  // S_OK or S_FALSE: this call initialised it
  return true;
}

}  // namespace

bool AskHostDialog(const TDialogRequest& Request, TDialogAnswer& Answer) {
  if (!Interactive()) return false;
  const std::wstring caption = Wide(Request.Caption);
  const std::wstring text = Wide(Request.Text);
  switch (Request.Kind) {
    case TDialogKind::MessageBox: {
      const int answer = ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), Request.Style);
      if (answer == 0) return false;
      Answer = TDialogAnswer{answer, {}};
      return true;
    }
    case TDialogKind::MessageDlg: {
      const int32_t type = BoxTypeOf(Request.Buttons);
      if (type < 0) return false;  // no message box has these buttons
      const uint32_t style = static_cast<uint32_t>(type) | IconOf(Request.DlgType) |
                             DefaultButtonOf(Request.Buttons, static_cast<uint32_t>(type));
      const int answer = ::MessageBoxW(nullptr, text.c_str(), caption.c_str(), style);
      if (answer == 0) return false;
      Answer = TDialogAnswer{answer, {}};  // IDxxx and mrXxx are the same numbers
      return true;
    }
    case TDialogKind::Folder:
      return BrowseFolder(Request, Answer);
  }
  return false;
}

}  // namespace zuv::vcl::dialogs_internal
