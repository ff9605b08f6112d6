// DeCompress on arbitrary bytes: it either expands them or raises the read or decompression
// error, leaving the destination untouched; it never crashes or takes memory the data cannot
// justify.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/data/compress.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  zuv::rtl::TMemoryStream source;
  if (Size > 0) source.WriteBuffer(Data, static_cast<int32_t>(Size));
  for (const bool append : {true, false}) {
    zuv::rtl::TMemoryStream dest;
    dest.WriteBuffer("abc", 3);
    if (!append) dest.SetPosition(1);
    const int64_t at = dest.Position();
    bool failed = false;
    try {
      zuv::kelfunction::DeCompress(&source, &dest);
    } catch (const zuv::rtl::EReadError&) {
      failed = true;
    } catch (const zuv::rtl::EZDecompressionError&) {
      failed = true;
    }
    // A failure leaves the destination exactly as it was.
    if (failed &&
        (dest.Size() != 3 || dest.Position() != at || std::memcmp(dest.Memory(), "abc", 3) != 0)) {
      std::abort();
    }
  }
  return 0;
}
