// Byte-string and wide-string primitives with the platform's exact edge rules. Positions and
// counts are 1-based byte (or UTF-16 code unit) positions, as they cross the interface.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

inline int32_t Length(std::string_view S) noexcept { return static_cast<int32_t>(S.size()); }
inline int32_t Length(std::u16string_view S) noexcept { return static_cast<int32_t>(S.size()); }

// 1-based position of the first SubStr in S, 0 when missing; an empty SubStr is never found.
int32_t Pos(std::string_view SubStr, std::string_view S) noexcept;
int32_t Pos(std::u16string_view SubStr, std::u16string_view S) noexcept;
// As Pos, searching from position Offset (1-based); an Offset below 1 or past the end gives 0.
int32_t Pos(std::string_view SubStr, std::string_view S, int32_t Offset) noexcept;
int32_t Pos(std::u16string_view SubStr, std::u16string_view S, int32_t Offset) noexcept;

// Index below 1 counts as 1 (count unchanged); an index past the end or a negative count gives
// an empty string; the count is cut to what remains.
AnsiString Copy(std::string_view S, int32_t Index, int32_t Count);
WideString Copy(std::u16string_view S, int32_t Index, int32_t Count);

// Nothing happens for an empty S, an index below 1 or past the end, or a count of 0 or less;
// otherwise the count is cut to what remains.
void Delete(AnsiString& S, int32_t Index, int32_t Count);
void Delete(WideString& S, int32_t Index, int32_t Count);

// Inserts Source before position Index of S; an index below 1 inserts at the front, past the
// end appends.
void Insert(std::string_view Source, AnsiString& S, int32_t Index);
void Insert(std::u16string_view Source, WideString& S, int32_t Index);

// Remove leading and/or trailing characters with codes of 32 or less.
AnsiString Trim(std::string_view S);
AnsiString TrimLeft(std::string_view S);
AnsiString TrimRight(std::string_view S);
WideString Trim(std::u16string_view S);
WideString TrimLeft(std::u16string_view S);
WideString TrimRight(std::u16string_view S);

// Count copies of Ch; empty for a count of 0 or less.
AnsiString StringOfChar(char Ch, int32_t Count);
WideString StringOfChar(char16_t Ch, int32_t Count);

// ASCII-only case mapping and comparison (only A-Z and a-z change).
AnsiString UpperCase(std::string_view S);
AnsiString LowerCase(std::string_view S);
// < 0, 0, > 0 as S1 sorts before, equal to or after S2, with A-Z folded to a-z, then by bytes.
int32_t CompareText(std::string_view S1, std::string_view S2) noexcept;
// Byte-wise comparison: < 0, 0, > 0.
int32_t CompareStr(std::string_view S1, std::string_view S2) noexcept;
bool SameText(std::string_view S1, std::string_view S2) noexcept;

// Signed 32-bit integer from text: optional leading spaces, then an optional sign and decimal
// digits, or "$" and hexadecimal digits (either case). A hexadecimal value is taken as 32 bits
// ("$FFFFFFFF" is -1); values beyond 32 bits, other text and empty text fail.
bool TryStrToInt(std::string_view S, int32_t& Value) noexcept;
int32_t StrToIntDef(std::string_view S, int32_t Default) noexcept;
// As TryStrToInt; raises EConvertError "'S' is not a valid integer value" on failure.
int32_t StrToInt(std::string_view S);
// The same rules for a signed 64-bit integer (hexadecimal up to 64 bits).
bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept;
int64_t StrToInt64Def(std::string_view S, int64_t Default) noexcept;

// Decimal, with a minus sign for negative values, no grouping.
AnsiString IntToStr(int64_t Value);
// Upper-case hexadecimal with at least Digits digits; a negative value shows its two's
// complement in 32 (or 64) bits.
AnsiString IntToHex(int32_t Value, int32_t Digits);
AnsiString IntToHex(int64_t Value, int32_t Digits);

enum TReplaceFlag : uint8_t { rfReplaceAll = 1, rfIgnoreCase = 2 };
using TReplaceFlags = uint8_t;
// Replaces the first (or every, with rfReplaceAll) occurrence of OldPattern, left to right,
// without re-scanning replaced text; rfIgnoreCase folds ASCII letters. An empty OldPattern
// leaves S unchanged.
AnsiString StringReplace(std::string_view S, std::string_view OldPattern,
                         std::string_view NewPattern, TReplaceFlags Flags);

// S between Quote characters, each Quote inside doubled.
AnsiString AnsiQuotedStr(std::string_view S, char Quote);
// S in single quotes, inner single quotes doubled.
AnsiString QuotedStr(std::string_view S);

// A string list's text split into lines: breaks at CR, LF and CR LF (one break each); a NUL
// ends the text; a final break adds no empty line; an empty text gives no lines.
std::vector<AnsiString> TextToLines(std::string_view Text);
// Every line followed by CR LF.
AnsiString LinesToText(const std::vector<AnsiString>& Lines);

}  // namespace zuv::rtl
