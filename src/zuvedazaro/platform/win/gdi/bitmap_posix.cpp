// Bitmaps on Linux: the pixels in heap memory, and GetObjectA over the in-memory table.
#include <cstring>
#include <new>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"

namespace zuv::win {

namespace {

class HeapDibStore : public DibStore {
 public:
  // bytes_ is never resized after this, so data_ stays valid as long as the store. bad_alloc is
  // translated because CreateDibBitmap reports EOutOfMemory as ERROR_NOT_ENOUGH_MEMORY.
  explicit HeapDibStore(size_t Size) {
    try {
      bytes_.assign(Size, 0);
    } catch (const std::bad_alloc&) {
      throw rtl::EOutOfMemory("Out of memory");
    }
    data_ = bytes_.data();
    size_ = bytes_.size();
  }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::shared_ptr<DibStore> MakeDibStore(size_t Size) {
  return std::make_shared<HeapDibStore>(Size);
}

int32_t GetObjectA(HGDIOBJ Object, int32_t Size, void* Buffer) {
  if (HandleKindOf(Object) == hkBitmap) {
    const auto dib = LookupBitmap(Object);
    if (!dib) return 0;
    // A null Buffer asks for the size, so it is handled before Size is looked at.
    if (!Buffer) return sizeof(BITMAP);
    if (Size < static_cast<int32_t>(sizeof(BITMAP))) return 0;
    BITMAP bm;
    bm.bmWidth = dib->Width();
    bm.bmHeight = dib->Height();
    bm.bmWidthBytes = dib->Stride();
    bm.bmBitsPixel = dib->Bpp();
    bm.bmBits = dib->Bits();
    // Copied as bytes, so Buffer needs no particular alignment. bmType and bmPlanes keep their
    // defaults, 0 and 1.
    std::memcpy(Buffer, &bm, sizeof bm);
    return sizeof(BITMAP);
  }
  return 0;
}

}  // namespace zuv::win
