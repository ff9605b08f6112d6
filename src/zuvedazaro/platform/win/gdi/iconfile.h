// Icon and cursor files: the directory (a 6-byte header: reserved, type 1 for icons and 2 for
// cursors, image count; 16 bytes per image: width, height, colour count, reserved, planes or
// hot-spot x, bit count or hot-spot y, image size, image offset), the group form an executable
// keeps (the same entries with a 2-byte resource number for the offset), and the images.
//
// Reading checks every count and extent before use: 1 to 256 images, the directory and every
// image inside the file, each bitmap image's header (40 bytes or more, planes 1, uncompressed,
// 1/4/8/24/32 bits, biHeight twice the height), palette, colour rows and mask rows inside the
// image, the pixel count under the platform's pixel limit before anything is allocated. A
// 32-bit image may leave its mask out; one with any non-zero alpha is transparent where its
// alpha is 0 or its mask bit 1. Every PNG image's header (IHDR first, its size under the pixel
// limit) is checked and its bytes kept; the PNG image chosen for the icon object is decoded
// (through the GDI+ stand-in's codecs) into a 32-bit colour bitmap of its pixels, alpha kept,
// and a mask that is 1 exactly where alpha is 0. Only that one is decoded, so a file of many
// large PNG images costs one decode.
//
// Writing makes a one-image icon file: header (0, 1, 1), one entry at offset 22, a 40-byte
// BITMAPINFOHEADER with biHeight 2H, 32-bit BGRA rows bottom-up with alpha 0 (and colour 0)
// exactly where the mask is 1 and 255 elsewhere, then the 1-bit AND mask, rows padded to 4
// bytes. An icon that carries a PNG is written as a one-image file of that PNG.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/gdi/icons.h"

namespace zuv::win {

#pragma pack(push, 1)
struct TIconDirEntry {
  uint8_t bWidth;  // 0 means 256
  uint8_t bHeight;
  uint8_t bColorCount;
  uint8_t bReserved;
  uint16_t wPlanes;    // hot-spot x in a cursor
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

// One image of an icon file as read.
struct TIconImage {
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 0;  // of the bitmap; the PNG's bit depth times its channels for a PNG
  bool Png = false;
  std::string Data;  // the image's bytes as stored in the file
};

// The bitmaps of a PNG image (layout above). Throws rtl::EInvalidGraphic ("Icon image is not
// valid: PNG image data") for data the PNG decoder refuses or that is not a PNG, and
// rtl::EOutOfMemory over the pixel limit.
void DecodeIconPng(std::string_view Png, std::shared_ptr<Dib>& Color, std::shared_ptr<Dib>& Mask);

// Reads an icon or cursor file into its type and images, and makes an icon object of the image
// nearest to SM_CXICON x SM_CYICON (the larger on a tie, the first of equals), bitmap or PNG;
// an object made from a PNG image also carries the PNG's bytes. A
// cursor's object has the first entry's hot spot, an icon's its centre. Throws
// rtl::EInvalidGraphic ("Icon image is not valid: WHY") or rtl::EOutOfMemory (pixel limit).
void DecodeIconFile(std::string_view Data, uint16_t& Type, std::vector<TIconImage>& Images,
                    std::shared_ptr<IconObject>& Icon);
// The one-image icon file of an icon object (layout above).
std::string EncodeIconFile(const IconObject& Icon);

}  // namespace zuv::win
