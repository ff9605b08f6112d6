// Writing and reading a component with 10,000 published integer and string properties in the
// binary component format, against a hand-written encoder and decoder of the same names and
// values (length-prefixed names, tagged values, a hash lookup of the names when reading).
// Each benchmark reports lib_ms, base_ms and their ratio (library / baseline).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/typinfo.h"
#include "support/paired.h"

namespace {

using namespace zuv::rtl;

// Half of the properties are integers and half strings, so the loops run to kProps / 2 = 5000 and
// the count has to stay even.
constexpr int kProps = 10000;

class TWide : public TComponent {
  ZUV_CLASS(TWide, TComponent)
 public:
  using TComponent::TComponent;
  // Both vectors get their 5,000 slots at construction, because the published accessors index them
  // directly and never grow them.
  std::vector<int32_t> Ints = std::vector<int32_t>(kProps / 2);
  std::vector<AnsiString> Strs = std::vector<AnsiString>(kProps / 2);
};

// Registration runs as the initialiser of a namespace-scope constant, so the accessors are in
// place before a benchmark makes a TWide. The lambdas capture i by value: Int7 keeps using slot 7
// after the loop has moved on.
const bool widePublished = [] {
  Publish<TWide> p;
  for (int i = 0; i < kProps / 2; ++i) {
    const std::string n = std::to_string(i);
    p.Integer(("Int" + n).c_str(), [i](TWide& w) { return w.Ints[i]; },
              [i](TWide& w, int64_t v) { w.Ints[i] = static_cast<int32_t>(v); });
    p.String(("Str" + n).c_str(), [i](TWide& w) { return w.Strs[i]; },
             [i](TWide& w, const AnsiString& v) { w.Strs[i] = v; });
  }
  return true;
}();

// The largest number, 4999 * 7919 = 39,587,081, fits int32_t, and the longest string, "value
// 4999", fits the one-byte length that PlainWrite stores.
void Fill(TWide& W) {
  W.SetName("Wide");
  for (int i = 0; i < kProps / 2; ++i) {
    W.Ints[i] = i * 7919;
    W.Strs[i] = "value " + std::to_string(i);
  }
}

// The baseline: the same names and values, each a length-prefixed name, a tag and the value.
struct Plain {
  std::vector<std::pair<std::string, int32_t>> ints;
  std::vector<std::pair<std::string, std::string>> strs;
};

// Interleaves the two lists, so ints and strs must be equally long. Int1 with 7919 becomes the
// length byte 4, the characters Int1, the tag 4 and the number's four raw bytes. Lengths take one
// byte, so names and strings must stay under 256 characters.
std::string PlainWrite(const Plain& P) {
  std::string out;
  for (std::size_t i = 0; i < P.ints.size(); ++i) {
    out.push_back(static_cast<char>(P.ints[i].first.size()));
    out += P.ints[i].first;
    out.push_back(4);
    out.append(reinterpret_cast<const char*>(&P.ints[i].second), 4);
    out.push_back(static_cast<char>(P.strs[i].first.size()));
    out += P.strs[i].first;
    out.push_back(6);
    out.push_back(static_cast<char>(P.strs[i].second.size()));
    out += P.strs[i].second;
  }
  return out;
}

// Expects the complete output of PlainWrite, and Ints and Strs already sized, since values are
// stored by slot. A name missing from Index makes at() throw.
void PlainRead(const std::string& In, const std::unordered_map<std::string, std::size_t>& Index,
               std::vector<int32_t>& Ints, std::vector<std::string>& Strs) {
  std::size_t pos = 0;
  while (pos < In.size()) {
    // Without the unsigned cast, a length above 127 would turn negative where char is signed and
    // then become a huge size_t.
    const std::size_t n = static_cast<unsigned char>(In[pos++]);
    const std::string name = In.substr(pos, n);
    pos += n;
    const std::size_t slot = Index.at(name);
    if (In[pos++] == 4) {
      std::memcpy(&Ints[slot], In.data() + pos, 4);
      pos += 4;
    } else {
      const std::size_t len = static_cast<unsigned char>(In[pos++]);
      Strs[slot] = In.substr(pos, len);
      pos += len;
    }
  }
}

Plain PlainOf(const TWide& W) {
  Plain p;
  for (int i = 0; i < kProps / 2; ++i) {
    p.ints.emplace_back("Int" + std::to_string(i), W.Ints[i]);
    p.strs.emplace_back("Str" + std::to_string(i), W.Strs[i]);
  }
  return p;
}

using zuv::bench::Compare;

void BM_WriteComponent10k(benchmark::State& State) {
  TWide w(nullptr);
  Fill(w);
  const Plain plain = PlainOf(w);
  Compare(
      State,
      [&] {
        TMemoryStream s;
        WriteComponent(&s, &w);
        benchmark::DoNotOptimize(s.Size());
      },
      [&] { benchmark::DoNotOptimize(PlainWrite(plain).size()); });
}

void BM_ReadComponent10k(benchmark::State& State) {
  TWide w(nullptr);
  Fill(w);
  TMemoryStream s;
  WriteComponent(&s, &w);
  const Plain plain = PlainOf(w);
  const std::string bytes = PlainWrite(plain);
  Compare(
      State,
      [&] {
        TWide target(nullptr);
        // Writing, and the previous run's read, leave the position at the end, so the stream has
        // to be rewound before the next read.
        s.SetPosition(0);
        ReadComponent(&s, &target);
        benchmark::DoNotOptimize(target.Ints.back());
      },
      [&] {
        // Building the name index is part of the job, as the reader builds its own.
        std::unordered_map<std::string, std::size_t> index;
        for (std::size_t i = 0; i < plain.ints.size(); ++i) {
          // Int7 and Str7 both map to slot 7; the tag in the data later picks the vector.
          index.emplace(plain.ints[i].first, i);
          index.emplace(plain.strs[i].first, i);
        }
        std::vector<int32_t> ints(kProps / 2);
        std::vector<std::string> strs(kProps / 2);
        PlainRead(bytes, index, ints, strs);
        benchmark::DoNotOptimize(ints.back());
      });
}

BENCHMARK(BM_WriteComponent10k)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadComponent10k)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
