// SystemParametersInfoA. Every call is recorded, in order, for applications and tests to read;
// a call whose pvParam is text (the wallpaper actions) keeps that text in the record. On
// Windows the system then carries the call out (it changes the desktop) and its result is the
// call's. On Linux, where the process must never change the host's desktop, the record is all
// that happens (nothing on the host would show it).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

inline constexpr uint32_t SPI_SETDESKWALLPAPER = 20;
inline constexpr uint32_t SPI_SETSCREENSAVEACTIVE = 17;
inline constexpr uint32_t SPIF_UPDATEINIFILE = 1;
inline constexpr uint32_t SPIF_SENDWININICHANGE = 2;

struct TParameterCall {
  uint32_t Action = 0;
  uint32_t Param = 0;  // uiParam
  std::string Text;    // pvParam as text for SPI_SETDESKWALLPAPER (empty for null)
  bool HasPointer = false;  // pvParam was not null
  uint32_t Flags = 0;  // fWinIni
};

// Records the call; returns TRUE on Linux and the system's result on Windows. pvParam is read
// only for SPI_SETDESKWALLPAPER (a NUL-terminated file name in the ANSI code page, at most 260
// bytes kept) and passed to the system as it is for other actions.
BOOL SystemParametersInfoA(uint32_t uiAction, uint32_t uiParam, void* pvParam, uint32_t fWinIni);

// The calls since the process began or the last ClearParameterCalls.
std::vector<TParameterCall> ParameterCalls();
void ClearParameterCalls();

}  // namespace zuv::win
