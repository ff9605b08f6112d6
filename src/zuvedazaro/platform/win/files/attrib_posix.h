// The host side of attrib.h on POSIX: attributes from status data the caller already holds.
// Included only by the POSIX sources of the platform.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/files/attrib.h"

namespace zuv::win {

// Attributes of the host entry HostPath, whose own name (last component) is Name, from its
// lstat data Lst. FILE_ATTRIBUTE_NORMAL alone when no other bit applies.
DWORD HostAttributes(const std::string& HostPath, std::string_view Name, const struct stat& Lst);
// The same for an entry Name of a folder open as the descriptor DirFd whose host path is
// Folder: the extended attribute is read relative to the open folder where the host kernel
// can (no walk of the whole path per entry), through the full path otherwise.
DWORD HostAttributesAt(int DirFd, const std::string& Folder, std::string_view Name,
                       const struct stat& Lst);

}  // namespace zuv::win
