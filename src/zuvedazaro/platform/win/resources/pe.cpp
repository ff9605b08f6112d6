/*
 * Parses a PE image, flattens its resource tree into a list of entries, and lays the image out
 * again around a new list. ParsePe must succeed first, since the other code trusts the offsets and
 * counts it has bounded. ReadResources then walks the tree, and each entry's data stays a slice of
 * the image's own bytes. RebuildImage checks the layout, has BuildResourceSection serialise the
 * entries for a fixed address, and describes the result as pieces in file order. Unchanged ranges
 * are slices of the source, so the source bytes must outlive both the entries and the pieces.
 */
#include "zuvedazaro/platform/win/resources/pe.h"

#include <algorithm>
#include <deque>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace zuv::win {

namespace {

constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kDirHeaderSize = 16;
constexpr uint32_t kDirEntrySize = 8;
constexpr uint32_t kDataEntrySize = 16;
// In a directory entry's first field this bit marks a name offset instead of a number; in the
// second field it marks a subdirectory instead of a data entry.
constexpr uint32_t kHighBit = 0x80000000u;
constexpr int kMaxDepth = 3;
// The largest resource section built: far beyond real ones, and an allocation that succeeds.
constexpr uint64_t kMaxResourceSection = uint64_t{1} << 30;

// Compares by subtraction, so huge values taken from a file cannot wrap. Offset 0x50 with Size
// 0x20 and Limit 0x60 fails because 0x20 exceeds the remaining 0x10. An empty range exactly at
// Limit passes.
bool Inside(uint64_t Offset, uint64_t Size, uint64_t Limit) {
  return Offset <= Limit && Size <= Limit - Offset;
}

// 0x1234 aligned to 0x200 gives 0x1400. An alignment of zero returns V unchanged, which avoids a
// division by zero.
uint64_t AlignUp(uint64_t V, uint64_t A) { return A == 0 ? V : (V + A - 1) / A * A; }

// Folds ASCII letters only, independent of locale; other characters compare by their code units.
char16_t UpperUnit(char16_t C) { return C >= u'a' && C <= u'z' ? static_cast<char16_t>(C - 32) : C; }

}  // namespace

// The directories follow the fixed fields of the optional header, 8 bytes each: index 2 of a PE32+
// image lies at OptionalOffset + 128. Index is not checked here, so compare it with
// NumberOfRvaAndSizes before reading or writing there.
uint32_t PeImage::DirectoryOffset(uint32_t Index) const {
  return OptionalOffset + (Pe32Plus ? 112 : 96) + 8 * Index;
}

// An index past the directory count reads as 0, the same as a directory that is absent.
uint32_t PeImage::DirectoryRva(uint32_t Index) const {
  return Index < NumberOfRvaAndSizes ? GetLE32(Bytes.data() + DirectoryOffset(Index)) : 0;
}

uint32_t PeImage::DirectorySize(uint32_t Index) const {
  return Index < NumberOfRvaAndSizes ? GetLE32(Bytes.data() + DirectoryOffset(Index) + 4) : 0;
}

// Returns the first section covering Rva, or -1. The larger of the two sizes counts, so an address
// in a zero-filled tail still finds its section although no file bytes back it.
int PeImage::SectionOfRva(uint32_t Rva) const {
  for (size_t i = 0; i < Sections.size(); ++i) {
    const PeSection& s = Sections[i];
    const uint32_t span = std::max(s.VirtualSize, s.SizeOfRawData);
    if (Rva >= s.VirtualAddress && Rva - s.VirtualAddress < span) return static_cast<int>(i);
  }
  return -1;
}

// The whole range must lie in one section's raw data and inside the file. With a section at 0x3000
// whose raw data starts at 0x1800, RVA 0x3010 becomes offset 0x1810.
std::optional<uint32_t> PeImage::RvaToOffset(uint32_t Rva, uint32_t Size) const {
  const int i = SectionOfRva(Rva);
  if (i < 0) return std::nullopt;
  const PeSection& s = Sections[static_cast<size_t>(i)];
  const uint64_t within = Rva - s.VirtualAddress;
  if (!Inside(within, Size, s.SizeOfRawData)) return std::nullopt;
  const uint64_t offset = s.PointerToRawData + within;
  if (!Inside(offset, Size, Bytes.size())) return std::nullopt;
  return static_cast<uint32_t>(offset);
}

// The end of the headers and raw data, which is where an overlay begins. Sections without raw data
// are skipped because their file pointer carries no meaning, and the result is capped at the file
// size.
uint64_t PeImage::RawEnd() const {
  uint64_t end = SizeOfHeaders;
  for (const PeSection& s : Sections) {
    if (s.SizeOfRawData != 0) end = std::max<uint64_t>(end, uint64_t{s.PointerToRawData} + s.SizeOfRawData);
  }
  return std::min<uint64_t>(end, Bytes.size());
}

