// The dialog service: the replaceable provider, the answers given without a display, and the
// questions put to zenity when there is one.
#include "zuvedazaro/platform/vcl/dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/vcl/recording_dialogs.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/vcl/application.h"

#ifdef _WIN32
#include <atomic>
#include <thread>

#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::vcl {
namespace {

namespace fs = std::filesystem;

// Queues three answers and makes five calls, so it also shows what the provider returns once the
// script has run out. Answers are used up in the order they were queued, and requests are kept in
// call order, which is why r[0] to r[4] can be matched to the calls by position.
TEST(DialogService, TheInstalledProviderSeesEveryRequestAndAnswers) {
  // MessageDlg takes no caption argument, so this title has to turn up as the caption of the
  // second request.
  Application->SetTitle("Dialog Test");
  {
    // Constructing the object is enough to install it, as no SetDialogProvider call follows. The
    // inner scope ends this recorder before the second one below is made.
    zuv::test::RecordingDialogs dialogs;
    dialogs.Answer({IDNO, {}});
    dialogs.Answer({mrCancel, {}});
    dialogs.Answer({IDOK, "C:\\chosen\\"});
    EXPECT_EQ(MessageBoxA(0, "text", "cap", MB_YESNO | MB_ICONQUESTION), IDNO);
    EXPECT_EQ(MessageDlg("sure?", mtConfirmation, DlgButtons({mbOK, mbCancel}), 0), mrCancel);
    AnsiString folder;
    EXPECT_TRUE(BrowseForFolder("Pick", "C:\\", "C:\\start\\", folder));
    EXPECT_EQ(folder, "C:\\chosen\\");
    // Without a scripted answer the default one: a null caption is "Error".
    EXPECT_EQ(MessageBoxA(0, nullptr, nullptr, MB_OK), IDOK);
    ShowMessage("hello");

    const auto& r = dialogs.Requests();
    // Fatal on purpose: the lines below index up to r[4] and would read past the end of a shorter
    // list.
    ASSERT_EQ(r.size(), 5u);
    EXPECT_EQ(r[0].Kind, TDialogKind::MessageBox);
    EXPECT_EQ(r[0].Text, "text");
    EXPECT_EQ(r[0].Caption, "cap");
    EXPECT_EQ(r[0].Style, MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(r[1].Kind, TDialogKind::MessageDlg);
    EXPECT_EQ(r[1].Caption, "Dialog Test");
    EXPECT_EQ(r[1].DlgType, mtConfirmation);
    EXPECT_EQ(r[1].Buttons, DlgButtons({mbOK, mbCancel}));
    EXPECT_EQ(r[2].Kind, TDialogKind::Folder);
    EXPECT_EQ(r[2].Caption, "Pick");
    EXPECT_EQ(r[2].Root, "C:\\");
    EXPECT_EQ(r[2].InitialDir, "C:\\start\\");
    EXPECT_EQ(r[3].Caption, "Error");
    // The null text reaches the provider as an empty string, so a provider sees no null here.
    EXPECT_EQ(r[3].Text, "");
    EXPECT_EQ(r[4].Text, "hello");
    EXPECT_EQ(r[4].Buttons, DlgButtons({mbOK}));
  }
  // A folder answer without a folder is no choice.
  zuv::test::RecordingDialogs dialogs;
  dialogs.Answer({IDOK, {}});
  // The starting value shows that a refused choice leaves the caller's variable alone and does not
  // clear it.
  AnsiString folder = "kept";
  EXPECT_FALSE(BrowseForFolder("Pick", "", "", folder));
  EXPECT_EQ(folder, "kept");
}

// Follows the installed provider through each swap. Making the recorder installs it, passing null
// brings the default back and returns the recorder's provider, and passing that one again returns
// the default.
TEST(DialogService, SetDialogProviderReturnsTheOneItReplaces) {
  auto recording = std::make_shared<zuv::test::RecordingDialogs>();
  const auto mine = SetDialogProvider(nullptr);  // back to the default, handing back mine
  EXPECT_NE(mine, DefaultDialogProvider());
  EXPECT_EQ(SetDialogProvider(mine), DefaultDialogProvider());
  // The recorder goes while its provider is the installed one and mine still refers to that
  // provider. The next call must nevertheless find the default in place, so the recorder's end has
  // to undo its installation.
  recording.reset();
  EXPECT_EQ(SetDialogProvider(nullptr), DefaultDialogProvider());
}

// Calls DefaultAnswer directly with hand-made requests, so no provider or display is involved. A
// message box answers with the button its style marks as default, a message dialog picks from its
// button set, and a folder request is cancelled.
TEST(DialogService, DefaultAnswersAreTheDefaultButtonOrCancel) {
  struct BoxCase {
    uint32_t Style;
    int32_t Answer;
  };
  // The low four bits of a style choose the buttons and the MB_DEFBUTTON bits the position among
  // them. MB_YESNOCANCEL with MB_DEFBUTTON2 gives the second of Yes, No, Cancel, which is IDNO.
  const BoxCase boxes[] = {
      {MB_OK, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNOCANCEL | MB_DEFBUTTON2, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_YESNO | MB_DEFBUTTON3, IDYES},  // no third button: the first
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
      {MB_RETRYCANCEL, IDRETRY},
      {0xE | MB_DEFBUTTON4, IDOK},  // an unknown type has an OK button
  };
  for (const BoxCase& c : boxes) {
    TDialogRequest r;
    r.Kind = TDialogKind::MessageBox;
    r.Style = c.Style;
    EXPECT_EQ(DefaultAnswer(r).Result, c.Answer) << std::hex << c.Style;
  }
  struct DlgCase {
    TMsgDlgButtons Buttons;
    int32_t Answer;
  };
  // The order within the set does not matter: OK wins over Yes and No, Yes over No, Cancel over
  // Abort, and Ignore over Help. An empty set counts as OK.
  const DlgCase dlgs[] = {
      {DlgButtons({mbYes, mbNo, mbOK}), mrOk},
      {DlgButtons({mbNo, mbYes}), mrYes},
      {DlgButtons({mbAbort, mbCancel}), mrCancel},
      {DlgButtons({mbHelp, mbIgnore}), mrIgnore},
      {0, mrOk},
  };
  for (const DlgCase& c : dlgs) {
    TDialogRequest r;
    r.Kind = TDialogKind::MessageDlg;
    r.Buttons = c.Buttons;
    EXPECT_EQ(DefaultAnswer(r).Result, c.Answer) << c.Buttons;
  }
  TDialogRequest folder;
  folder.Kind = TDialogKind::Folder;
  EXPECT_EQ(DefaultAnswer(folder).Result, IDCANCEL);
}

#ifndef _WIN32
// Linux: the default provider asks through zenity when there is a display, else it writes to
// standard error.
// Sets an environment variable (or removes it, for null) for the lifetime of the object.
class EnvVar {
 public:
  // The old value is copied into old_ before the change, because the pointer from getenv may no
  // longer be valid after setenv. had_ keeps a variable that was unset apart from one that was
  // empty.
  EnvVar(const char* Name, const char* Value) : name_(Name) {
    const char* old = std::getenv(Name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    if (Value != nullptr) {
      setenv(Name, Value, 1);
    } else {
      unsetenv(Name);
    }
  }
  // Puts back the value found at construction, or removes the variable if there was none. Two
  // objects for one name must therefore end in reverse order of creation, as locals and members
  // do.
  ~EnvVar() {
    if (had_) {
      setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

TEST(DialogService, WithoutADisplayTheTextGoesToStandardError) {
  // Both the X11 and the Wayland variable are removed, so that the display of the machine running
  // the tests is not found.
  EnvVar display("DISPLAY", nullptr);
  EnvVar wayland("WAYLAND_DISPLAY", nullptr);
  SetDialogProvider(nullptr);
  ::testing::internal::CaptureStderr();
  // The second button of Yes, No, Cancel is No, so the unattended answer checked below is IDNO.
  const int32_t answer = MessageBoxA(0, "disk is full", "Saver", MB_YESNOCANCEL | MB_DEFBUTTON2);
  AnsiString folder;
  const bool chose = BrowseForFolder("Where?", "", "", folder);
  // This ends the capture, so both dialogs have to run before it.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answer, IDNO);
  EXPECT_FALSE(chose);
  EXPECT_NE(err.find("Saver: disk is full"), std::string::npos) << err;
  EXPECT_NE(err.find("Where?: (choose a folder"), std::string::npos) << err;
}

// A display and a zenity on PATH that records its arguments and answers as told.
class ZenityTest : public ::testing::Test {
 protected:
  // The script writes one argument to a line, prints ZOUT and exits with ZCODE. The single >
  // truncates the file, so args describes the latest run only.
  void SetUp() override {
    bin_ = drive_.Host("fakebin");
    fs::create_directories(bin_);
    const fs::path script = bin_ / "zenity";
    std::ofstream(script) << "#!/bin/sh\n"
                          << "printf '%s\\n' \"$@\" > " << (bin_ / "args").string() << "\n"
                          << "printf '%s' \"$ZOUT\"\nexit \"$ZCODE\"\n";
    // The shell script needs the execute bit to be started by name through PATH.
    fs::permissions(script, fs::perms::owner_all);
    SetDialogProvider(nullptr);
  }
  // Sets what the next zenity run prints and returns. The values travel through the environment,
  // which the child process inherits, and stay until the next Reply.
  void Reply(int Code, const std::string& Out) {
    setenv("ZCODE", std::to_string(Code).c_str(), 1);
    setenv("ZOUT", Out.c_str(), 1);
  }
  std::vector<std::string> Args() const {
    std::ifstream in(bin_ / "args");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Compares whole arguments, so "--title=Edit" would not match "--title=Editor".
  bool Has(const std::string& Arg) const {
    for (const auto& a : Args()) {
      if (a == Arg) return true;
    }
    return false;
  }

  // Member order matters: pathVar_ is built from drive_ and path_, so both come first. Destruction
  // runs backwards, so PATH and DISPLAY are restored before drive_ goes.
  zuv::test::TempDrive drive_;
  fs::path bin_;
  EnvVar display_{"DISPLAY", ":77"};
  std::string path_ = std::getenv("PATH");
  // The fake folder comes first in PATH, so its zenity is found before an installed one, while the
  // other programs stay reachable.
  EnvVar pathVar_{"PATH", (drive_.Host("fakebin").string() + ":" + path_).c_str()};
};

TEST_F(ZenityTest, MessageBoxButtonsMapToZenitysButtons) {
  Reply(0, "");
  EXPECT_EQ(MessageBoxA(0, "<b>save?</b>", "Editor", MB_YESNOCANCEL), IDYES);
  EXPECT_TRUE(Has("--question"));
  EXPECT_TRUE(Has("--ok-label=Yes"));
  EXPECT_TRUE(Has("--extra-button=No"));
  EXPECT_TRUE(Has("--cancel-label=Cancel"));
  EXPECT_TRUE(Has("--title=Editor"));
  EXPECT_TRUE(Has("--no-markup"));  // the text is shown as it is
  EXPECT_TRUE(Has("--text=<b>save?</b>"));
  // Exit code 1 stands for two answers: with the extra button's label printed it is that button,
  // and with no output it is Cancel. The line break after the label must be ignored.
  Reply(1, "No\n");
  EXPECT_EQ(MessageBoxA(0, "save?", "Editor", MB_YESNOCANCEL), IDNO);
  Reply(1, "");
  EXPECT_EQ(MessageBoxA(0, "save?", "Editor", MB_YESNOCANCEL), IDCANCEL);
  Reply(0, "");
  EXPECT_EQ(MessageBoxA(0, "done", "Editor", MB_OK), IDOK);
  EXPECT_TRUE(Has("--info"));
  Reply(1, "");
  // With only Yes and No there is no Cancel button, so exit code 1 without output has to mean No.
  EXPECT_EQ(MessageDlg("go on?", mtConfirmation, DlgButtons({mbYes, mbNo}), 0), mrNo);
}

// Checks the path mapping both ways: C:\data goes out as the host folder, with a final slash so
// that it names the folder to start in, and the host path that comes back is turned into
// C:\data\sub.
TEST_F(ZenityTest, TheFolderDialogAnswersWithAWindowsPath) {
  fs::create_directories(drive_.Host("data/sub"));
  Reply(0, drive_.Host("data/sub").string() + "\n");
  AnsiString folder;
  ASSERT_TRUE(BrowseForFolder("Pick", "", "C:\\data", folder));
  EXPECT_EQ(folder, "C:\\data\\sub");
  EXPECT_TRUE(Has("--directory"));
  EXPECT_TRUE(Has("--filename=" + drive_.Host("data").string() + "/"));
  Reply(1, "");
  EXPECT_FALSE(BrowseForFolder("Pick", "", "", folder));
}
#else
// Windows: the default provider shows the system's message box. A second thread finds it by
// its caption and presses No, as a user would.
TEST(DialogService, TheSystemMessageBoxAnswersWithThePressedButton) {
  SetDialogProvider(nullptr);
  // Atomic because the presser thread writes it while this thread is blocked in MessageBoxA.
  std::atomic<bool> shown{false};
  std::thread presser([&] {
    // The box may not exist yet when the thread starts, so it is looked for up to 1000 times with
    // a 10 ms pause between tries, about ten seconds.
    for (int i = 0; i < 1000; ++i) {
      ::HWND box = ::FindWindowW(L"#32770", L"Saver (system)");
      if (box != nullptr) {
        shown = true;
        ::PostMessageW(box, 0x0111 /* WM_COMMAND */, IDNO, 0);
        return;
      }
      ::Sleep(10);
    }
  });
  const int32_t answer = MessageBoxA(0, "disk is full", "Saver (system)", MB_YESNOCANCEL);
  presser.join();
  EXPECT_TRUE(shown);
  EXPECT_EQ(answer, IDNO);
  // A message dialog shows the message box of its buttons: its answer is the button's mrXxx.
  Application->SetTitle("Dlg (system)");
  // This caption differs from the first one, so the search cannot hit the earlier box.
  std::thread presser2([&] {
    for (int i = 0; i < 1000; ++i) {
      ::HWND box = ::FindWindowW(L"#32770", L"Dlg (system)");
      if (box != nullptr) {
        ::PostMessageW(box, 0x0111 /* WM_COMMAND */, IDRETRY, 0);
        return;
      }
      ::Sleep(10);
    }
  });
  EXPECT_EQ(MessageDlg("again?", mtWarning, DlgButtons({mbRetry, mbCancel}), 0), mrRetry);
  presser2.join();
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::vcl
