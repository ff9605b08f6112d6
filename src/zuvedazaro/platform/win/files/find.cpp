#include "zuvedazaro/platform/win/files/find.h"

namespace zuv::win {

namespace {

char Fold(char C) noexcept { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 32) : C; }

// "*" and "?" with the zero-width "?" at the end of the name or before a dot; iterative, with
// one backtracking point for the last "*", so the cost is at most pattern x name.
bool MatchCore(std::string_view P, std::string_view N) noexcept {
  size_t p = 0;
  size_t n = 0;
  size_t starP = std::string_view::npos;
  size_t starN = 0;
  while (n < N.size() || p < P.size()) {
    if (p < P.size()) {
      const char pc = P[p];
      if (pc == '*') {
        starP = p++;
        starN = n;
        continue;
      }
      if (pc == '?') {
        if (n == N.size() || N[n] == '.') {
          ++p;  // matches nothing here
          continue;
        }
        ++p;
        ++n;
        continue;
      }
      if (n < N.size() && Fold(pc) == Fold(N[n])) {
        ++p;
        ++n;
        continue;
      }
    }
    if (starP != std::string_view::npos && starN < N.size()) {
      p = starP + 1;
      n = ++starN;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace

bool MatchesPattern(std::string_view Pattern, std::string_view Name) noexcept {
  if (Pattern == "*" || Pattern == "*.*") return true;
  if (Pattern.size() >= 2 && Pattern.substr(Pattern.size() - 2) == ".*") {
    if (MatchCore(Pattern, Name)) return true;
    return Name.find('.') == std::string_view::npos &&
           MatchCore(Pattern.substr(0, Pattern.size() - 2), Name);
  }
  if (!Pattern.empty() && Pattern.back() == '.' &&
      Pattern.find_first_not_of('.') != std::string_view::npos) {
    while (!Pattern.empty() && Pattern.back() == '.') Pattern.remove_suffix(1);
    return Name.find('.') == std::string_view::npos && MatchCore(Pattern, Name);
  }
  return MatchCore(Pattern, Name);
}

}  // namespace zuv::win
