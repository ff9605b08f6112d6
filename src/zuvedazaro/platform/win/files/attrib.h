// File attributes. On Windows they are the system's own (GetFileAttributesW,
// SetFileAttributesW), and a "host path" below is a Windows name; a symbolic link reports the
// link's own attributes with FILE_ATTRIBUTE_REPARSE_POINT.
//
// On Linux: read-only is the owner's write permission (setting it clears every write
// bit, clearing it gives the owner's back); hidden, system and archive live in the extended
// attribute "user.zuvedazaro.attrib" (one byte holding those bits); a name starting with "."
// is hidden as well. Where the host file system refuses extended attributes those three bits
// are not kept. A symbolic link reports its target's attributes plus
// FILE_ATTRIBUTE_REPARSE_POINT (a dangling link reports the reparse bit alone).
#pragma once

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

// The attributes of the host entry HostPath, as GetFileAttributesA reports them;
// INVALID_FILE_ATTRIBUTES when the entry is missing.
DWORD HostAttributes(const std::string& HostPath);

// The hidden, system and archive bits stored on HostPath (following a link); 0 when none are.
DWORD StoredAttributes(const std::string& HostPath);
// Stores the hidden, system and archive bits of Attributes on HostPath (an empty set removes
// the extended attribute on Linux), leaving read-only as it is. False when the host refuses,
// with errno set on Linux and the last error on Windows.
bool StoreAttributes(const std::string& HostPath, DWORD Attributes);

// Win32 forms on Windows names (on Windows, the system's calls). GetFileAttributesA gives
// INVALID_FILE_ATTRIBUTES with ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND for a missing name;
// on Linux a symbolic link whose target is missing is not missing: it gives
// FILE_ATTRIBUTE_REPARSE_POINT (and hidden for a dot name). SetFileAttributesA takes the
// read-only, hidden, system and archive bits (FILE_ATTRIBUTE_NORMAL alone clears them all;
// other bits are ignored).
DWORD GetFileAttributesA(const char* lpFileName);
BOOL SetFileAttributesA(const char* lpFileName, DWORD dwFileAttributes);

}  // namespace zuv::win
