#include "zuvedazaro/system/processes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/vcl/dialogs.h"
#include "zuvedazaro/platform/vcl/screen.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/process/pipes.h"
#include "zuvedazaro/platform/win/process/process.h"
#include "zuvedazaro/platform/win/registry/registry.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelfunction {

namespace {

namespace win = zuv::win;

// Cuts a stream of output into lines as a string list's text is cut, across chunk borders:
// a line that arrives in two chunks is one line, and a CR LF split between chunks is one
// break.
class LineCollector {
 public:
  explicit LineCollector(rtl::TStrings* Output) : output_(Output) {}

  void Add(const char* Data, std::size_t Size) {
    const char* p = Data;
    const char* const end = Data + Size;
    if (p < end && afterCR_ && *p == '\n') ++p;  // the LF of a CR LF whose CR ended the line
    afterCR_ = false;
    while (p < end) {
      const char* stop = p;
      while (stop < end && *stop != '\r' && *stop != '\n' && *stop != '\0') ++stop;
      line_.append(p, stop);
      if (stop == end) break;
      p = stop + 1;
      if (*stop == '\0') continue;  // NUL bytes carry no text
      output_->Add(line_);
      line_.clear();
      if (*stop == '\r') {
        if (p == end) {
          afterCR_ = true;
        } else if (*p == '\n') {
          ++p;
        }
      }
    }
  }

  // The last line, when the output did not end with a break.
  void Finish() {
    if (!line_.empty()) output_->Add(line_);
    line_.clear();
  }

 private:
  rtl::TStrings* output_;
  AnsiString line_;
  bool afterCR_ = false;
};

// Shows the hourglass while it lives; then the default cursor, also when an error passes.
class HourGlass {
 public:
  HourGlass() { vcl::Screen->SetCursor(vcl::crHourGlass); }
  ~HourGlass() { vcl::Screen->SetCursor(vcl::crDefault); }
  HourGlass(const HourGlass&) = delete;
  HourGlass& operator=(const HourGlass&) = delete;
};

// Starts CmdLine in Folder (null: the caller's) with a new console, waits until it ends.
int32_t StartAndWait(const AnsiString& CmdLine, const char* Folder, int32_t ShowCmd) {
  std::string line = CmdLine;
  win::STARTUPINFOA si;
  si.dwFlags = win::STARTF_USESHOWWINDOW;
  si.wShowWindow = static_cast<win::WORD>(ShowCmd);
  win::PROCESS_INFORMATION pi;
  if (!win::CreateProcessA(nullptr, line.data(), nullptr, nullptr, win::FALSE,
                           win::CREATE_NEW_CONSOLE | win::NORMAL_PRIORITY_CLASS, nullptr, Folder,
                           &si, &pi)) {
    return 0;
  }
  const win::OwnedHandle process(pi.hProcess);
  const win::OwnedHandle thread(pi.hThread);
  win::WaitForSingleObject(process.Get(), win::INFINITE);
  return 1;
}

// The quoted Url opened through the shell's browser.
bool OpenWithShellBrowser(const AnsiString& QuotedUrl) {
  return win::ShellExecuteA(0, "", "IEXPLORE.EXE", QuotedUrl.c_str(), nullptr, win::SW_SHOWNORMAL) >
         32;
}

// The program path of the browser's open command: the text between the value's first byte
// and the first double quote followed by a blank; empty when the key, the value or the pair
// is missing.
AnsiString BrowserProgram() {
  win::HKEY key = 0;
  if (win::RegOpenKeyExA(win::HKEY_CLASSES_ROOT, "HTTP\\shell\\open\\command", 0, win::KEY_READ,
                         &key) != win::ERROR_SUCCESS) {
    return {};
  }
  std::string command;
  const bool read = win::RegQueryStringValue(key, nullptr, command) == win::ERROR_SUCCESS;
  win::RegCloseKey(key);
  if (!read) return {};
  const std::size_t pair = command.find("\" ");
  if (pair == std::string::npos || pair == 0) return {};
  return command.substr(1, pair - 1);
}

void Explorer(const AnsiString& Params) {
  win::ShellExecuteA(0, "open", "Explorer.exe", Params.c_str(), nullptr, win::SW_SHOWNORMAL);
}

}  // namespace

