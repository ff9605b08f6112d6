// File attributes: read-only is the owner's write permission (setting it clears every write
// bit, clearing it gives the owner's back); hidden, system and archive live in the extended
// attribute "user.zuvedazaro.attrib" (one byte holding those bits); a name starting with "."
// is hidden as well. Where the host file system refuses extended attributes those three bits
// are not kept. A symbolic link reports its target's attributes plus
// FILE_ATTRIBUTE_REPARSE_POINT (a dangling link reports the reparse bit alone).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::win {

inline constexpr DWORD FILE_ATTRIBUTE_VOLUME = 0x08;  // the run-time library's volume-label bit
inline constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
inline constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFF;

// The attribute bits kept in the extended attribute.
inline constexpr DWORD kStoredAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Attributes of the host entry HostPath, whose own name (last component) is Name, from its
// lstat data Lst. FILE_ATTRIBUTE_NORMAL alone when no other bit applies.
DWORD HostAttributes(const std::string& HostPath, std::string_view Name, const struct stat& Lst);
// The same for an entry Name of a folder open as the descriptor DirFd whose host path is
// Folder: the extended attribute is read relative to the open folder where the host kernel
// can (no walk of the whole path per entry), through the full path otherwise.
DWORD HostAttributesAt(int DirFd, const std::string& Folder, std::string_view Name,
                       const struct stat& Lst);
// As above, reading the status itself; INVALID_FILE_ATTRIBUTES when the entry is missing.
DWORD HostAttributes(const std::string& HostPath);

// The hidden, system and archive bits stored on HostPath (following a link); 0 when none are.
DWORD StoredAttributes(const std::string& HostPath);
// Stores the hidden, system and archive bits of Attributes on HostPath (an empty set removes
// the extended attribute). False, with errno set, when the host refuses.
bool StoreAttributes(const std::string& HostPath, DWORD Attributes);

// Win32 forms on Windows names. GetFileAttributesA gives INVALID_FILE_ATTRIBUTES with
// ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing name; a symbolic link whose target
// is missing is not missing: it gives FILE_ATTRIBUTE_REPARSE_POINT (and hidden for a dot
// name). SetFileAttributesA takes the read-only, hidden, system and archive bits
// (FILE_ATTRIBUTE_NORMAL alone clears them all; other bits are ignored).
DWORD GetFileAttributesA(const char* lpFileName);
BOOL SetFileAttributesA(const char* lpFileName, DWORD dwFileAttributes);

}  // namespace zuv::win
