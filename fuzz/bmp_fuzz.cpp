// Fuzzes the BMP reader: any bytes either decode to a bitmap whose size the headers announced
// and which encodes and decodes back to the same colours, or raise EInvalidGraphic or
// EOutOfMemory; nothing else may escape and nothing may crash. The pixel limit is lowered so
// that claimed sizes, not memory, decide.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/bmpcodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  win::SetMaxImagePixels(1u << 16);
  try {
    const vcl::TBmpInfo info = vcl::ReadBmpInfo(Data, Size);
    const auto bits = vcl::DecodeBmp(Data, Size);
    if (bits->Width() != info.Width || bits->Height() != info.Height) std::abort();
    const std::string again = vcl::EncodeBmp(*bits);
    const auto back = vcl::DecodeBmp(reinterpret_cast<const uint8_t*>(again.data()), again.size());
    // The same colours come back (a 32-bit file written without an alpha mask drops alpha).
    if (back->Width() != bits->Width() || back->Height() != bits->Height()) std::abort();
    for (int32_t y = 0; y < bits->Height(); ++y)
      for (int32_t x = 0; x < bits->Width(); ++x)
        if (back->Pixel(x, y) != bits->Pixel(x, y)) std::abort();
  } catch (const rtl::EInvalidGraphic&) {
  } catch (const rtl::EOutOfMemory&) {
  }
  return 0;
}
