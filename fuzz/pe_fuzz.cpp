// Fuzzes the PE resource reader, the writer on what it read, and the version reader: on any
// bytes ParsePe and ReadResources end, every entry's data lies inside the input, a rebuild of
// a parsed image parses again with the same number of entries, and version queries on every
// RT_VERSION entry end without reading outside their block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv::win;
  const std::string bytes(reinterpret_cast<const char*>(Data), Size);
  PeImage pe;
  DWORD err = 0;
  if (!ParsePe(bytes, pe, err)) return 0;
  const ResTable table = ReadResources(pe);
  for (const ResEntry& e : table.Entries) {
    if (!e.Data.empty() && (e.Data.data() < bytes.data() ||
                            e.Data.data() + e.Data.size() > bytes.data() + bytes.size())) {
      std::abort();
    }
    if (e.Type.IsName || e.Type.Id != 16) continue;
    std::string block;
    if (!VersionBlockFromResource(e.Data, block)) continue;
    for (const char* path : {"\\", "\\VarFileInfo\\Translation",
                             "\\StringFileInfo\\040904B0\\FileVersion", "\\StringFileInfo"}) {
      void* p = nullptr;
      UINT n = 0;
      if (VerQueryValueA(block.data(), path, &p, &n)) {
        const auto* c = static_cast<const char*>(p);
        if (c < block.data() || c + n > block.data() + block.size()) std::abort();
      }
    }
  }
  if (!table.Clean || table.Entries.size() > 4096) return 0;
  std::string rebuilt;
  if (!RebuildImage(pe, table.Entries, rebuilt, err)) return 0;
  PeImage again;
  if (!ParsePe(rebuilt, again, err)) std::abort();
  const ResTable back = ReadResources(again);
  if (!back.Clean || back.Entries.size() != table.Entries.size()) std::abort();
  return 0;
}
