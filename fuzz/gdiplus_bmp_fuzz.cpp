// Fuzzes the GDI+ stand-in's BMP decoder through TGPImage on a memory stream.
#include "gdiplus_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzGdiplusImage(Data, Size, std::string("BM", sizeof("BM") - 1));
}
