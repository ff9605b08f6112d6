// Stand-ins for the Windows programs the library starts. They win over any file of the same
// name, so a planted "cmd" in the current folder or on PATH never takes their place:
//   cmd /c TEXT        TEXT runs with /bin/sh -c (the caller's command is the job); the
//                      built-in "rmdir [/s] [/q] DIR" (also "rd") is carried out directly,
//                      never through a shell, and a malformed one is refused
//   regsvr32 [/u] [/s] FILE   the helper program zuvedazaro-regsvr32 (installed beside the
//                      library) loads the shared library FILE in a child process and calls
//                      DllRegisterServer (DllUnregisterServer with /u); exit 0, or 3, 4, 5 as
//                      regsvr32 reports a library that does not load, lacks the entry or
//                      fails in it. Without the helper the start fails (ERROR_FILE_NOT_FOUND)
//   explorer [/e,][/select,]PATH   the folder opens with xdg-open; /select, goes through the
//                      freedesktop file-manager interface (gdbus) when a session bus is there
//   iexplore URL       the web browser: $BROWSER (its first entry) or xdg-open
//   rundll32 desk.cpl,...   reports that no screen-saver settings exist (exit 1)
// A stand-in is named by the program's file name without folder (or in the Windows folders
// C:\Windows and C:\Windows\System32), any case, ".exe" optional.
// Linux only: the Windows build starts the real programs (this is not built there).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// What starting a command line comes to.
struct LaunchPlan {
  // The host program (a host path) and its arguments, when something is to be started.
  std::vector<std::string> HostArgv;
  // The work was carried out while planning; ExitCode is the program's result.
  bool Done = false;
  DWORD ExitCode = 0;
  // Text the program writes to its standard error (ends with a line break).
  std::string ErrorText;
  // Non-zero: the start fails with this Win32 error.
  DWORD StartError = 0;
};

// A stand-in run that was planned to start: the program, its arguments as given, and the host
// command that carries it out (empty when it ran in-process).
struct TStandInRun {
  std::string Program;  // "regsvr32"
  std::vector<std::string> Arguments;
  std::vector<std::string> HostArgv;
};
// The runs since the process began or the last ClearStandInRuns, in order.
std::vector<TStandInRun> StandInRuns();
void ClearStandInRuns();

// True when Program (a first token as given) names a stand-in.
bool IsStandIn(std::string_view Program);
// Plans CmdLine (whose program IsStandIn) and carries out what the stand-in does in-process.
// HostFolder is the working folder as a host path.
LaunchPlan PlanStandIn(std::string_view CmdLine, const std::string& HostFolder);

// The host path of an executable Name in the folders of the host's PATH (Name without a
// folder; found as given or without regard to case); empty when there is none.
std::string FindOnHostPath(std::string_view Name);

// The plan that opens a host path or a web address with the desktop's opener (xdg-open);
// StartError ERROR_NO_ASSOCIATION when there is none.
LaunchPlan PlanOpenWithDesktop(const std::string& Target);

}  // namespace zuv::win
