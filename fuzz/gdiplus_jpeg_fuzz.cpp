// Fuzzes the GDI+ stand-in's JPEG decoder through TGPImage on a memory stream.
#include "gdiplus_image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  return FuzzGdiplusImage(Data, Size, std::string("\xFF\xD8\xFF", sizeof("\xFF\xD8\xFF") - 1));
}
