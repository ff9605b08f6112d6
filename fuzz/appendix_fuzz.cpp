// Fuzzes the reader of the file trailer: any host either raises the stream read error or
// yields a block that lies wholly inside it, no larger than the format allows, with a name of at most 256 bytes and no NUL; a
// name taken as plain never holds a separator, a drive colon or a parent reference.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zuvedazaro/files/appendix.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  rtl::TStringStream host(std::string(reinterpret_cast<const char*>(Data), Size));
  kelfunction::TEndFileTrailer t;
  try {
    t = kelfunction::ReadEndFileTrailer(&host);
  } catch (const rtl::EReadError&) {
    return 0;
  }
  const auto size = static_cast<int64_t>(Size);
  if (t.DataSize > kelfunction::kMaxEndFileSize || t.DataOffset < 0 ||
      t.DataOffset + int64_t{t.DataSize} + kelfunction::kEndFileTrailerSize != size) {
    std::abort();
  }
  if (t.Name.size() > 256 || t.Name.find('\0') != std::string::npos) std::abort();
  if (kelfunction::IsPlainFileName(t.Name)) {
    if (t.Name.find_first_of("\\/:") != std::string::npos || t.Name == "." || t.Name == "..") {
      std::abort();
    }
  }
  // The block itself can be read in full.
  std::vector<char> block(t.DataSize);
  host.SetPosition(t.DataOffset);
  if (!block.empty()) host.ReadBuffer(block.data(), static_cast<int32_t>(block.size()));
  return 0;
}
