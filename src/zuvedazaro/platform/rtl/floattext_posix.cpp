/*
 * Reads number text through the C library under a "C" locale object, created on the first call and
 * then shared by both readers.
 */
#include <locale.h>

#include <cstdlib>

#include "zuvedazaro/platform/rtl/floattext_host.h"

namespace zuv::rtl {
namespace {

locale_t CLocale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

}  // namespace

double CStrToDouble(const char* Text) noexcept { return strtod_l(Text, nullptr, CLocale()); }

long double CStrToLongDouble(const char* Text) noexcept {
  return strtold_l(Text, nullptr, CLocale());
}

}  // namespace zuv::rtl
