/*
 * Reads and writes shell link files and converts between drive paths and the item lists they
 * carry. ParseShellLink walks the header, item list, link information, counted strings and extra
 * blocks in file order, checking each size before moving on, and fills a ShellLinkData.
 * BuildShellLink emits the same sections from such a structure, recomputing the flags that
 * announce them. ItemListPath and ItemListFromPath are the two directions of the item list format,
 * so a layout change in one needs its match in the other. Offsets in the data are untrusted and go
 * through the bounded readers at the top.
 */
#include "zuvedazaro/platform/win/shell/shelllink.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/leadbytes.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/files/files.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#include "zuvedazaro/platform/win/shell/shelllink_internal.h"

namespace zuv::win {

namespace {

constexpr uint32_t kHeaderSize = 0x4C;
constexpr std::array<uint8_t, 16> kLinkClass = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
// {20D04FE0-3AEA-1069-A2D8-08002B30309D}, the root item of drive paths.
constexpr std::array<uint8_t, 16> kMyComputer = {0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A, 0x69, 0x10,
                                                 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
constexpr uint32_t kFileEntryExtension = 0xBEEF0004;
constexpr size_t kMaxCount = host::kMaxLinkCount;  // a 16-bit count

// Bits that BuildShellLink clears and sets again according to what it really writes; stale ones
// would make a reader look for absent sections.
constexpr uint32_t kPresenceFlags = SLDF_HAS_ID_LIST | SLDF_HAS_LINK_INFO | SLDF_HAS_NAME |
                                    SLDF_HAS_RELPATH | SLDF_HAS_WORKINGDIR | SLDF_HAS_ARGS |
                                    SLDF_HAS_ICONLOCATION | SLDF_UNICODE;
// Flags that announce the blocks a rewrite drops (see kSecondTargetBlocks) or suppress the
// link information it writes.
constexpr uint32_t kDroppedFlags =
    SLDF_FORCE_NO_LINKINFO | SLDF_HAS_EXP_SZ | SLDF_HAS_DARWINID | SLDF_HAS_EXP_ICON_SZ;
// Extra blocks that name the target or the icon a second way (environment paths, installer
// identifiers, special and known folders, a second item list): a rewrite leaves them out, so
// the fields it writes are the link's only account of both.
constexpr std::array<uint32_t, 6> kSecondTargetBlocks = {0xA0000001, 0xA0000005, 0xA0000006,
                                                         0xA0000007, 0xA000000B, 0xA000000C};

// Little-endian reads that fail instead of reading past the end of B.
bool Get16(std::string_view B, size_t Off, uint16_t& V) noexcept {
  // The offset is compared first so that the subtraction cannot wrap. On failure V keeps its old
  // value, which lets callers preset a default and ignore the result.
  if (Off > B.size() || B.size() - Off < 2) return false;
  V = static_cast<uint16_t>(static_cast<uint8_t>(B[Off]) | (static_cast<uint8_t>(B[Off + 1]) << 8));
  return true;
}
bool Get32(std::string_view B, size_t Off, uint32_t& V) noexcept {
  if (Off > B.size() || B.size() - Off < 4) return false;
  V = 0;
  for (int i = 3; i >= 0; --i) V = (V << 8) | static_cast<uint8_t>(B[Off + static_cast<size_t>(i)]);
  return true;
}
void Put16(std::string& Out, uint32_t V) {
  Out.push_back(static_cast<char>(V & 0xFF));
  Out.push_back(static_cast<char>((V >> 8) & 0xFF));
}
void Put32(std::string& Out, uint32_t V) {
  Put16(Out, V & 0xFFFF);
  Put16(Out, V >> 16);
}
// Overwrites four bytes that must already exist in Out. The writers reserve zeroed headers and use
// this to fill in offsets once they are known.
void SetAt32(std::string& Out, size_t Off, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out[Off + static_cast<size_t>(i)] = static_cast<char>(V >> (8 * i));
}
void PutWide(std::string& Out, std::u16string_view S) {
  for (const char16_t c : S) Put16(Out, c);
}

// A NUL-terminated ANSI string at Off inside Block; false when Off is outside it or no NUL
// comes before its end.
bool AnsiAt(std::string_view Block, size_t Off, std::string& S) {
  if (Off >= Block.size()) return false;
  const size_t end = Block.find('\0', Off);
  if (end == std::string_view::npos) return false;
  S.assign(Block.substr(Off, end - Off));
  return true;
}
// The same for a UTF-16 string ended by a zero unit.
bool WideAt(std::string_view Block, size_t Off, std::u16string& S) {
  if (Off >= Block.size()) return false;
  S.clear();
  uint16_t unit = 0;
  for (size_t p = Off; Get16(Block, p, unit); p += 2) {
    if (unit == 0) return true;
    S.push_back(static_cast<char16_t>(unit));
  }
  return false;
}

std::u16string FromAcp(std::string_view S) { return locale::MultiByteToWide(locale::CP_ACP, S); }
std::string ToAcp(std::u16string_view S) { return locale::WideToMultiByte(locale::CP_ACP, S); }

// Adds a backslash just where one is missing and both parts have text: "C:\" and "a" give "C:\a",
// and an empty suffix leaves the base unchanged.
std::u16string JoinPath(std::u16string Base, std::u16string_view Suffix) {
  if (!Base.empty() && !Suffix.empty() && Base.back() != u'\\') Base.push_back(u'\\');
  Base.append(Suffix);
  return Base;
}

// Extracts the target path from a link information block. The caller guarantees at least 0x1C
// bytes, so the seven fixed header fields can be read without checks. Path stays untouched, and
// the result is still true, when the flags announce neither a local volume nor a network link.
bool ParseLinkInfo(std::string_view L, std::u16string& Path, std::string& Error) {
  uint32_t headerSize = 0, flags = 0, volumeOff = 0, baseOff = 0, netOff = 0, suffixOff = 0;
  Get32(L, 4, headerSize);
  Get32(L, 8, flags);
  Get32(L, 12, volumeOff);
  Get32(L, 16, baseOff);
  Get32(L, 20, netOff);
  Get32(L, 24, suffixOff);
  // Sizes between 0x1C and 0x24 are refused because the header either ends before the two UTF-16
  // offsets or contains both.
  if (headerSize < 0x1C || (headerSize > 0x1C && headerSize < 0x24) || headerSize > L.size()) {
    Error = "link information header size " + std::to_string(headerSize) + " is not valid";
    return false;
  }
  uint32_t baseOffW = 0, suffixOffW = 0;
  if (headerSize >= 0x24) {
    Get32(L, 0x1C, baseOffW);
    Get32(L, 0x20, suffixOffW);
  }
  const auto bad = [&](const char* What) {
    Error = std::string("link information: ") + What + " lies outside it or has no end";
    return false;
  };
  std::u16string suffix;
  // The UTF-16 form is preferred wherever it is present, since the ANSI form may have lost
  // characters. A zero offset in both fields means an empty suffix.
  if (suffixOffW != 0) {
    if (!WideAt(L, suffixOffW, suffix)) return bad("the common path suffix");
  } else if (suffixOff != 0) {
    std::string s;
    if (!AnsiAt(L, suffixOff, s)) return bad("the common path suffix");
    suffix = FromAcp(s);
  }
  // The local form is tried first, so it wins if both flag bits are set.
  if (flags & 1) {
    uint32_t volumeSize = 0;
    // A successful Get32 proves that volumeOff lies inside L, so the subtraction that follows
    // cannot wrap. The order of these tests matters.
    if (!Get32(L, volumeOff, volumeSize) || volumeSize <= 0x10 || volumeSize > L.size() - volumeOff) {
      return bad("the volume");
    }
    std::u16string base;
    if (baseOffW != 0) {
      if (!WideAt(L, baseOffW, base)) return bad("the local base path");
    } else {
      std::string s;
      if (!AnsiAt(L, baseOff, s)) return bad("the local base path");
      base = FromAcp(s);
    }
    Path = JoinPath(std::move(base), suffix);
  } else if (flags & 2) {
    uint32_t size = 0, nameOff = 0;
    if (!Get32(L, netOff, size) || size < 0x14 || size > L.size() - netOff) {
      return bad("the network link");
    }
    // Offsets inside the network link count from its own start, so the names are read from this
    // narrower view, which also keeps them from running into later data.
    const std::string_view net = L.substr(netOff, size);
    Get32(net, 8, nameOff);
    std::u16string name;
    uint32_t nameOffW = 0;
    // A name offset above 0x14 shows that the header is long enough to hold the UTF-16 name offset
    // at 0x14; otherwise those bytes already belong to the name.
    if (nameOff > 0x14 && Get32(net, 0x14, nameOffW) && nameOffW != 0) {
      if (!WideAt(net, nameOffW, name)) return bad("the share name");
    } else {
      std::string s;
      if (!AnsiAt(net, nameOff, s)) return bad("the share name");
      name = FromAcp(s);
    }
    Path = JoinPath(std::move(name), suffix);
  }
  return true;
}

// A path component an item may name: not empty, no separator, not "." or "..".
bool PlainComponent(std::u16string_view C) {
  return !C.empty() && C != u"." && C != u".." && C.find_first_of(u"\\/") == std::u16string::npos;
}

// Returns the long name from the item's extension block, or the primary name if there is no usable
// block. D is the item without its size field and must not be empty; ItemListPath checks for at
// least 13 bytes.
std::optional<std::u16string> FileItemName(std::string_view D) {
  // Class type, a byte, the size (4), the modification time (4), the attributes (2), then the
  // primary name (UTF-16 when bit 0x04 of the type is set).
  constexpr size_t kNameOff = 12;
  const bool wide = (static_cast<uint8_t>(D[0]) & 0x04) != 0;
  std::u16string primary;
  size_t after = 0;
  if (wide) {
    if (!WideAt(D, kNameOff, primary)) return std::nullopt;
    after = kNameOff + 2 * primary.size() + 2;
  } else {
    std::string s;
    if (!AnsiAt(D, kNameOff, s)) return std::nullopt;
    primary = FromAcp(s);
    after = kNameOff + s.size() + 1;
  }
  // A 10-character ANSI name ends at 12 + 10 + 1 = 23, so the block is looked for at 24.
  // ItemListFromPath pads its items to match.
  after += after & 1;  // extension blocks start on a 16-bit boundary
  uint16_t size = 0, version = 0;
  uint32_t signature = 0;
  if (Get16(D, after, size) && Get16(D, after + 2, version) && Get32(D, after + 4, signature) &&
      signature == kFileEntryExtension && version >= 3 && size <= D.size() - after) {
    const std::string_view ext = D.substr(after, size);
    // The block's fixed part grows with its version, which moves the long name. Version 9 puts it
    // at 0x2E, the offset ItemListFromPath writes to.
    const size_t nameOff = version >= 9 ? 0x2E : version >= 8 ? 0x2A : version >= 7 ? 0x26 : 0x14;
    std::u16string longName;
    if (WideAt(ext, nameOff, longName) && !longName.empty()) return longName;
  }
  return primary;
}

// S_FALSE when the file is too large to be a link.
HRESULT ReadLinkFile(const std::string& Name, std::string& Bytes) {
  OwnedHandle h(CreateFileA(Name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, 0));
  if (!h.Valid()) return host::LastErrorResult();
  int64_t size = 0;
  if (!GetFileSizeEx(h.Get(), &size)) return host::LastErrorResult();
  // The limit is tested before the buffer is sized, so a huge file cannot cause a huge allocation.
  if (size > kMaxLinkFileSize) return S_FALSE;
  Bytes.assign(static_cast<size_t>(size), '\0');
  size_t got = 0;
  // A read may deliver less than was asked for, so the loop continues until the buffer is full or
  // the end of the file is reached.
  while (got < Bytes.size()) {
    DWORD n = 0;
    if (!ReadFile(h.Get(), Bytes.data() + got, static_cast<DWORD>(Bytes.size() - got), &n, nullptr)) {
      return host::LastErrorResult();
    }
    if (n == 0) break;  // the file shrank meanwhile
    got += n;
  }
  Bytes.resize(got);
  return S_OK;
}

}  // namespace

namespace host {

// The ACP text Text cut to at most Size - 1 bytes at a character boundary, then a NUL.
void CopyLinkText(std::string_view Text, char* Buffer, int32_t Size) {
  // Size must be at least 1, because room for the NUL is taken off before the conversion to an
  // unsigned type.
  size_t n = std::min(Text.size(), static_cast<size_t>(Size - 1));
  if (n < Text.size()) {
    const uint32_t cp = locale::GetACP();
    // The byte at n is the first one left out. While it is a UTF-8 continuation byte, the cut lies
    // inside a character and moves back: a two-byte character with Size 2 starts at n = 1 and ends
    // as an empty string.
    if (cp == locale::CP_UTF8) {
      while (n > 0 && (static_cast<uint8_t>(Text[n]) & 0xC0) == 0x80) --n;
    } else if (locale::IsTrailByteAt(Text, n)) {
      --n;  // the first byte kept out is the second half of a double-byte character
    }
  }
  std::memcpy(Buffer, Text.data(), n);
  Buffer[n] = '\0';
}

HRESULT LastErrorResult() {
  const DWORD e = GetLastError();
  // An error code of zero would turn into a success HRESULT, so a general failure takes its place.
  return HRESULT_FROM_WIN32(e != 0 ? e : ERROR_GEN_FAILURE);
}

// The object has two interface bases, and each cast selects the pointer that belongs to the
// requested one. A successful call adds a reference that the caller must release; a failed one
// stores null.
HRESULT ShellLinkObjectBase::QueryInterface(const rtl::TGUID& Iid, void** Obj) {
  if (Obj == nullptr) return E_POINTER;
  if (Iid == IID_IShellLinkA || Iid == rtl::IID_IInterface) {
    *Obj = static_cast<IShellLinkA*>(this);
  } else if (Iid == IID_IPersistFile) {
    *Obj = static_cast<IPersistFile*>(this);
  } else {
    *Obj = nullptr;
    return E_NOINTERFACE;
  }
  _AddRef();
  return S_OK;
}

}  // namespace host

// Reduces the value to the three show commands a link may hold. Both reading and writing pass
// through here, so neither direction lets another value by.
int32_t LinkShowCommand(int32_t ShowCommand) noexcept {
  return ShowCommand == SW_SHOWMAXIMIZED || ShowCommand == SW_SHOWMINNOACTIVE ? ShowCommand
                                                                               : SW_SHOWNORMAL;
}

// Everything is collected in a local structure and moved to Out at the end, so a malformed file
// leaves Out unchanged and explains itself in Error.
bool ParseShellLink(std::string_view B, ShellLinkData& Out, std::string& Error) {
  uint32_t headerSize = 0;
  if (!Get32(B, 0, headerSize) || headerSize != kHeaderSize || B.size() < kHeaderSize ||
      std::memcmp(B.data() + 4, kLinkClass.data(), kLinkClass.size()) != 0) {
    Error = "not a shell link (header size or class)";
    return false;
  }
  ShellLinkData d;
  uint32_t show = 0, low = 0, high = 0, iconIndex = 0;
  // The size test above covers the whole fixed header, so none of the header reads down to the hot
  // key can fail.
  Get32(B, 0x14, d.LinkFlags);
  Get32(B, 0x18, d.FileAttributes);
  const auto time = [&](size_t Off) {
    Get32(B, Off, low);
    Get32(B, Off + 4, high);
    return FILETIME{low, high};
  };
  d.CreationTime = time(0x1C);
  d.AccessTime = time(0x24);
  d.WriteTime = time(0x2C);
  Get32(B, 0x34, d.FileSize);
  Get32(B, 0x38, iconIndex);
  d.IconIndex = static_cast<int32_t>(iconIndex);
  Get32(B, 0x3C, show);
  d.ShowCommand = LinkShowCommand(static_cast<int32_t>(show));
  Get16(B, 0x40, d.HotKey);
  const uint32_t flags = d.LinkFlags;
  size_t pos = kHeaderSize;

  if (flags & SLDF_HAS_ID_LIST) {
    uint16_t size = 0;
    if (!Get16(B, pos, size) || size > B.size() - pos - 2) {
      Error = "the item list runs past the end of the file";
      return false;
    }
    const std::string_view list = B.substr(pos + 2, size);
    const auto length = ItemListLength(list);
    if (!length) {
      Error = "the item list is malformed (an item of size 1, past its end, or no terminator)";
      return false;
    }
    // Bytes beyond the length ItemListLength reports are dropped, yet pos advances by the declared
    // size plus its two-byte count, because the next section starts there.
    d.IDList.assign(list.substr(0, *length));
    pos += 2 + size;
  }

  bool pathFromInfo = false;
  if (flags & SLDF_HAS_LINK_INFO) {
    uint32_t size = 0;
    if (!Get32(B, pos, size) || size < 0x1C || size > B.size() - pos) {
      Error = "the link information runs past the end of the file or is too small";
      return false;
    }
    // Link information that the flags suppress is not interpreted, but its size is still checked
    // and skipped to keep the following sections aligned.
    if (!(flags & SLDF_FORCE_NO_LINKINFO)) {
      if (!ParseLinkInfo(B.substr(pos, size), d.Path, Error)) return false;
      pathFromInfo = !d.Path.empty();
    }
    pos += size;
  }
  // The item list supplies the path just when the link information gave none. A list that does not
  // describe a drive path leaves it empty.
  if (!pathFromInfo && !d.IDList.empty()) d.Path = ItemListPath(d.IDList).value_or(u"");

  const bool unicode = (flags & SLDF_UNICODE) != 0;
  // The strings carry no tags in the file: their order and the flags alone tell them apart.
  // BuildShellLink has to use the same order.
  const std::pair<uint32_t, std::u16string*> strings[] = {
      {SLDF_HAS_NAME, &d.Description},         {SLDF_HAS_RELPATH, &d.RelativePath},
      {SLDF_HAS_WORKINGDIR, &d.WorkingDirectory}, {SLDF_HAS_ARGS, &d.Arguments},
      {SLDF_HAS_ICONLOCATION, &d.IconLocation}};
  for (const auto& [flag, field] : strings) {
    if (!(flags & flag)) continue;
    uint16_t count = 0;
    if (!Get16(B, pos, count)) {
      Error = "a string's count lies past the end of the file";
      return false;
    }
    pos += 2;
    // The count is in characters, not bytes: a count of 5 covers 10 bytes in a Unicode link and 5
    // in an ANSI one.
    const size_t length = unicode ? 2 * size_t{count} : count;
    if (length > B.size() - pos) {
      Error = "a string runs past the end of the file";
      return false;
    }
    const std::string_view text = B.substr(pos, length);
    if (unicode) {
      field->resize(count);
      for (size_t i = 0; i < count; ++i) {
        uint16_t unit = 0;
        Get16(text, 2 * i, unit);
        (*field)[i] = static_cast<char16_t>(unit);
      }
    } else {
      *field = FromAcp(text);
    }
    pos += length;
  }

  // Also ends quietly when the data stops without a terminal block. One to three leftover bytes,
  // however, are reported as a block cut short.
  while (pos < B.size()) {
    uint32_t size = 0;
    if (!Get32(B, pos, size)) {
      Error = "an extra data block is cut short";
      return false;
    }
    if (size < 4) break;  // the terminal block
    if (size < 8 || size > B.size() - pos) {
      Error = "an extra data block of size " + std::to_string(size) +
              (size < 8 ? " is too small" : " runs past the end of the file");
      return false;
    }
    // Blocks are kept whole, with size and signature, so that a rewrite can copy them verbatim.
    // The minimum of 8 bytes ensures that the signature is there.
    d.ExtraBlocks.emplace_back(B.substr(pos, size));
    pos += size;
  }
  Out = std::move(d);
  return true;
}

// Error is filled in for oversized or malformed content; when opening or reading fails, just the
// HRESULT tells why.
HRESULT ReadShellLinkFile(const std::string& Name, ShellLinkData& Out, std::string& Error) {
  std::string bytes;
  const HRESULT hr = ReadLinkFile(Name, bytes);
  if (FAILED(hr)) return hr;
  if (hr == S_FALSE) {
    Error = "larger than any shell link";
    return E_FAIL;
  }
  return ParseShellLink(bytes, Out, Error) ? S_OK : E_FAIL;
}

// The body is assembled before the header because the header's flags depend on which sections were
// written. Returns false, leaving Out alone, when the item list is invalid or a part exceeds the
// 16-bit count.
bool BuildShellLink(const ShellLinkData& L, std::string& Out) {
  uint32_t flags = (L.LinkFlags & ~(kPresenceFlags | kDroppedFlags)) | SLDF_UNICODE;
  std::string body;
  if (!L.IDList.empty()) {
    if (L.IDList.size() > kMaxCount || !ItemListLength(L.IDList)) return false;
    flags |= SLDF_HAS_ID_LIST;
    Put16(body, static_cast<uint32_t>(L.IDList.size()));
    body += L.IDList;
  }
  if (!L.Path.empty()) {
    if (L.Path.size() > kMaxCount) return false;
    flags |= SLDF_HAS_LINK_INFO;
    const std::u16string& path = L.Path;
    const bool share = path.rfind(u"\\\\", 0) == 0;
    // A share: the "\\server\share" part is the network name, the rest the suffix.
    std::u16string head = path, suffix;
    if (share) {
      const size_t server = path.find(u'\\', 2);
      // A missing server separator is passed on as npos; adding 1 to it would wrap to 0 and find
      // the leading backslash. For "\\srv\share\dir\a.txt", server is 5 and rest is 11, giving
      // "\\srv\share" and "dir\a.txt". ParseLinkInfo puts the separator back.
      const size_t rest = server == std::u16string::npos ? server : path.find(u'\\', server + 1);
      if (rest != std::u16string::npos) {
        head = path.substr(0, rest);
        suffix = path.substr(rest + 1);
      }
    }
    const std::string headA = ToAcp(head), suffixA = ToAcp(suffix);
    // Readers take the ANSI form in their own code page, so anything beyond ASCII also gets
    // the UTF-16 form, which they prefer.
    const auto ascii = [](std::u16string_view S) {
      return std::all_of(S.begin(), S.end(), [](char16_t C) { return C < 0x80; });
    };
    const bool wide = !ascii(head) || !ascii(suffix);
    const uint32_t headerSize = wide ? 0x24 : 0x1C;
    // Offsets are filled in as the parts are appended, each from the current size. For "C:\a.txt"
    // the header takes 28 bytes, the volume starts at 28, the base path at 28 + 17 = 45, the empty
    // suffix at 45 + 9 = 54, and the total is 55.
    std::string info(headerSize, '\0');
    SetAt32(info, 4, headerSize);
    if (share) {
      SetAt32(info, 8, 2);
      SetAt32(info, 20, static_cast<uint32_t>(info.size()));
      // The longer header makes the name offset exceed 0x14, which is how ParseLinkInfo recognises
      // that a UTF-16 name offset is present.
      const uint32_t netHeader = wide ? 0x1C : 0x14;
      std::string net(netHeader, '\0');
      SetAt32(net, 8, static_cast<uint32_t>(net.size()));
      net += headA;
      net.push_back('\0');
      if (wide) {
        SetAt32(net, 0x14, static_cast<uint32_t>(net.size()));
        PutWide(net, head);
        Put16(net, 0);
      }
      SetAt32(net, 0, static_cast<uint32_t>(net.size()));
      info += net;
    } else {
      SetAt32(info, 8, 1);
      SetAt32(info, 12, static_cast<uint32_t>(info.size()));
      const auto letter = static_cast<uint32_t>(head.size() >= 2 && head[1] == u':' ? head[0] : 0);
      Put32(info, 0x11);  // the volume: size, fixed drive, serial number, empty label
      Put32(info, 3);
      // The low byte is the drive letter, so drive C gives 0x5A560043 and different drives get
      // different numbers. A path without a drive letter leaves that byte zero.
      Put32(info, 0x5A560000u | (letter & 0xFF));
      Put32(info, 0x10);
      info.push_back('\0');
      SetAt32(info, 16, static_cast<uint32_t>(info.size()));
      info += headA;
      info.push_back('\0');
      if (wide) {
        SetAt32(info, 0x1C, static_cast<uint32_t>(info.size()));
        PutWide(info, head);
        Put16(info, 0);
      }
    }
    // The suffix is written even when empty: its offset then leads to a lone NUL, which reads back
    // as an empty string.
    SetAt32(info, 24, static_cast<uint32_t>(info.size()));
    info += suffixA;
    info.push_back('\0');
    if (wide) {
      SetAt32(info, 0x20, static_cast<uint32_t>(info.size()));
      PutWide(info, suffix);
      Put16(info, 0);
    }
    SetAt32(info, 0, static_cast<uint32_t>(info.size()));
    body += info;
  }
  const std::pair<uint32_t, const std::u16string*> strings[] = {
      {SLDF_HAS_NAME, &L.Description},         {SLDF_HAS_RELPATH, &L.RelativePath},
      {SLDF_HAS_WORKINGDIR, &L.WorkingDirectory}, {SLDF_HAS_ARGS, &L.Arguments},
      {SLDF_HAS_ICONLOCATION, &L.IconLocation}};
  for (const auto& [flag, field] : strings) {
    // Empty strings are left out together with their flag, so an empty field and an absent one
    // look the same after a round trip.
    if (field->empty()) continue;
    if (field->size() > kMaxCount) return false;
    flags |= flag;
    Put16(body, static_cast<uint32_t>(field->size()));
    PutWide(body, *field);
  }
  for (const std::string& block : L.ExtraBlocks) {
    uint32_t signature = 0;
    Get32(block, 4, signature);
    // Blocks are filtered by the signature at offset 4, and the others are copied unchanged in
    // their original order.
    if (std::find(kSecondTargetBlocks.begin(), kSecondTargetBlocks.end(), signature) ==
        kSecondTargetBlocks.end()) {
      body += block;
    }
  }
  // A zero size ends the extra blocks; ParseShellLink stops at any size below 4.
  Put32(body, 0);

  std::string link;
  link.reserve(kHeaderSize + body.size());
  Put32(link, kHeaderSize);
  link.append(reinterpret_cast<const char*>(kLinkClass.data()), kLinkClass.size());
  Put32(link, flags);
  Put32(link, L.FileAttributes);
  for (const FILETIME& t : {L.CreationTime, L.AccessTime, L.WriteTime}) {
    Put32(link, t.dwLowDateTime);
    Put32(link, t.dwHighDateTime);
  }
  Put32(link, L.FileSize);
  Put32(link, static_cast<uint32_t>(L.IconIndex));
  Put32(link, static_cast<uint32_t>(LinkShowCommand(L.ShowCommand)));
  Put16(link, L.HotKey);
  // These ten bytes bring the header to 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4 + 2 + 10 = 76, which is
  // kHeaderSize.
  link.append(10, '\0');  // reserved
  link += body;
  Out = std::move(link);
  return true;
}

// Rebuilds a path from an optional My Computer root, a drive item and then file entries. Any other
// kind of item gives nullopt rather than a partial path, and so does a root with nothing after it.
std::optional<std::u16string> ItemListPath(std::string_view IDList) {
  if (!ItemListLength(IDList)) return std::nullopt;
  std::vector<std::string_view> items;
  uint16_t size = 0;
  for (size_t pos = 0; Get16(IDList, pos, size) && size != 0; pos += size) {
    // An item's size counts its own two bytes, hence the offset and the subtraction. The
    // ItemListLength check beforehand rules out the size 1 that would make it wrap.
    items.push_back(IDList.substr(pos + 2, size - 2));
  }
  size_t i = 0;
  if (i < items.size() && items[i].size() >= 18 && static_cast<uint8_t>(items[i][0]) == 0x1F &&
      std::memcmp(items[i].data() + 2, kMyComputer.data(), kMyComputer.size()) == 0) {
    ++i;
  }
  // The mask ignores the lower bits, so all variants of the drive type match, among them the 0x2F
  // that ItemListFromPath writes.
  if (i >= items.size() || items[i].empty() || (static_cast<uint8_t>(items[i][0]) & 0x70) != 0x20) {
    return std::nullopt;
  }
  std::string drive;
  if (!AnsiAt(items[i], 1, drive) || drive.size() < 2 || drive.size() > 3 || drive[1] != ':' ||
      !((drive[0] >= 'A' && drive[0] <= 'Z') || (drive[0] >= 'a' && drive[0] <= 'z')) ||
      (drive.size() == 3 && drive[2] != '\\')) {
    return std::nullopt;
  }
  // The backslash is always added here, so items holding "C:" and "C:\" both start the path as
  // "C:\".
  std::u16string path = FromAcp(drive.substr(0, 2)) + u"\\";
  for (++i; i < items.size(); ++i) {
    const std::string_view item = items[i];
    if (item.size() < 13 || (static_cast<uint8_t>(item[0]) & 0x70) != 0x30) return std::nullopt;
    const auto name = FileItemName(item);
    // Names come from the data, so one that contains a separator or is ".." is refused; joined in,
    // it could lead to a different folder than the items describe.
    if (!name || !PlainComponent(*name)) return std::nullopt;
    path = JoinPath(std::move(path), *name);
  }
  return path;
}

namespace {

// A root item (class type 0x1F, sort order 0x50) of the class held in Guid's bytes.
void PutRootItem(std::string& List, const uint8_t* Guid) {
  // 20 is the whole item: the two-byte size, the type, the sort order and the 16 class bytes.
  Put16(List, 20);
  List += '\x1F';
  List += '\x50';
  List.append(reinterpret_cast<const char*>(Guid), 16);
}

}  // namespace

// Builds a list with a single root item. The first three fields of the class are stored low byte
// first, so 0x20D04FE0 becomes E0 4F D0 20, while D4 is copied in order. The result is 20 + 2 = 22
// bytes long.
std::string VirtualItemList(const CLSID& Clsid) {
  uint8_t bytes[16];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(Clsid.D1 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<uint8_t>(Clsid.D2 >> (8 * i));
  for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<uint8_t>(Clsid.D3 >> (8 * i));
  for (int i = 0; i < 8; ++i) bytes[8 + i] = Clsid.D4[i];
  std::string list;
  PutRootItem(list, bytes);
  Put16(list, 0);
  return list;
}

// Accepts absolute drive paths such as "C:\dir\a.txt"; shares and relative paths give nullopt. The
// list holds the My Computer root, the drive and one entry for each component, then a zero size.
std::optional<std::string> ItemListFromPath(std::u16string_view Path) {
  if (Path.size() < 3 || Path[1] != u':' || Path[2] != u'\\' ||
      !((Path[0] >= u'A' && Path[0] <= u'Z') || (Path[0] >= u'a' && Path[0] <= u'z'))) {
    return std::nullopt;
  }
  std::string list;
  PutRootItem(list, kMyComputer.data());
  std::string drive = "\x2F" + ToAcp(Path.substr(0, 3));
  // The drive item has a fixed length: the type byte and "C:\" are padded with zeros to 23 bytes,
  // stored with a size of 25. The padding also ends the string for AnsiAt.
  drive.resize(23, '\0');
  Put16(list, static_cast<uint32_t>(drive.size() + 2));
  list += drive;
  // Starts without the backslash because JoinPath adds it before the first component. It holds the
  // path up to the current entry, which the short name lookup needs in full.
  std::u16string sofar(Path.substr(0, 2));
  size_t pos = 3;
  while (pos < Path.size()) {
    size_t end = Path.find(u'\\', pos);
    if (end == std::u16string_view::npos) end = Path.size();
    const std::u16string_view name = Path.substr(pos, end - pos);
    pos = end + 1;
    // Doubled backslashes produce empty components, which are skipped instead of becoming nameless
    // items.
    if (name.empty()) continue;
    if (!PlainComponent(name)) return std::nullopt;
    sofar = JoinPath(std::move(sofar), name);
    // The primary name is the entry's 8.3 name where the file layer knows one.
    std::string primary = ToAcp(name);
    char shortPath[MAX_PATH];
    const std::string full = ToAcp(sofar);
    const DWORD n = GetShortPathNameA(full.c_str(), shortPath, MAX_PATH);
    // Zero means the lookup failed and MAX_PATH or more that the buffer was too small; the long
    // name then stays as the primary one.
    if (n > 0 && n < MAX_PATH) {
      const std::string_view s(shortPath, n);
      primary = std::string(s.substr(s.rfind('\\') + 1));
    }
    std::string item;
    item += static_cast<char>(pos < Path.size() ? 0x31 : 0x32);  // folder, file
    item += '\0';
    Put32(item, 0);     // size
    Put32(item, 0);     // modification time
    Put16(item, 0x20);  // attributes
    item += primary;
    item += '\0';
    // The extension block has to start at an even offset. A 6-character name ends at 12 + 6 + 1 =
    // 19 and gets one more zero, matching the rounding in FileItemName.
    if (item.size() % 2 != 0) item += '\0';
    std::string ext;
    Put16(ext, 0);  // its size, set below
    Put16(ext, 9);  // version
    Put32(ext, kFileEntryExtension);
    // Zeros fill the fixed part up to 0x2E, where a version 9 block has its long name.
    ext.resize(0x2E, '\0');
    PutWide(ext, name);
    Put16(ext, 0);
    Put16(ext, 0x14);  // offset of the block's version within the item
    // The size is known just now and is stored low byte first. For "a.txt" it is 46 + 10 + 2 + 2 =
    // 60 bytes.
    ext[0] = static_cast<char>(ext.size() & 0xFF);
    ext[1] = static_cast<char>(ext.size() >> 8);
    item += ext;
    // The size field is 16 bits wide and counts itself, so a component too long for it fails the
    // whole conversion instead of being stored with a wrapped size.
    if (item.size() + 2 > kMaxCount) return std::nullopt;
    Put16(list, static_cast<uint32_t>(item.size() + 2));
    list += item;
  }
  Put16(list, 0);
  return list;
}

}  // namespace zuv::win
