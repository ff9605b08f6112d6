#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zuvedazaro/platform/rtl/floattext_host.h"

namespace zuv::rtl {
namespace {

_locale_t CLocale() {
  static const _locale_t loc = _create_locale(LC_ALL, "C");
  return loc;
}

}  // namespace

double CStrToDouble(const char* Text) noexcept { return _strtod_l(Text, nullptr, CLocale()); }

// The C run-time has no long double reader that takes a locale, and the run-time's own
// (__mingw_strtold) reads the separator of the process's LC_NUMERIC: the '.' is given to it
// as that separator.
long double CStrToLongDouble(const char* Text) noexcept {
  const char* point = std::localeconv()->decimal_point;
  if (point == nullptr || std::strcmp(point, ".") == 0 || std::strchr(Text, '.') == nullptr) {
    return __mingw_strtold(Text, nullptr);
  }
  try {
    std::string local(Text);
    local.replace(local.find('.'), 1, point);
    return __mingw_strtold(local.c_str(), nullptr);
  } catch (...) {  // no memory for the copy: read it as a double
    return _strtod_l(Text, nullptr, CLocale());
  }
}

}  // namespace zuv::rtl
