// The SQL server list reads replies from the network: any bytes must give a list (maybe
// empty) of bounded, control-free names, never a crash. The server setting is read as well.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "zuvedazaro/platform/win/system/sqlservers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const auto names = zuv::win::ParseSsrpReply(std::span<const uint8_t>(Data, Size));
  for (const auto& name : names) {
    if (name.empty() || name.size() > 511) std::abort();
    for (const char c : name) {
      if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }
  }
  (void)zuv::win::ParseSqlServerHosts(std::string_view(reinterpret_cast<const char*>(Data), Size));
  return 0;
}
