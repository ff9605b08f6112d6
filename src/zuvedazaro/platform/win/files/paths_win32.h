// Names between the library and the system on Windows, besides the single names of
// files_win32.h (WideName, NarrowName): lists of names and the Win32 buffer convention for a
// name handed back. Internal: included only by the Windows sources of the platform.
#pragma once

#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

// A list of names, each ending in NUL and the list in a second NUL, as UTF-16 in the same
// form; null gives an empty list (a lone NUL pair).
std::wstring WideNameList(const char* List);

// Copies Text with its NUL into Buffer with the Win32 size convention: the length without the
// NUL, or the size needed with the NUL (Buffer untouched) when Size is too small or Buffer null.
DWORD CopyNameOut(const std::string& Text, DWORD Size, char* Buffer) noexcept;

}  // namespace zuv::win
