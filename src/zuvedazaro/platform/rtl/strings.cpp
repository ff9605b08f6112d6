/*
 * Implements 1-based string editing, trimming, comparison, number conversion, replacement and line
 * splitting for byte and UTF-16 strings. The narrow and wide overloads forward to shared templates
 * in the unnamed namespace, where 1-based positions are checked and turned into 0-based ones.
 * Integer parsing runs through a single template that reports failure as false, and its wrappers
 * turn that into a result flag, a default or an exception. No state is kept between calls; Delete
 * and Insert change the caller's string in place, while the other string functions build a new
 * one.
 */
#include "zuvedazaro/platform/rtl/strings.h"

#include <algorithm>
#include <limits>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {

namespace {

template <class View>
int32_t PosFrom(View SubStr, View S, int32_t Offset) noexcept {
  // Offset is tested as a signed value before the cast, because a negative number would become a
  // huge size_t.
  if (SubStr.empty() || Offset < 1 || static_cast<std::size_t>(Offset) > S.size()) return 0;
  const auto at = S.find(SubStr, static_cast<std::size_t>(Offset) - 1);
  // Since npos becomes 0 and a hit at 0-based index 0 becomes 1, a result of 0 can only mean "not
  // found".
  return at == View::npos ? 0 : static_cast<int32_t>(at) + 1;
}

template <class Str, class View>
Str CopyOf(View S, int32_t Index, int32_t Count) {
  // Only Index is clamped and Count keeps its value, so Copy("abc", -1, 2) gives "ab".
  if (Index < 1) Index = 1;
  const int64_t len = static_cast<int64_t>(S.size());
  if (Count <= 0 || Index > len) return Str();
  // The sum is done in 64 bits. With length 5 and Index 4, at most 5 - 4 + 1 = 2 characters
  // remain, so a very large Count is cut to 2.
  const int64_t n = std::min<int64_t>(Count, len - Index + 1);
  return Str(S.substr(static_cast<std::size_t>(Index) - 1, static_cast<std::size_t>(n)));
}

template <class Str>
void DeleteFrom(Str& S, int32_t Index, int32_t Count) {
  const int64_t len = static_cast<int64_t>(S.size());
  // Unlike CopyOf, an Index below 1 is refused rather than clamped, so nothing is deleted.
  if (len == 0 || Index < 1 || Index > len || Count <= 0) return;
  const int64_t n = std::min<int64_t>(Count, len - Index + 1);
  S.erase(static_cast<std::size_t>(Index) - 1, static_cast<std::size_t>(n));
}

template <class Str, class View>
void InsertInto(View Source, Str& S, int32_t Index) {
  // Widening before the subtraction keeps the lowest int32_t from overflowing. For "abc", Index 0
  // clamps to offset 0 and Index 9 to offset 3, which appends.
  const int64_t at = std::clamp<int64_t>(static_cast<int64_t>(Index) - 1, 0, S.size());
  S.insert(static_cast<std::size_t>(at), Source);
}

template <class Ch>
bool IsBlank(Ch c) noexcept {
  // Where char is signed, bytes from 0x80 up are negative and would pass the <= 32 test; the
  // unsigned cast keeps them from being trimmed as blanks.
  return static_cast<std::make_unsigned_t<Ch>>(c) <= 32;
}

template <class Str, class View>
Str TrimSides(View S, bool Left, bool Right) {
  std::size_t b = 0;
  std::size_t e = S.size();
  if (Left) {
    while (b < e && IsBlank(S[b])) ++b;
  }
  // For an all-blank string the left pass has already moved b up to e, so this loop ends at once
  // and the result is empty.
  if (Right) {
    while (e > b && IsBlank(S[e - 1])) --e;
  }
  return Str(S.substr(b, e - b));
}

inline unsigned char FoldAscii(unsigned char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline int HexDigit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Parses the integer forms of TryStrToInt into a 64-bit magnitude-checked value. HexBits is
// the width a hexadecimal value wraps into (32 or 64).
template <class Int>
bool ParseInt(std::string_view S, Int& Value) noexcept {
  using U = std::make_unsigned_t<Int>;
  // Only spaces are skipped, and only in front; a tab or a trailing space makes the parse fail.
  // Value is written on success alone, so a failed call leaves the caller's variable as it was.
  std::size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  if (i == S.size()) return false;
  if (S[i] == '$') {
    ++i;
    if (i == S.size()) return false;
    U v = 0;
    for (; i < S.size(); ++i) {
      const int d = HexDigit(S[i]);
      if (d < 0) return false;
      // Tested before the shift, so no set bit is lost. For 32 bits the bound is 0x0FFFFFFF: a
      // ninth significant digit fails, while leading zeros are free.
      if (v > (std::numeric_limits<U>::max() >> 4)) return false;
      v = static_cast<U>((v << 4) | static_cast<U>(d));
    }
    Value = static_cast<Int>(v);
    return true;
  }
  bool negative = false;
  if (S[i] == '+' || S[i] == '-') {
    negative = S[i] == '-';
    ++i;
  }
  if (i == S.size()) return false;
  // The negative range reaches one further than the positive one: 2147483648 against 2147483647
  // for 32 bits.
  const U limit = negative ? static_cast<U>(std::numeric_limits<Int>::max()) + 1
                           : static_cast<U>(std::numeric_limits<Int>::max());
  U v = 0;
  for (; i < S.size(); ++i) {
    const char c = S[i];
    if (c < '0' || c > '9') return false;
    const U d = static_cast<U>(c - '0');
    // Checks v * 10 + d <= limit without computing a product that could wrap. With limit
    // 2147483647 and v 214748364, digit 7 gives a bound of 214748364 and passes, while digit 8
    // gives 214748363 and fails.
    if (v > (limit - d) / 10) return false;
    v = static_cast<U>(v * 10 + d);
  }
  // Negating in the unsigned type lets the lowest value through; its magnitude does not fit in
  // Int, so a signed negation would overflow.
  Value = negative ? static_cast<Int>(U(0) - v) : static_cast<Int>(v);
  return true;
}

template <class U>
AnsiString HexOf(U v, int32_t Digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  AnsiString out;
  // The body runs once even for zero, so 0 yields "0" and not an empty string.
  do {
    out.push_back(kDigits[v & 0xF]);
    v >>= 4;
  } while (v != 0);
  // Digits are collected lowest first, so zeros appended here become leading zeros after the
  // reversal: 0x1A with Digits 4 goes "A1", "A100", "001A". Longer values are not cut.
  if (Digits > static_cast<int32_t>(out.size())) out.append(Digits - out.size(), '0');
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace

int32_t Pos(std::string_view SubStr, std::string_view S) noexcept { return PosFrom(SubStr, S, 1); }
int32_t Pos(std::u16string_view SubStr, std::u16string_view S) noexcept {
  return PosFrom(SubStr, S, 1);
}
int32_t Pos(std::string_view SubStr, std::string_view S, int32_t Offset) noexcept {
  return PosFrom(SubStr, S, Offset);
}
int32_t Pos(std::u16string_view SubStr, std::u16string_view S, int32_t Offset) noexcept {
  return PosFrom(SubStr, S, Offset);
}

AnsiString Copy(std::string_view S, int32_t Index, int32_t Count) {
  return CopyOf<AnsiString>(S, Index, Count);
}
WideString Copy(std::u16string_view S, int32_t Index, int32_t Count) {
  return CopyOf<WideString>(S, Index, Count);
}

void Delete(AnsiString& S, int32_t Index, int32_t Count) { DeleteFrom(S, Index, Count); }
void Delete(WideString& S, int32_t Index, int32_t Count) { DeleteFrom(S, Index, Count); }

void Insert(std::string_view Source, AnsiString& S, int32_t Index) {
  InsertInto(Source, S, Index);
}
void Insert(std::u16string_view Source, WideString& S, int32_t Index) {
  InsertInto(Source, S, Index);
}

AnsiString Trim(std::string_view S) { return TrimSides<AnsiString>(S, true, true); }
AnsiString TrimLeft(std::string_view S) { return TrimSides<AnsiString>(S, true, false); }
AnsiString TrimRight(std::string_view S) { return TrimSides<AnsiString>(S, false, true); }
WideString Trim(std::u16string_view S) { return TrimSides<WideString>(S, true, true); }
WideString TrimLeft(std::u16string_view S) { return TrimSides<WideString>(S, true, false); }
WideString TrimRight(std::u16string_view S) { return TrimSides<WideString>(S, false, true); }

AnsiString StringOfChar(char Ch, int32_t Count) {
  // The sign is checked first because a negative Count cast to size_t would ask for an enormous
  // string.
  return Count <= 0 ? AnsiString() : AnsiString(static_cast<std::size_t>(Count), Ch);
}
WideString StringOfChar(char16_t Ch, int32_t Count) {
  return Count <= 0 ? WideString() : WideString(static_cast<std::size_t>(Count), Ch);
}

AnsiString UpperCase(std::string_view S) {
  AnsiString out(S);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

AnsiString LowerCase(std::string_view S) {
  AnsiString out(S);
  for (char& c : out) c = static_cast<char>(FoldAscii(static_cast<unsigned char>(c)));
  return out;
}

int32_t CompareText(std::string_view S1, std::string_view S2) noexcept {
  const std::size_t n = std::min(S1.size(), S2.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Folding goes to lower case, which decides where the characters between "Z" and "a" sort: "_"
    // (95) comes before "B", folded to 98. Unsigned bytes place codes above 127 after ASCII.
    const int a = FoldAscii(static_cast<unsigned char>(S1[i]));
    const int b = FoldAscii(static_cast<unsigned char>(S2[i]));
    if (a != b) return a - b;
  }
  // Reached when the shorter string is a prefix of the other after folding; the longer one then
  // sorts last, so "abc" against "AB" gives 1.
  return static_cast<int32_t>(S1.size()) - static_cast<int32_t>(S2.size());
}

int32_t CompareStr(std::string_view S1, std::string_view S2) noexcept {
  const int c = S1.compare(S2);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

bool SameText(std::string_view S1, std::string_view S2) noexcept {
  return S1.size() == S2.size() && CompareText(S1, S2) == 0;
}

bool TryStrToInt(std::string_view S, int32_t& Value) noexcept { return ParseInt(S, Value); }

int32_t StrToIntDef(std::string_view S, int32_t Default) noexcept {
  int32_t v;
  // v has no initial value and is read only when ParseInt succeeded and has set it.
  return ParseInt(S, v) ? v : Default;
}

int32_t StrToInt(std::string_view S) {
  int32_t v;
  if (!ParseInt(S, v)) {
    throw EConvertError("'" + AnsiString(S) + "' is not a valid integer value");
  }
  return v;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) noexcept { return ParseInt(S, Value); }

int64_t StrToInt64Def(std::string_view S, int64_t Default) noexcept {
  int64_t v;
  return ParseInt(S, v) ? v : Default;
}

AnsiString IntToStr(int64_t Value) { return std::to_string(Value); }

AnsiString IntToHex(int32_t Value, int32_t Digits) {
  // The unsigned cast fixes the width, so -1 gives "FFFFFFFF", and makes the right shifts in HexOf
  // bring in zeros, which lets its loop end.
  return HexOf(static_cast<uint32_t>(Value), Digits);
}
AnsiString IntToHex(int64_t Value, int32_t Digits) {
  return HexOf(static_cast<uint64_t>(Value), Digits);
}

AnsiString StringReplace(std::string_view S, std::string_view OldPattern,
                         std::string_view NewPattern, TReplaceFlags Flags) {
  // An empty pattern would match at every position without moving forward, so the loop below would
  // not end with rfReplaceAll.
  if (OldPattern.empty()) return AnsiString(S);
  const bool all = (Flags & rfReplaceAll) != 0;
  AnsiString folded;
  AnsiString pattern;
  std::string_view hay = S;
  std::string_view needle = OldPattern;
  if ((Flags & rfIgnoreCase) != 0) {
    // Folding maps byte to byte, so a position found in the folded copy is also valid in S. The
    // output is cut from S itself, which keeps the case of the text between matches.
    folded = LowerCase(S);
    pattern = LowerCase(OldPattern);
    hay = folded;
    needle = pattern;
  }
  AnsiString out;
  out.reserve(S.size());
  std::size_t from = 0;
  while (from <= S.size()) {
    const std::size_t at = hay.find(needle, from);
    if (at == std::string_view::npos) break;
    out.append(S.substr(from, at - from));
    out.append(NewPattern);
    // Continuing behind the match keeps matches from overlapping: replacing every "aa" in "aaa" by
    // "b" gives "ba".
    from = at + needle.size();
    if (!all) break;
  }
  out.append(S.substr(std::min(from, S.size())));
  return out;
}

AnsiString AnsiQuotedStr(std::string_view S, char Quote) {
  AnsiString out;
  out.reserve(S.size() + 2);
  out.push_back(Quote);
  for (char c : S) {
    out.push_back(c);
    if (c == Quote) out.push_back(Quote);
  }
  out.push_back(Quote);
  return out;
}

AnsiString QuotedStr(std::string_view S) { return AnsiQuotedStr(S, '\''); }

std::vector<AnsiString> TextToLines(std::string_view Text) {
  const std::size_t nul = Text.find('\0');
  if (nul != std::string_view::npos) Text = Text.substr(0, nul);
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  const std::size_t n = Text.size();
  while (start < n) {
    std::size_t i = start;
    while (i < n && Text[i] != '\r' && Text[i] != '\n') ++i;
    lines.emplace_back(Text.substr(start, i - start));
    // CR is tested before LF, so CR LF is taken as one break. LF followed by CR counts as two and
    // gives an empty line between them.
    if (i < n && Text[i] == '\r') ++i;
    if (i < n && Text[i] == '\n') ++i;
    start = i;
  }
  return lines;
}

AnsiString LinesToText(const std::vector<AnsiString>& Lines) {
  std::size_t total = 0;
  // The 2 is the CR LF written after each line, so the reserved size matches the final length.
  for (const auto& l : Lines) total += l.size() + 2;
  AnsiString out;
  out.reserve(total);
  for (const auto& l : Lines) {
    out.append(l);
    out.append("\r\n");
  }
  return out;
}

}  // namespace zuv::rtl
