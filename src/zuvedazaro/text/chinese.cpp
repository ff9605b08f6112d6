#include "zuvedazaro/text/chinese.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/lcmap.h"
#include "zuvedazaro/platform/locale/leadbytes.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::kelfunction {
namespace {

struct PinyinRange {
  uint16_t last;  // the range runs from the previous range's last + 1
  char initial;
};

// GB2312 level 1 is ordered by pinyin; these are the last codes of each initial's block.
constexpr uint16_t kFirstCode = 0xB0A1;
constexpr PinyinRange kPinyin[] = {
    {0xB0C4, 'A'}, {0xB2C0, 'B'}, {0xB4ED, 'C'}, {0xB6E9, 'D'}, {0xB7A1, 'E'}, {0xB8C0, 'F'},
    {0xB9FD, 'G'}, {0xBBF6, 'H'}, {0xBFA5, 'J'}, {0xC0AB, 'K'}, {0xC2E7, 'L'}, {0xC4C2, 'M'},
    {0xC5B5, 'N'}, {0xC5BD, 'O'}, {0xC6D9, 'P'}, {0xC8BA, 'Q'}, {0xC8F5, 'R'}, {0xCBF9, 'S'},
    {0xCDD9, 'T'}, {0xCEF3, 'W'}, {0xD1B8, 'X'}, {0xD4D0, 'Y'}, {0xD7F9, 'Z'},
};

char InitialOf(uint32_t Code) noexcept {
  if (Code < kFirstCode) return '\0';
  for (const PinyinRange& r : kPinyin) {
    if (Code <= r.last) return r.initial;
  }
  return '\0';
}

// Match masks of the characters of A, kept sparse so that memory stays linear in Length(A):
// for each distinct character, the 64-bit words of its mask that are not zero. A character
// whose mask fills more than a quarter of the words also gets a dense copy, which the main
// loop walks without looking up indexes; fewer than 4 x Length(A) / words characters can
// qualify, so the dense copies take at most 32 bytes per character of A.
class MatchMasks {
 public:
  struct Word {
    uint32_t index;
    uint64_t bits;
  };
  struct Mask {
    const Word* begin = nullptr;  // the sparse words, in ascending order
    const Word* end = nullptr;
    const uint64_t* dense = nullptr;  // all words, or null
  };

  explicit MatchMasks(std::u16string_view A) : nwords_((A.size() + 63) / 64) {
    std::vector<std::pair<char16_t, uint32_t>> at;
    at.reserve(A.size());
    for (size_t i = 0; i < A.size(); ++i) at.emplace_back(A[i], static_cast<uint32_t>(i));
    std::sort(at.begin(), at.end());
    for (size_t i = 0; i < at.size();) {
      const char16_t c = at[i].first;
      chars_.push_back(c);
      starts_.push_back(static_cast<uint32_t>(words_.size()));
      for (; i < at.size() && at[i].first == c; ++i) {
        const uint32_t w = at[i].second / 64;
        const uint64_t bit = uint64_t{1} << (at[i].second % 64);
        if (words_.size() > starts_.back() && words_.back().index == w) {
          words_.back().bits |= bit;
        } else {
          words_.push_back(Word{w, bit});
        }
      }
    }
    starts_.push_back(static_cast<uint32_t>(words_.size()));
    dense_at_.assign(chars_.size(), kNone);
    for (size_t k = 0; k < chars_.size(); ++k) {
      if (size_t{starts_[k + 1] - starts_[k]} * 4 <= nwords_) continue;
      dense_at_[k] = dense_.size();
      dense_.resize(dense_.size() + nwords_, 0);
      for (uint32_t j = starts_[k]; j < starts_[k + 1]; ++j) {
        dense_[dense_at_[k] + words_[j].index] = words_[j].bits;
      }
    }
  }

  // The mask of C; empty when C is not in A.
  Mask Of(char16_t C) const {
    const auto it = std::lower_bound(chars_.begin(), chars_.end(), C);
    if (it == chars_.end() || *it != C) return {};
    const auto k = static_cast<size_t>(it - chars_.begin());
    Mask m{words_.data() + starts_[k], words_.data() + starts_[k + 1], nullptr};
    if (dense_at_[k] != kNone) m.dense = dense_.data() + dense_at_[k];
    return m;
  }

 private:
  static constexpr size_t kNone = ~size_t{0};
  size_t nwords_;
  std::vector<char16_t> chars_;
  std::vector<uint32_t> starts_;
  std::vector<Word> words_;
  std::vector<size_t> dense_at_;
  std::vector<uint64_t> dense_;
};

// One word of the recurrence: V's word U under mask word M with the carry from below.
inline uint64_t Step(uint64_t U, uint64_t M, uint64_t& Carry) {
  const uint64_t s1 = U + (U & M);
  const uint64_t s2 = s1 + Carry;
  Carry = (s1 < U || s2 < s1) ? 1 : 0;
  return s2 | (U & ~M);
}

}  // namespace

char GetPYIndexChar(std::string_view S) noexcept {
  if (S.empty()) return '\0';
  const uint32_t hi = static_cast<unsigned char>(S[0]);
  const uint32_t lo = S.size() > 1 ? static_cast<unsigned char>(S[1]) : 0;
  return InitialOf(hi * 256 + lo);
}

rtl::AnsiString GetPYStr(std::string_view S) {
  rtl::AnsiString out;
  out.reserve(S.size());
  for (size_t i = 0; i < S.size();) {
    if (static_cast<unsigned char>(S[i]) < 128) {
      out += S[i++];
      continue;
    }
    const char c = GetPYIndexChar(S.substr(i, 2));
    if (c != '\0') out += c;
    i += 2;
  }
  return out;
}

