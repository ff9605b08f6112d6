// Bitmaps on Windows: a Dib's pixels live in an unnamed file mapping, and each bitmap handle
// of it is a DIB section over that mapping (CreateDIBSection with the section), so what the
// system draws into the handle is what the Dib reads, and the other way round.
#include <cstring>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/gdi/bitmap.h"
#include "zuvedazaro/platform/win/gdi/bitmap_win32.h"
#include "zuvedazaro/platform/win/gdi/handles_win32.h"

namespace zuv::win {

namespace detail {

namespace {
constexpr ::DWORD kBiRgb = 0, kBiBitfields = 3;  // biCompression
}  // namespace

Win32DibStore::Win32DibStore(size_t Size) {
  // Windows refuses to make a mapping of length 0, so an empty store has none and keeps data_
  // null.
  if (Size == 0) return;
  const auto size = static_cast<uint64_t>(Size);
  // The handle value -1 asks for memory backed by the paging file instead of a file. The size is
  // passed as two 32-bit halves.
  mapping_ = ::CreateFileMappingW(reinterpret_cast<::HANDLE>(intptr_t{-1}), nullptr, PAGE_READWRITE,
                                  static_cast<::DWORD>(size >> 32), static_cast<::DWORD>(size),
                                  nullptr);
  if (mapping_ == nullptr) throw rtl::EOutOfMemory("Out of memory");
  void* view = ::MapViewOfFile(mapping_, FILE_MAP_ALL_ACCESS, 0, 0, Size);
  if (view == nullptr) {
    ::CloseHandle(mapping_);
    // The destructor does not run when a constructor throws, so the mapping has to be closed here.
    mapping_ = nullptr;
    throw rtl::EOutOfMemory("Out of memory");
  }
  data_ = static_cast<uint8_t*>(view);  // a new mapping reads as zeros
  size_ = Size;
}

Win32DibStore::~Win32DibStore() {
  if (data_) ::UnmapViewOfFile(data_);
  if (mapping_) ::CloseHandle(mapping_);
}

::HBITMAP MakeDibSection(const Dib& Bits) {
  // Only this kind of store has a mapping to build a section on. A bitmap without pixels has none
  // either and is refused.
  const auto* store = dynamic_cast<const Win32DibStore*>(&Bits.Store());
  if (store == nullptr || store->Mapping() == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Entries that follow the header: the palette up to 8 bits, three channel masks at 16 bits, none
  // above. For 8 bits the block is 40 + 256 * 4 = 1064 bytes.
  const size_t colours = Bits.Bpp() <= 8 ? Bits.Palette().size() : Bits.Bpp() == 16 ? 3 : 0;
  std::vector<uint8_t> info(sizeof(::BITMAPINFOHEADER) + colours * sizeof(::RGBQUAD));
  auto* h = reinterpret_cast<::BITMAPINFOHEADER*>(info.data());
  h->biSize = sizeof(::BITMAPINFOHEADER);
  h->biWidth = Bits.Width();
  h->biHeight = Bits.Height();  // bottom-up, as the Dib stores its rows
  h->biPlanes = 1;
  h->biBitCount = Bits.Bpp();
  h->biCompression = kBiRgb;
  auto* table = info.data() + sizeof(::BITMAPINFOHEADER);
  if (Bits.Bpp() <= 8) {
    h->biClrUsed = static_cast<::DWORD>(colours);
    for (size_t i = 0; i < colours; ++i) {
      const RGBQUAD& q = Bits.Palette()[i];
      const ::RGBQUAD s{q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
      std::memcpy(table + i * sizeof s, &s, sizeof s);
    }
  } else if (Bits.Bpp() == 16) {
    // Plain BI_RGB would mean 555 at 16 bits, so the masks are given for either layout.
    h->biCompression = kBiBitfields;
    const ::DWORD masks[3] = {Bits.Rgb565() ? 0xF800u : 0x7C00u, Bits.Rgb565() ? 0x07E0u : 0x03E0u,
                              0x001Fu};
    std::memcpy(table, masks, sizeof masks);
  }
  void* bits = nullptr;
  // Offset 0 puts the section's first byte on the Dib's first byte, and both pad rows to 4 bytes,
  // so the rows coincide. The address returned in bits is not needed, as the Dib reads through its
  // own view.
  return ::CreateDIBSection(nullptr, reinterpret_cast<const ::BITMAPINFO*>(info.data()),
                            DIB_RGB_COLORS, &bits, store->Mapping(), 0);
}

// Copies a system bitmap into a new Dib of the wanted depth, with GetDIBits doing the conversion.
// The two share no memory afterwards. Null when Bitmap is not a bitmap or not all rows could be
// read.
std::shared_ptr<Dib> DibFromBitmap(::HBITMAP Bitmap, uint16_t Bpp) {
  ::BITMAP bm{};
  if (Bitmap == nullptr || ::GetObjectW(Bitmap, sizeof bm, &bm) != sizeof bm) return nullptr;
  auto dib = std::make_shared<Dib>(bm.bmWidth, bm.bmHeight, Bpp);
  // Room for the largest colour table, because GetDIBits writes the table behind the header.
  std::vector<uint8_t> info(sizeof(::BITMAPINFOHEADER) + 256 * sizeof(::RGBQUAD));
  auto* h = reinterpret_cast<::BITMAPINFOHEADER*>(info.data());
  h->biSize = sizeof(::BITMAPINFOHEADER);
  h->biWidth = bm.bmWidth;
  h->biHeight = bm.bmHeight;  // bottom-up, as the Dib stores its rows
  h->biPlanes = 1;
  h->biBitCount = Bpp;
  h->biCompression = kBiRgb;
  const ::HDC screen = ::GetDC(nullptr);
  const int rows = ::GetDIBits(screen, Bitmap, 0, static_cast<::UINT>(bm.bmHeight), dib->Bits(),
                               reinterpret_cast<::BITMAPINFO*>(info.data()), DIB_RGB_COLORS);
  ::ReleaseDC(nullptr, screen);
  if (rows != bm.bmHeight) return nullptr;
  if (Bpp <= 8) {
    std::vector<RGBQUAD> palette(size_t{1} << Bpp);
    const auto* table = info.data() + sizeof(::BITMAPINFOHEADER);
    for (size_t i = 0; i < palette.size(); ++i) {
      ::RGBQUAD q;
      std::memcpy(&q, table + i * sizeof q, sizeof q);
      palette[i] = RGBQUAD{q.rgbBlue, q.rgbGreen, q.rgbRed, 0};
    }
    // The pixels are indexes into the table GetDIBits wrote, so it must replace the default
    // palette the Dib was made with. SetPalette also updates the flag for the fixed palette.
    dib->SetPalette(std::move(palette));
  }
  return dib;
}

}  // namespace detail

std::shared_ptr<DibStore> MakeDibStore(size_t Size) {
  return std::make_shared<detail::Win32DibStore>(Size);
}

int32_t GetObjectA(HGDIOBJ Object, int32_t Size, void* Buffer) {
  if (HandleKindOf(Object) != hkBitmap) return 0;
  if (!Buffer) return sizeof(BITMAP);
  if (Size < static_cast<int32_t>(sizeof(BITMAP))) return 0;
  ::BITMAP bm{};
  // The system's structure is read into a local first, so Buffer is left untouched when the call
  // fails.
  if (::GetObjectW(detail::Sys(Object), sizeof bm, &bm) != sizeof bm) return 0;
  BITMAP out;
  out.bmType = bm.bmType;
  out.bmWidth = bm.bmWidth;
  out.bmHeight = bm.bmHeight;
  out.bmWidthBytes = bm.bmWidthBytes;
  out.bmPlanes = bm.bmPlanes;
  out.bmBitsPixel = bm.bmBitsPixel;
  out.bmBits = bm.bmBits;
  std::memcpy(Buffer, &out, sizeof out);
  return sizeof(BITMAP);
}

}  // namespace zuv::win
