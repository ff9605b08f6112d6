// Internal to the system parameters (parameters.cpp): what a recorded call does on each host.
// Not part of the library's interface.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win::host {

// Carries out SystemParametersInfoA's call and gives its result and last error.
BOOL ApplyParameters(uint32_t uiAction, uint32_t uiParam, void* pvParam, uint32_t fWinIni);

}  // namespace zuv::win::host
