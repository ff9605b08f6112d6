// One-wildcard patterns and separated-list membership, exact or ASCII case-insensitive.
#include "zuvedazaro/text/matching.h"

#include <gtest/gtest.h>

namespace kf = zuv::kelfunction;

namespace {

struct WildCase {
  const char *S, *Pattern;
  bool CaseSensitive, Expected;
};

TEST(InWildcardStr, MatchesPrefixSuffixAndBoth) {
  const WildCase cases[] = {
      {"readme.TXT", "*.txt", false, true},
      {"readme.TXT", "*.txt", true, false},
      {"ab", "ab*b", true, true},       // head and tail overlap
      {"xabcx", "*abc*", true, false},  // only the first "*" is a wildcard
      {"xabc*", "*abc*", true, true},
      {"", "*", true, true},
      {"", "a*", true, false},
      {"abc", "abc", true, true},
      {"abd", "abc", true, false},
      {"", "", true, true},
      {"ABC", "abc", false, true},
      {"abcdef", "ab*", true, true},
      {"xbcdef", "ab*", true, false},
      {"a", "ab*", true, false},
      {"azzzz", "a*z", true, true},
      {"azzzy", "a*z", true, false},
      {"AbZ", "a*z", false, true},
      {"anything", "*", true, true},
      {"a?c", "a?c", true, true},
      {"abc", "a?c", true, false},  // "?" is literal
      {"short", "*longer-than-s", true, false},
      {"\xC4\xE3", "\xE4\xE3", false, false},  // bytes >= 128 never fold
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::InWildcardStr(c.S, c.Pattern, c.CaseSensitive), c.Expected)
        << "'" << c.S << "' ~ '" << c.Pattern << "' cs=" << c.CaseSensitive;
  }
}

struct ListCase {
  const char *S, *List, *Sep;
  bool CaseSensitive, Expected;
};

TEST(StrIn, FindsAnItemOfTheList) {
  const ListCase cases[] = {
      {"b", "a;b;c", ";", true, true},
      {"B", "a;b;c", ";", true, false},
      {"B", "a;b;c", ";", false, true},
      {"", "a;;b", ";", false, false},  // empty items are dropped
      {"", "", ";", false, false},
      {"a", "", ";", false, false},
      {"a", "   ", ";", false, false},
      {"c", "a;b;c", ";", true, true},  // the last item without a closing separator
      {"a b", "a b::c", "::", true, true},
      {"b ", "a; b ;c", ";", true, false},  // items are not trimmed
      {"a", "a", "", true, false},          // an empty separator gives no items
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kf::StrIn(c.S, c.List, c.Sep, c.CaseSensitive), c.Expected)
        << "'" << c.S << "' in '" << c.List << "'";
  }
}

}  // namespace
