#include "zuvedazaro/platform/win/process/console.h"

#include "zuvedazaro/platform/win/host/win32_api.h"

// Console control events on Windows are the system's: its handler list, its order (the last
// added first, until one returns TRUE) and its default of ending the process.
namespace zuv::win {

BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE HandlerRoutine, BOOL Add) {
  // The library's routine and the system's have the same calling convention on 64-bit Windows
  // and take and return 32-bit integers (DWORD is unsigned long there, uint32_t here).
  return ::SetConsoleCtrlHandler(reinterpret_cast<::PHANDLER_ROUTINE>(HandlerRoutine), Add);
}

}  // namespace zuv::win
