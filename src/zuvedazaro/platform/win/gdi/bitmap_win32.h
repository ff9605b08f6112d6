// Windows only: the store of a Dib is an unnamed file mapping, viewed once by the Dib; each
// bitmap handle of the Dib is a DIB section over the same mapping, so the system's drawing and
// the Dib's pixels are the same bytes (the system batches drawing: GdiFlush before reading).
#pragma once

#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::win::detail {

class Win32DibStore : public DibStore {
 public:
  explicit Win32DibStore(size_t Size);
  ~Win32DibStore() override;
  Win32DibStore(const Win32DibStore&) = delete;
  Win32DibStore& operator=(const Win32DibStore&) = delete;
  // The mapping; null for an empty store.
  ::HANDLE Mapping() const noexcept { return mapping_; }

 private:
  ::HANDLE mapping_ = nullptr;
};

// A new DIB section showing Bits' pixels (its store's mapping), with its palette or 16-bit
// layout; null when the system refuses (an empty bitmap has no DIB section).
::HBITMAP MakeDibSection(const Dib& Bits);

// A new Dib of Bpp bits (1 or 32) with the pixels of any system bitmap; null when Bitmap is
// not one.
std::shared_ptr<Dib> DibFromBitmap(::HBITMAP Bitmap, uint16_t Bpp);

}  // namespace zuv::win::detail
