// The record of the programs this process started through WinExec, ShellExecuteA and
// CreateProcessA, in order, for applications and tests to read: nothing on the host shows
// how a program was asked to appear or whether its starter waited for it.
// Linux only: the Windows build has the real programs and no such record (not built there).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

struct TProgramStart {
  std::string Api;          // "WinExec", "ShellExecuteA" or "CreateProcessA"
  std::string CommandLine;  // as given; for ShellExecuteA the file, then a blank and the
                            // parameters when there are any
  int32_t ShowCmd = 0;      // the show state asked for (CreateProcessA: wShowWindow under
                            // STARTF_USESHOWWINDOW, otherwise SW_SHOWNORMAL)
  bool Waited = false;      // a wait on the started process was made
  DWORD ProcessId = 0;      // 0 for a program carried out in-process
};

// The starts that succeeded since the process began or the last ClearProgramStarts.
std::vector<TProgramStart> ProgramStarts();
void ClearProgramStarts();

// For the process layer: adds a start and returns its number; marks a start as waited for.
uint64_t RecordProgramStart(TProgramStart Start);
void MarkProgramWaited(uint64_t Number);

}  // namespace zuv::win