bool ParsePe(std::string_view Bytes, PeImage& Image, DWORD& Error) {
  // Set up front so that each early return reports it. After a failure Image holds whatever was
  // read so far and must not be used.
  Error = ERROR_BAD_EXE_FORMAT;
  Image = PeImage{};
  Image.Bytes = Bytes;
  const char* b = Bytes.data();
  // The minimum of 0x40 bytes also covers the four-byte read at 0x3C.
  if (Bytes.size() < 0x40 || b[0] != 'M' || b[1] != 'Z') return false;
  Image.PeOffset = GetLE32(b + 0x3C);
  // 24 bytes are the signature plus the COFF header. The literal needs its explicit length, as its
  // zero bytes would otherwise end it early.
  if (!Inside(Image.PeOffset, 24, Bytes.size()) || Bytes.substr(Image.PeOffset, 4) != std::string_view("PE\0\0", 4)) {
    return false;
  }
  const char* coff = b + Image.PeOffset + 4;
  const uint16_t sections = GetLE16(coff + 2);
  Image.OptionalSize = GetLE16(coff + 16);
  Image.OptionalOffset = Image.PeOffset + 24;
  if (!Inside(Image.OptionalOffset, Image.OptionalSize, Bytes.size()) || Image.OptionalSize < 2) return false;
  const char* opt = b + Image.OptionalOffset;
  const uint16_t magic = GetLE16(opt);
  if (magic == 0x20B) {
    Image.Pe32Plus = true;
  } else if (magic != 0x10B) {
    return false;
  }
  const uint32_t fixed = Image.Pe32Plus ? 112 : 96;
  // Must come before the reads below: the last fixed field is the directory count, at offset 108
  // for PE32+ and 92 for PE32.
  if (Image.OptionalSize < fixed) return false;
  Image.SectionAlignment = GetLE32(opt + 32);
  Image.FileAlignment = GetLE32(opt + 36);
  Image.SizeOfHeaders = GetLE32(opt + 60);
  const uint32_t rvas = GetLE32(opt + fixed - 4);
  // The stated count is cut to what the optional header has room for: 240 bytes in PE32+ leave
  // (240 - 112) / 8 = 16 entries. This is why DirectoryRva and DirectorySize need only an index
  // check before they read.
  Image.NumberOfRvaAndSizes = std::min<uint32_t>(rvas, (Image.OptionalSize - fixed) / 8);
  Image.NumberOfRvaAndSizes = std::min<uint32_t>(Image.NumberOfRvaAndSizes, 16);
  Image.SectionTableOffset = Image.OptionalOffset + Image.OptionalSize;
  if (!Inside(Image.SectionTableOffset, uint64_t{sections} * kSectionHeaderSize, Bytes.size())) return false;
  for (uint32_t i = 0; i < sections; ++i) {
    const char* h = b + Image.SectionTableOffset + i * kSectionHeaderSize;
    PeSection s;
    // A name that fills all eight bytes has no terminator.
    s.Name.assign(h, strnlen(h, 8));
    s.VirtualSize = GetLE32(h + 8);
    s.VirtualAddress = GetLE32(h + 12);
    s.SizeOfRawData = GetLE32(h + 16);
    s.PointerToRawData = GetLE32(h + 20);
    s.Characteristics = GetLE32(h + 36);
    Image.Sections.push_back(std::move(s));
  }
  Error = ERROR_SUCCESS;
  return true;
}

std::u16string UpperName(std::u16string_view Name) {
  std::u16string u(Name);
  for (char16_t& c : u) c = UpperUnit(c);
  return u;
}

// Names sort before numbers, as a resource directory requires. Names compare with case folded
// first, and the exact text breaks ties, so "FOO" and "foo" still get a fixed order.
bool ResIdLess(const ResId& A, const ResId& B) {
  if (A.IsName != B.IsName) return A.IsName;
  if (!A.IsName) return A.Id < B.Id;
  const std::u16string ua = UpperName(A.Name), ub = UpperName(B.Name);
  return ua != ub ? ua < ub : A.Name < B.Name;
}

// Unlike ResIdLess, this treats names that differ only in ASCII case as the same. A name never
// matches a number.
bool ResIdMatches(const ResId& Stored, const ResId& Wanted) {
  if (Stored.IsName != Wanted.IsName) return false;
  if (!Stored.IsName) return Stored.Id == Wanted.Id;
  return UpperName(Stored.Name) == UpperName(Wanted.Name);
}

namespace {

// The walk over one resource section: every offset relative to its start and bounded by it.
class TreeReader {
 public:
  TreeReader(const PeImage& Image, std::string_view Section, ResTable& Out)
      : image_(Image), sec_(Section), out_(Out) {}

