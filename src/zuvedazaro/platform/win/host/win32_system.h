// The system headers of the Windows API with the settings the library uses them with, macros
// and all. Windows .cpp files include win32_api.h, which takes the clashing macros back after
// this; only a file that needs a system header that itself uses those macros (gdiplus.h)
// includes this first, then that header, then win32_api.h. Not installed.
#pragma once

#ifndef _WIN32
#error "win32_system.h is for the Windows build only"
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef STRICT
#define STRICT
#endif
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <objbase.h>
#include <shobjidl.h>
#include <shlwapi.h>
