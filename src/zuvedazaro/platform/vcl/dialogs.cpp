/*
 * Packs each dialog call into a TDialogRequest, passes it to the provider held in one shared slot,
 * and hands the answer's number or folder back to the caller. An empty slot stands for the
 * standard provider, which tries the host's own dialogs and otherwise writes to standard error and
 * takes DefaultAnswer. The slot's lock covers only reading or swapping the pointer, not the dialog
 * itself. The button lists and mappings at the top also serve the host-specific dialog code.
 */
#include "zuvedazaro/platform/vcl/dialogs.h"

#include <iostream>
#include <mutex>

#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/vcl/dialogs_internal.h"

namespace zuv::vcl {

namespace dialogs_internal {

const char* ButtonLabel(int32_t Id) {
  switch (Id) {
    case IDOK:
      return "OK";
    case IDCANCEL:
      return "Cancel";
    case IDABORT:
      return "Abort";
    case IDRETRY:
      return "Retry";
    case IDIGNORE:
      return "Ignore";
    case IDYES:
      return "Yes";
    case IDNO:
      return "No";
    default:
      return "?";
  }
}

// Indexed by TMsgDlgBtn, so the order must follow that enum from mbYes, 0, to mbHelp, 10. The
// zenity code finds a pressed extra button by comparing its printed label with these strings, so
// they must stay distinct.
const char* const kDlgButtonNames[11] = {"Yes",       "No",         "OK",     "Cancel",
                                         "Abort",     "Retry",      "Ignore", "All",
                                         "No to All", "Yes to All", "Help"};

// The buttons of a message dialog in the platform's order, as TMsgDlgBtn values.
std::vector<TMsgDlgBtn> DlgButtonList(TMsgDlgButtons Buttons) {
  std::vector<TMsgDlgBtn> list;
  // Walks the ordinals upwards, so the order in which the caller built the set does not matter:
  // {mbCancel, mbOK} is 8 | 4 = 12 and lists mbOK, then mbCancel.
  for (int b = mbYes; b <= mbHelp; ++b) {
    if ((Buttons & (1u << b)) != 0) list.push_back(static_cast<TMsgDlgBtn>(b));
  }
  return list;
}

// The modal result of a message-dialog button (mbHelp closes nothing: mrNone).
int32_t DlgResult(TMsgDlgBtn Button) {
  // Mapped case by case because the results do not follow the ordinals throughout: mbYes is 0 and
  // gives 6, mbOK is 2 and gives 1.
  switch (Button) {
    case mbYes:
      return mrYes;
    case mbNo:
      return mrNo;
    case mbOK:
      return mrOk;
    case mbCancel:
      return mrCancel;
    case mbAbort:
      return mrAbort;
    case mbRetry:
      return mrRetry;
    case mbIgnore:
      return mrIgnore;
    case mbAll:
      return mrAll;
    case mbNoToAll:
      return mrNoToAll;
    case mbYesToAll:
      return mrYesToAll;
    case mbHelp:
      break;
  }
  return mrNone;
}

// The platform's default button of a message dialog: OK, else Yes, else the first one.
TMsgDlgBtn DefaultDlgButton(TMsgDlgButtons Buttons) {
  if ((Buttons & (1u << mbOK)) != 0) return mbOK;
  if ((Buttons & (1u << mbYes)) != 0) return mbYes;
  const auto list = DlgButtonList(Buttons);
  // An empty set gives mbOK, which also keeps front() from running on an empty list.
  return list.empty() ? mbOK : list.front();
}

}  // namespace dialogs_internal

using namespace dialogs_internal;

namespace {

class TStandardProvider : public TDialogProvider {
 public:
  TDialogAnswer Ask(const TDialogRequest& Request) override {
    TDialogAnswer answer;
    // False means the host showed nothing, so the request is logged and answered without a user. A
    // folder request gets a fixed phrase because BrowseForFolder leaves Text unset.
    if (AskHostDialog(Request, answer)) return answer;
    std::cerr << Request.Caption << ": "
              << (Request.Kind == TDialogKind::Folder ? "(choose a folder: no display, cancelled)"
                                                      : Request.Text)
              << std::endl;
    return DefaultAnswer(Request);
  }
};

struct ProviderSlot {
  std::mutex Lock;
  std::shared_ptr<TDialogProvider> Provider;
};

ProviderSlot& Slot() {
  // Allocated once and never deleted, so a dialog raised while statics are being destroyed still
  // finds a live mutex.
  static ProviderSlot* slot = new ProviderSlot();
  return *slot;
}

TDialogAnswer Ask(const TDialogRequest& Request) {
  // The pointer is copied under the lock and called after it is released. The copy keeps the
  // provider alive if another thread replaces it meanwhile, and the provider may itself call
  // SetDialogProvider or open a dialog without deadlocking.
  std::shared_ptr<TDialogProvider> provider;
  {
    ProviderSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.Lock);
    provider = slot.Provider;
  }
  if (!provider) provider = DefaultDialogProvider();
  return provider->Ask(Request);
}

}  // namespace