  // Path is shared by all levels: each depth overwrites its own field, so on reaching a data entry
  // it holds that entry's type, name and language. A damaged part clears Clean and is skipped,
  // while the rest of the tree is still read.
  void Walk(uint32_t Offset, int Depth, ResEntry& Path) {
    // A directory offset is accepted once only, so a tree that loops or shares directories cannot
    // multiply the work.
    if (!Inside(Offset, kDirHeaderSize, sec_.size()) || !visited_.insert(Offset).second) {
      out_.Clean = false;
      return;
    }
    const char* d = sec_.data() + Offset;
    const uint64_t count = uint64_t{GetLE16(d + 12)} + GetLE16(d + 14);
    if (!Inside(uint64_t{Offset} + kDirHeaderSize, count * kDirEntrySize, sec_.size())) {
      out_.Clean = false;
      return;
    }
    for (uint64_t i = 0; i < count; ++i) {
      const char* e = d + kDirHeaderSize + i * kDirEntrySize;
      const uint32_t name = GetLE32(e);
      const uint32_t target = GetLE32(e + 4);
      ResId id;
      if (name & kHighBit) {
        // ReadName has already cleared Clean, so only this entry is dropped.
        if (!ReadName(name & ~kHighBit, id)) continue;
      } else {
        id.Id = static_cast<uint16_t>(name);
      }
      if (Depth == 0) Path.Type = id;
      if (Depth == 1) Path.Name = id;
      // Lang holds just a number; a language entry that carries a name is recorded as 0.
      if (Depth == 2) Path.Lang = id.IsName ? 0 : id.Id;
      const bool subdir = (target & kHighBit) != 0;
      // This test also bounds the recursion, because a subdirectory is followed from depths 0 and
      // 1 only.
      if (subdir != (Depth < kMaxDepth - 1)) {  // directories above the languages, data below
        out_.Clean = false;
        continue;
      }
      if (subdir) {
        Walk(target & ~kHighBit, Depth + 1, Path);
      } else {
        ReadData(target, Path);
      }
    }
  }

 private:
  // A name is a 16-bit count followed by that many UTF-16 units, without a terminator. Id is
  // changed only once both the count and the text are known to be in bounds.
  bool ReadName(uint32_t Offset, ResId& Id) {
    if (!Inside(Offset, 2, sec_.size())) return Fault();
    const uint32_t len = GetLE16(sec_.data() + Offset);
    if (!Inside(uint64_t{Offset} + 2, uint64_t{len} * 2, sec_.size())) return Fault();
    Id.IsName = true;
    Id.Name.resize(len);
    for (uint32_t k = 0; k < len; ++k) Id.Name[k] = GetLE16(sec_.data() + Offset + 2 + 2 * k);
    return true;
  }
  // Returns false so that ReadName can report and leave in one statement.
  bool Fault() {
    out_.Clean = false;
    return false;
  }
  // A data entry gives an RVA of the image, not an offset in the section like the rest of the
  // tree. It is therefore mapped through the section table, and the data may lie in another
  // section. An entry of size 0 is kept with empty data, and its address is not checked.
  void ReadData(uint32_t Offset, ResEntry& Path) {
    if (!Inside(Offset, kDataEntrySize, sec_.size())) {
      Fault();
      return;
    }
    const char* e = sec_.data() + Offset;
    const uint32_t rva = GetLE32(e);
    const uint32_t size = GetLE32(e + 4);
    // Copied, because the walk goes on changing Path for the next entries.
    ResEntry entry = Path;
    entry.CodePage = GetLE32(e + 8);
    if (size != 0) {
      const auto at = image_.RvaToOffset(rva, size);
      if (!at) {
        Fault();
        return;
      }
      entry.Data = image_.Bytes.substr(*at, size);
    }
    out_.Entries.push_back(std::move(entry));
  }

  const PeImage& image_;
  std::string_view sec_;
  ResTable& out_;
  // Offsets of the directories already entered.
  std::set<uint32_t> visited_;
};

}  // namespace

// An image without a resource directory gives an empty table and leaves Clean alone; a directory
// that points outside the file's section data clears it.
ResTable ReadResources(const PeImage& Image) {
  ResTable table;
  const uint32_t rva = Image.DirectoryRva(IMAGE_DIRECTORY_ENTRY_RESOURCE);
  if (rva == 0 || Image.DirectorySize(IMAGE_DIRECTORY_ENTRY_RESOURCE) == 0) return table;
  const int i = Image.SectionOfRva(rva);
  if (i < 0) {
    table.Clean = false;
    return table;
  }
  // The tree may use the whole rest of its section's raw data inside the file.
  const PeSection& s = Image.Sections[static_cast<size_t>(i)];
  // The tree need not start its section: with the section at 0x5000 and the directory at 0x5100,
  // the tree begins 0x100 bytes into the raw data.
  const uint64_t within = rva - s.VirtualAddress;
  const uint64_t start = uint64_t{s.PointerToRawData} + within;
  if (within >= s.SizeOfRawData || start >= Image.Bytes.size()) {
    table.Clean = false;
    return table;
  }
  const uint64_t length = std::min<uint64_t>(s.SizeOfRawData - within, Image.Bytes.size() - start);
  TreeReader reader(Image, Image.Bytes.substr(start, length), table);
  ResEntry path;
  reader.Walk(0, 0, path);
  return table;
}

namespace {

void Pad(std::string& S, size_t Alignment) { S.resize(AlignUp(S.size(), Alignment), '\0'); }

}  // namespace

