// The user default locale as a Windows locale identifier (LCID), taken from ZUV_LOCALE (a
// POSIX name such as de_DE or zh_CN.UTF-8, or an LCID number) or else LANG, and the ICU
// locale of an LCID. The system default locale is the user default locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zuv::locale {

inline constexpr uint32_t LOCALE_USER_DEFAULT = 0x0400;
inline constexpr uint32_t LOCALE_SYSTEM_DEFAULT = 0x0800;
inline constexpr uint32_t LCID_EN_US = 1033;

// The current user default LCID (never 0). Thread-safe.
uint32_t GetUserDefaultLCID() noexcept;
inline uint32_t GetSystemDefaultLCID() noexcept { return GetUserDefaultLCID(); }
inline uint16_t GetUserDefaultLangID() noexcept {
  return static_cast<uint16_t>(GetUserDefaultLCID() & 0xFFFF);
}
inline uint16_t GetSystemDefaultLangID() noexcept { return GetUserDefaultLangID(); }
// Sets the user default locale for the process; 0 reads it again from the environment.
// Returns false (and changes nothing) for an LCID that ICU does not know.
bool SetUserDefaultLCID(uint32_t Lcid);
// The LCID the environment asks for: ZUV_LOCALE when it is a known name or number, else LANG;
// 1033 when neither gives a known locale.
uint32_t LcidFromEnvironment();
// The LCID of a POSIX locale name (the character set and "@modifier" are ignored) or of a
// decimal or 0x-hexadecimal LCID number; "C", "POSIX" and the empty name give 1033; 0 when
// the name is unknown.
uint32_t LcidFromPosixName(std::string_view Name);

// Maps 0, LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT to the user default LCID; any other
// value is returned unchanged.
uint32_t ResolveLcid(uint32_t Locale) noexcept;
// The ICU locale name of an LCID ("zh_Hans_CN" for 2052), after ResolveLcid; "en_US" when
// ICU does not know it.
std::string IcuLocaleName(uint32_t Lcid);
// The Windows ANSI code page of a locale's language (936 for zh_CN, 950 for zh_TW, 1250 for
// Polish, 1252 for the western languages, ...).
uint32_t AnsiCodePageOfLocale(uint32_t Lcid);

}  // namespace zuv::locale
