// The searching and splitting functions of the text units against a plain std::string_view
// find loop doing the same job, on a 16 MiB text. Each benchmark times both in the same run and
// reports lib_ms, base_ms and their ratio (library / baseline).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/rtl/ansistrings.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "support/paired.h"

namespace kf = zuv::kelfunction;

namespace {

// Text size in bytes, 16,777,216; Compare uses the same figure as the work done per iteration.
constexpr size_t kTextSize = size_t{16} << 20;

// Words, blanks, separators and line breaks, repeated to 16 MiB.
const std::string& Text() {
  // Built on the first call and kept, and each benchmark takes its view before Compare starts, so
  // building is never timed.
  static const std::string text = [] {
    const std::string_view chunk = "alpha beta;gamma  delta;epsilon,zeta\r\neta theta;iota kappa, ";
    std::string t;
    t.reserve(kTextSize);
    while (t.size() + chunk.size() <= kTextSize) t.append(chunk);
    // The chunk has 60 characters, so 279,620 copies fill 16,777,200 and 16 'x' make up the exact
    // size. The text therefore ends inside a word, not at a separator.
    t.append(kTextSize - t.size(), 'x');
    return t;
  }();
  return text;
}

const std::u16string& WideText() {
  // Half as many characters, each widened to a two-byte unit, so the wide text also takes 16 MiB
  // and the byte count in Compare holds for it. The widening is one to one because the text is
  // plain ASCII.
  static const std::u16string text(Text().begin(), Text().begin() + kTextSize / 2);
  return text;
}

// Visits the matches from left to right without overlap. Sub must not be empty, or the search
// would find the same position for ever.
template <typename CharT, typename Fn>
void ForEachFind(std::basic_string_view<CharT> S, std::basic_string_view<CharT> Sub, Fn&& Visit) {
  for (size_t q = S.find(Sub); q != S.npos; q = S.find(Sub, q + Sub.size())) Visit(q);
}

// The paired timing, with the amount of work per iteration.
template <typename LibFn, typename BaseFn>
void Compare(benchmark::State& State, LibFn&& Lib, BaseFn&& Base) {
  // The qualified name is needed: a plain Compare would call this function again.
  zuv::bench::Compare(State, Lib, Base);
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kTextSize));
}

void BM_PosEx(benchmark::State& State) {
  const std::string_view s = Text(), sub = "kappa";
  // The count of matches serves as the occurrence number, so the search is for the last "kappa",
  // near the end of the text.
  const int32_t n = kf::SubCount(sub, s);
  Compare(
      State, [&] { return kf::PosEx(sub, s, n); },
      [&] {
        int32_t k = 0, pos = 0;
        ForEachFind(s, sub, [&](size_t q) {
          // Positions count from 1, leaving 0 for no match.
          if (++k == n) pos = static_cast<int32_t>(q + 1);
        });
        return pos;
      });
}

void BM_LastPos(benchmark::State& State) {
  const std::string_view s = Text(), sub = "theta";
  Compare(
      State, [&] { return kf::LastPos(sub, s); },
      [&] {
        size_t last = 0;
        ForEachFind(s, sub, [&](size_t q) { last = q + 1; });
        return last;
      });
}

void BM_SubCount(benchmark::State& State) {
  const std::string_view s = Text(), sub = "a;";
  Compare(
      State, [&] { return kf::SubCount(sub, s); },
      [&] {
        int32_t k = 0;
        ForEachFind(s, sub, [&](size_t) { ++k; });
        return k;
      });
}

// Pieces between separators, the last one without a closing separator.
std::vector<std::string> SplitBaseline(std::string_view S, std::string_view Sep) {
  std::vector<std::string> pieces;
  size_t p = 0;
  ForEachFind(S, Sep, [&](size_t q) {
    // Adjacent separators give no empty piece: "a;;b" yields "a" and "b".
    if (q > p) pieces.emplace_back(S.substr(p, q - p));
    p = q + Sep.size();
  });
  if (p < S.size()) pieces.emplace_back(S.substr(p));
  return pieces;
}

void BM_DivStrToList(benchmark::State& State) {
  const std::string_view s = Text(), sep = ";";
  Compare(
      State,
      [&] {
        // The list is made and destroyed inside the timed call, as the baseline's vector is.
        zuv::rtl::TStringList list;
        kf::DivStrToList(s, sep, &list, false);
        return list.Count();
      },
      [&] { return SplitBaseline(s, sep).size(); });
}

void BM_IndexOfSepStr(benchmark::State& State) {
  // The item is missing, so every piece is compared in the user locale by both.
  const std::string_view s = Text(), sep = ";", item = "missing item";
  Compare(
      State, [&] { return kf::IndexOfSepStr(item, s, sep); },
      [&] {
        int32_t index = 0, found = -1;
        size_t p = 0;
        ForEachFind(s, sep, [&](size_t q) {
          // Once found is set, the test stops comparing, but the scan still runs to the end. Empty
          // pieces count towards the index here.
          if (found < 0 && zuv::rtl::AnsiSameText(s.substr(p, q - p), item)) found = index;
          ++index;
          p = q + sep.size();
        });
        if (found < 0 && zuv::rtl::AnsiSameText(s.substr(p), item)) found = index;
        return found;
      });
}

void BM_WideReplaceStr(benchmark::State& State) {
  const std::u16string_view s = WideText(), from = u"beta", to = u"BETA!";
  Compare(
      State, [&] { return kf::WideReplaceStr(s, from, to).size(); },
      [&] {
        std::u16string out;
        size_t p = 0;
        ForEachFind(s, from, [&](size_t q) {
          // Copies the gap since the last match, then the replacement; the text put in is not
          // searched again.
          out.append(s.substr(p, q - p)).append(to);
          p = q + from.size();
        });
        out.append(s.substr(p));
        return out.size();
      });
}

void BM_WordCount(benchmark::State& State) {
  const std::string_view s = Text();
  Compare(
      State, [&] { return kf::WordCount(s); },
      [&] {
        // Only blanks and line breaks part words, so "beta;gamma" is one word and each chunk holds
        // six.
        constexpr std::string_view breaks = " \r\n";
        int32_t words = 0;
        for (size_t p = s.find_first_not_of(breaks); p != s.npos;
             p = s.find_first_not_of(breaks, p)) {
          ++words;
          p = s.find_first_of(breaks, p);
          if (p == s.npos) break;
        }
        return words;
      });
}

}  // namespace

// Manual time makes the reported time the library's alone; otherwise it would include the baseline
// run in the same iteration.
BENCHMARK(BM_PosEx)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LastPos)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubCount)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DivStrToList)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOfSepStr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideReplaceStr)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordCount)->UseManualTime()->Unit(benchmark::kMillisecond);
