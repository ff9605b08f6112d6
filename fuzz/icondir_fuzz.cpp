// Fuzzes the icon-file directory and group-resource readers: on any bytes they end, an
// accepted directory has 1 to 256 entries each naming a non-empty image inside the input, and
// its group form parses back to the numbers it was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "zuvedazaro/media/icondir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::kelfunction;
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  const std::string_view head = bytes.substr(0, kMaxIconDirBytes);
  TIconDirectory dir;
  if (ParseIconDirectory(head, Size, dir)) {
    if (dir.Entries.empty() || dir.Entries.size() > kMaxIconImages) std::abort();
    for (const TIconDirEntry& e : dir.Entries) {
      if (e.dwBytesInRes == 0 || uint64_t{e.dwImageOffset} + e.dwBytesInRes > Size) std::abort();
    }
    std::vector<uint16_t> numbers;
    if (!ParseIconGroup(MakeIconGroup(dir, 1), numbers) || numbers.size() != dir.Entries.size() ||
        numbers.front() != 1) {
      std::abort();
    }
  }
  std::vector<uint16_t> numbers;
  if (ParseIconGroup(bytes, numbers) &&
      (numbers.empty() || kIconDirHeader + numbers.size() * kGroupEntrySize > Size)) {
    std::abort();
  }
  return 0;
}
