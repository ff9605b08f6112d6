// The running Windows system: its version as a short code or a display name, version tests,
// whether it is 64-bit, the computer name, the serial number of the first disk and the
// scroll-bar sizes. The answers come from the platform's system facts (settable, see
// docs/settings.md).
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;

// "osNT3", "osNT4", "os2K", "osXP", "osVista", "osWindows7", "osWindows8",
// "osWindows8 Later", "os95", "os95OSR2", "os98", "os98SE", "osME" or "osUnknown".
AnsiString GetOS();
// The display name ("Windows XP"), then for the NT platform " " and the service-pack text
// when WithServicePack and that text is not empty, then " Build: " and the low 16 bits of the
// build number when WithBuild.
AnsiString GetWindowsVersion(bool WithServicePack, bool WithBuild);
// Version at least 5.0, 5.1 and 6.0 (major greater, or equal with the minor at least as
// great); the platform family is not tested.
bool CheckWin2K();
bool CheckWinXP();
bool CheckWinVista();
// True for the 64-bit processor architectures: 6 (IA64), 7 (Alpha64), 9 (x86-64) and
// 12 (ARM64). A 64-bit system never reports itself as 32-bit.
bool IsWin64();

// GetComputerNameA with a 16-byte buffer: the NetBIOS name (first label of the host name,
// upper-cased, at most 15 bytes); empty when the call fails.
AnsiString GetLocalComputerName();
// The serial number of the first disk from its ATA identify data (words 10 to 19, the two
// bytes of each word swapped), up to the first NUL, the firmware's blanks kept. Read through
// the device table, never from a host disk; empty when the disk cannot be opened (no
// identify data is set) or the request fails.
AnsiString GetIdeSerialNumber();
// GetSystemMetrics(SM_CXVSCROLL) and GetSystemMetrics(SM_CYHSCROLL).
int32_t SysScrollBarWidth();
int32_t SysScrollBarHeight();

}  // namespace zuv::kelfunction
