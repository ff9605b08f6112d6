#include "zuvedazaro/platform/win/process/pipes.h"

#include "zuvedazaro/platform/win/host/win32_api.h"

// Pipes on Windows are the system's anonymous pipes; ReadFile, WriteFile and CloseHandle on
// them are the system's calls as well. A wait on a read end is the process layer's (the system
// never signals a pipe).
namespace zuv::win {

BOOL CreatePipe(HANDLE* hReadPipe, HANDLE* hWritePipe, SECURITY_ATTRIBUTES* lpPipeAttributes,
                DWORD nSize) {
  if (hReadPipe == nullptr || hWritePipe == nullptr) {
    ::SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ::SECURITY_ATTRIBUTES sa{};
  if (lpPipeAttributes != nullptr) {
    sa = {sizeof(::SECURITY_ATTRIBUTES), lpPipeAttributes->lpSecurityDescriptor,
          lpPipeAttributes->bInheritHandle};
  }
  ::HANDLE r = nullptr;
  ::HANDLE w = nullptr;
  if (!::CreatePipe(&r, &w, lpPipeAttributes != nullptr ? &sa : nullptr, nSize)) return FALSE;
  *hReadPipe = reinterpret_cast<HANDLE>(r);
  *hWritePipe = reinterpret_cast<HANDLE>(w);
  ::SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL PeekNamedPipe(HANDLE hNamedPipe, void* lpBuffer, DWORD nBufferSize, DWORD* lpBytesRead,
                   DWORD* lpTotalBytesAvail, DWORD* lpBytesLeftThisMessage) {
  ::DWORD read = 0;
  ::DWORD avail = 0;
  ::DWORD left = 0;
  if (!::PeekNamedPipe(reinterpret_cast<::HANDLE>(hNamedPipe), lpBuffer, nBufferSize, &read, &avail,
                       &left)) {
    return FALSE;
  }
  if (lpBytesRead != nullptr) *lpBytesRead = read;
  if (lpTotalBytesAvail != nullptr) *lpTotalBytesAvail = avail;
  if (lpBytesLeftThisMessage != nullptr) *lpBytesLeftThisMessage = left;
  ::SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zuv::win