// Output order is directories, data entries, names, then data blocks. The directory sizes are
// known in advance, so names and data are appended behind a reserved area which is filled in last.
// Data entries store RVAs, so the result is valid only at SectionRva. Returns nullopt when the
// section would be too large.
std::optional<std::string> BuildResourceSection(std::vector<ResEntry> Entries, uint32_t SectionRva) {
  // The sort gives the order the directories need and brings equal types and names together for
  // the grouping below. Entries equal in all three keys keep their given order, and each is
  // written.
  std::stable_sort(Entries.begin(), Entries.end(), [](const ResEntry& a, const ResEntry& b) {
    if (!(a.Type == b.Type)) return ResIdLess(a.Type, b.Type);
    if (!(a.Name == b.Name)) return ResIdLess(a.Name, b.Name);
    return a.Lang < b.Lang;
  });
  // Group into types -> names -> languages (indexes into Entries).
  struct NameGroup { ResId Id; std::vector<size_t> Langs; };
  struct TypeGroup { ResId Id; std::vector<NameGroup> Names; };
  std::vector<TypeGroup> types;
  for (size_t i = 0; i < Entries.size(); ++i) {
    const ResEntry& e = Entries[i];
    // Comparing with the last group is enough because the entries are sorted.
    if (types.empty() || !(types.back().Id == e.Type)) types.push_back({e.Type, {}});
    auto& names = types.back().Names;
    if (names.empty() || !(names.back().Id == e.Name)) names.push_back({e.Name, {}});
    names.back().Langs.push_back(i);
  }
  // Sizes of the directory part.
  uint64_t dirs = kDirHeaderSize + types.size() * kDirEntrySize;
  // One numbered type with one numbered name in two languages takes 24 + 24 + 32 = 80 bytes; its
  // two data entries then end at 112.
  for (const auto& t : types) {
    dirs += kDirHeaderSize + t.Names.size() * kDirEntrySize;
    for (const auto& n : t.Names) dirs += kDirHeaderSize + n.Langs.size() * kDirEntrySize;
  }
  uint64_t total = dirs + Entries.size() * kDataEntrySize;
  {
    std::set<std::pair<const char*, size_t>> seen;
    for (const ResEntry& e : Entries) {
      // An estimate for the size limit, not the layout: names count once per entry although they
      // are stored once, 4 bytes stand for two length fields, and 8 below allow for padding. It is
      // checked before the output is allocated.
      total += 2 * (e.Type.Name.size() + e.Name.Name.size()) + 4;
      if (seen.emplace(e.Data.data(), e.Data.size()).second) total += e.Data.size() + 8;
    }
  }
  if (total > kMaxResourceSection) return std::nullopt;
  const uint64_t data_entries = dirs;
  uint64_t strings = data_entries + Entries.size() * kDataEntrySize;
  if (strings > 0xFFFFFFFFull) return std::nullopt;
  // The zero fill matters: directory and data entry fields that are not written below must read as
  // zero.
  std::string out(static_cast<size_t>(strings), '\0');
  // Names: each once.
  std::map<std::u16string, uint32_t> name_at;
  // Returns the offset of a stored name, appending it on first use. The key is the exact text, so
  // spellings that differ in case are stored separately.
  auto place_name = [&](const ResId& Id) -> uint32_t {
    auto it = name_at.find(Id.Name);
    if (it != name_at.end()) return it->second;
    const auto at = static_cast<uint32_t>(out.size());
    AppendLE16(out, static_cast<uint16_t>(Id.Name.size()));
    for (char16_t c : Id.Name) AppendLE16(out, c);
    name_at.emplace(Id.Name, at);
    return at;
  };
  // Every name has to be placed before the directories are written. Later calls from write_entry
  // then only look names up; an append at that point could move the buffer while a pointer into it
  // is in use.
  for (const auto& t : types) {
    if (t.Id.IsName) place_name(t.Id);
    for (const auto& n : t.Names) {
      if (n.Id.IsName) place_name(n.Id);
    }
  }
  Pad(out, 8);
  // Data: each distinct block once.
  std::map<std::pair<const char*, size_t>, uint32_t> data_at;
  std::vector<uint32_t> entry_data(Entries.size());
  for (size_t i = 0; i < Entries.size(); ++i) {
    const std::string_view d = Entries[i].Data;
    // Blocks are the same when address and length agree; contents are not compared, so equal bytes
    // at two addresses are stored twice.
    const auto key = std::make_pair(d.data(), d.size());
    auto it = data_at.find(key);
    if (it == data_at.end() || d.empty()) {
      // Keeps the block's RVA, including its padding, within 32 bits.
      if (out.size() + d.size() + 8 > 0xFFFFFFFFull - SectionRva) return std::nullopt;
      const auto at = static_cast<uint32_t>(out.size());
      out.append(d);
      Pad(out, 8);
      it = data_at.emplace(key, at).first;
    }
    entry_data[i] = it->second;
  }
  // Directories, breadth first: root, the name directories, the language directories.
  auto write_dir = [&](uint32_t At, uint16_t Named, uint16_t Ids) {
    PutLE16(out.data() + At + 12, Named);
    PutLE16(out.data() + At + 14, Ids);
  };
  // Target is stored as given; the caller sets the high bit when it is a directory.
  auto write_entry = [&](uint32_t At, const ResId& Id, uint32_t Target) {
    PutLE32(out.data() + At, Id.IsName ? (place_name(Id) | kHighBit) : Id.Id);
    PutLE32(out.data() + At + 4, Target);
  };
  // Two counts describe a directory's entries only because ResIdLess has put the named ones first.
  auto counts = [](const auto& Items) {
    uint16_t named = 0;
    for (const auto& x : Items) named += x.Id.IsName ? 1 : 0;
    return std::make_pair(named, static_cast<uint16_t>(Items.size() - named));
  };
  // The next free directory offset. In the 80-byte example the root is at 0, the name directory at
  // 24 and the language directory at 48. Both loops must advance it exactly as the size
  // calculation did, or the last directory would run into the data entries.
  uint32_t next = static_cast<uint32_t>(kDirHeaderSize + types.size() * kDirEntrySize);
  auto [tn, ti] = counts(types);
  write_dir(0, tn, ti);
  std::vector<uint32_t> name_dir(types.size());
  for (size_t t = 0; t < types.size(); ++t) {
    name_dir[t] = next;
    write_entry(static_cast<uint32_t>(kDirHeaderSize + t * kDirEntrySize), types[t].Id, next | kHighBit);
    next += static_cast<uint32_t>(kDirHeaderSize + types[t].Names.size() * kDirEntrySize);
  }
  uint32_t data_entry = static_cast<uint32_t>(data_entries);
  for (size_t t = 0; t < types.size(); ++t) {
    auto [nn, ni] = counts(types[t].Names);
    write_dir(name_dir[t], nn, ni);
    for (size_t n = 0; n < types[t].Names.size(); ++n) {
      const NameGroup& g = types[t].Names[n];
      write_entry(static_cast<uint32_t>(name_dir[t] + kDirHeaderSize + n * kDirEntrySize), g.Id, next | kHighBit);
      write_dir(next, 0, static_cast<uint16_t>(g.Langs.size()));
      for (size_t l = 0; l < g.Langs.size(); ++l) {
        const ResEntry& e = Entries[g.Langs[l]];
        ResId lang;
        lang.Id = e.Lang;
        write_entry(static_cast<uint32_t>(next + kDirHeaderSize + l * kDirEntrySize), lang, data_entry);
        // In the same example, built for SectionRva 0x5000, the first block at offset 112 gets RVA
        // 0x5070.
        PutLE32(out.data() + data_entry, SectionRva + entry_data[g.Langs[l]]);
        PutLE32(out.data() + data_entry + 4, static_cast<uint32_t>(e.Data.size()));
        PutLE32(out.data() + data_entry + 8, e.CodePage);
        data_entry += kDataEntrySize;
      }
      next += static_cast<uint32_t>(kDirHeaderSize + g.Langs.size() * kDirEntrySize);
    }
  }
  return out;
}

