// Fuzzes the WAV chunk walk: ReadWaveTime ends on any bytes without raising, gives a finite
// non-negative time, and a data chunk it reports lies inside the stream.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zuvedazaro/media/wav.h"
#include "zuvedazaro/platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  rtl::TStringStream s(std::string(reinterpret_cast<const char*>(Data), Size));
  const double t = WavUtils::ReadWaveTime(&s);
  if (!std::isfinite(t) || t < 0) std::abort();
  WavUtils::TWaveInfo info;
  if (WavUtils::ReadWaveInfo(&s, info)) {
    if (info.DataStart < 20 || info.DataStart > static_cast<int64_t>(Size) ||
        info.DataStart + info.DataBytes != static_cast<int64_t>(Size)) {
      std::abort();
    }
  }
  return 0;
}
