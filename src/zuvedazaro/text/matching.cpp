#include "zuvedazaro/text/matching.h"

#include <algorithm>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/text/pieces.h"

namespace zuv::kelfunction {

namespace {

bool Same(std::string_view A, std::string_view B, bool CaseSensitive) {
  return CaseSensitive ? A == B : rtl::SameText(A, B);
}

// The first K bytes of S, or all of S when it is shorter (the copy rule).
std::string_view Head(std::string_view S, size_t K) { return S.substr(0, K); }
// The last K bytes of S, or all of S when it is shorter.
std::string_view Tail(std::string_view S, size_t K) {
  return S.substr(S.size() - std::min(K, S.size()));
}

}  // namespace

bool InWildcardStr(std::string_view S, std::string_view Pattern, bool CaseSensitive) {
  if (Same(S, Pattern, CaseSensitive)) return true;
  const size_t star = Pattern.find('*');
  if (star == std::string_view::npos) return false;
  const size_t k = Pattern.size() - 1;
  if (star == 0) return Same(Tail(S, k), Pattern.substr(1), CaseSensitive);
  if (Pattern.back() == '*') return Same(Head(S, k), Pattern.substr(0, k), CaseSensitive);
  const std::string_view after = Pattern.substr(star + 1);
  return Same(Head(S, star), Pattern.substr(0, star), CaseSensitive) &&
         Same(Tail(S, after.size()), after, CaseSensitive);
}

bool StrIn(std::string_view S, std::string_view ListText, std::string_view Sep,
           bool CaseSensitive) {
  bool found = false;
  detail::ForEachPiece(ListText, Sep, false, [&](std::string_view item) {
    found = Same(item, S, CaseSensitive);
    return !found;
  });
  return found;
}

}  // namespace zuv::kelfunction
