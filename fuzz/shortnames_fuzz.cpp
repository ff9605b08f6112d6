// Fuzzes the 8.3 alias index and the wildcard matcher: the input is a folder's names (split at
// NUL bytes) and a pattern (the last piece). Every alias is a valid 8.3 name, unique in the
// folder and unlike every entry's own name, and finds its entry again; the pattern matches an
// entry's name or alias without hanging.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/shortnames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::win;
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  std::vector<std::string> pieces;
  for (size_t start = 0; start <= input.size();) {
    const size_t end = std::min(input.find('\0', start), input.size());
    pieces.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  const std::string pattern = pieces.back();
  pieces.pop_back();
  // A folder holds each name once and never "", "." or "..".
  std::set<std::string> unique;
  std::vector<std::string> names;
  for (std::string& p : pieces) {
    if (p.empty() || p == "." || p == ".." || p.size() > 255 || !unique.insert(p).second) continue;
    names.push_back(std::move(p));
  }
  const FolderIndex index(names);
  std::set<std::string> uppers;
  for (const std::string& n : names) uppers.insert(zuv::rtl::UpperCase(n));
  std::set<std::string> aliases;
  for (const std::string& n : names) {
    const std::string alias = index.ShortName(n);
    if (!IsShortName(alias)) std::abort();
    if (IsShortName(n)) {
      if (alias != n) std::abort();
      continue;
    }
    if (!aliases.insert(alias).second || uppers.count(alias) != 0) std::abort();
    if (index.Find(alias) != n) std::abort();
    (void)(MatchesPattern(pattern, n) || MatchesPattern(pattern, alias));
  }
  return 0;
}
