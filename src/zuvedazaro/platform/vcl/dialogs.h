// The dialog service: message boxes (MessageBoxA), message dialogs (MessageDlg, ShowMessage)
// and the folder dialog go to one replaceable provider. The default provider asks the host:
// on Linux through zenity when a display (DISPLAY or WAYLAND_DISPLAY) and the program are
// there; on Windows through the system's message box (a message dialog whose buttons form one
// of its sets; others are not asked) and folder browser when the window station is
// interactive. When the host cannot ask, it writes the caption and text to standard error and
// answers with the default button (the folder dialog: cancel). Applications install their own
// provider, tests a recording one. Dialogs belong on the user-interface thread; the provider is
// called on the caller's thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::vcl {

using rtl::AnsiString;

inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
inline constexpr uint32_t MB_TYPEMASK = 0xF;
inline constexpr uint32_t MB_ICONHAND = 0x10;
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONEXCLAMATION = 0x30;
inline constexpr uint32_t MB_ICONASTERISK = 0x40;
inline constexpr uint32_t MB_ICONMASK = 0xF0;
inline constexpr uint32_t MB_DEFBUTTON1 = 0x000;
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
inline constexpr uint32_t MB_DEFBUTTON3 = 0x200;
inline constexpr uint32_t MB_DEFBUTTON4 = 0x300;
inline constexpr uint32_t MB_DEFMASK = 0xF00;
inline constexpr uint32_t MB_TOPMOST = 0x40000;

inline constexpr int32_t IDOK = 1;
inline constexpr int32_t IDCANCEL = 2;
inline constexpr int32_t IDABORT = 3;
inline constexpr int32_t IDRETRY = 4;
inline constexpr int32_t IDIGNORE = 5;
inline constexpr int32_t IDYES = 6;
inline constexpr int32_t IDNO = 7;

enum TMsgDlgType : uint8_t { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn : uint8_t {
  mbYes,
  mbNo,
  mbOK,
  mbCancel,
  mbAbort,
  mbRetry,
  mbIgnore,
  mbAll,
  mbNoToAll,
  mbYesToAll,
  mbHelp
};
// A set of buttons: bit (1 << button).
using TMsgDlgButtons = uint16_t;
constexpr TMsgDlgButtons DlgButtons(std::initializer_list<TMsgDlgBtn> Buttons) {
  TMsgDlgButtons set = 0;
  for (const TMsgDlgBtn b : Buttons) set = static_cast<TMsgDlgButtons>(set | (1u << b));
  return set;
}

// Modal results; a button's result is the button's ordinal + 1 for mbOK..mbYesToAll as on
// the platform (mrOk 1 ... mrYesToAll 10).
inline constexpr int32_t mrNone = 0;
inline constexpr int32_t mrOk = 1;
inline constexpr int32_t mrCancel = 2;
inline constexpr int32_t mrAbort = 3;
inline constexpr int32_t mrRetry = 4;
inline constexpr int32_t mrIgnore = 5;
inline constexpr int32_t mrYes = 6;
inline constexpr int32_t mrNo = 7;
inline constexpr int32_t mrAll = 8;
inline constexpr int32_t mrNoToAll = 9;
inline constexpr int32_t mrYesToAll = 10;

enum class TDialogKind : uint8_t { MessageBox, MessageDlg, Folder };

// One dialog as the caller asked for it.
struct TDialogRequest {
  TDialogKind Kind = TDialogKind::MessageBox;
  AnsiString Caption;
  AnsiString Text;
  uint32_t Style = 0;                   // MessageBox: the MessageBoxA style
  TMsgDlgType DlgType = mtInformation;  // MessageDlg
  TMsgDlgButtons Buttons = 0;           // MessageDlg
  AnsiString Root;                      // Folder: the folder the user cannot leave (or empty)
  AnsiString InitialDir;                // Folder: the folder selected first (or empty)
};

// The answer: for MessageBox the IDxxx of the button, for MessageDlg the mrXxx of the button
// (mrNone when closed without one), for Folder IDOK with Folder set, or IDCANCEL.
struct TDialogAnswer {
  int32_t Result = 0;
  AnsiString Folder;
};

class TDialogProvider {
 public:
  virtual ~TDialogProvider() = default;
  virtual TDialogAnswer Ask(const TDialogRequest& Request) = 0;
};

// Installs Provider (null: the default one again) and returns the one it replaces.
std::shared_ptr<TDialogProvider> SetDialogProvider(std::shared_ptr<TDialogProvider> Provider);
// The provider that the service starts with.
std::shared_ptr<TDialogProvider> DefaultDialogProvider();
// The answer the default provider gives without a display: the default button, or cancel.
TDialogAnswer DefaultAnswer(const TDialogRequest& Request);

// The MessageBoxA style's buttons in their order, as IDxxx values (an unknown type: OK).
std::vector<int32_t> MessageBoxButtons(uint32_t Style);

// Shows a message box; hWnd, the owner, only matters to a provider that draws. A null
// caption is "Error", as on the platform.
int32_t MessageBoxA(win::HWND hWnd, const char* lpText, const char* lpCaption, uint32_t uType);
// A message dialog with the application's title as caption; returns the mrXxx of the button.
int32_t MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   int32_t HelpCtx);
// A message dialog with one OK button.
void ShowMessage(const AnsiString& Msg);
// The folder dialog; true with Folder set (a Windows path) when the user chose one.
bool BrowseForFolder(const AnsiString& Caption, const AnsiString& Root,
                     const AnsiString& InitialDir, AnsiString& Folder);

}  // namespace zuv::vcl
