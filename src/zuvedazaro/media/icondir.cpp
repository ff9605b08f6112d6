/*
 * Converts between the directory of an icon file, which locates images by offset, and the group
 * resource of an executable, which names them by number. Counts and sizes are checked before any
 * entry is read, so the fixed offsets stay inside the input.
 */
#include "zuvedazaro/media/icondir.h"

#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace zuv::kelfunction {

bool ParseIconDirectory(std::string_view Head, uint64_t FileSize, TIconDirectory& Dir) {
  if (Head.size() < kIconDirHeader || Head.size() > FileSize) return false;
  const uint16_t count = win::GetLE16(Head.data() + 4);
  if (count == 0 || count > kMaxIconImages) return false;
  const size_t need = kIconDirHeader + size_t{count} * kIconDirEntrySize;
  if (Head.size() < need) return false;
  // Dir is reset only once the directory is known to be whole; if an image range fails later, it
  // keeps the entries before the bad one.
  Dir = TIconDirectory{};
  Dir.Type = win::GetLE16(Head.data() + 2);
  for (uint16_t i = 0; i < count; ++i) {
    const char* e = Head.data() + kIconDirHeader + i * kIconDirEntrySize;
    TIconDirEntry d;
    d.bWidth = static_cast<uint8_t>(e[0]);
    d.bHeight = static_cast<uint8_t>(e[1]);
    d.bColorCount = static_cast<uint8_t>(e[2]);
    d.bReserved = static_cast<uint8_t>(e[3]);
    d.wPlanes = win::GetLE16(e + 4);
    d.wBitCount = win::GetLE16(e + 6);
    d.dwBytesInRes = win::GetLE32(e + 8);
    d.dwImageOffset = win::GetLE32(e + 12);
    // The sum is taken in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in 32 bits
    // and pass.
    if (d.dwBytesInRes == 0 || uint64_t{d.dwImageOffset} + d.dwBytesInRes > FileSize) return false;
    Dir.Entries.push_back(d);
  }
  return true;
}

std::string MakeIconGroup(const TIconDirectory& Dir, uint16_t First) {
  std::string g;
  win::AppendLE16(g, 0);
  win::AppendLE16(g, 1);
  win::AppendLE16(g, static_cast<uint16_t>(Dir.Entries.size()));
  for (size_t i = 0; i < Dir.Entries.size(); ++i) {
    const TIconDirEntry& d = Dir.Entries[i];
    g += static_cast<char>(d.bWidth);
    g += static_cast<char>(d.bHeight);
    g += static_cast<char>(d.bColorCount);
    g += static_cast<char>(d.bReserved);
    win::AppendLE16(g, d.wPlanes);
    win::AppendLE16(g, d.wBitCount);
    win::AppendLE32(g, d.dwBytesInRes);
    // A 2-byte number replaces the file's 4-byte offset, so a group entry takes 14 bytes instead
    // of 16.
    win::AppendLE16(g, static_cast<uint16_t>(First + i));
  }
  return g;
}

bool ParseIconGroup(std::string_view Group, std::vector<uint16_t>& Numbers) {
  if (Group.size() < kIconDirHeader || Group.size() > kMaxGroupBytes) return false;
  const uint16_t count = win::GetLE16(Group.data() + 4);
  if (count == 0 || count > kMaxIconImages ||
      Group.size() < kIconDirHeader + size_t{count} * kGroupEntrySize) {
    return false;
  }
  Numbers.clear();
  for (uint16_t i = 0; i < count; ++i) {
    // The number follows four single bytes, two 16-bit fields and the 32-bit size: 4 + 4 + 4 = 12.
    Numbers.push_back(win::GetLE16(Group.data() + kIconDirHeader + i * kGroupEntrySize + 12));
  }
  return true;
}

}  // namespace zuv::kelfunction
