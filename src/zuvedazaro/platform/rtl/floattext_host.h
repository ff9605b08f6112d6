// Internal to floattext: what floattext.cpp asks of the host files (floattext_posix.cpp,
// floattext_win32.cpp): reading number text in the C locale, whatever locale the process has
// set, from the host's C library. Text is what floattext's grammar check left: an optional
// sign, digits with '.' as the separator, an optional exponent, NUL-ended. As strtod: out of
// range sets errno to ERANGE (an infinity when too large).
#pragma once

namespace zuv::rtl {

double CStrToDouble(const char* Text) noexcept;
long double CStrToLongDouble(const char* Text) noexcept;

}  // namespace zuv::rtl
