// The names of the atomic writer's temporaries and its failure state, shared by the hosts'
// writers. Internal: for the platform's own sources only.
#pragma once

#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// A fresh name for a temporary of the writer process Pid: ".zuvtmp-<pid>-<random>". The pid
// tells a later writer whether the one that made it is still alive.
std::string TemporaryName(long Pid);
// The writer process of a temporary named Name, or 0 when Name is no such temporary.
long WriterOfTemporary(std::string_view Name);

// A writer's first failure and whether it committed.
struct AtomicWriterStatus {
  DWORD Error = ERROR_SUCCESS;  // the first failure; later calls fail with it again
  bool Done = false;

  // Keeps Code unless an earlier failure stands and sets the last error to the one that stands;
  // false.
  bool Fail(DWORD Code) {
    if (Error == ERROR_SUCCESS) Error = Code;
    SetLastError(Error);
    return false;
  }
  // A writer that failed, or that already committed, takes nothing more.
  bool Closed() {
    if (Error != ERROR_SUCCESS) return Fail(Error), true;
    if (Done) return Fail(ERROR_INVALID_HANDLE), true;
    return false;
  }
};

}  // namespace zuv::win
