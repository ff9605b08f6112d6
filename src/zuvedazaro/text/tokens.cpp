#include "zuvedazaro/text/tokens.h"

#include <algorithm>

#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/text/pieces.h"

namespace zuv::kelfunction {

namespace {

constexpr size_t npos = std::string_view::npos;

int32_t ToPos(size_t Index) { return static_cast<int32_t>(Index + 1); }

// Calls Visit(word) for each word as WordCount counts them: the trimmed text up to a NUL, with
// spaces turned into line breaks and cut into lines, empty lines dropped. Visit returns false
// to stop.
template <typename Fn>
void ForEachWord(std::string_view S, Fn&& Visit) {
  std::string_view t = detail::TrimmedView(S);
  t = t.substr(0, t.find('\0'));
  constexpr std::string_view kBreaks(" \r\n", 3);
  size_t p = t.find_first_not_of(kBreaks);
  while (p != npos) {
    const size_t e = t.find_first_of(kBreaks, p);
    if (!Visit(t.substr(p, e == npos ? npos : e - p)) || e == npos) return;
    p = t.find_first_not_of(kBreaks, e);
  }
}

// Whether a cut after byte W (1-based) of T splits a double-byte character: byte W is a lead
// byte when the run of bytes >= 128 ending at it has odd length.
bool CutSplitsChar(std::string_view T, size_t W) {
  if (W > T.size()) return false;
  size_t run = 0;
  for (size_t i = W; i > 0 && static_cast<unsigned char>(T[i - 1]) >= 128; --i) ++run;
  return run % 2 == 1;
}

}  // namespace

int32_t PosEx(std::string_view SubStr, std::string_view S, int32_t N) {
  if (N < 1 || SubStr.empty()) return 0;
  size_t p = 0;
  for (;;) {
    const size_t q = S.find(SubStr, p);
    if (q == npos) return 0;
    if (--N == 0) return ToPos(q);
    p = q + SubStr.size();
  }
}

int32_t LastPos(std::string_view SubStr, std::string_view S) {
  // Where the scan stopped: behind the last occurrence, 0 when there is none.
  size_t consumed = 0;
  if (!SubStr.empty()) {
    for (size_t q; (q = S.find(SubStr, consumed)) != npos;) consumed = q + SubStr.size();
  }
  const int64_t result = static_cast<int64_t>(consumed) - static_cast<int64_t>(SubStr.size()) + 1;
  return result < 0 ? 0 : static_cast<int32_t>(result);
}

int32_t SubCount(std::string_view SubStr, std::string_view S) {
  if (SubStr.empty()) return 0;
  int32_t count = 0;
  for (size_t q = S.find(SubStr); q != npos; q = S.find(SubStr, q + SubStr.size())) ++count;
  return count;
}

int32_t IndexOfSepStr(std::string_view Item, std::string_view ListText, std::string_view Sep) {
  if (ListText.empty()) return -1;
  int32_t index = 0, found = -1;
  detail::ForEachPiece(ListText, Sep, true, [&](std::string_view piece) {
    if (rtl::AnsiSameText(piece, Item)) {
      found = index;
      return false;
    }
    ++index;
    return true;
  });
  return found;
}

AnsiString GetStrBetween(std::string_view S, std::string_view StartStr, std::string_view EndStr) {
  const int32_t p1 = rtl::Pos(StartStr, S);
  const int32_t p2 = rtl::Pos(EndStr, S);
  if (p1 == 0 || p2 <= 1) return {};
  const int32_t from = p1 + rtl::Length(StartStr);
  return rtl::Copy(S, from, p2 - from);
}

void DivStrToList(std::string_view S, std::string_view Sep, rtl::TStrings* List, bool KeepEmpty) {
  if (detail::IsBlank(S)) return;
  List->Clear();
  // One buffer for every piece: the list's Add copies it, so each piece costs a single copy
  // and, once the buffer has grown to the longest piece, a single allocation.
  AnsiString piece_text;
  detail::ForEachPiece(S, Sep, KeepEmpty, [&](std::string_view piece) {
    piece_text.assign(piece);
    List->Add(piece_text);
    return true;
  });
}

int32_t WordCount(std::string_view S) {
  int32_t count = 0;
  ForEachWord(S, [&](std::string_view) {
    ++count;
    return true;
  });
  return count;
}

AnsiString GetWordIndexOf(std::string_view S, int32_t Index) {
  if (Index < 1) {
    // The string list's own index error, with the index it would have been asked for.
    rtl::TStringList words;
    return words.Get(static_cast<int32_t>(static_cast<uint32_t>(Index) - 1));
  }
  AnsiString word;
  ForEachWord(S, [&](std::string_view w) {
    if (--Index > 0) return true;
    word.assign(w);
    return false;
  });
  return word;
}

int32_t LinesCount(std::string_view S) { return static_cast<int32_t>(rtl::TextToLines(S).size()); }

AnsiString SepStr(std::string_view S, int32_t Width) {
  if (Width >= rtl::Length(S)) return AnsiString(S);
  if (Width < 1) return AnsiString(S);
  const size_t w = static_cast<size_t>(Width);
  AnsiString result;
  result.reserve(S.size() + S.size() / w + 1);
  std::string_view rest = S;
  while (w < rest.size()) {
    const size_t cut = CutSplitsChar(rest, w) ? w - 1 : w;
    if (cut == 0) return AnsiString(S);  // a lead byte with Width 1: no piece can be cut
    result.append(rest.substr(0, cut));
    result.push_back('\r');
    rest.remove_prefix(cut);
  }
  result.append(rest);
  return result;
}

AnsiString CopyEnd(std::string_view S, int32_t N) {
  if (N < 1) return {};
  return rtl::Copy(S, std::max(rtl::Length(S) - N + 1, 1), N);
}

void DeleteEnd(AnsiString& S, int32_t N) {
  if (N < 1 || N > rtl::Length(S)) return;
  rtl::Delete(S, rtl::Length(S) - N + 1, N);
}

AnsiString Space(int32_t N) { return rtl::StringOfChar(' ', N); }

AnsiString GetCenterText(int32_t Width, std::string_view S) {
  AnsiString text = rtl::Trim(S);
  // In 64 bits, so a very negative Width cannot overflow with a long text.
  const int64_t pad = (int64_t{Width} / 6 - static_cast<int64_t>(text.size())) / 2;
  return Space(static_cast<int32_t>(std::max<int64_t>(pad, 0))) + text;
}

AnsiString intto26(int32_t N) {
  if (N < 1) return {};
  const int32_t rest = N % 26;
  const char last = rest > 0 ? static_cast<char>(rest + 64) : 'Z';
  AnsiString result = N / 26.0 > 1 ? intto26((N - 1) / 26) : AnsiString();
  result.push_back(last);
  return result;
}

AnsiString IncStr(std::string_view S, int32_t N) {
  return rtl::IntToStr(static_cast<int64_t>(rtl::StrToIntDef(S, 0)) + N);
}

char IncChar(char C, int32_t N) {
  return static_cast<char>(static_cast<uint8_t>(static_cast<uint32_t>(static_cast<uint8_t>(C)) +
                                                static_cast<uint32_t>(N)));
}

WideString WideReplaceStr(std::u16string_view S, std::u16string_view OldPattern,
                          std::u16string_view NewPattern) {
  if (OldPattern.empty()) return WideString(S);
  WideString result;
  size_t p = 0;
  for (size_t q; (q = S.find(OldPattern, p)) != std::u16string_view::npos;
       p = q + OldPattern.size()) {
    result.append(S.substr(p, q - p));
    result.append(NewPattern);
  }
  result.append(S.substr(p));
  return result;
}

}  // namespace zuv::kelfunction
