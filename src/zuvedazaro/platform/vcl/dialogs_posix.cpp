// The default provider's dialogs on Linux: zenity, when there is a display and the program.
#include <cstdlib>
#include <string>
#include <vector>

#include "zuvedazaro/platform/vcl/dialogs_internal.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/process/programs.h"

namespace zuv::vcl::dialogs_internal {

namespace {

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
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

}  // namespace

bool AskHostDialog(const TDialogRequest& Request, TDialogAnswer& Answer) {
  if (!HasDisplay()) return false;
  const std::string zenity = win::FindOnHostPath("zenity");
  TDialogAnswer answer;
  if (zenity.empty() || !AskZenity(zenity, Request, answer)) return false;
  Answer = answer;
  return true;
}

}  // namespace zuv::vcl::dialogs_internal
