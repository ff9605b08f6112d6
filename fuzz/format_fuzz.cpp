// Format with an arbitrary format string over a fixed mix of arguments: it must either return
// text or raise EConvertError. The same bytes are read as a number too: whatever reads must
// write back as text that reads as the same value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::rtl;
  // Each directive may pad to a megabyte; a short format keeps every run small.
  if (Size > 512) return 0;
  static const AnsiString kName = "name";
  static const std::vector<TVarRec> kArgs{3,
                                          int64_t{-7},
                                          2.5,
                                          "chars",
                                          kName,
                                          'c',
                                          nullptr,
                                          UINT64_MAX,
                                          true,
                                          -1e300,
                                          WideString(u"w\u00e9"),
                                          INT32_MIN,
                                          0.0f,
                                          static_cast<const char*>(nullptr)};
  const AnsiString fmt(reinterpret_cast<const char*>(Data), Size);
  try {
    (void)Format(fmt, kArgs);
  } catch (const EConvertError&) {
  }
  double d = 0;
  if (TryStrToFloat(fmt, d) && std::isfinite(d)) {
    double back = 0;
    if (!TryStrToFloat(FloatToStrF(d, ffGeneral, 17, 0), back) || back != d) __builtin_trap();
  }
  return 0;
}
