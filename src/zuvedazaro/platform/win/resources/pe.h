// PE images (32-bit PE32 and 64-bit PE32+) as far as their resources need: the headers and
// section table, RVA mapping, the resource tree read into a flat list of (type, name,
// language) entries, and the rebuild of an image around a new resource section.
//
// Every value read from the file is checked before use: e_lfanew, the section count and the
// optional header lie inside the file; an RVA maps only through a section and only inside its
// raw data and the file; the resource tree is walked at most three levels deep and each
// directory once (a directory pointing at an ancestor or shared twice is a fault, not a loop),
// entry counts are bounded by the section, names and data entries by the section and the file.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/win/kernel/errors.h"

namespace zuv::win {

inline constexpr uint32_t IMAGE_DIRECTORY_ENTRY_RESOURCE = 2;
inline constexpr uint32_t IMAGE_DIRECTORY_ENTRY_SECURITY = 4;
inline constexpr uint32_t IMAGE_SCN_CNT_INITIALIZED_DATA = 0x00000040;
inline constexpr uint32_t IMAGE_SCN_MEM_READ = 0x40000000;

struct PeSection {
  std::string Name;  // up to 8 bytes
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t SizeOfRawData = 0;
  uint32_t PointerToRawData = 0;
  uint32_t Characteristics = 0;
};

// The parsed headers of an image whose bytes the caller keeps alive.
struct PeImage {
  std::string_view Bytes;
  bool Pe32Plus = false;
  uint32_t PeOffset = 0;        // e_lfanew
  uint32_t OptionalOffset = 0;  // file offset of the optional header
  uint32_t OptionalSize = 0;
  uint32_t SectionTableOffset = 0;
  uint32_t SectionAlignment = 0;
  uint32_t FileAlignment = 0;
  uint32_t SizeOfHeaders = 0;
  uint32_t NumberOfRvaAndSizes = 0;
  std::vector<PeSection> Sections;

  uint32_t DirectoryOffset(uint32_t Index) const;  // file offset of data directory Index
  // Data directory Index (RVA, size); (0, 0) when the header has no such entry.
  uint32_t DirectoryRva(uint32_t Index) const;
  uint32_t DirectorySize(uint32_t Index) const;
  uint32_t CheckSumOffset() const { return OptionalOffset + 64; }
  // The file offset of Size bytes at Rva when one section's raw data inside the file holds
  // them all; nothing otherwise.
  std::optional<uint32_t> RvaToOffset(uint32_t Rva, uint32_t Size) const;
  // Index of the section whose virtual range holds Rva, or -1.
  int SectionOfRva(uint32_t Rva) const;
  // The end of the last section's raw data: where an overlay starts.
  uint64_t RawEnd() const;
};

// Parses the headers of Bytes. False, with ERROR_BAD_EXE_FORMAT in Error, for anything but a
// well-formed PE32 or PE32+ header.
bool ParsePe(std::string_view Bytes, PeImage& Image, DWORD& Error);

// A resource type or name: a 16-bit ID or a UTF-16 name.
struct ResId {
  bool IsName = false;
  uint16_t Id = 0;
  std::u16string Name;
  bool operator==(const ResId& O) const {
    return IsName == O.IsName && (IsName ? Name == O.Name : Id == O.Id);
  }
};
// Names before IDs; names by their upper-case code units, IDs by value.
bool ResIdLess(const ResId& A, const ResId& B);
// The name compared as the platform does: without regard to ASCII case.
bool ResIdMatches(const ResId& Stored, const ResId& Wanted);
// ASCII upper case of a name, as an update stores it.
std::u16string UpperName(std::u16string_view Name);

struct ResEntry {
  ResId Type;
  ResId Name;
  uint16_t Lang = 0;
  uint32_t CodePage = 0;
  std::string_view Data;  // into the image bytes, or into storage the owner keeps
};

// The resources of Image in tree order. Clean is false when a part of the tree was out of
// bounds, looped or was shared (those parts are left out); an image without a resource
// directory gives none and is clean.
struct ResTable {
  std::vector<ResEntry> Entries;
  bool Clean = true;
};
ResTable ReadResources(const PeImage& Image);

// The section bytes for Entries (sorted by type, name and language; names first within a
// level), laid out for the section's RVA: directories, data entries, names, then the data
// aligned to 8. Data shared by several entries is stored once. Nothing when the section
// would exceed 1 GiB.
std::optional<std::string> BuildResourceSection(std::vector<ResEntry> Entries, uint32_t SectionRva);

// Whether the image can be rebuilt safely: the alignments are powers of two (the file's at
// most 64 KiB, the sections' at least the file's), the headers hold the section table, every
// section's raw data lies in the file after the table, and no two sections overlap in the
// file or in memory.
bool LayoutIsSound(const PeImage& Image);

// The image Image with Entries as its resources: the resource section rebuilt in place when
// it fits, otherwise placed in a new section at the end of the image (the old one left as
// unused bytes); no entries clear the resource directory. SizeOfImage, SizeOfInitializedData
// and the resource directory follow; the overlay is kept; a certificate table is dropped; a
// set checksum is recomputed. False, with the Win32 error in Error, when the layout is not
// sound (ERROR_BAD_EXE_FORMAT), the image has no room for another section header or grows
// past 4 GiB.
bool RebuildImage(const PeImage& Image, const std::vector<ResEntry>& Entries, std::string& Out,
                  DWORD& Error);
// The rebuilt image as pieces: the patched headers and new section it owns, and views of the
// unchanged bytes of Image (which must outlive it), so a large image is not copied whole.
struct ImageParts {
  std::deque<std::string> Owned;
  std::vector<std::string_view> Pieces;
  uint64_t Size() const;
  void Join(std::string& Out) const;
};
bool RebuildImage(const PeImage& Image, const std::vector<ResEntry>& Entries, ImageParts& Out,
                  DWORD& Error);

// The PE checksum of Bytes, whose checksum field is at CheckSumOffset.
uint32_t PeCheckSum(std::string_view Bytes, uint32_t CheckSumOffset);

}  // namespace zuv::win
