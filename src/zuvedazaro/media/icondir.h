// The directory of an icon or cursor file and the group form an executable keeps, as the
// unit uses them: the platform's reader (win/gdi/iconfile.h), which checks every count and
// extent against the file before use.
#pragma once

#include "zuvedazaro/platform/win/gdi/iconfile.h"

namespace zuv::kelfunction {

using win::kGroupEntrySize;
using win::kIconDirEntrySize;
using win::kIconDirHeader;
using win::kMaxGroupBytes;
using win::kMaxIconDirBytes;
using win::kMaxIconImages;
using win::MakeIconGroup;
using win::ParseIconDirectory;
using win::ParseIconGroup;
using win::TIconDirectory;
using win::TIconDirEntry;

}  // namespace zuv::kelfunction