uint32_t PeCheckSum(std::string_view Bytes, uint32_t CheckSumOffset) {
  // Adding with the carry folded back in is associative, so the words are summed in 64 bits
  // (no overflow below 2^48 words) and folded once; the checksum field counts as zero.
  const auto* b = reinterpret_cast<const unsigned char*>(Bytes.data());
  const size_t n = Bytes.size();
  uint64_t sum = 0;
  const size_t pairs = n / 2;
  // Words are little-endian, and an odd last byte counts as a low byte. Bytes 01 02 03, with the
  // checksum field out of range, give 0x0201 + 0x03 = 0x0204; adding the length makes 0x0207.
  for (size_t i = 0; i < pairs; ++i) sum += b[2 * i] | (uint32_t{b[2 * i + 1]} << 8);
  if (n % 2) sum += b[n - 1];
  // Takes each byte of the field out with the weight it was added with: 1 at an even offset, 256
  // at an odd one.
  for (uint64_t at = CheckSumOffset; at < uint64_t{CheckSumOffset} + 4 && at < n; ++at) {
    sum -= uint64_t{b[at]} << (8 * (at % 2));
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + n);
}

namespace {

// Names are cut or zero-padded to eight bytes. The relocation and line number fields are cleared,
// and RebuildImage does this for every section, not just the one it changes.
void WriteSectionHeader(std::string& Out, uint32_t At, const PeSection& S) {
  char name[8] = {};
  std::copy_n(S.Name.data(), std::min<size_t>(S.Name.size(), 8), name);
  std::copy_n(name, 8, Out.data() + At);
  PutLE32(Out.data() + At + 8, S.VirtualSize);
  PutLE32(Out.data() + At + 12, S.VirtualAddress);
  PutLE32(Out.data() + At + 16, S.SizeOfRawData);
  PutLE32(Out.data() + At + 20, S.PointerToRawData);
  std::fill_n(Out.data() + At + 24, 12, '\0');
  PutLE32(Out.data() + At + 36, S.Characteristics);
}

}  // namespace

