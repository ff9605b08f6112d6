// LoadFromStream of arbitrary bytes: it must end with exactly the pairs that the bytes hold
// whole, never crash, and write back the same bytes it consumed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/data/valuelist.h"
#include "zuvedazaro/platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 20)) return 0;
  zuv::rtl::TMemoryStream in;
  if (Size > 0) in.WriteBuffer(Data, static_cast<int32_t>(Size));
  in.SetPosition(0);
  zuv::kelClasses::TValueStringList list;
  list.LoadFromStream(&in);

  // Count the whole pairs independently.
  size_t at = 0, pairs = 0, consumed = 0;
  for (;;) {
    size_t end = at;
    bool whole = true;
    for (int part = 0; part < 2 && whole; ++part) {
      if (end + 2 > Size) {
        whole = false;
        break;
      }
      const size_t n = Data[end] | static_cast<size_t>(Data[end + 1]) << 8;
      end += 2;
      if (end + n > Size) whole = false;
      end += n;
    }
    if (!whole) break;
    ++pairs;
    consumed = end;
    at = end;
  }
  if (static_cast<size_t>(list.Count()) != pairs) std::abort();

  zuv::rtl::TMemoryStream out;
  list.SaveToStream(&out);
  if (static_cast<size_t>(out.Size()) != consumed) std::abort();
  if (consumed > 0 && std::memcmp(out.Memory(), Data, consumed) != 0) std::abort();
  return 0;
}
