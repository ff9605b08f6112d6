// Fuzzes the image-signature test and the JPEG frame-header walk: ImageType puts the stream's
// position back wherever it starts, and GetJPEGSize ends on any bytes, leaving the caller's
// width and height alone unless it reports a header.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zuvedazaro/files/images.h"
#include "zuvedazaro/platform/rtl/streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  rtl::TStringStream s(std::string(reinterpret_cast<const char*>(Data), Size));
  const int64_t start = Size > 0 ? Data[0] % (Size + 1) : 0;
  s.SetPosition(start);
  const kelfunction::TFileType type = kelfunction::ImageType(&s);
  if (s.Position() != start || type > kelfunction::ftGIF) std::abort();

  uint16_t width = 0xBEEF;
  uint16_t height = 0xCAFE;
  if (!kelfunction::GetJPEGSize(&s, width, height)) {
    if (width != 0xBEEF || height != 0xCAFE) std::abort();
  } else if (Size < 2 + 4 + 5 || Data[0] != 0xFF || Data[1] != 0xD8) {
    std::abort();  // a header needs the start marker, a segment head and five bytes
  }
  return 0;
}
