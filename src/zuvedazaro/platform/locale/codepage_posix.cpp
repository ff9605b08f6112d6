#include <string_view>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/codepage_host.h"

// On Linux the code pages follow the POSIX locale of the environment.
namespace zuv::locale {
namespace {

// The POSIX locale the environment names: the first set one of LC_ALL, LC_CTYPE, LANG.
const char* LocaleFromEnvironment() {
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    if (const char* v = EnvValue(var)) return v;
  }
  return nullptr;
}

}  // namespace

uint32_t HostAnsiCodePage() {
  const char* locale = LocaleFromEnvironment();
  return locale != nullptr ? CodePageOfPosixLocale(locale) : 1252;
}

uint32_t TerminalCodePage() {
  const char* locale = LocaleFromEnvironment();
  if (locale == nullptr) return CP_UTF8;
  const std::string_view name(locale);
  return name == "C" || name == "POSIX" ? CP_UTF8 : CodePageOfPosixLocale(name);
}

uint32_t ArgumentCodePage() { return TerminalCodePage(); }

}  // namespace zuv::locale
