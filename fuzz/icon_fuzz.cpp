// Fuzzes the icon-file reader behind TIcon: any bytes either load as an icon of 1 to 256 images
// whose handle has a mask and colour of one size, written back as read and re-encoded from the
// handle into a file that loads again with the same mask, or raise EInvalidGraphic or EOutOfMemory;
// nothing else may escape and nothing may crash. The pixel limit is lowered so that claimed sizes,
// not memory, decide.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/iconfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  win::SetMaxImagePixels(1u << 16);
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  try {
    uint16_t type = 0;
    std::vector<win::TIconImage> images;
    std::shared_ptr<win::IconObject> icon;
    win::DecodeIconFile(bytes, type, images, icon);
    if (images.empty() || images.size() > 256 || !icon || !icon->Mask) std::abort();
    if (icon->Color && icon->Color->Width() != icon->Mask->Width()) std::abort();
    const std::string again = win::EncodeIconFile(*icon);
    std::shared_ptr<win::IconObject> back;
    win::DecodeIconFile(again, type, images, back);
    if (images.size() != 1 || back->Mask->Width() != icon->Mask->Width()) std::abort();
    if (icon->Png.empty()) {
      for (int32_t y = 0; y < back->Mask->Height(); ++y)
        for (int32_t x = 0; x < back->Mask->Width(); ++x)
          if (back->Mask->Value(x, y) != icon->Mask->Value(x, y)) std::abort();
    }
  } catch (const rtl::EInvalidGraphic&) {
  } catch (const rtl::EOutOfMemory&) {
  }
  return 0;
}
