#include "zuvedazaro/platform/win/resources/version.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/resources/pe.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win {

namespace {

constexpr uint32_t kHeader = 6;
constexpr int kMaxDepth = 8;
constexpr char kTailMark[4] = {'Z', 'V', 'A', '1'};

uint32_t Align4(uint32_t V) { return (V + 3) & ~3u; }

struct Record {
  uint32_t Start = 0;
  uint32_t End = 0;  // Start + wLength
  uint16_t Type = 0;
  std::u16string Key;
  uint32_t Value = 0;       // offset of the value
  uint32_t ValueBytes = 0;  // its length in bytes, inside the record
  uint32_t Children = 0;    // first child
};

// The record at Offset, inside [Offset, Limit); false when it does not fit.
bool ParseRecord(const unsigned char* B, uint32_t Offset, uint32_t Limit, Record& R) {
  if (Offset >= Limit || Limit - Offset < kHeader) return false;
  const uint32_t length = GetLE16(B + Offset);
  if (length < kHeader || length > Limit - Offset) return false;
  R = Record{};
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
  R.Value = std::min(Align4(at), R.End);
  const uint64_t bytes = R.Type == 1 ? uint64_t{value_length} * 2 : value_length;
  R.ValueBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, R.End - R.Value));
  R.Children = std::min(Align4(R.Value + R.ValueBytes), R.End);
  return true;
}

// The children of Parent, in order.
std::vector<Record> Children(const unsigned char* B, const Record& Parent) {
  std::vector<Record> out;
  uint32_t at = Parent.Children;
  Record r;
  while (at < Parent.End && ParseRecord(B, at, Parent.End, r)) {
    out.push_back(r);
    at = Align4(r.End);
  }
  return out;
}

// Text values in pre-order, the order of the ANSI tail.
void CollectText(const unsigned char* B, const Record& R, int Depth, std::vector<Record>& Out) {
  if (R.Type == 1) Out.push_back(R);
  if (Depth >= kMaxDepth) return;
  for (const Record& c : Children(B, R)) CollectText(B, c, Depth + 1, Out);
}

bool RootOf(const unsigned char* B, uint32_t Size, Record& Root) {
  return ParseRecord(B, 0, Size, Root) && Root.Key == u"VS_VERSION_INFO";
}

std::string AnsiOf(const unsigned char* B, const Record& R) {
  std::u16string text;
  for (uint32_t i = 0; i + 1 < R.ValueBytes; i += 2) {
    const char16_t c = GetLE16(B + R.Value + i);
    if (c == 0) break;
    text += c;
  }
  return locale::WideToMultiByte(locale::CP_ACP, text);
}

// The block of the file's version resource: the root record, the mark, the tail's length and
// the ANSI texts, each with its NUL.
bool BuildBlock(const char* FileName, std::string& Block) {
  const HMODULE m = LoadLibraryExA(FileName, 0, LOAD_LIBRARY_AS_DATAFILE);
  if (m == 0) {
    if (GetLastError() == ERROR_MOD_NOT_FOUND) SetLastError(ERROR_FILE_NOT_FOUND);
    return false;
  }
  std::string resource;
  for (const ResourceInfo& r : ListResources(m)) {
    if (r.Type != "#16") continue;
    // The first name; its language as FindResourceA chooses.
    const HRSRC h = FindResourceA(m, r.Name.c_str(), RT_VERSION);
    const auto* p = static_cast<const char*>(LockResource(LoadResource(m, h)));
    if (p != nullptr) resource.assign(p, SizeofResource(m, h));
    break;
  }
  FreeLibrary(m);
  if (resource.empty()) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return false;
  }
  if (!VersionBlockFromResource(resource, Block)) {
    SetLastError(ERROR_BAD_FORMAT);
    return false;
  }
  return true;
}

}  // namespace

bool VersionBlockFromResource(std::string_view Resource, std::string& Block) {
  const auto* b = reinterpret_cast<const unsigned char*>(Resource.data());
  Record root;
  if (!RootOf(b, static_cast<uint32_t>(std::min<size_t>(Resource.size(), 0xFFFF)), root)) {
    return false;
  }
  std::vector<Record> texts;
  CollectText(b, root, 0, texts);
  std::string tail;
  for (const Record& t : texts) tail += AnsiOf(b, t) + '\0';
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
  if (lptstrFilename == nullptr || !BuildBlock(lptstrFilename, block)) return 0;
  return static_cast<DWORD>(block.size());
}

BOOL GetFileVersionInfoA(const char* lptstrFilename, DWORD, DWORD dwLen, void* lpData) {
  std::string block;
  if (lptstrFilename == nullptr || lpData == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!BuildBlock(lptstrFilename, block)) return FALSE;
  if (dwLen < block.size()) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(lpData, block.data(), block.size());
  return TRUE;
}

BOOL VerQueryValueA(const void* pBlock, const char* lpSubBlock, void** lplpBuffer, UINT* puLen) {
  if (pBlock == nullptr || lpSubBlock == nullptr || lplpBuffer == nullptr || puLen == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const auto* b = static_cast<const unsigned char*>(pBlock);
  Record root;
  if (!RootOf(b, GetLE16(b), root)) return FALSE;
  // Descend one key at a time, keys without regard to ASCII case.
  Record node = root;
  std::string_view path(lpSubBlock);
  int depth = 0;
  while (!path.empty()) {
    const size_t skip = path.find_first_not_of('\\');
    if (skip == std::string_view::npos) break;
    path.remove_prefix(skip);
    const size_t end = path.find('\\');
    const std::string_view part = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
    ResId want;
    want.IsName = true;
    want.Name = locale::MultiByteToWide(locale::CP_ACP, part);
    bool found = false;
    if (++depth > kMaxDepth) return FALSE;
    for (const Record& c : Children(b, node)) {
      ResId key;
      key.IsName = true;
      key.Name = c.Key;
      if (ResIdMatches(key, want)) {
        node = c;
        found = true;
        break;
      }
    }
    if (!found) return FALSE;
  }
  if (node.Type != 1) {
    if (node.ValueBytes == 0) return FALSE;
    *lplpBuffer = const_cast<unsigned char*>(b + node.Value);
    *puLen = node.ValueBytes;
    return TRUE;
  }
  // A text value: its ANSI form from the tail, found by its place among the text values.
  std::vector<Record> texts;
  CollectText(b, root, 0, texts);
  size_t index = 0;
  while (index < texts.size() && texts[index].Start != node.Start) ++index;
  const uint32_t tail = Align4(root.End);
  if (index == texts.size() || std::memcmp(b + tail, kTailMark, 4) != 0) return FALSE;
  const char* text = reinterpret_cast<const char*>(b + tail + 8);
  const uint32_t tail_size = GetLE32(b + tail + 4);
  const char* const tail_end = text + tail_size;
  for (size_t i = 0; i < index && text < tail_end; ++i) text += std::strlen(text) + 1;
  if (text >= tail_end) return FALSE;
  *lplpBuffer = const_cast<char*>(text);
  *puLen = static_cast<UINT>(std::strlen(text) + 1);
  return TRUE;
}

}  // namespace zuv::win
