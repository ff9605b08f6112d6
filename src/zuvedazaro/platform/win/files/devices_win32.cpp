#include "zuvedazaro/platform/win/files/devices.h"
#include "zuvedazaro/platform/win/files/files_win32.h"

// On Windows "\\.\PhysicalDrive0" and "\\.\SMARTVSD" are the system's devices, opened by
// CreateFileA, and the requests go to their drivers.
namespace zuv::win {

BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, const void* lpInBuffer,
                     DWORD nInBufferSize, void* lpOutBuffer, DWORD nOutBufferSize,
                     DWORD* lpBytesReturned, void* lpOverlapped) {
  if (lpBytesReturned != nullptr) *lpBytesReturned = 0;
  if (lpOverlapped != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::DWORD done = 0;
  const BOOL ok =
      ::DeviceIoControl(SysHandle(hDevice), dwIoControlCode, const_cast<void*>(lpInBuffer),
                        nInBufferSize, lpOutBuffer, nOutBufferSize, &done, nullptr);
  if (lpBytesReturned != nullptr) *lpBytesReturned = done;
  return ok;
}

}  // namespace zuv::win
