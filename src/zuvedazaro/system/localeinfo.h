// Locale values of the operating system: one value of the system default locale by its LCTYPE
// number, and its decimal separator.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

// GetLocaleInfoA for the system default locale (0x800) and LCType with room for 19 bytes
// including the NUL; empty when the call fails, also for values of 19 bytes or more.
rtl::AnsiString GetLocaleInformation(uint32_t LCType);
// GetLocaleInformation(14), LOCALE_SDECIMAL: "." or "," for most locales.
rtl::AnsiString GetDecimalSeparator();

}  // namespace zuv::kelfunction
