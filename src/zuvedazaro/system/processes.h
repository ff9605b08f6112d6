// Starting programs, documents and console commands, capturing a console command's output,
// opening web addresses and folders, and the folder dialog. The starters go through the
// platform's process layer: command lines follow the Windows rules and the Windows programs
// named here (cmd, explorer, the browser) are the platform's stand-ins.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// Starts "cmd /c " + Command without waiting.
void RunDos(const AnsiString& Command, int32_t ShowCmd);
// Starts FileName (not quoted), followed by one blank and Params when Params is not empty,
// without waiting.
void RunExe(const AnsiString& FileName, const AnsiString& Params);
// Opens FileName (quoted) with Params through the shell, without waiting.
void RunExe2(const AnsiString& FileName, const AnsiString& Params, int32_t ShowCmd);
// Opens FileName with Params through the shell (documents open in their associated
// program); the shell's result: above 32 on success, an error code of 32 or less otherwise.
int32_t RunFile(const AnsiString& FileName, const AnsiString& Params);
// Starts CmdLine in the folder part of CmdLine (the text up to its last backslash or colon;
// the caller's current folder when there is none) and waits until it ends. 1 when it was
// started (whatever its exit code), 0 when it could not be.
int32_t WinExecExW(const AnsiString& CmdLine, int32_t ShowCmd);
// As WinExecExW, in the caller's current folder.
int32_t CmdEx(const AnsiString& CmdLine, int32_t ShowCmd);

// Runs the console command Command hidden and appends every line it writes to standard output
// and standard error to Output, as it arrives. Lines are cut at CR, LF and CR LF wherever the
// chunks of output happen to end (a line that arrives in two chunks is one line); a last line
// without a break counts; NUL bytes are dropped. The command's standard input is empty and
// closed. Returns once the command has ended and everything in the pipe has been read. Shows
// the hourglass cursor meanwhile and the default cursor afterwards. Appends nothing when the
// command cannot be started (or Output is null). Errors of Output (a sorted list refusing
// duplicates) pass through, with the pipe closed and the cursor reset.
void RunDosCommand(const AnsiString& Command, rtl::TStrings* Output);
// RunDosCommand that tells whether the command was started (false: nothing was appended).
bool CaptureDosCommand(const AnsiString& Command, rtl::TStrings* Output);

// The identifier of the process that made the window Wnd; 0 for an invalid window.
uint32_t GetProcessId(win::HWND Wnd);
// Asks the window Wnd to close (WM_CLOSE, giving up after 5 seconds or when it hangs); when
// it still exists then, kills its process with exit code 0. A process that cannot be opened
// is left running.
void KillProcess(win::HWND Wnd);

// Opens Url in the browser that the registry names: the default value of
// HKEY_CLASSES_ROOT\HTTP\shell\open\command is expected to start with a quoted program
// path followed by a blank; when that file exists, it is started with the quoted Url as its
// only argument (the value's own arguments are not used). Otherwise as OpenUrlWithIE. False,
// starting nothing, when Url holds a double quote; else whether the browser started.
bool OpenUrl(const AnsiString& Url);
// False, starting nothing, when Url holds a double quote; otherwise opens the quoted Url with
// the browser ("IEXPLORE.EXE" through the shell) and returns whether it started.
bool OpenUrlWithIE(const AnsiString& Url);
// Opens Dir (with a trailing backslash added) in the file explorer; WithTree asks for the
// folder tree ("/e,").
void OpenDir(const AnsiString& Dir, bool WithTree);
// Opens the folder of FileName in the file explorer with the file selected.
void OpenFileDir(const AnsiString& FileName, bool WithTree);

// Lets the user choose a folder: the dialog opens on InitialDir when it is an existing folder
// and cannot leave Root when Root is an existing folder. The chosen folder with a trailing
// backslash, or an empty string on cancel.
AnsiString SelectPath(const AnsiString& Caption, const AnsiString& Root,
                      const AnsiString& InitialDir);

}  // namespace zuv::kelfunction
