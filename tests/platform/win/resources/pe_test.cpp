#include "zuvedazaro/platform/win/resources/pe.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/resources/pe_support.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/resources/resources.h"

namespace zuv::win {
namespace {

// The fixture with its resource section found, for patching.
struct Patched {
  std::string Bytes = test::PeFixture("app64.exe");
  uint32_t Rsrc = 0;  // file offset of the resource root
  uint32_t RsrcRva = 0;
  Patched() {
    PeImage pe;
    DWORD err = 0;
    EXPECT_TRUE(ParsePe(Bytes, pe, err));
    RsrcRva = pe.DirectoryRva(IMAGE_DIRECTORY_ENTRY_RESOURCE);
    Rsrc = *pe.RvaToOffset(RsrcRva, 16);
  }
  char* At(uint32_t Offset) { return Bytes.data() + Rsrc + Offset; }
  ResTable Read() const {
    PeImage pe;
    DWORD err = 0;
    EXPECT_TRUE(ParsePe(Bytes, pe, err));
    return ReadResources(pe);
  }
};

TEST(PeReaderTest, ReadsTheFixturesWholeAndClean) {
  for (const char* f : test::kPeFixtures) {
    const std::string bytes = test::PeFixture(f);
    PeImage pe;
    DWORD err = 0;
    ASSERT_TRUE(ParsePe(bytes, pe, err)) << f;
    EXPECT_EQ(pe.Pe32Plus, std::string(f) == "app64.exe");
    const ResTable t = ReadResources(pe);
    EXPECT_TRUE(t.Clean) << f;
    EXPECT_EQ(t.Entries.size(), 11u) << f;
    EXPECT_EQ(GetLE32(bytes.data() + pe.CheckSumOffset()), PeCheckSum(bytes, pe.CheckSumOffset()));
  }
}

TEST(PeReaderTest, RefusesHeadersOutsideTheFile) {
  const std::string good = test::PeFixture("app32.exe");
  PeImage pe;
  DWORD err = 0;
  ASSERT_TRUE(ParsePe(good, pe, err));
  const uint32_t lfanew = pe.PeOffset;
  struct Case {
    const char* Label;
    uint32_t Offset;
    int Width;
    uint32_t Value;
  } cases[] = {
      {"e_lfanew past the end", 0x3C, 4, 0xFFFFFFF0u},
      {"e_lfanew at the end", 0x3C, 4, static_cast<uint32_t>(good.size() - 4)},
      {"signature", lfanew, 4, 0x00004550u + 1},
      {"section count past the end", lfanew + 6, 2, 0xFFFF},
      {"optional header past the end", lfanew + 20, 2, 0xFFFF},
      {"optional header too short", lfanew + 20, 2, 40},
      {"unknown magic", lfanew + 24, 2, 0x107},
  };
  for (const Case& c : cases) {
    std::string bad = good;
    if (c.Width == 2) PutLE16(bad.data() + c.Offset, static_cast<uint16_t>(c.Value));
    if (c.Width == 4) PutLE32(bad.data() + c.Offset, c.Value);
    EXPECT_FALSE(ParsePe(bad, pe, err)) << c.Label;
    EXPECT_EQ(err, ERROR_BAD_EXE_FORMAT) << c.Label;
  }
  for (size_t cut : {size_t{0}, size_t{2}, size_t{0x40}, size_t{lfanew + 30}}) {
    EXPECT_FALSE(ParsePe(good.substr(0, cut), pe, err)) << cut;
  }
}

TEST(PeReaderTest, ADamagedTreeIsBoundedAndReportedNotFollowed) {
  {
    Patched p;  // the first type points back at the root
    PutLE32(p.At(16 + 4), 0x80000000u);
    const ResTable t = p.Read();
    EXPECT_FALSE(t.Clean);
    EXPECT_EQ(t.Entries.size(), 9u);  // the two icon images are lost, the rest read
  }
  {
    Patched p;  // entry counts far beyond the section
    PutLE16(p.At(12), 0xFFFF);
    PutLE16(p.At(14), 0xFFFF);
    const ResTable t = p.Read();
    EXPECT_FALSE(t.Clean);
    EXPECT_TRUE(t.Entries.empty());
  }
  {
    Patched p;  // two types share one name directory
    PutLE32(p.At(24 + 4), GetLE32(p.At(16 + 4)));
    const ResTable t = p.Read();
    EXPECT_FALSE(t.Clean);
    EXPECT_EQ(t.Entries.size(), 6u);  // RCDATA's five are not read through the icons' directory
  }
  {
    Patched p;  // a name offset outside the section
    const uint32_t rcdata_names = GetLE32(p.At(24 + 4)) & 0x7FFFFFFF;
    PutLE32(p.At(rcdata_names + 16), 0x80000000u | 0x7FFFFF00u);
    const ResTable t = p.Read();
    EXPECT_FALSE(t.Clean);
    EXPECT_EQ(t.Entries.size(), 9u);  // GREETING's two languages left out
  }
  {
    Patched p;  // data outside every section, and a size beyond the file
    const ResTable whole = p.Read();
    const uint32_t icons = GetLE32(p.At(16 + 4)) & 0x7FFFFFFF;
    const uint32_t first_lang = GetLE32(p.At(icons + 16 + 4)) & 0x7FFFFFFF;
    const uint32_t data_entry = GetLE32(p.At(first_lang + 16 + 4));
    PutLE32(p.At(data_entry), 0x7FFFFFF0u);
    const uint32_t second_lang = GetLE32(p.At(icons + 24 + 4)) & 0x7FFFFFFF;
    PutLE32(p.At(GetLE32(p.At(second_lang + 16 + 4)) + 4), 0xFFFFFFF0u);
    const ResTable t = p.Read();
    EXPECT_FALSE(t.Clean);
    EXPECT_EQ(t.Entries.size(), whole.Entries.size() - 2);
  }
}

TEST(PeReaderTest, ADamagedTreeLoadsButIsNotRewritten) {
  test::TempDrive drive;
  Patched p;
  PutLE32(p.At(16 + 4), 0x80000000u);
  drive.Put("bad.exe", p.Bytes);
  const HMODULE m = LoadLibraryExA(drive.Name("bad.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, 0);
  EXPECT_NE(FindResourceA(m, "HELLO", RT_RCDATA), 0);
  FreeLibrary(m);
#ifndef _WIN32
  // The library's own writer refuses to rewrite what it cannot read whole; on Windows the
  // update is the system's, which decides for itself.
  EXPECT_EQ(BeginUpdateResourceA(drive.Name("bad.exe").c_str(), FALSE), 0);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
#endif
  // Dropping every resource needs no reading of the tree.
  const HANDLE h = BeginUpdateResourceA(drive.Name("bad.exe").c_str(), TRUE);
  ASSERT_NE(h, 0);
  EXPECT_TRUE(EndUpdateResourceA(h, TRUE));
  EXPECT_EQ(drive.Get("bad.exe"), p.Bytes);
}

TEST(PeWriterTest, AnImageWhoseSectionsOverlapIsNotRewritten) {
  const std::string good = test::PeFixture("app32.exe");
  PeImage pe;
  DWORD err = 0;
  ASSERT_TRUE(ParsePe(good, pe, err));
  ASSERT_TRUE(LayoutIsSound(pe));
  const uint32_t second = pe.SectionTableOffset + 40;  // .data
  struct Case {
    const char* Label;
    uint32_t Offset;
    uint32_t Value;
  } cases[] = {
      {"raw data shared with .text", second + 20, pe.Sections[0].PointerToRawData},
      {"memory shared with .text", second + 12, pe.Sections[0].VirtualAddress},
      // Writing the section headers back would overwrite the resources of such an image.
      {"raw data inside the section table", second + 20, pe.SectionTableOffset},
      {"headers shorter than the section table", pe.OptionalOffset + 60, 0x100},
      {"file alignment not a power of two", pe.OptionalOffset + 36, 0x3D000200u},
      {"file alignment above 64 KiB", pe.OptionalOffset + 36, 0x20000},
      {"raw data past the end of the file", second + 16, 0x100000},
  };
  test::TempDrive drive;
  for (const Case& c : cases) {
    std::string bad = good;
    PutLE32(bad.data() + c.Offset, c.Value);
    PeImage b;
    ASSERT_TRUE(ParsePe(bad, b, err)) << c.Label;
    EXPECT_FALSE(LayoutIsSound(b)) << c.Label;
    std::string out;
    EXPECT_FALSE(RebuildImage(b, ReadResources(b).Entries, out, err)) << c.Label;
    EXPECT_EQ(err, ERROR_BAD_EXE_FORMAT) << c.Label;
#ifndef _WIN32
    // The library's own writer refuses such an image at the start of an update (on Windows the
    // update is the system's).
    drive.Put("bad.exe", bad);
    EXPECT_EQ(BeginUpdateResourceA(drive.Name("bad.exe").c_str(), TRUE), 0) << c.Label;
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT) << c.Label;
#endif
  }
}

TEST(PeWriterTest, ARebuiltSectionReadsBackAsItsEntries) {
  Patched p;
  const ResTable t = p.Read();
  const auto section = BuildResourceSection(t.Entries, p.RsrcRva);
  ASSERT_TRUE(section);
  // The section as the linker laid it out and as rebuilt hold the same tree.
  std::string image = p.Bytes;
  image.replace(p.Rsrc, section->size(), *section);
  PeImage pe;
  DWORD err = 0;
  ASSERT_TRUE(ParsePe(image, pe, err));
  const ResTable back = ReadResources(pe);
  ASSERT_TRUE(back.Clean);
  ASSERT_EQ(back.Entries.size(), t.Entries.size());
  for (size_t i = 0; i < t.Entries.size(); ++i) {
    EXPECT_TRUE(back.Entries[i].Type == t.Entries[i].Type) << i;
    EXPECT_TRUE(back.Entries[i].Name == t.Entries[i].Name) << i;
    EXPECT_EQ(back.Entries[i].Lang, t.Entries[i].Lang) << i;
    EXPECT_EQ(back.Entries[i].Data, t.Entries[i].Data) << i;
  }
}

}  // namespace
}  // namespace zuv::win
