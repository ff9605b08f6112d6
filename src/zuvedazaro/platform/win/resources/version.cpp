/*
 * Turns a version resource into a self-contained block and finds texts in it again.
 * ParseVersionRecord reads one length-prefixed record, VersionChildren steps over siblings, and
 * CollectVersionText walks the tree to list the text values. VersionBlockFromResource converts
 * those texts to ANSI and appends them behind the root record; VersionAnsiText later repeats the
 * same walk and uses a text's position in the list to find its ANSI form. Writing and querying
 * therefore depend on the same walk order and the same tail layout.
 */
#include "zuvedazaro/platform/win/resources/version.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/resources/version_internal.h"


namespace zuv::win {

namespace {

constexpr uint32_t kHeader = 6;
constexpr char kTailMark[4] = {'Z', 'V', 'A', '1'};

uint32_t Align4(uint32_t V) { return (V + 3) & ~3u; }

std::string AnsiOf(const unsigned char* B, const detail::VersionRecord& R) {
  std::u16string text;
  for (uint32_t i = 0; i + 1 < R.ValueBytes; i += 2) {
    const char16_t c = GetLE16(B + R.Value + i);
    if (c == 0) break;
    text += c;
  }
  return locale::WideToMultiByte(locale::CP_ACP, text);
}

}  // namespace

namespace detail {

// The record at Offset, inside [Offset, Limit); false when it does not fit.
bool ParseVersionRecord(const unsigned char* B, uint32_t Offset, uint32_t Limit, VersionRecord& R) {
  if (Offset >= Limit || Limit - Offset < kHeader) return false;
  const uint32_t length = GetLE16(B + Offset);
  // Once this holds, End lies inside Limit and at least 6 bytes past Start, so the subtractions
  // from End below cannot wrap.
  if (length < kHeader || length > Limit - Offset) return false;
  R = VersionRecord{};
  R.Start = Offset;
  R.End = Offset + length;
  const uint32_t value_length = GetLE16(B + Offset + 2);
  R.Type = GetLE16(B + Offset + 4);
  uint32_t at = Offset + kHeader;
  for (;;) {
    if (R.End - at < 2) return false;  // a key without its NUL
    const char16_t c = GetLE16(B + at);
    at += 2;
    if (c == 0) break;
    R.Key += c;
  }
  // Padding counts from the start of the block: in a root, the 6-byte header and the 32 bytes of
  // VS_VERSION_INFO with its NUL end at 38, so the value starts at 40. The clamp covers a record
  // that ends before its padding does.
  R.Value = std::min(Align4(at), R.End);
  // Text records give their value length in 16-bit units, so 5 means 10 bytes; other types give it
  // in bytes.
  const uint64_t bytes = R.Type == 1 ? uint64_t{value_length} * 2 : value_length;
  R.ValueBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, R.End - R.Value));
  R.Children = std::min(Align4(R.Value + R.ValueBytes), R.End);
  return true;
}

// The children of Parent, in order.
std::vector<VersionRecord> VersionChildren(const unsigned char* B, const VersionRecord& Parent) {
  std::vector<VersionRecord> out;
  uint32_t at = Parent.Children;
  VersionRecord r;
  while (at < Parent.End && ParseVersionRecord(B, at, Parent.End, r)) {
    out.push_back(r);
    // A parsed record is at least 6 bytes long, so the offset always moves on.
    at = Align4(r.End);
  }
  return out;
}

// Text values in pre-order, the order of the ANSI tail.
void CollectVersionText(const unsigned char* B, const VersionRecord& R, int Depth, std::vector<VersionRecord>& Out) {
  if (R.Type == 1) Out.push_back(R);
  if (Depth >= kVersionMaxDepth) return;
  for (const VersionRecord& c : VersionChildren(B, R)) CollectVersionText(B, c, Depth + 1, Out);
}

bool VersionRoot(const unsigned char* B, uint32_t Size, VersionRecord& Root) {
  return ParseVersionRecord(B, 0, Size, Root) && Root.Key == u"VS_VERSION_INFO";
}

bool VersionAnsiText(const unsigned char* B, const VersionRecord& Root, uint32_t RecordStart,
                     void** Text, UINT* Length) {
  // Found by its place among the text values.
  std::vector<VersionRecord> texts;
  CollectVersionText(B, Root, 0, texts);
  size_t index = 0;
  while (index < texts.size() && texts[index].Start != RecordStart) ++index;
  // With a root that ends at 90, the mark is at 92, the tail's length at 96 and the first text at
  // 100.
  const uint32_t tail = Align4(Root.End);
  if (index == texts.size() || std::memcmp(B + tail, kTailMark, 4) != 0) return false;
  const char* text = reinterpret_cast<const char*>(B + tail + 8);
  const uint32_t tail_size = GetLE32(B + tail + 4);
  const char* const tail_end = text + tail_size;
  // An empty text still takes up its NUL, so skipping index strings stays in step with the list.
  for (size_t i = 0; i < index && text < tail_end; ++i) text += std::strlen(text) + 1;
  if (text >= tail_end) return false;
  *Text = const_cast<char*>(text);
  *Length = static_cast<UINT>(std::strlen(text) + 1);
  return true;
}

bool VersionQueryRoot(const void* Block, const char* SubBlock, void** Buffer, UINT* Length,
                      VersionRecord& Root) {
  if (Block == nullptr || SubBlock == nullptr || Buffer == nullptr || Length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const auto* b = static_cast<const unsigned char*>(Block);
  // The caller passes no size, so the root's own length field serves as the bound of the walk.
  return VersionRoot(b, GetLE16(b), Root);
}

}  // namespace detail

using detail::CollectVersionText;
using detail::VersionRecord;
using detail::VersionRoot;

bool VersionBlockFromResource(std::string_view Resource, std::string& Block) {
  const auto* b = reinterpret_cast<const unsigned char*>(Resource.data());
  VersionRecord root;
  if (!VersionRoot(b, static_cast<uint32_t>(std::min<size_t>(Resource.size(), 0xFFFF)), root)) {
    return false;
  }
  std::vector<VersionRecord> texts;
  CollectVersionText(b, root, 0, texts);
  std::string tail;
  for (const VersionRecord& t : texts) tail += AnsiOf(b, t) + '\0';
  // Resource bytes after the root are dropped, and zero padding brings the mark to the aligned
  // offset where VersionAnsiText looks for it.
  Block.assign(Resource.data(), root.End);
  Block.resize(Align4(root.End), '\0');
  Block.append(kTailMark, 4);
  AppendLE32(Block, static_cast<uint32_t>(tail.size()));
  Block += tail;
  return true;
}

DWORD GetFileVersionInfoSizeA(const char* lptstrFilename, DWORD* lpdwHandle) {
  if (lpdwHandle != nullptr) *lpdwHandle = 0;
  std::string block;
  if (lptstrFilename == nullptr || !detail::BuildVersionBlock(lptstrFilename, block)) return 0;
  // GetFileVersionInfoA builds the block afresh in the same way, so the two sizes agree as long as
  // the file is unchanged.
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD, DWORD dwLen, void* lpData) {
  std::string block;
  if (lptstrFilename == nullptr || lpData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!detail::BuildVersionBlock(lptstrFilename, block)) return FALSE;
  if (dwLen < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

}  // namespace zuv::win
