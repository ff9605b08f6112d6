// Console control events: SetConsoleCtrlHandler over the host's interrupt and termination
// signals. SIGINT (Ctrl+C) arrives as CTRL_C_EVENT, SIGQUIT (Ctrl+\) as CTRL_BREAK_EVENT,
// SIGTERM and SIGHUP as CTRL_CLOSE_EVENT.
//
// As on Windows, the handlers run on a thread of their own, the last one added first, until
// one returns TRUE; when none does (or none is installed), the process ends as the signal
// would end it. On Windows this is the system's SetConsoleCtrlHandler over the console's own
// events.
#pragma once

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

inline constexpr DWORD CTRL_C_EVENT = 0;
inline constexpr DWORD CTRL_BREAK_EVENT = 1;
inline constexpr DWORD CTRL_CLOSE_EVENT = 2;

using PHANDLER_ROUTINE = BOOL (*)(DWORD dwCtrlType);

// Adds (Add TRUE) or removes one registration of HandlerRoutine. A null routine with Add TRUE
// ignores Ctrl+C from now on, with FALSE restores its handling. FALSE with
// ERROR_INVALID_PARAMETER when removing a routine that is not registered.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add);

}  // namespace zuv::win
