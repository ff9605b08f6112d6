// Searching, counting, cutting and building byte strings: the N-th and the last occurrence of a
// substring, the text between two markers, splitting at a separator, blank-separated words,
// wrapping double-byte text to a byte width, and small builders. Positions are 1-based bytes;
// comparisons are byte for byte unless a declaration says otherwise, and occurrences are found
// left to right without overlap. Every search runs in time linear in the text.
#pragma once

#include <cstdint>
#include <string_view>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::WideString;

// Position of the N-th non-overlapping occurrence of SubStr in S; 0 when there are fewer, when
// N < 1 or when SubStr is empty.
int32_t PosEx(std::string_view SubStr, std::string_view S, int32_t N);
// Start of the last of the non-overlapping occurrences of SubStr, scanning from the left ("aa"
// in "aaa" is 1); 0 when missing; an empty SubStr gives 1.
int32_t LastPos(std::string_view SubStr, std::string_view S);
// Number of non-overlapping occurrences of SubStr, from the left; 0 for an empty SubStr.
int32_t SubCount(std::string_view SubStr, std::string_view S);
// 0-based index of the first item of ListText (split as DivStrToList with empty items kept)
// equal to Item in the user's locale, ignoring case; -1 when none is, or ListText is empty.
int32_t IndexOfSepStr(std::string_view Item, std::string_view ListText, std::string_view Sep);
// The text between the first StartStr and the first EndStr of S; empty when either is missing
// or the first EndStr does not lie behind the end of the first StartStr.
AnsiString GetStrBetween(std::string_view S, std::string_view StartStr, std::string_view EndStr);

// Fills List with the pieces of S between occurrences of Sep (a Sep at the very end adds no
// empty piece); empty pieces only when KeepEmpty. A blank S (Trim empty) leaves List untouched;
// otherwise List (not null, the caller's) is cleared first, and an empty Sep adds nothing.
// Errors of the list pass through.
void DivStrToList(std::string_view S, std::string_view Sep, rtl::TStrings* List,
                  bool KeepEmpty = false);
// Words of S are separated by runs of spaces, CR and LF; a NUL inside the trimmed text ends it;
// tabs and other control characters inside are part of a word.
int32_t WordCount(std::string_view S);
// The Index-th word (1-based) as WordCount counts them; empty when Index exceeds the count.
// Throws rtl::EStringListError (the string list's index error) for Index < 1.
AnsiString GetWordIndexOf(std::string_view S, int32_t Index);
// Number of lines of S as the text of a string list ("a\r\n" is 1, "" is 0).
int32_t LinesCount(std::string_view S);

// S cut into pieces of at most Width bytes, joined by a single CR, never cutting a double-byte
// character (every byte >= 128 is taken as half of one). When no piece can be cut (Width < 1,
// or Width 1 where the remaining text starts with a lead byte), the result is S unchanged.
AnsiString SepStr(std::string_view S, int32_t Width);

// The last N bytes of S (all of S when N >= Length(S), empty when N < 1).
AnsiString CopyEnd(std::string_view S, int32_t N);
// Removes the last N bytes of S; nothing when N < 1 or N > Length(S).
void DeleteEnd(AnsiString& S, int32_t N);
// N spaces; empty for N < 1.
AnsiString Space(int32_t N);
// Trim(S) preceded by (Width div 6 - Length(Trim(S))) div 2 spaces (none when that is < 1):
// centred in a field of Width units at 6 units per character.
AnsiString GetCenterText(int32_t Width, std::string_view S);
// N as a letter column number: 1 "A", 26 "Z", 27 "AA", 703 "AAA"; empty for N < 1.
AnsiString intto26(int32_t N);
// S read as an integer (default 0, rtl::StrToIntDef) plus N, as decimal text. The sum is exact
// (64-bit), it does not wrap at 32 bits.
AnsiString IncStr(std::string_view S, int32_t N);
// The character with code (code of C + N) mod 256.
char IncChar(char C, int32_t N);
// Every non-overlapping occurrence of OldPattern (code unit for code unit), from the left,
// replaced by NewPattern; replaced text is not searched again. An empty OldPattern changes
// nothing.
WideString WideReplaceStr(std::u16string_view S, std::u16string_view OldPattern,
                          std::u16string_view NewPattern);

}  // namespace zuv::kelfunction
