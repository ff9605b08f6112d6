// What both hosts' file functions of the run-time library share, for the platform's own sources
// only.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/win/files/files_time.h"

namespace zuv::rtl::detail {

// A file time in UTC as a local DOS date and time (date in the high word), as FileAge returns
// it; -1 when it cannot be converted.
int32_t LocalDosAge(const win::FILETIME& Utc);

}  // namespace zuv::rtl::detail
