// The SMART identify request of the first disk: DeviceIoControl with SMART_RCV_DRIVE_DATA on
// "\\.\PhysicalDrive0" or "\\.\SMARTVSD".
//
// On Windows both names are the system's devices (CreateFileA opens them, which needs the
// rights the system asks for) and DeviceIoControl is the system's call to their drivers.
//
// On Linux they are entries of the device table (files.h) and open as a stand-in for the
// first disk, which answers from the disk identify setting (system/sysinfo.h). Without that
// setting, opening either fails with ERROR_FILE_NOT_FOUND. Neither name ever reaches a host
// block device, and opening one (create-new included) never makes a host file.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/win/kernel/errors.h"
#include "zuvedazaro/platform/win/kernel/handles.h"

namespace zuv::win {

inline constexpr DWORD SMART_GET_VERSION = 0x00074080;
inline constexpr DWORD SMART_RCV_DRIVE_DATA = 0x0007C088;
inline constexpr uint8_t ID_CMD = 0xEC;  // ATA IDENTIFY DEVICE

// The command record (the first 32 bytes of SENDCMDINPARAMS): the buffer size at offset 0,
// the drive registers at offset 4 (features, sector count, sector number, cylinder low,
// cylinder high, drive/head, command), the drive number at offset 12.
inline constexpr DWORD kSmartCommandSize = 32;
// The reply: a 16-byte header (buffer size, driver status) and the 512 bytes of data.
inline constexpr DWORD kSmartReplySize = 16 + 512;

#ifndef _WIN32
// Puts the disk devices in the device table (done when the library loads; calling it again
// changes nothing).
void RegisterDiskDevices();
#endif

// On Linux: SMART_RCV_DRIVE_DATA with the IDENTIFY command on drive 0 writes the 528-byte reply and
// TRUE; SMART_GET_VERSION reports version 1 with drive 0 present (24 bytes). Failures:
// ERROR_INVALID_HANDLE for a handle that is no disk device, ERROR_INVALID_FUNCTION for another
// code, ERROR_INVALID_PARAMETER for a bad command record or drive, ERROR_INSUFFICIENT_BUFFER for an
// output buffer too small. On Windows: what the device's driver answers. On both, lpOverlapped must
// be null (else ERROR_INVALID_PARAMETER).
BOOL DeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, const void* lpInBuffer,
                     DWORD nInBufferSize, void* lpOutBuffer, DWORD nOutBufferSize,
                     DWORD* lpBytesReturned, void* lpOverlapped);

}  // namespace zuv::win
