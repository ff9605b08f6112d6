// What the version readers of both hosts share: the walk over a VS_VERSIONINFO tree of
// length-prefixed records, the ANSI tail of the library's block (the root record, the mark
// "ZVA1", the tail's length and the ANSI forms of the text values in pre-order, each with its
// NUL) and, per host, how a file's block is made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zuvedazaro/platform/win/resources/version.h"

namespace zuv::win::detail {

inline constexpr int kVersionMaxDepth = 8;

struct VersionRecord {
  uint32_t Start = 0;
  uint32_t End = 0;  // Start + wLength
  uint16_t Type = 0;
  std::u16string Key;
  uint32_t Value = 0;       // offset of the value
  uint32_t ValueBytes = 0;  // its length in bytes, inside the record
  uint32_t Children = 0;    // first child
};

// The record at Offset, inside [Offset, Limit); false when it does not fit.
bool ParseVersionRecord(const unsigned char* B, uint32_t Offset, uint32_t Limit,
                        VersionRecord& R);
// The children of Parent, in order.
std::vector<VersionRecord> VersionChildren(const unsigned char* B, const VersionRecord& Parent);
// Text values in pre-order, the order of the ANSI tail.
void CollectVersionText(const unsigned char* B, const VersionRecord& R, int Depth,
                        std::vector<VersionRecord>& Out);
// The root record of a block of Size bytes, when it is VS_VERSION_INFO.
bool VersionRoot(const unsigned char* B, uint32_t Size, VersionRecord& Root);
// What VerQueryValueA checks first: false when an argument is null (ERROR_INVALID_PARAMETER)
// or Block has no VS_VERSION_INFO root; else Root is that root.
bool VersionQueryRoot(const void* Block, const char* SubBlock, void** Buffer, UINT* Length,
                      VersionRecord& Root);
// The ANSI form (from the block's tail) of the text value whose record starts at RecordStart;
// false when the block has no tail or no such text value.
bool VersionAnsiText(const unsigned char* B, const VersionRecord& Root, uint32_t RecordStart,
                     void** Text, UINT* Length);

// The block of FileName's version resource (host code); false with the last error set.
bool BuildVersionBlock(const char* FileName, std::string& Block);

}  // namespace zuv::win::detail
