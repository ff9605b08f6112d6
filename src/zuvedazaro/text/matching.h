// Deciding whether a byte string matches a pattern with one "*" wildcard, or one of the items
// of a separated list. Case-insensitive comparison folds only the ASCII letters.
#pragma once

#include <string_view>

namespace zuv::kelfunction {

// True when S equals Pattern, or Pattern holds a "*" and S matches it: "*TAIL" tests the end of
// S, "HEAD*" its start, "HEAD*TAIL" both (head and tail of S may overlap: "ab" matches "ab*b").
// Only the first "*" counts (in "*a*" the last one is literal unless it is the first); "?" is
// an ordinary character.
bool InWildcardStr(std::string_view S, std::string_view Pattern, bool CaseSensitive);
// True when an item of ListText (split as DivStrToList, empty items dropped) equals S.
bool StrIn(std::string_view S, std::string_view ListText, std::string_view Sep, bool CaseSensitive);

}  // namespace zuv::kelfunction
