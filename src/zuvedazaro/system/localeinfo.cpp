/*
 * Reads text values of the system default locale through a small fixed buffer.
 */
#include "zuvedazaro/system/localeinfo.h"

#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/localeinfo.h"

namespace zuv::kelfunction {

rtl::AnsiString GetLocaleInformation(uint32_t LCType) {
  char buf[19];
  const int32_t n =
      locale::GetLocaleInfoA(locale::LOCALE_SYSTEM_DEFAULT, LCType, buf, static_cast<int32_t>(sizeof buf));
  if (n <= 0) return {};
  // The returned count includes the terminating NUL: "," reports 2 and yields one byte.
  return rtl::AnsiString(buf, static_cast<size_t>(n - 1));
}

rtl::AnsiString GetDecimalSeparator() { return GetLocaleInformation(locale::LOCALE_SDECIMAL); }

}  // namespace zuv::kelfunction
