// What the shared dialog code and the host's own dialogs (dialogs_posix.cpp: zenity;
// dialogs_win32.cpp: the system's message box and folder browser) share. Not installed.
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/vcl/dialogs.h"

namespace zuv::vcl::dialogs_internal {

// The label of a message-box button IDxxx ("?" for another value).
const char* ButtonLabel(int32_t Id);
// The labels of the message-dialog buttons, indexed by TMsgDlgBtn.
extern const char* const kDlgButtonNames[11];
// The buttons of a message dialog in the platform's order.
std::vector<TMsgDlgBtn> DlgButtonList(TMsgDlgButtons Buttons);
// The modal result of a message-dialog button (mbHelp closes nothing: mrNone).
int32_t DlgResult(TMsgDlgBtn Button);
// The platform's default button of a message dialog: OK, else Yes, else the first one.
TMsgDlgBtn DefaultDlgButton(TMsgDlgButtons Buttons);

// Asks through the host's own dialogs; false (Answer untouched) when the host can show none
// (no display, no dialog program), and the standard provider then answers without asking.
bool AskHostDialog(const TDialogRequest& Request, TDialogAnswer& Answer);

}  // namespace zuv::vcl::dialogs_internal
