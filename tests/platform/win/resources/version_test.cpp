/*
 * Checks how version records are read from PE images, both through the Win32 version calls and
 * through the kelfunction helpers that turn the file version into text or a number. Each test runs
 * on its own copy of a fixture in a temporary drive, so it may patch or update that copy freely.
 * Block fetches the whole version resource and Query then looks up paths inside it, while the
 * damage tests work on raw file offsets counted from RootOffset.
 */
#include "zuvedazaro/platform/win/resources/version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/resources/pe_support.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/resources/resources.h"
// Which system runs the tests (after the library's headers: the system's names, which the
// shield then leaves to the library).
#include "support/hostsystem.h"
#ifdef _WIN32
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

// The file offset of the VS_VERSION_INFO root record in Bytes.
size_t RootOffset(const std::string& Bytes) {
  const std::u16string key = u"VS_VERSION_INFO";
  const std::string raw(reinterpret_cast<const char*>(key.data()), key.size() * 2);
  const size_t at = Bytes.find(raw);
  // Three 16-bit fields (length, value length, type) stand before the key, so the record starts 6
  // bytes earlier. A missing key is passed on as npos, since subtracting from it would give a
  // plausible but false offset.
  return at == std::string::npos ? at : at - 6;
}

class VersionTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    bytes_ = test::PeFixture(GetParam());
    drive_.Put("app.exe", bytes_);
  }
  std::vector<unsigned char> Block() {
    // Starts nonzero so that the check for 0 below proves the call wrote to it.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeA(drive_.Name("app.exe").c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    // A size of 0 means no version information; the empty block is returned, and callers must
    // check for it before querying.
    if (size != 0) {
      EXPECT_TRUE(GetFileVersionInfoA(drive_.Name("app.exe").c_str(), 0, size, block.data()));
    }
    return block;
  }
  std::string Query(const std::vector<unsigned char>& Block, const char* Path) {
    void* p = nullptr;
    UINT n = 0;
    if (!VerQueryValueA(Block.data(), Path, &p, &n)) return "(none)";
    // The pointer leads into Block, so the bytes are copied out by count. For texts the count
    // includes the closing NUL, which therefore stays in the result.
    return std::string(static_cast<const char*>(p), n);
  }
  test::TempDrive drive_;
  std::string bytes_;
};

