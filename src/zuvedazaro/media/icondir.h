// The directory of an icon or cursor file: a 6-byte header (reserved, type 1 for icons and 2
// for cursors, image count) and 16 bytes per image (width, height, colour count, reserved,
// planes or hot-spot x, bit count or hot-spot y, image size, image offset), and the group
// form an executable keeps (the same entries with a 2-byte resource number for the offset).
// Every count and extent is checked against the file before use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zuv::kelfunction {

#pragma pack(push, 1)
struct TIconDirEntry {
  uint8_t bWidth;  // 0 means 256
  uint8_t bHeight;
  uint8_t bColorCount;
  uint8_t bReserved;
  uint16_t wPlanes;  // hot-spot x in a cursor
  uint16_t wBitCount;  // hot-spot y in a cursor
  uint32_t dwBytesInRes;
  uint32_t dwImageOffset;
};
#pragma pack(pop)
static_assert(sizeof(TIconDirEntry) == 16);

inline constexpr int32_t kIconDirHeader = 6;
inline constexpr int32_t kIconDirEntrySize = 16;
inline constexpr int32_t kGroupEntrySize = 14;
inline constexpr int32_t kMaxIconImages = 256;
// 6 + 256 × 16: the most of an icon file read as header and directory.
inline constexpr int32_t kMaxIconDirBytes = kIconDirHeader + kMaxIconImages * kIconDirEntrySize;
// 6 + 256 × 14: the largest group resource.
inline constexpr int32_t kMaxGroupBytes = kIconDirHeader + kMaxIconImages * kGroupEntrySize;

struct TIconDirectory {
  uint16_t Type = 0;
  std::vector<TIconDirEntry> Entries;
};

// Reads the directory from Head, the first bytes of a file of FileSize bytes. False for an
// image count of 0 or above 256, a directory longer than Head or the file, or an image that
// is empty or reaches past the end of the file.
bool ParseIconDirectory(std::string_view Head, uint64_t FileSize, TIconDirectory& Dir);

// The group resource for Dir: its entries numbered First, First + 1, ...
std::string MakeIconGroup(const TIconDirectory& Dir, uint16_t First);

// The resource numbers of a group resource's images; false unless 6 + 14 × N fits the group,
// N is 1 to 256 and the group is at most kMaxGroupBytes.
bool ParseIconGroup(std::string_view Group, std::vector<uint16_t>& Numbers);

}  // namespace zuv::kelfunction
