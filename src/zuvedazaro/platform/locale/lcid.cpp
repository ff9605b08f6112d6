/*
 * Turns locale names and numbers into LCIDs, and LCIDs into ICU names and ANSI code pages. One
 * atomic holds the user default for the whole process: the first reader fills it from the
 * environment, and a later set replaces it. ResolveLcid maps the default placeholders to that
 * value, so the ICU name and code page lookups accept them too. A name that cannot be parsed
 * becomes 0, which makes the environment lookup try its next variable.
 */
#include "zuvedazaro/platform/locale/lcid.h"

#include <unicode/uloc.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::locale {
namespace {

// 0 until first use, so the environment is read lazily.
std::atomic<uint32_t> g_user_lcid{0};

bool KnownLcid(uint32_t Lcid) {
  if (Lcid == 0 || Lcid > 0xFFFFF) return false;
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = uloc_getLocaleForLCID(Lcid, name, sizeof name, &status);
  return U_SUCCESS(status) && len > 0;
}

const char* EnvValue(const char* Name) {
  const char* v = std::getenv(Name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

}  // namespace

uint32_t LcidFromPosixName(std::string_view Name) {
  if (Name.empty() || Name == "C" || Name == "POSIX" || Name.starts_with("C.") ||
      Name.starts_with("POSIX.")) {
    return LCID_EN_US;
  }
  // A leading digit means an LCID number. The hexadecimal prefix becomes "$" for the parser, so
  // "0x407" is read as "$407" and gives 1031. The range check comes before the cast to 32 bits,
  // which could otherwise wrap a large number into a valid one.
  if (std::isdigit(static_cast<unsigned char>(Name[0]))) {
    int64_t n = 0;
    const bool hex = Name.starts_with("0x") || Name.starts_with("0X");
    rtl::AnsiString text(hex ? "$" : "");
    text += hex ? Name.substr(2) : Name;
    if (!rtl::TryStrToInt64(text, n) || n <= 0 || n > 0xFFFFF) return 0;
    return KnownLcid(static_cast<uint32_t>(n)) ? static_cast<uint32_t>(n) : 0;
  }
  // "zh_CN.UTF-8" is cut to "zh_CN"; without a '.' or '@' the whole name stays.
  std::string_view base = Name.substr(0, Name.find_first_of(".@"));
  if (base.empty() || base.size() >= ULOC_FULLNAME_CAPACITY) return 0;
  // ICU needs a terminated string, which a view does not promise.
  std::string id(base);
  return uloc_getLCID(id.c_str());
}

uint32_t LcidFromEnvironment() {
  for (const char* var : {"ZUV_LOCALE", "LANG"}) {
    if (const char* v = EnvValue(var)) {
      uint32_t lcid = LcidFromPosixName(v);
      if (lcid != 0) return lcid;
    }
  }
  return LCID_EN_US;
}

uint32_t GetUserDefaultLCID() noexcept {
  uint32_t lcid = g_user_lcid.load(std::memory_order_acquire);
  if (lcid != 0) return lcid;
  // Parsing allocates strings and may throw, which must not leave a noexcept function.
  try {
    lcid = LcidFromEnvironment();
  } catch (...) {
    lcid = LCID_EN_US;
  }
  uint32_t expected = 0;
  // Another thread may have set it meanwhile; its value wins.
  if (!g_user_lcid.compare_exchange_strong(expected, lcid, std::memory_order_acq_rel)) {
    // The failed exchange has put the winner's value into expected.
    return expected;
  }
  return lcid;
}

bool SetUserDefaultLCID(uint32_t Lcid) {
  if (Lcid == 0) Lcid = LcidFromEnvironment();
  if (!KnownLcid(Lcid)) return false;
  g_user_lcid.store(Lcid, std::memory_order_release);
  return true;
}

uint32_t ResolveLcid(uint32_t Locale) noexcept {
  if (Locale == 0 || Locale == LOCALE_USER_DEFAULT || Locale == LOCALE_SYSTEM_DEFAULT) {
    return GetUserDefaultLCID();
  }
  return Locale;
}

std::string IcuLocaleName(uint32_t Lcid) {
  char name[ULOC_FULLNAME_CAPACITY];
  UErrorCode status = U_ZERO_ERROR;
  int32_t len = uloc_getLocaleForLCID(ResolveLcid(Lcid), name, sizeof name, &status);
  // The length is used below because ICU leaves out the NUL when the name exactly fills the
  // buffer.
  if (U_FAILURE(status) || len <= 0) return "en_US";
  return std::string(name, static_cast<size_t>(len));
}

uint32_t AnsiCodePageOfLocale(uint32_t Lcid) {
  Lcid = ResolveLcid(Lcid);
  char lang[ULOC_LANG_CAPACITY] = {};
  char country[ULOC_COUNTRY_CAPACITY] = {};
  char script[ULOC_SCRIPT_CAPACITY] = {};
  std::string name = IcuLocaleName(Lcid);
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(name.c_str(), lang, sizeof lang, &status);
  uloc_getCountry(name.c_str(), country, sizeof country, &status);
  uloc_getScript(name.c_str(), script, sizeof script, &status);
  // ICU calls do nothing once status holds a failure, so one check covers all three.
  if (U_FAILURE(status)) return 1252;
  std::string_view l(lang);
  if (l == "zh") {
    std::string_view c(country), s(script);
    // Either the script or the country is enough: zh_Hant_TW gives 950, zh_Hans_CN gives 936.
    if (s == "Hant" || c == "TW" || c == "HK" || c == "MO") return 950;
    return 936;
  }
  struct Entry {
    const char* lang;
    uint32_t cp;
  };
  static constexpr Entry kTable[] = {
      {"ja", 932},  {"ko", 949},  {"th", 874},  {"cs", 1250}, {"pl", 1250}, {"hu", 1250},
      {"sk", 1250}, {"sl", 1250}, {"hr", 1250}, {"ro", 1250}, {"sq", 1250}, {"bs", 1250},
      {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
      {"kk", 1251}, {"el", 1253}, {"tr", 1254}, {"az", 1254}, {"he", 1255}, {"ar", 1256},
      {"fa", 1256}, {"ur", 1256}, {"et", 1257}, {"lv", 1257}, {"lt", 1257}, {"vi", 1258},
  };
  for (const Entry& e : kTable) {
    if (l == e.lang) return e.cp;
  }
  return 1252;
}

}  // namespace zuv::locale