std::shared_ptr<TDialogProvider> SetDialogProvider(std::shared_ptr<TDialogProvider> Provider) {
  ProviderSlot& slot = Slot();
  std::lock_guard<std::mutex> guard(slot.Lock);
  std::shared_ptr<TDialogProvider> old = std::move(slot.Provider);
  slot.Provider = std::move(Provider);
  // The caller never gets null, so passing the result back in later restores the earlier
  // behaviour.
  return old ? old : DefaultDialogProvider();
}

std::shared_ptr<TDialogProvider> DefaultDialogProvider() {
  static const std::shared_ptr<TDialogProvider>* standard =
      new std::shared_ptr<TDialogProvider>(std::make_shared<TStandardProvider>());
  return *standard;
}

std::vector<int32_t> MessageBoxButtons(uint32_t Style) {
  // Icon and default-button bits are masked off: 0x124 (MB_YESNO, question icon, second button)
  // leaves 4 and gives IDYES, IDNO.
  switch (Style & MB_TYPEMASK) {
    case MB_OKCANCEL:
      return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
      return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
      return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
      return {IDYES, IDNO};
    case MB_RETRYCANCEL:
      return {IDRETRY, IDCANCEL};
    default:
      return {IDOK};
  }
}

TDialogAnswer DefaultAnswer(const TDialogRequest& Request) {
  switch (Request.Kind) {
    case TDialogKind::MessageBox: {
      const auto buttons = MessageBoxButtons(Request.Style);
      // The default-button bits become a zero-based index: 0x124 & 0xF00 is 0x100, shifted to 1,
      // so IDNO. An index past the last button, such as MB_DEFBUTTON3 with two buttons, falls back
      // to the first.
      const std::size_t index = (Request.Style & MB_DEFMASK) >> 8;
      return TDialogAnswer{index < buttons.size() ? buttons[index] : buttons.front(), {}};
    }
    case TDialogKind::MessageDlg:
      return TDialogAnswer{DlgResult(DefaultDlgButton(Request.Buttons)), {}};
    case TDialogKind::Folder:
      break;
  }
  return TDialogAnswer{IDCANCEL, {}};
}

int32_t MessageBoxA(win::HWND /*hWnd*/, const char* lpText, const char* lpCaption, uint32_t uType) {
  TDialogRequest request;
  request.Kind = TDialogKind::MessageBox;
  request.Text = lpText != nullptr ? lpText : "";
  request.Caption = lpCaption != nullptr ? lpCaption : "Error";
  request.Style = uType;
  return Ask(request).Result;
}

int32_t MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons,
                   int32_t /*HelpCtx*/) {
  TDialogRequest request;
  request.Kind = TDialogKind::MessageDlg;
  request.Caption = Application->Title();
  request.Text = Msg;
  request.DlgType = DlgType;
  request.Buttons = Buttons;
  return Ask(request).Result;
}

void ShowMessage(const AnsiString& Msg) { MessageDlg(Msg, mtCustom, DlgButtons({mbOK}), 0); }

bool BrowseForFolder(const AnsiString& Caption, const AnsiString& Root,
                     const AnsiString& InitialDir, AnsiString& Folder) {
  TDialogRequest request;
  request.Kind = TDialogKind::Folder;
  request.Caption = Caption;
  request.Root = Root;
  request.InitialDir = InitialDir;
  const TDialogAnswer answer = Ask(request);
  // Folder is written only on success, so the caller's earlier value survives a cancel or an empty
  // path.
  if (answer.Result != IDOK || answer.Folder.empty()) return false;
  Folder = answer.Folder;
  return true;
}

}  // namespace zuv::vcl
