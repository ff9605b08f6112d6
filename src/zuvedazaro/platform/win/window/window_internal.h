// What both hosts' window code shares, for the platform's own sources only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

namespace zuv::win::detail {

// Copies at most Max - 1 bytes of S and a NUL into Buf; the bytes copied (0 and nothing
// written when Buf is null or Max is not positive).
inline int CopyWindowText(const std::string& S, char* Buf, int Max) {
  if (Buf == nullptr || Max <= 0) return 0;
  const int n = std::min<int>(static_cast<int>(S.size()), Max - 1);
  std::memcpy(Buf, S.data(), static_cast<std::size_t>(n));
  Buf[n] = '\0';
  return n;
}

}  // namespace zuv::win::detail