// The conditions RebuildImage builds on: usable alignments, a section table inside the headers,
// raw data inside the file, and no two sections overlapping in the file or in memory. Without
// them, copying ranges by offset could lose or repeat bytes.
bool LayoutIsSound(const PeImage& Image) {
  auto power_of_two = [](uint32_t V) { return V != 0 && (V & (V - 1)) == 0; };
  // File alignment 512 to 64 KiB (smaller only for images whose sections align alike).
  if (!power_of_two(Image.FileAlignment) || !power_of_two(Image.SectionAlignment) ||
      Image.FileAlignment > 0x10000 || Image.SectionAlignment < Image.FileAlignment) {
    return false;
  }
  const uint64_t table_end =
      uint64_t{Image.SectionTableOffset} + Image.Sections.size() * kSectionHeaderSize;
  // The headers hold the section table, and every section's raw data lies in the file.
  if (table_end > Image.SizeOfHeaders || Image.SizeOfHeaders > Image.Bytes.size()) return false;
  std::vector<std::pair<uint64_t, uint64_t>> raw, mem;
  for (const PeSection& s : Image.Sections) {
    if (s.SizeOfRawData != 0) {
      if (s.PointerToRawData < table_end ||
          !Inside(s.PointerToRawData, s.SizeOfRawData, Image.Bytes.size())) {
        return false;
      }
      raw.emplace_back(s.PointerToRawData, uint64_t{s.PointerToRawData} + s.SizeOfRawData);
    }
    const uint64_t span = std::max(s.VirtualSize, s.SizeOfRawData);
    if (span != 0) mem.emplace_back(s.VirtualAddress, uint64_t{s.VirtualAddress} + span);
  }
  // Once sorted by start, only neighbours need comparing. Ranges are half-open, so 0x400-0x600
  // followed by 0x600-0x800 passes.
  for (auto* ranges : {&raw, &mem}) {
    std::sort(ranges->begin(), ranges->end());
    for (size_t i = 1; i < ranges->size(); ++i) {
      if ((*ranges)[i].first < (*ranges)[i - 1].second) return false;
    }
  }
  return true;
}

// Out is cleared first, so no piece may point into it.
void ImageParts::Join(std::string& Out) const {
  Out.clear();
  Out.reserve(static_cast<size_t>(Size()));
  for (std::string_view p : Pieces) Out.append(p);
}

uint64_t ImageParts::Size() const {
  uint64_t n = 0;
  for (std::string_view p : Pieces) n += p.size();
  return n;
}

namespace {

// The checksum of Parts, whose first piece holds the checksum field (counted as zero).
uint32_t PartsCheckSum(const ImageParts& Parts, uint32_t CheckSumOffset) {
  uint64_t sum = 0;
  uint64_t at = 0;
  for (std::string_view piece : Parts.Pieces) {
    const auto* b = reinterpret_cast<const unsigned char*>(piece.data());
    size_t i = 0;
    // at is the file offset of the piece, and its parity decides which half of a word the first
    // byte belongs to. Pieces 01 and 02 03 sum as 0x01 + 0x0200 + 0x03 = 0x0204, the same as the
    // joined bytes.
    if (at % 2 && i < piece.size()) sum += uint64_t{b[i++]} << 8;
    const size_t pairs = (piece.size() - i) / 2;
    for (size_t k = 0; k < pairs; ++k) sum += b[i + 2 * k] | (uint32_t{b[i + 2 * k + 1]} << 8);
    i += 2 * pairs;
    if (i < piece.size()) sum += b[i];
    at += piece.size();
  }
  const std::string_view head = Parts.Pieces.front();
  for (uint64_t k = CheckSumOffset; k < uint64_t{CheckSumOffset} + 4 && k < head.size(); ++k) {
    sum -= uint64_t{static_cast<unsigned char>(head[k])} << (8 * (k % 2));
  }
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<uint32_t>(sum + at);
}

}  // namespace