bool IsHZ(char C) noexcept { return locale::IsDBCSLeadByte(static_cast<uint8_t>(C)); }

rtl::AnsiString Simplified2Traditional(std::string_view S) {
  return locale::MapChinese(locale::LOCALE_USER_DEFAULT, locale::LCMAP_TRADITIONAL_CHINESE, S);
}

rtl::AnsiString Traditional2Simplified(std::string_view S) {
  return locale::MapChinese(locale::LOCALE_USER_DEFAULT, locale::LCMAP_SIMPLIFIED_CHINESE, S);
}

int32_t CommonSubsequenceLength(std::u16string_view A, std::u16string_view B) {
  if (A.size() > B.size()) std::swap(A, B);
  if (A.empty()) return 0;
  // Hyyro's bit-vector recurrence over the positions of A: V starts all ones and, for each
  // character of B with match mask M, becomes (V + (V & M)) | (V & ~M); the zeros of V count
  // the common subsequence. Words where M is zero only pass a carry on, so they are visited
  // only while a carry runs.
  const MatchMasks masks(A);
  const size_t nwords = (A.size() + 63) / 64;
  std::vector<uint64_t> v(nwords, ~uint64_t{0});
  for (char16_t c : B) {
    const MatchMasks::Mask m = masks.Of(c);
    uint64_t carry = 0;
    if (m.dense != nullptr) {
      for (size_t k = 0; k < nwords; ++k) v[k] = Step(v[k], m.dense[k], carry);
      continue;
    }
    size_t k = 0;
    for (const MatchMasks::Word* w = m.begin; w != m.end; ++w) {
      // Words between two mask words only pass a carry on while one runs.
      for (; carry != 0 && k < w->index; ++k) v[k] = Step(v[k], 0, carry);
      k = w->index;
      v[k] = Step(v[k], w->bits, carry);
      ++k;
    }
    for (; carry != 0 && k < nwords; ++k) v[k] = Step(v[k], 0, carry);
  }
  size_t ones = 0;
  for (size_t k = 0; k < nwords; ++k) {
    uint64_t word = v[k];
    const size_t bits = std::min<size_t>(64, A.size() - k * 64);
    if (bits < 64) word &= (uint64_t{1} << bits) - 1;
    ones += static_cast<size_t>(std::popcount(word));
  }
  return static_cast<int32_t>(A.size() - ones);
}

int32_t CommonSubsequenceLengthTable(std::u16string_view A, std::u16string_view B) {
  if (A.size() > B.size()) std::swap(A, B);
  std::vector<int32_t> row(A.size() + 1, 0);
  for (char16_t b : B) {
    int32_t diag = 0;  // the previous row's value left of the current column
    for (size_t i = 1; i <= A.size(); ++i) {
      const int32_t up = row[i];
      row[i] = A[i - 1] == b ? diag + 1 : std::max(up, row[i - 1]);
      diag = up;
    }
  }
  return row[A.size()];
}

double SameCharRate(std::u16string_view S1, std::u16string_view S2) {
  const rtl::WideString a = rtl::Trim(S1);
  const rtl::WideString b = rtl::Trim(S2);
  if (a.empty() && b.empty()) return 1.0;
  const int32_t common = CommonSubsequenceLength(a, b);
  return 2.0 * common / static_cast<double>(a.size() + b.size());
}

rtl::WideString CompressStr(std::u16string_view S, int32_t MaxLen, std::u16string_view Suffix) {
  if (static_cast<int64_t>(S.size()) > MaxLen) {
    // In 64 bits: MaxLen may be as low as INT32_MIN and Suffix as long as a string can be.
    const int64_t keep =
        std::max<int64_t>(int64_t{MaxLen} - static_cast<int64_t>(Suffix.size()), 0);
    rtl::WideString out(S.substr(0, static_cast<std::size_t>(keep)));
    out += Suffix;
    return out;
  }
  return rtl::WideString(S);
}

namespace {

bool IsHigh(char16_t C) { return C >= 0xD800 && C < 0xDC00; }
bool IsLow(char16_t C) { return C >= 0xDC00 && C < 0xE000; }

// Whether cutting S after N code units would split a surrogate pair.
bool SplitsPair(std::u16string_view S, size_t N) {
  return N > 0 && N < S.size() && IsHigh(S[N - 1]) && IsLow(S[N]);
}

int32_t CanvasWidth(vcl::TCanvas* Canvas, std::u16string_view Text) {
  return Canvas->TextWidth(locale::WideToMultiByte(locale::GetACP(), Text));
}

}  // namespace

rtl::WideString CompressStr(std::u16string_view S, int32_t MaxWidth, vcl::TCanvas* Canvas,
                            std::u16string_view Suffix) {
  if (CanvasWidth(Canvas, S) <= MaxWidth) return rtl::WideString(S);
  size_t fits = S.size();  // no prefix too wide: all of S, then the suffix
  for (size_t i = 1; i <= S.size(); ++i) {
    if (SplitsPair(S, i)) continue;  // measure whole characters only
    rtl::WideString candidate(S.substr(0, i));
    candidate += Suffix;
    if (CanvasWidth(Canvas, candidate) > MaxWidth) {
      fits = i - 1;
      break;
    }
  }
  if (SplitsPair(S, fits)) --fits;
  if (fits == 0) return rtl::WideString();
  rtl::WideString out(S.substr(0, fits));
  out += Suffix;
  return out;
}

}  // namespace zuv::kelfunction
