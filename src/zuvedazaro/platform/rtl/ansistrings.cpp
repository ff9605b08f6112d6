/*
 * Compares and case-maps ANSI byte strings by the rules of the user default locale. Comparison
 * goes to the collator through CompareStringA, whose result is shifted so that equal becomes 0.
 * Case mapping goes to UTF-16, through ICU and back, unless plain ASCII text allows the byte-wise
 * routines of strings.h. The locale name that ICU needs comes from a process-wide table behind a
 * mutex, and each thread remembers the entry it used last, so the lock is taken only when a
 * thread's locale changes.
 */
#include "zuvedazaro/platform/rtl/ansistrings.h"

#include <unicode/ustring.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/collate.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {
namespace {

using CaseMapFn = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

struct LocaleName {
  uint32_t lcid = 0;
  std::string name;
  bool plain_ascii_case = true;  // ASCII letters map as A-Z <-> a-z
};

// The names of the locales used so far, one per LCID; never destroyed, so a pointer to one
// stays valid in every thread (the per-thread cache below holds only such a pointer, which
// needs no destructor at thread exit).
const LocaleName& InternedLocale(uint32_t Lcid) {
  static std::mutex& lock = *new std::mutex;
  // The entries are held by pointer, so growth of the vector does not move a LocaleName that a
  // thread still refers to.
  static std::vector<std::unique_ptr<LocaleName>>& names =
      *new std::vector<std::unique_ptr<LocaleName>>;
  std::lock_guard guard(lock);
  for (const auto& n : names) {
    if (n->lcid == Lcid) return *n;
  }
  auto n = std::make_unique<LocaleName>();
  n->lcid = Lcid;
  n->name = locale::IcuLocaleName(Lcid);
  // Turkish and Azerbaijani pair "i" with a dotted capital, so even pure ASCII text needs ICU
  // there.
  n->plain_ascii_case = !(n->name.starts_with("tr") || n->name.starts_with("az"));
  names.push_back(std::move(n));
  return *names.back();
}

const LocaleName& CurrentLocale() {
  static const LocaleName kNone{};
  thread_local const LocaleName* cached = nullptr;
  const uint32_t lcid = locale::GetUserDefaultLCID();
  // A change of the user locale shows up here as a different LCID on the thread's next call.
  if (cached == nullptr || cached->lcid != lcid) {
    // The first call with LCID 0 keeps the empty name, as no locale was named.
    cached = lcid == 0 ? &kNone : &InternedLocale(lcid);
  }
  return *cached;
}

bool IsAscii(std::string_view S) noexcept {
  for (char ch : S) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

AnsiString MapCase(std::string_view S, CaseMapFn Map, AnsiString (*AsciiMap)(std::string_view)) {
  const LocaleName& loc = CurrentLocale();
  uint32_t acp = locale::GetACP();
  if (loc.plain_ascii_case && locale::IsAsciiCompatible(acp) && IsAscii(S)) return AsciiMap(S);
  WideString wide = locale::MultiByteToWide(acp, S);
  // Eight spare units cover modest growth. Ten "ß" upper-cased need 20 units but get 18, so ICU
  // reports 20 and the second pass runs with 21.
  WideString mapped(wide.size() + 8, u'\0');
  for (;;) {
    // ICU functions do nothing when status already holds a failure, so each pass starts with a
    // fresh one.
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = Map(mapped.data(), static_cast<int32_t>(mapped.size()), wide.data(),
                    static_cast<int32_t>(wide.size()), loc.name.c_str(), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      mapped.resize(static_cast<size_t>(n) + 1);
      continue;
    }
    if (U_FAILURE(status)) throw EConvertError("Case mapping failed");
    mapped.resize(static_cast<size_t>(n));
    break;
  }
  return locale::WideToMultiByte(acp, mapped);
}

}  // namespace

int32_t AnsiCompareText(std::string_view S1, std::string_view S2) {
  return locale::CompareStringA(locale::LOCALE_USER_DEFAULT, locale::NORM_IGNORECASE, S1, S2) -
         locale::CSTR_EQUAL;
}

int32_t AnsiCompareStr(std::string_view S1, std::string_view S2) {
  int32_t r = locale::CompareStringA(locale::LOCALE_USER_DEFAULT, 0, S1, S2) - locale::CSTR_EQUAL;
  if (r != 0) return r;
  // The collator can call strings with different bytes equal; the byte order then decides, reduced
  // to -1, 0 or 1.
  int32_t b = CompareStr(S1, S2);
  return b < 0 ? -1 : b > 0 ? 1 : 0;
}

AnsiString AnsiUpperCase(std::string_view S) { return MapCase(S, &u_strToUpper, &UpperCase); }

AnsiString AnsiLowerCase(std::string_view S) { return MapCase(S, &u_strToLower, &LowerCase); }

}  // namespace zuv::rtl
