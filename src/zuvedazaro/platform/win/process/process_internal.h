// What both hosts' process starters share, for the platform's own sources only.
#pragma once

#include <string>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win::detail {

// WinExec's result for a program that started.
inline constexpr UINT kWinExecStarted = 33;

// WinExec's result for a start that failed with Error: a missing file or folder as such, no
// memory as 0, anything else as a bad format.
inline UINT WinExecFailure(DWORD Error) {
  switch (Error) {
    case ERROR_FILE_NOT_FOUND:
      return ERROR_FILE_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
      return ERROR_PATH_NOT_FOUND;
    case ERROR_NOT_ENOUGH_MEMORY:
      return 0;
    default:
      return ERROR_BAD_FORMAT;
  }
}

// ShellExecuteA's checks of the verb and file: File is the file to open (a name in double
// quotes taken as the name inside them) and 0 is returned, or the result for a verb other than
// "open" (SE_ERR_NOASSOC) or an empty file (SE_ERR_FNF).
inline HINSTANCE ShellExecuteFile(const char* Operation, const char* FileName, std::string& File) {
  const std::string verb = Operation != nullptr ? Operation : "";
  if (!verb.empty() && !rtl::SameText(verb, "open")) return SE_ERR_NOASSOC;
  File = FileName != nullptr ? FileName : "";
  if (File.size() >= 2 && File.front() == '"' && File.back() == '"') {
    File = File.substr(1, File.size() - 2);
  }
  return File.empty() ? SE_ERR_FNF : 0;
}

}  // namespace zuv::win::detail