// Replaces the resources either inside their own section or in a new last section. Pieces are
// added strictly in file order, and the headers are patched at the end, when all sizes are known.
// On failure Error is set and Out may be partly filled.
bool RebuildImage(const PeImage& Image, const std::vector<ResEntry>& Entries, ImageParts& Out,
                  DWORD& Error) {
  Error = ERROR_SUCCESS;
  Out = ImageParts{};
  // The resource directory slot must exist, since it is patched below.
  if (Image.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_RESOURCE || !LayoutIsSound(Image)) {
    Error = ERROR_BAD_EXE_FORMAT;
    return false;
  }
  const std::string_view src = Image.Bytes;
  const uint64_t raw_end = Image.RawEnd();
  // The overlay, without a certificate table lying in it (it would no longer match).
  std::string_view overlay = src.substr(static_cast<size_t>(raw_end));
  std::string_view overlay_tail;  // what follows a certificate table inside the overlay
  // Despite the accessor's name, the certificate directory holds a file offset, so it is compared
  // with raw_end directly.
  const uint32_t cert_at = Image.DirectoryRva(IMAGE_DIRECTORY_ENTRY_SECURITY);
  const uint32_t cert_size = Image.DirectorySize(IMAGE_DIRECTORY_ENTRY_SECURITY);
  if (cert_at != 0 && cert_at >= raw_end && Inside(cert_at, cert_size, src.size())) {
    // Taken before overlay is shortened. With raw_end 0x1000 and a certificate table of 0x300
    // bytes at 0x1400, the overlay keeps 0x1000-0x1400 and the tail starts at 0x1700.
    overlay_tail = overlay.substr(cert_at - raw_end + cert_size);
    overlay = overlay.substr(0, cert_at - raw_end);
  }
  // The headers are copied and patched; the sections' bytes are used where they lie.
  uint64_t first_raw = Image.SizeOfHeaders;
  // LayoutIsSound has ensured that raw data starts after the section table, so the copied head
  // contains the whole table.
  for (const PeSection& o : Image.Sections) {
    if (o.SizeOfRawData != 0) first_raw = std::min<uint64_t>(first_raw, o.PointerToRawData);
  }
  // head and the pieces keep referring to elements of Owned while more are added, so its container
  // must not move them as it grows.
  std::string& head = Out.Owned.emplace_back(src.substr(0, static_cast<size_t>(first_raw)));
  Out.Pieces.push_back(head);
  std::vector<PeSection> sections = Image.Sections;
  auto zeros = [&](uint64_t N) {
    if (N != 0) Out.Pieces.push_back(Out.Owned.emplace_back(static_cast<size_t>(N), '\0'));
  };
  auto original = [&](uint64_t From, uint64_t To) {
    if (To > From) Out.Pieces.push_back(src.substr(static_cast<size_t>(From), static_cast<size_t>(To - From)));
  };

  // Where the resources live now: a section of its own that starts with them.
  const uint32_t old_rva = Image.DirectoryRva(IMAGE_DIRECTORY_ENTRY_RESOURCE);
  // Only a section named .rsrc that begins with the directory is reused; any other might hold
  // further content that the new body would overwrite.
  int home = old_rva != 0 ? Image.SectionOfRva(old_rva) : -1;
  if (home >= 0 && (sections[static_cast<size_t>(home)].VirtualAddress != old_rva ||
                    sections[static_cast<size_t>(home)].Name != ".rsrc")) {
    home = -1;
  }

  uint32_t new_rva = 0;
  uint32_t new_size = 0;
  const uint32_t falign = Image.FileAlignment;
  const uint32_t salign = Image.SectionAlignment;
  int64_t init_delta = 0;
  // With no entries, the sections are copied unchanged and the resource directory ends up as zero
  // address and size.
  bool placed = Entries.empty();
  if (placed) original(first_raw, raw_end);
  if (!placed && home >= 0 && sections[static_cast<size_t>(home)].SizeOfRawData != 0) {
    // In place: the new content within the old raw data (the last may grow) and its room.
    PeSection& s = sections[static_cast<size_t>(home)];
    std::optional<std::string> body = BuildResourceSection(Entries, s.VirtualAddress);
    if (!body) {
      Error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    // The distance in memory to the next section: 0x2000 for a section at 0x5000 followed by one
    // at 0x7000, and unlimited for the last.
    uint64_t room = UINT64_MAX;
    for (const PeSection& o : sections) {
      if (o.VirtualAddress > s.VirtualAddress) room = std::min<uint64_t>(room, o.VirtualAddress - s.VirtualAddress);
    }
    const uint64_t old_end = uint64_t{s.PointerToRawData} + s.SizeOfRawData;
    const bool last_raw = old_end >= raw_end;
    const uint64_t need_raw = AlignUp(body->size(), falign);
    // If this fails, the body is discarded and built again for the new section's address, because
    // its RVAs fit only one place. With file alignment 0x200, a body of 0x1300 bytes needs 0x1400
    // of raw data.
    if (body->size() <= room && (need_raw <= s.SizeOfRawData || last_raw) &&
        uint64_t{s.PointerToRawData} + need_raw <= 0xFFFFFFFFull) {
      // A section in the middle keeps its raw size so that later sections keep their file offsets;
      // the last may grow or shrink, moving only the overlay.
      const uint64_t raw = last_raw ? need_raw : s.SizeOfRawData;
      original(first_raw, s.PointerToRawData);
      const uint64_t body_size = body->size();
      Out.Pieces.push_back(Out.Owned.emplace_back(std::move(*body)));
      zeros(raw - body_size);
      if (!last_raw) original(old_end, raw_end);
      if (s.Characteristics & IMAGE_SCN_CNT_INITIALIZED_DATA) init_delta = int64_t(raw) - s.SizeOfRawData;
      s.SizeOfRawData = static_cast<uint32_t>(raw);
      s.VirtualSize = static_cast<uint32_t>(body_size);
      new_rva = s.VirtualAddress;
      new_size = static_cast<uint32_t>(body_size);
      placed = true;
    }
  }
  if (!placed) {
    // A new section after every other, in the file and in memory.
    const uint64_t table_end = uint64_t{Image.SectionTableOffset} + (sections.size() + 1) * kSectionHeaderSize;
    // The extra header must fit in front of the first raw data, as nothing is shifted to make
    // space.
    if (table_end > first_raw || sections.size() >= 96) {
      Error = ERROR_NOT_ENOUGH_MEMORY;  // no room for another section header
      return false;
    }
    uint64_t vend = Image.SizeOfHeaders;
    for (const PeSection& o : sections) {
      vend = std::max<uint64_t>(vend, uint64_t{o.VirtualAddress} + std::max(o.VirtualSize, o.SizeOfRawData));
    }
    // A last section at 0x7000 spanning 0x1234 bytes ends at 0x8234, so with section alignment
    // 0x1000 the new one goes to 0x9000.
    const uint64_t va = AlignUp(vend, salign);
    const uint64_t raw_at = AlignUp(raw_end, falign);
    std::optional<std::string> body =
        va <= 0xFFFFFFFFull ? BuildResourceSection(Entries, static_cast<uint32_t>(va)) : std::nullopt;
    if (!body || raw_at + AlignUp(body->size(), falign) > 0xFFFFFFFFull ||
        va + AlignUp(body->size(), salign) > 0xFFFFFFFFull) {
      Error = ERROR_NOT_ENOUGH_MEMORY;
      return false;
    }
    PeSection s;
    s.Name = ".rsrc";
    s.VirtualAddress = static_cast<uint32_t>(va);
    s.VirtualSize = static_cast<uint32_t>(body->size());
    s.PointerToRawData = static_cast<uint32_t>(raw_at);
    s.SizeOfRawData = static_cast<uint32_t>(AlignUp(body->size(), falign));
    s.Characteristics = IMAGE_SCN_CNT_INITIALIZED_DATA | IMAGE_SCN_MEM_READ;
    // An old resource section is copied along with the rest; only the directory entry turns to the
    // new one.
    original(first_raw, raw_end);
    zeros(raw_at - raw_end);
    const uint64_t body_size = body->size();
    Out.Pieces.push_back(Out.Owned.emplace_back(std::move(*body)));
    zeros(s.SizeOfRawData - body_size);
    init_delta = s.SizeOfRawData;
    sections.push_back(s);
    new_rva = s.VirtualAddress;
    new_size = static_cast<uint32_t>(body_size);
  }
  // Read before the overlay is added: this is the new position of what used to start at raw_end.
  const uint64_t overlay_at = Out.Size();
  if (!overlay.empty()) Out.Pieces.push_back(overlay);
  if (!overlay_tail.empty()) Out.Pieces.push_back(overlay_tail);
  if (Out.Size() > 0xFFFFFFFFull) {
    Error = ERROR_FILE_TOO_LARGE;
    return false;
  }
  // Headers. A COFF symbol table in the overlay moves with it.
  char* coff = head.data() + Image.PeOffset + 4;
  const uint32_t symbols = GetLE32(coff + 8);
  if (symbols != 0 && symbols >= raw_end && symbols < src.size() &&
      !(cert_at != 0 && symbols >= cert_at)) {
    // With raw_end 0x1000 and overlay_at 0x1400, a symbol table at 0x1200 moves to 0x1600.
    const uint64_t moved = symbols + overlay_at - raw_end;
    PutLE32(coff + 8, moved <= 0xFFFFFFFFull ? static_cast<uint32_t>(moved) : 0);
  }
  PutLE16(coff + 2, static_cast<uint16_t>(sections.size()));
  for (size_t i = 0; i < sections.size(); ++i) {
    WriteSectionHeader(head, static_cast<uint32_t>(Image.SectionTableOffset + i * kSectionHeaderSize), sections[i]);
  }
  char* opt = head.data() + Image.OptionalOffset;
  uint64_t image_end = AlignUp(Image.SizeOfHeaders, salign);
  for (const PeSection& s : sections) {
    // A section of virtual size 0 still counts as one byte and so takes up a full alignment unit.
    image_end = std::max<uint64_t>(image_end, AlignUp(uint64_t{s.VirtualAddress} + std::max(s.VirtualSize, 1u), salign));
  }
  PutLE32(opt + 56, static_cast<uint32_t>(image_end));
  // init_delta may be negative; the cast wraps modulo 2^32, so 0x3000 with a delta of -0x200 gives
  // 0x2E00.
  PutLE32(opt + 8, static_cast<uint32_t>(GetLE32(opt + 8) + init_delta));
  PutLE32(head.data() + Image.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE), new_rva);
  PutLE32(head.data() + Image.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_RESOURCE) + 4, new_size);
  // The changed image no longer matches its signature, so the certificate directory is cleared in
  // any case.
  if (Image.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_SECURITY) {
    PutLE32(head.data() + Image.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_SECURITY), 0);
    PutLE32(head.data() + Image.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_SECURITY) + 4, 0);
  }
  // Must stay the last patch, because the sum covers the headers. A zero field means the image
  // carried no checksum, and it stays zero.
  if (GetLE32(head.data() + Image.CheckSumOffset()) != 0) {
    PutLE32(head.data() + Image.CheckSumOffset(), PartsCheckSum(Out, Image.CheckSumOffset()));
  }
  return true;
}

// Out must not be the buffer that Image reads from, since Join clears it before copying. On
// failure it is left untouched.
bool RebuildImage(const PeImage& Image, const std::vector<ResEntry>& Entries, std::string& Out,
                  DWORD& Error) {
  ImageParts parts;
  if (!RebuildImage(Image, Entries, parts, Error)) return false;
  parts.Join(Out);
  return true;
}

}  // namespace zuv::win
