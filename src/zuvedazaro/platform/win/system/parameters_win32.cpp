#include <cstring>
#include <string>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/system/parameters.h"
#include "zuvedazaro/platform/win/system/parameters_internal.h"

// The system's API after every other header (see win32_api.h).
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win::host {

// The system carries the call out. The wallpaper's file name is text in the library's code
// page, so it goes to the wide call; every other action passes pvParam as it is.
BOOL ApplyParameters(uint32_t uiAction, uint32_t uiParam, void* pvParam, uint32_t fWinIni) {
  if (uiAction == SPI_SETDESKWALLPAPER && pvParam != nullptr) {
    const char* text = static_cast<const char*>(pvParam);
    std::u16string wide =
        locale::MultiByteToWide(locale::CP_ACP, std::string_view(text, ::strnlen(text, 260)));
    return ::SystemParametersInfoW(uiAction, uiParam, reinterpret_cast<wchar_t*>(wide.data()),
                                   fWinIni)
               ? TRUE
               : FALSE;
  }
  return ::SystemParametersInfoA(uiAction, uiParam, pvParam, fWinIni) ? TRUE : FALSE;
}

}  // namespace zuv::win::host
