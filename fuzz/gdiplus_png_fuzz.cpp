// Fuzzes the GDI+ stand-in's PNG decoder through TGPImage on a memory stream.
#include "gdiplus_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzGdiplusImage(Data, Size, std::string("\x89PNG\r\n\x1a\n", sizeof("\x89PNG\r\n\x1a\n") - 1));
}
