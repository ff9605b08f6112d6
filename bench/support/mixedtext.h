// 64 MiB of mixed text for the compression benchmarks, made once per process.
#pragma once

#include <cstdint>
#include <string>

namespace zuv::bench {

inline constexpr std::size_t kMixedTextSize = std::size_t{64} << 20;

// Report lines, numbers, words of several languages and a sprinkle of random bytes, so that
// the data compresses like real text rather than like one repeated chunk.
inline const std::string& MixedText() {
  static const std::string text = [] {
    static const char* words[] = {"alpha",    "Bericht", "warehouse", "Größe",  "total",
                                  "quantité", "bolts",   "M6",        "report", "\xE4\xB8\xAD"};
    std::string t;
    t.reserve(kMixedTextSize);
    uint64_t x = 88172645463325252ull;
    while (t.size() < kMixedTextSize) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      t += words[x % 10];
      t += ' ';
      t += std::to_string(x % 100000);
      if (x % 7 == 0) t += "\r\n";
      if (x % 97 == 0) t.push_back(static_cast<char>(x >> 56));
    }
    t.resize(kMixedTextSize);
    return t;
  }();
  return text;
}

}  // namespace zuv::bench