void RunDos(const AnsiString& Command, int32_t ShowCmd) {
  win::WinExec(("cmd /c " + Command).c_str(), static_cast<win::UINT>(ShowCmd));
}

void RunExe(const AnsiString& FileName, const AnsiString& Params) {
  const AnsiString line = Params.empty() ? FileName : FileName + " " + Params;
  win::WinExec(line.c_str(), win::SW_SHOWNORMAL);
}

void RunExe2(const AnsiString& FileName, const AnsiString& Params, int32_t ShowCmd) {
  const AnsiString file = "\"" + FileName + "\"";
  win::ShellExecuteA(0, "open", file.c_str(), Params.c_str(), nullptr, ShowCmd);
}

int32_t RunFile(const AnsiString& FileName, const AnsiString& Params) {
  return static_cast<int32_t>(
      win::ShellExecuteA(0, "open", FileName.c_str(), Params.c_str(), nullptr, win::SW_SHOWNORMAL));
}

int32_t WinExecExW(const AnsiString& CmdLine, int32_t ShowCmd) {
  const AnsiString folder = rtl::ExtractFilePath(CmdLine);
  return StartAndWait(CmdLine, folder.empty() ? nullptr : folder.c_str(), ShowCmd);
}

int32_t CmdEx(const AnsiString& CmdLine, int32_t ShowCmd) {
  return StartAndWait(CmdLine, nullptr, ShowCmd);
}

void RunDosCommand(const AnsiString& Command, rtl::TStrings* Output) {
  CaptureDosCommand(Command, Output);
}

bool CaptureDosCommand(const AnsiString& Command, rtl::TStrings* Output) {
  if (Output == nullptr) return false;
  win::SECURITY_ATTRIBUTES sa;
  sa.bInheritHandle = win::TRUE;
  win::OwnedHandle readEnd;
  win::OwnedHandle writeEnd;
  if (!win::CreatePipe(readEnd.Out(), writeEnd.Out(), &sa, 0)) return false;
  const HourGlass cursor;

  win::STARTUPINFOA si;
  si.dwFlags = win::STARTF_USESHOWWINDOW | win::STARTF_USESTDHANDLES;
  si.wShowWindow = win::SW_HIDE;
  si.hStdInput = 0;  // no input: the command reads an empty, closed input
  si.hStdOutput = writeEnd.Get();
  si.hStdError = writeEnd.Get();
  // The command line is copied whole: a long one is started, not cut or refused.
  std::string line = Command;
  win::PROCESS_INFORMATION pi;
  if (!win::CreateProcessA(nullptr, line.data(), nullptr, nullptr, win::TRUE,
                           win::NORMAL_PRIORITY_CLASS, nullptr, nullptr, &si, &pi)) {
    return false;
  }
  win::OwnedHandle process(pi.hProcess);
  win::OwnedHandle thread(pi.hThread);
  // Only the command (and what it starts) writes now, so the pipe reports its end once they
  // are done.
  writeEnd.Close();

  LineCollector lines(Output);
  std::vector<char> buffer(64 * 1024);
  // Reads whatever is waiting; false when the pipe is empty (or has no writer left).
  auto readWaiting = [&]() {
    win::DWORD waiting = 0;
    if (!win::PeekNamedPipe(readEnd.Get(), nullptr, 0, nullptr, &waiting, nullptr) ||
        waiting == 0) {
      return false;
    }
    win::DWORD got = 0;
    const auto want = static_cast<win::DWORD>(std::min<std::size_t>(waiting, buffer.size()));
    if (!win::ReadFile(readEnd.Get(), buffer.data(), want, &got, nullptr) || got == 0) {
      return false;
    }
    lines.Add(buffer.data(), got);
    return true;
  };

  // Output is taken as it arrives; once the command has ended, the pipe is read until it is
  // empty. A program the command left running in the background may keep the pipe open: it
  // is not waited for.
  const win::HANDLE waits[2] = {process.Get(), readEnd.Get()};
  while (true) {
    const win::DWORD which = win::WaitForMultipleObjects(2, waits, win::FALSE, win::INFINITE);
    if (which == win::WAIT_OBJECT_0 + 1) {
      if (!readWaiting()) {
        // Every writer is gone: the command closed its output; wait for its end.
        win::WaitForSingleObject(process.Get(), win::INFINITE);
        break;
      }
      continue;
    }
    // The command has ended (or the wait failed): what it wrote is all in the pipe now.
    while (readWaiting()) {
    }
    break;
  }
  lines.Finish();
  return true;
}

