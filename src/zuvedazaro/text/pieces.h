// The one splitting rule behind DivStrToList, IndexOfSepStr and StrIn, as a visitor over views
// into the text, so callers that only compare pieces never copy them; and trimming as a view.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace zuv::kelfunction::detail {

// Trim(S) as a view: without the leading and trailing bytes of code 32 or less.
inline std::string_view TrimmedView(std::string_view S) noexcept {
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  const auto first = std::find_if_not(S.begin(), S.end(), blank);
  const auto last = std::find_if_not(S.rbegin(), S.rend(), blank).base();
  return first < last ? std::string_view(first, last) : std::string_view();
}

// True when Trim(S) is empty.
inline bool IsBlank(std::string_view S) noexcept { return TrimmedView(S).empty(); }

// Calls Visit(piece) for each piece of S between occurrences of Sep, left to right, as if Sep
// were appended to S when S does not already end with it; empty pieces only when KeepEmpty.
// Visit returns false to stop. Returns false, visiting nothing, for a blank S (the caller then
// leaves its output as it was); an empty Sep visits nothing.
template <typename Fn>
bool ForEachPiece(std::string_view S, std::string_view Sep, bool KeepEmpty, Fn&& Visit) {
  if (IsBlank(S)) return false;
  if (Sep.empty()) return true;
  const size_t n = S.size(), m = Sep.size();
  const bool appended = !S.ends_with(Sep);
  size_t p = 0;
  // False when Visit asked to stop.
  auto emit = [&](size_t end) { return (end == p && !KeepEmpty) || Visit(S.substr(p, end - p)); };
  for (;;) {
    const size_t q = S.find(Sep, p);
    if (q == std::string_view::npos) break;
    if (!emit(q)) return true;
    p = q + m;
  }
  // Without the appended Sep, a rest shorter than a separator is dropped. With it, the next
  // occurrence may straddle the end of S; it starts no earlier than m - 1 bytes before the end,
  // so only that short tail is copied.
  if (!appended) return true;
  const size_t from = std::max(p, n >= m ? n - m + 1 : size_t{0});
  std::string tail(S.substr(from));
  tail.append(Sep);
  emit(from + tail.find(Sep));
  return true;
}

}  // namespace zuv::kelfunction::detail
