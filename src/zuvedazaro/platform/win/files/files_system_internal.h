// What both hosts' system-folder code shares, for the platform's own sources only.
#pragma once

#include <string>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// Copies a module's name into Buffer of Size bytes the way GetModuleFileNameA does: a name
// that fits is copied with its NUL and its length returned (ERROR_SUCCESS); a longer one is
// cut to Size - 1 bytes plus NUL and Size returned (ERROR_INSUFFICIENT_BUFFER); Size 0 gives 0
// (ERROR_INSUFFICIENT_BUFFER). Buffer must not be null.
DWORD ModuleNameOut(const std::string& Name, char* Buffer, DWORD Size);

}  // namespace zuv::win
