// Internal to the code-page topic: what the host decides (the ANSI code page without ZUV_ACP,
// the terminal's code page), in codepage_posix.cpp and codepage_win32.cpp.
#pragma once

#include <cstdint>

namespace zuv::locale {

// The environment variable Name, or null when it is not set or empty.
const char* EnvValue(const char* Name);
// The ANSI code page the host gives when ZUV_ACP names none.
uint32_t HostAnsiCodePage();

}  // namespace zuv::locale
