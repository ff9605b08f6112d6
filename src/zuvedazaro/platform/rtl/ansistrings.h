// Locale-aware comparison and case mapping of byte strings in the ANSI code page, in the user
// default locale (zuv::locale). These order text as the locale does (accents and Chinese by
// the collator), unlike CompareText/CompareStr, which compare bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

// < 0, 0, > 0 ignoring case ("a" equals "A"; "e" and "é" stay apart).
int32_t AnsiCompareText(std::string_view S1, std::string_view S2);
// < 0, 0, > 0 with case (lower case first); strings the collator finds equal are ordered by
// their bytes, so 0 means equal bytes.
int32_t AnsiCompareStr(std::string_view S1, std::string_view S2);
inline bool AnsiSameText(std::string_view S1, std::string_view S2) {
  return AnsiCompareText(S1, S2) == 0;
}
inline bool AnsiSameStr(std::string_view S1, std::string_view S2) noexcept { return S1 == S2; }

// Case mapping of the user locale (Turkish maps "i" to "İ"); the result is in the ANSI code
// page again, and its length may differ from S ("ß" upper-cases to "SS").
AnsiString AnsiUpperCase(std::string_view S);
AnsiString AnsiLowerCase(std::string_view S);

}  // namespace zuv::rtl
