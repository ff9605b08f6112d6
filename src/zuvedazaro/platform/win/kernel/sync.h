// Synchronisation objects through kernel handles: named and unnamed mutexes with the Win32
// ownership rules (re-entrant for the owning thread, released by ReleaseMutex, handed to the
// next waiter as abandoned when the owner is gone), and the user's private runtime folder that cross-process objects live in.
//
// A named mutex is shared by every process of the user that opens the same name (names are
// case-sensitive, as on Windows). Across processes it is an flock on a lock file in
// $XDG_RUNTIME_DIR/zuvedazaro/mutex, so the kernel releases it when the holding process dies;
// the next owner then gets WAIT_ABANDONED. A thread that ends while it owns a mutex abandons
// it in the same way. ERROR_ALREADY_EXISTS reports a name that this process has open or whose
// lock file exists; lock files are kept (the runtime folder is emptied at logout).
//
// On Windows the mutexes are the system's (names in the session's namespace, where a
// backslash separates a namespace such as "Global\\" from the name).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"
#include "zuvedazaro/platform/win/process/process.h"

namespace zuv::win {

inline constexpr DWORD WAIT_ABANDONED = 0x80;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;

// Creates the mutex lpName, or opens it when it exists (the last error is then
// ERROR_ALREADY_EXISTS, and bInitialOwner still takes it). A null or empty name makes a mutex
// of this handle alone. Returns 0 with the last error when the lock file cannot be made.
// lpMutexAttributes is ignored.
HANDLE CreateMutexA(void* lpMutexAttributes, BOOL bInitialOwner, const char* lpName);
// Opens an existing named mutex; 0 with ERROR_FILE_NOT_FOUND when there is none.
HANDLE OpenMutexA(DWORD dwDesiredAccess, BOOL bInheritHandle, const char* lpName);
// Gives up one level of ownership; FALSE with ERROR_NOT_OWNER when the calling thread does
// not own the mutex.
BOOL ReleaseMutex(HANDLE hMutex);
// Waits until the calling thread owns hMutex or dwMilliseconds have passed (INFINITE: no
// limit), blocking in the kernel rather than polling (a waiter for an owner of its own process
// first looks again for a few microseconds, the usual time an owner holds it): WAIT_OBJECT_0,
// WAIT_ABANDONED (owned, but the previous owner ended without releasing it), WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE for a handle that is not a mutex. WaitForSingleObject
// takes mutex handles as well (it takes ownership the same way, reports an abandoned mutex as
// WAIT_OBJECT_0 and looks again every few milliseconds while another owner holds it; on
// Windows it is the system's, which reports WAIT_ABANDONED as this call does).
DWORD WaitForMutex(HANDLE hMutex, DWORD dwMilliseconds);

// Linux build only (the folder of the stand-ins' cross-process objects):
// $XDG_RUNTIME_DIR/zuvedazaro/Sub (or, without XDG_RUNTIME_DIR, /tmp/zuvedazaro-UID/Sub),
// made on first use with mode 0700. Empty, with the last error set, when the folder cannot be
// made or is not a folder of the user alone (wrong owner, other users' rights, a link).
// XDG_RUNTIME_DIR is read on every call.
std::string UserRuntimeFolder(std::string_view Sub);

}  // namespace zuv::win
