/*
 * Copies bytes between streams and byte arrays held in variants, and builds the component
 * conversions on top. A component is serialised into a memory stream, which is then saved as a
 * file or handed to StreamToVar; the way back fills a memory stream through VarToStream and reads
 * the component from it. Both stream functions start at position 0, whatever position the caller
 * left. VarToStream leaves out the extra last element that StreamToVar adds, so a round trip gives
 * back the same bytes.
 */
#include "zuvedazaro/data/streams.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::kelfunction {

using rtl::TStream;
using rtl::Variant;

Variant StreamToVar(TStream* Stream) {
  const int64_t size = Stream->Size();
  // The array's high bound is the size, so the size must stay below the largest bound.
  if (size < 0 || size >= std::numeric_limits<int32_t>::max()) {
    throw rtl::EOutOfMemory("Out of memory");
  }
  // Bounds are inclusive, so 0..size makes size + 1 elements and leaves room for the final 0.
  Variant v = rtl::VarArrayCreate({0, static_cast<int32_t>(size)}, rtl::varByte);
  Stream->SetPosition(0);
  auto* data = static_cast<uint8_t*>(rtl::VarArrayLock(v));
  try {
    Stream->ReadBuffer(data, static_cast<int32_t>(size));
  } catch (...) {
    // A failed read must still release the lock before the exception goes on.
    rtl::VarArrayUnlock(v);
    throw;
  }
  data[size] = 0;
  rtl::VarArrayUnlock(v);
  return v;
}

void VarToStream(const Variant& V, TStream* Stream) {
  if (!rtl::VarIsArray(V)) throw rtl::EVariantError("Variant is not an array");
  const int32_t low = rtl::VarArrayLowBound(V, 1);
  const int32_t high = rtl::VarArrayHighBound(V, 1);
  // The high bound is the byte count, capped at the number of elements: bounds 0..5 give 5 and
  // drop the last element, bounds 2..5 give 4. The 64-bit sum cannot overflow.
  const int64_t count = std::clamp<int64_t>(high, 0, int64_t{high} - low + 1);
  Stream->SetPosition(0);
  if (count > 0) {
    if ((V.VarType() & rtl::varTypeMask) == rtl::varByte) {
      // Locking only hands out the element block; it changes nothing in the variant.
      auto& locked = const_cast<Variant&>(V);
      const auto* data = static_cast<const uint8_t*>(rtl::VarArrayLock(locked));
      Stream->Write(data, static_cast<int32_t>(count));
      rtl::VarArrayUnlock(locked);
    } else {
      // Other element types are converted one by one and keep their low 8 bits, so 300 is stored
      // as 44.
      std::vector<uint8_t> bytes(static_cast<std::size_t>(count));
      for (int64_t i = 0; i < count; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<uint8_t>(rtl::VarArrayGet(V, {static_cast<int32_t>(low + i)}).AsInteger());
      }
      Stream->Write(bytes.data(), static_cast<int32_t>(count));
    }
  }
  Stream->SetPosition(0);
}

void WriteComponentToFile(rtl::TComponent* Component, const rtl::AnsiString& FileName) {
  // Serialised first, so a component that cannot be written leaves an existing file as it was.
  rtl::TMemoryStream data;
  rtl::WriteComponent(&data, Component);
  data.SaveToFile(FileName);
}

void ReadComponentFromFile(rtl::TComponent* Component, const rtl::AnsiString& FileName) {
  // A directory of that name counts as no file.
  if (!win::FileExistsWin(FileName) || win::DirectoryExistsWin(FileName)) return;
  rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
  rtl::ReadComponent(&file, Component);
}

Variant ComponentToVar(rtl::TComponent* Component) {
  rtl::TMemoryStream stream;
  rtl::WriteComponent(&stream, Component);
  return StreamToVar(&stream);
}

void VarToComponent(const Variant& V, rtl::TComponent* Component) {
  rtl::TMemoryStream stream;
  VarToStream(V, &stream);
  rtl::ReadComponent(&stream, Component);
}

}  // namespace zuv::kelfunction
