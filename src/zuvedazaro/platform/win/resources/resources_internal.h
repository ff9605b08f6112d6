// What the module reader (resources.cpp) and the host's resource updates share.
#pragma once

#include <string>

#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win::detail {

// Reads the whole file FileName (a Windows name) opened with Access; the Win32 error on
// failure (ERROR_BAD_EXE_FORMAT for a file over 4 GiB, which no PE image is).
DWORD ReadWholeFile(const char* FileName, DWORD Access, std::string& Out);
// A type or name argument as the platform reads it: a number (MAKEINTRESOURCEA or "#digits")
// or a name in the ANSI code page.
ResId ToResId(const char* P);

}  // namespace zuv::win::detail
