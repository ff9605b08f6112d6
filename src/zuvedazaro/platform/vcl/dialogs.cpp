#include "zuvedazaro/platform/vcl/dialogs.h"

#include <cstdlib>
#include <iostream>
#include <mutex>

#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/process/programs.h"

namespace zuv::vcl {

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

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

constexpr const char* kDlgButtonNames[] = {"Yes",       "No",         "OK",     "Cancel",
                                           "Abort",     "Retry",      "Ignore", "All",
                                           "No to All", "Yes to All", "Help"};

// The buttons of a message dialog in the platform's order, as TMsgDlgBtn values.
std::vector<TMsgDlgBtn> DlgButtonList(TMsgDlgButtons Buttons) {
  std::vector<TMsgDlgBtn> list;
  for (int b = mbYes; b <= mbHelp; ++b) {
    if ((Buttons & (1u << b)) != 0) list.push_back(static_cast<TMsgDlgBtn>(b));
  }
  return list;
}

// The modal result of a message-dialog button (mbHelp closes nothing: mrNone).
int32_t DlgResult(TMsgDlgBtn Button) {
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
  return list.empty() ? mbOK : list.front();
}

// Runs zenity with Argv: its exit code (-1 when it could not start) and, in Out, what it
// printed without the closing line break.
int RunZenity(const std::vector<std::string>& Argv, std::string& Out) {
  const int code = win::RunHostProgram(Argv, &Out);
  while (!Out.empty() && (Out.back() == '\n' || Out.back() == '\r')) Out.pop_back();
  return code;
}

// Asks through zenity; false when it could not be started.
bool AskZenity(const std::string& Zenity, const TDialogRequest& R, TDialogAnswer& Answer) {
  std::vector<std::string> argv{Zenity};
  std::vector<std::string> labels;  // the buttons in order, for results by label
  std::vector<int32_t> results;
  if (R.Kind == TDialogKind::Folder) {
    argv.insert(argv.end(), {"--file-selection", "--directory", "--title=" + R.Caption});
    win::HostPath start;
    if (!R.InitialDir.empty() && win::ResolvePath(R.InitialDir, start) && start.Exists) {
      argv.push_back("--filename=" + start.Path + "/");
    }
    std::string out;
    const int code = RunZenity(argv, out);
    if (code < 0) return false;
    const std::string shown = code == 0 ? win::HostToWinPath(out) : std::string();
    Answer = shown.empty() ? TDialogAnswer{IDCANCEL, {}} : TDialogAnswer{IDOK, shown};
    return true;
  }
  if (R.Kind == TDialogKind::MessageBox) {
    for (const int32_t id : MessageBoxButtons(R.Style)) {
      labels.push_back(ButtonLabel(id));
      results.push_back(id);
    }
  } else {
    for (const TMsgDlgBtn b : DlgButtonList(R.Buttons == 0 ? DlgButtons({mbOK}) : R.Buttons)) {
      if (b == mbHelp) continue;
      labels.push_back(kDlgButtonNames[b]);
      results.push_back(DlgResult(b));
    }
  }
  if (labels.empty()) {
    labels.push_back("OK");
    results.push_back(R.Kind == TDialogKind::MessageBox ? IDOK : mrOk);
  }
  if (labels.size() == 1) {
    argv.push_back("--info");
    argv.push_back("--ok-label=" + labels[0]);
  } else {
    argv.push_back("--question");
    argv.push_back("--ok-label=" + labels[0]);
    argv.push_back("--cancel-label=" + labels.back());
    for (std::size_t i = 1; i + 1 < labels.size(); ++i)
      argv.push_back("--extra-button=" + labels[i]);
  }
  argv.push_back("--title=" + R.Caption);
  argv.push_back("--no-markup");
  argv.push_back("--text=" + R.Text);
  std::string out;
  const int code = RunZenity(argv, out);
  if (code < 0) return false;
  Answer.Result = code == 0 ? results.front() : results.back();
  // An extra button answers with its label on standard output.
  for (std::size_t i = 1; i + 1 < labels.size(); ++i) {
    if (out == labels[i]) Answer.Result = results[i];
  }
  return true;
}

class TStandardProvider : public TDialogProvider {
 public:
  TDialogAnswer Ask(const TDialogRequest& Request) override {
    if (HasDisplay()) {
      const std::string zenity = win::FindOnHostPath("zenity");
      TDialogAnswer answer;
      if (!zenity.empty() && AskZenity(zenity, Request, answer)) return answer;
    }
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
  static ProviderSlot* slot = new ProviderSlot();
  return *slot;
}

TDialogAnswer Ask(const TDialogRequest& Request) {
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
  return old ? old : DefaultDialogProvider();
}

std::shared_ptr<TDialogProvider> DefaultDialogProvider() {
  static const std::shared_ptr<TDialogProvider>* standard =
      new std::shared_ptr<TDialogProvider>(std::make_shared<TStandardProvider>());
  return *standard;
}

std::vector<int32_t> MessageBoxButtons(uint32_t Style) {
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
  if (answer.Result != IDOK || answer.Folder.empty()) return false;
  Folder = answer.Folder;
  return true;
}

}  // namespace zuv::vcl