TEST_P(VersionTest, QueriesTheFixedRecordTranslationsAndTexts) {
  const auto block = Block();
  ASSERT_FALSE(block.empty());
  const std::string fixed = Query(block, "\\");
  ASSERT_EQ(fixed.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO info;
  std::memcpy(&info, fixed.data(), sizeof info);
  EXPECT_EQ(info.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
  // The high word is 3 and the low word 0x2D, or 45; with 1 and 2 from the line above, the file
  // version is 1.2.3.45.
  EXPECT_EQ(info.dwFileVersionLS, 0x0003002Du);
  EXPECT_EQ(info.dwProductVersionMS, 0x00060007u);
  const std::string translation = Query(block, "\\VarFileInfo\\Translation");
  ASSERT_EQ(translation.size(), 4u);
  EXPECT_EQ(GetLE16(translation.data()), 0x409);
  // 1200 is 0x04B0; after language 0x0409 it gives the table name 040904B0 used in the paths
  // below.
  EXPECT_EQ(GetLE16(translation.data() + 2), 1200);
  // Length 8 takes in the literal's NUL after its seven letters.
  EXPECT_EQ(Query(block, "\\StringFileInfo\\040904B0\\ProductName"), std::string("Fixture", 8));
  EXPECT_EQ(Query(block, "\\stringfileinfo\\040904b0\\FileVersion"), std::string("1.2.3.45", 9));
  EXPECT_EQ(Query(block, "\\StringFileInfo\\040904B0\\Missing"), "(none)");
  EXPECT_EQ(Query(block, "\\Nowhere"), "(none)");
  // One byte less than the block needs, the nearest size that must be refused.
  std::vector<unsigned char> small(block.size() - 1);
  EXPECT_FALSE(GetFileVersionInfoA(drive_.Name("app.exe").c_str(), 0, static_cast<DWORD>(small.size()), small.data()));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST_P(VersionTest, GetProVersionFormatsTheFileVersion) {
  using kelfunction::GetProVerInt;
  using kelfunction::GetProVersion;
  using kelfunction::GetProVersionEx;
  EXPECT_EQ(GetProVersion(drive_.Name("app.exe").c_str(), true), "1.2.3");
  EXPECT_EQ(GetProVersion(drive_.Name("app.exe").c_str(), false), "1.2.3.45");
  // Counts 1 to 3 cut the text short; 0, 7 and -1 stand for counts out of range, which give all
  // four parts.
  const struct {
    int32_t Parts;
    const char* Text;
  } cases[] = {{1, "1"}, {2, "1.2"}, {3, "1.2.3"}, {0, "1.2.3.45"}, {7, "1.2.3.45"}, {-1, "1.2.3.45"}};
  for (const auto& c : cases) EXPECT_EQ(GetProVersionEx(drive_.Name("app.exe").c_str(), c.Parts), c.Text) << c.Parts;
  EXPECT_EQ(GetProVerInt(drive_.Name("app.exe").c_str(), false), 12345);
  EXPECT_EQ(GetProVerInt(drive_.Name("app.exe").c_str(), true), 123);
#ifndef _WIN32
  // The reference reader agrees (pefile, a Linux program: a Windows process does not run it).
  const auto py = test::RunHost(
      "/usr/bin/python3 -c 'import sys, pefile; f = pefile.PE(sys.argv[1]).VS_FIXEDFILEINFO[0]; "
      "print(f.FileVersionMS >> 16, f.FileVersionMS & 65535, f.FileVersionLS >> 16, "
      "f.FileVersionLS & 65535)' " +
      test::ShellQuote(drive_.Host("app.exe").string()));
  EXPECT_EQ(py.out, "1 2 3 45\n");
#endif
}

TEST_P(VersionTest, DamagedOrMissingRecordsGiveNoVersion) {
  using kelfunction::GetProVerInt;
  using kelfunction::GetProVersion;
  const size_t root = RootOffset(bytes_);
  ASSERT_NE(root, std::string::npos);
  // The key is 15 UTF-16 characters and a NUL, 32 bytes; with the 6-byte header that ends at 38,
  // and 2 bytes of padding bring the fixed record to a multiple of four, root + 40.
  const size_t value = root + 6 + 32 + 2;  // after the key and its alignment
  // Offsets root and root + 2 hold the record's length and its value length. A value length of 20
  // is less than the 52 bytes of VS_FIXEDFILEINFO. A record length of 20 leaves 14 bytes after the
  // header, seven characters of the key and no NUL.
  struct Case {
    const char* Label;
    size_t Offset;
    int Width;
    uint32_t Value;
  } cases[] = {
      {"short fixed record", root + 2, 2, 20},
      {"no fixed record", root + 2, 2, 0},
      {"wrong signature", value, 4, 0xFEEF04BEu},
      {"length zero", root, 2, 0},
      {"length beyond the resource", root, 2, 0xFFFF},
      {"key not ended", root, 2, 20},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so that only one field is damaged at a time.
    std::string bad = bytes_;
    if (c.Width == 2) PutLE16(bad.data() + c.Offset, static_cast<uint16_t>(c.Value));
    if (c.Width == 4) PutLE32(bad.data() + c.Offset, c.Value);
    drive_.Put("bad.exe", bad);
    EXPECT_EQ(GetProVersion(drive_.Name("bad.exe").c_str(), false), "") << c.Label;
    EXPECT_EQ(GetProVerInt(drive_.Name("bad.exe").c_str(), false), 0) << c.Label;
  }
  // A child of length 0 ends its level rather than looping.
  std::string zero = bytes_;
  // The fixed record takes 52 bytes, so this is root + 92, already aligned: the length field of
  // the first child. The fixed record before it is intact, which is why the version is still
  // found.
  PutLE16(zero.data() + value + 52, 0);
  drive_.Put("zero.exe", zero);
  EXPECT_EQ(GetProVersion(drive_.Name("zero.exe").c_str(), false), "1.2.3.45");
  EXPECT_EQ(GetFileVersionInfoSizeA(drive_.Name("missing.exe").c_str(), nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  drive_.Put("text.txt", "not an executable");
  EXPECT_EQ(GetProVersion("C:\\text.txt", true), "");
}

TEST_P(VersionTest, AFileWithoutVersionResourceHasSizeZero) {
  // Wine's update does not delete a resource the file already has (it adds the file's
  // resources back at the commit): there the update drops every resource and adds another.
  const bool wine = test::UnderWine();
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), wine ? TRUE : FALSE);
  ASSERT_NE(h, 0);
  if (wine) {
    ASSERT_TRUE(UpdateResourceA(h, RT_RCDATA, "KEPT", 0, "kept", 4));
  } else {
    // Null data with size 0 asks for a deletion. Type, name and language must all match the
    // fixture's record, as deleting an absent resource fails here.
    ASSERT_TRUE(UpdateResourceA(h, RT_VERSION, MAKEINTRESOURCEA(1), 1033, nullptr, 0));
  }
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  EXPECT_EQ(GetFileVersionInfoSizeA(drive_.Name("app.exe").c_str(), nullptr), 0u);
  // Wine reports a missing version resource as ERROR_RESOURCE_DATA_NOT_FOUND.
  EXPECT_EQ(GetLastError(), wine ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_EQ(kelfunction::GetProVersion(drive_.Name("app.exe").c_str(), false), "");
  EXPECT_EQ(kelfunction::GetProVersionEx(drive_.Name("app.exe").c_str(), 0), "");
  EXPECT_EQ(kelfunction::GetProVerInt(drive_.Name("app.exe").c_str(), true), 0);
}

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, VersionTest, ::testing::ValuesIn(test::kPeFixtures));

}  // namespace
}  // namespace zuv::win
