// Little-endian integers in byte buffers, the byte order of every file format the resource and
// media code reads and writes (PE images, resources, icon directories, RIFF chunks). Callers
// check the bounds first; these only move bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace zuv::win {

inline uint16_t GetLE16(const void* P) noexcept {
  const auto* b = static_cast<const unsigned char*>(P);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}
inline uint32_t GetLE32(const void* P) noexcept {
  const auto* b = static_cast<const unsigned char*>(P);
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
inline uint64_t GetLE64(const void* P) noexcept {
  const auto* b = static_cast<const unsigned char*>(P);
  return GetLE32(b) | (static_cast<uint64_t>(GetLE32(b + 4)) << 32);
}
inline void PutLE16(void* P, uint16_t V) noexcept {
  auto* b = static_cast<unsigned char*>(P);
  b[0] = static_cast<unsigned char>(V);
  b[1] = static_cast<unsigned char>(V >> 8);
}
inline void PutLE32(void* P, uint32_t V) noexcept {
  auto* b = static_cast<unsigned char*>(P);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<unsigned char>(V >> (8 * i));
}
inline void PutLE64(void* P, uint64_t V) noexcept {
  PutLE32(P, static_cast<uint32_t>(V));
  PutLE32(static_cast<unsigned char*>(P) + 4, static_cast<uint32_t>(V >> 32));
}
// Appends V to Out.
inline void AppendLE16(std::string& Out, uint16_t V) {
  char b[2];
  PutLE16(b, V);
  Out.append(b, 2);
}
inline void AppendLE32(std::string& Out, uint32_t V) {
  char b[4];
  PutLE32(b, V);
  Out.append(b, 4);
}

}  // namespace zuv::win