uint32_t GetProcessId(win::HWND Wnd) {
  win::DWORD pid = 0;
  if (win::GetWindowThreadProcessId(Wnd, &pid) == 0) return 0;
  return pid;
}

void KillProcess(win::HWND Wnd) {
  win::DWORD_PTR result = 0;
  win::SendMessageTimeoutA(Wnd, win::WM_CLOSE, 0, 0, win::SMTO_ABORTIFHUNG, 5000, &result);
  if (!win::IsWindow(Wnd)) return;
  const uint32_t pid = GetProcessId(Wnd);
  if (pid == 0) return;
  const win::OwnedHandle process(
      win::OpenProcess(win::PROCESS_TERMINATE | win::PROCESS_QUERY_INFORMATION, win::FALSE, pid));
  if (!process.Valid()) return;
  win::TerminateProcess(process.Get(), 0);
}

bool OpenUrl(const AnsiString& Url) {
  if (Url.find('"') != AnsiString::npos) return false;
  const AnsiString quoted = "\"" + Url + "\"";
  const AnsiString program = BrowserProgram();
  if (!program.empty() && rtl::FileExists(program)) {
    const AnsiString line = "\"" + program + "\" " + quoted;
    return win::WinExec(line.c_str(), win::SW_SHOWNORMAL) > 31;
  }
  return OpenWithShellBrowser(quoted);
}

bool OpenUrlWithIE(const AnsiString& Url) {
  if (Url.find('"') != AnsiString::npos) return false;
  return OpenWithShellBrowser("\"" + Url + "\"");
}

void OpenDir(const AnsiString& Dir, bool WithTree) {
  const AnsiString dir = AddDirChar(Dir);
  Explorer(WithTree ? "/e," + dir : dir);
}

void OpenFileDir(const AnsiString& FileName, bool WithTree) {
  Explorer((WithTree ? "/e,/select," : "/select,") + FileName);
}

AnsiString SelectPath(const AnsiString& Caption, const AnsiString& Root,
                      const AnsiString& InitialDir) {
  AnsiString root = AddDirChar(Root);
  AnsiString initial = AddDirChar(InitialDir);
  if (!initial.empty() && !rtl::DirectoryExists(initial)) initial.clear();
  // A root that names no folder leaves the dialog without one.
  if (!root.empty() && !rtl::DirectoryExists(root)) root.clear();
  AnsiString chosen;
  if (!vcl::BrowseForFolder(Caption, root, initial, chosen)) return {};
  if (!root.empty()) {
    std::string full;
    std::string rootFull;
    if (!win::FullPathName(AddDirChar(chosen), full) || !win::FullPathName(root, rootFull) ||
        !rtl::SameText(std::string_view(full).substr(0, std::min(full.size(), rootFull.size())),
                       rootFull)) {
      return {};  // the dialog cannot leave its root
    }
  }
  return AddDirChar(chosen);
}

}  // namespace zuv::kelfunction
