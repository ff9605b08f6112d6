// The host side of shortnames.h on POSIX: the folder index for a caller that has read the
// folder itself. Included only by the POSIX sources of the platform.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>

#include "zuvedazaro/platform/win/files/shortnames.h"

namespace zuv::win {

// The same for a caller that has just read the folder's entries itself: Names (without "."
// and ".."), read at ReadNs (CLOCK_REALTIME) from the folder in the state Before (its fstat
// taken before the reading). A new index is built from Names, and cached only while the
// folder has not changed since.
FolderIndexRef GetCurrentFolderIndex(const std::string& Folder, std::span<const std::string> Names,
                                     const struct stat& Before, int64_t ReadNs);

}  // namespace zuv::win
