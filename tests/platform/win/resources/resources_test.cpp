#include "zuvedazaro/platform/win/resources/resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/resources/pe_support.h"
#include "support/locale.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
// Which system runs the tests (after the library's headers: the system's names, which the
// shield then leaves to the library).
#include "support/hostsystem.h"
#ifdef _WIN32
#include "zuvedazaro/platform/win/host/win32_api.h"
#endif

namespace zuv::win {
namespace {

using test::PeFixture;

// The bytes of (Type, Name) in Module as FindResourceA chooses them; "(none)" when missing.
std::string Resource(HMODULE Module, const char* Name, const char* Type) {
  const HRSRC r = FindResourceA(Module, Name, Type);
  if (r == 0) return "(none)";
  const auto* p = static_cast<const char*>(LockResource(LoadResource(Module, r)));
  return std::string(p, SizeofResource(Module, r));
}

// "TYPE NAME LANG SIZE" per resource of a file.
std::vector<std::string> Listing(const char* File) {
  std::vector<std::string> out;
  const HMODULE m = LoadLibraryExA(File, 0, LOAD_LIBRARY_AS_DATAFILE);
  if (m == 0) return {"(not loaded)"};
  for (const auto& r : ListResources(m)) {
    out.push_back(r.Type + " " + r.Name + " " + std::to_string(r.Language) + " " +
                  std::to_string(r.Size));
  }
  FreeLibrary(m);
  return out;
}

class ResourcesTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    original_ = PeFixture(GetParam());
    ASSERT_FALSE(original_.empty());
    drive_.Put("app.exe", original_);
  }
  std::string Host() const { return drive_.Host("app.exe").string(); }
  std::string Now() const { return drive_.Get("app.exe"); }

  test::TempDrive drive_;
  std::string original_;
};

TEST_P(ResourcesTest, FindsResourcesByNumberAndNameWithoutRegardToCase) {
  const HMODULE m = LoadLibraryExA(drive_.Name("app.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, 0);
  EXPECT_EQ(Resource(m, "#101", RT_RCDATA), "one-oh-one");
  EXPECT_EQ(Resource(m, MAKEINTRESOURCEA(101), RT_RCDATA), "one-oh-one");
  EXPECT_EQ(Resource(m, "#101", "#10"), "one-oh-one");
  EXPECT_EQ(Resource(m, "hello", RT_RCDATA), "hello world");  // neutral before en-US
  EXPECT_EQ(Resource(m, "HeLLo", RT_RCDATA), "hello world");
  EXPECT_EQ(FindResourceA(m, "NOPE", RT_RCDATA), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
  EXPECT_EQ(FindResourceA(m, "HELLO", MAKEINTRESOURCEA(77)), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  const HRSRC group = FindResourceA(m, "MAINICON", RT_GROUP_ICON);
  EXPECT_EQ(SizeofResource(m, group), 20u);  // 6 + 14 for one image
  EXPECT_EQ(ResourceLanguage(group), 0);
  EXPECT_TRUE(FreeLibrary(m));
  // The handles of a freed module fail cleanly.
  EXPECT_EQ(LockResource(LoadResource(m, group)), nullptr);
  EXPECT_EQ(SizeofResource(m, group), 0u);
  EXPECT_FALSE(FreeLibrary(m));
  EXPECT_EQ(LiveModuleCount(), 0u);
}

TEST_P(ResourcesTest, ChoosesTheNeutralLanguageThenTheUsersThenTheFirst) {
  const HMODULE m = LoadLibraryExA(drive_.Name("app.exe").c_str(), 0, LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(m, 0);
  {
    test::ScopedLocale us(0, 1033);
    EXPECT_EQ(Resource(m, "GREETING", RT_RCDATA), "hello");
  }
  {
    test::ScopedLocale zh(0, 2052);
    EXPECT_EQ(Resource(m, "GREETING", RT_RCDATA), "hallo");  // 1031 comes first
  }
  const HRSRC de = FindResourceExA(m, RT_RCDATA, "GREETING", 1031);
  EXPECT_EQ(std::string(static_cast<const char*>(LockResource(LoadResource(m, de))), 5), "hallo");
  EXPECT_EQ(FindResourceExA(m, RT_RCDATA, "HELLO", 1031), 0);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
  FreeLibrary(m);
}

TEST_P(ResourcesTest, LoadingRefusesWhatIsNotADataFileLoadOfAPeImage) {
  EXPECT_EQ(LoadLibraryExA(drive_.Name("app.exe").c_str(), 0, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(LoadLibraryExA(drive_.Name("missing.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE), 0);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  drive_.Put("text.exe", "MZ but not an executable at all, just some text........");
  EXPECT_EQ(LoadLibraryExA(drive_.Name("text.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE), 0);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_P(ResourcesTest, AnUpdateAddsReplacesAndDeletesAndKeepsTheRest) {
  const auto before = Listing(drive_.Name("app.exe").c_str());
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  ASSERT_NE(h, 0);
  EXPECT_EQ(LiveResourceUpdateCount(), 1u);
  EXPECT_TRUE(UpdateResourceA(h, RT_RCDATA, "fresh", 0, "new data", 8));
  EXPECT_TRUE(UpdateResourceA(h, RT_RCDATA, "#101", 0, "replaced", 8));
  EXPECT_TRUE(UpdateResourceA(h, RT_RCDATA, "hello", 1033, nullptr, 0));
  // Wine's update refuses a resource of no bytes, accepts deleting one that is not there, and
  // does not delete a resource the file already has (it adds the file's resources back at the
  // commit, so HELLO 1033 stays); the library's own update on Linux and Windows' keep the
  // promises.
  const bool wine = test::UnderWine();
  EXPECT_EQ(UpdateResourceA(h, RT_RCDATA, "EMPTY", 0, "", 0), !wine);  // an empty resource
  EXPECT_EQ(UpdateResourceA(h, RT_RCDATA, "ABSENT", 0, nullptr, 0), wine);
  EXPECT_FALSE(UpdateResourceA(h, RT_RCDATA, "X", 0, nullptr, 4));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Now(), original_);  // nothing is written before the commit
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  EXPECT_EQ(LiveResourceUpdateCount(), 0u);

  std::vector<std::string> expected;
  for (const auto& line : before) {
    if (line == "#10 HELLO 1033 12" && !wine) continue;
    expected.push_back(line == "#10 #101 0 10" ? "#10 #101 0 8" : line);
  }
  // Names come before numbers, in order; names are stored in upper case.
  if (!wine) expected.insert(expected.begin() + 2, "#10 EMPTY 0 0");
  expected.insert(expected.begin() + 2 + (wine ? 0 : 1), "#10 FRESH 0 8");
  EXPECT_EQ(Listing(drive_.Name("app.exe").c_str()), expected);
  const HMODULE m = LoadLibraryExA(drive_.Name("app.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(Resource(m, "Fresh", RT_RCDATA), "new data");
  EXPECT_EQ(Resource(m, "#101", RT_RCDATA), "replaced");
  FreeLibrary(m);

  // Every other section is byte for byte what it was.
  auto old_sections = test::SectionBytes(original_);
  auto new_sections = test::SectionBytes(Now());
  for (const char* s : {".text", ".data", ".rdata", ".idata", ".reloc"}) {
    EXPECT_EQ(new_sections[s], old_sections[s]) << s;
  }
  PeImage pe;
  DWORD err = 0;
  const std::string now = Now();
  ASSERT_TRUE(ParsePe(now, pe, err));
#ifndef _WIN32
  // The library's writer recomputes the checksum it found set (the system's leaves it as it
  // was).
  EXPECT_EQ(GetLE32(now.data() + pe.CheckSumOffset()), PeCheckSum(now, pe.CheckSumOffset()));
  // pefile, a Linux program, reads the file as written (a Windows process does not run it).
  EXPECT_EQ(test::PefileSummary(Host()), "warnings=0 checksum=ok resources=12\n");
#endif
}

#ifndef _WIN32
// Bytes that no entropy heuristic takes for padding.
std::string Varied(size_t Size) {
  std::string s(Size, '\0');
  uint32_t x = 12345;
  for (char& c : s) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  return s;
}

// Where the library's own PE writer puts a grown resource section (on Windows the system's
// writer lays the image out in its own way).
TEST_P(ResourcesTest, AResourceSectionThatNoLongerFitsMovesToTheEnd) {
  const auto before = Listing(drive_.Name("app.exe").c_str());
  const std::string big = Varied(100000);
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  ASSERT_TRUE(UpdateResourceA(h, RT_RCDATA, "BIG", 0, big.data(), static_cast<DWORD>(big.size())));
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  const std::string now = Now();
  PeImage pe;
  DWORD err = 0;
  ASSERT_TRUE(ParsePe(now, pe, err));
  ASSERT_EQ(pe.Sections.size(), 7u);
  const PeSection& moved = pe.Sections.back();
  EXPECT_EQ(moved.Name, ".rsrc");
  EXPECT_EQ(pe.DirectoryRva(IMAGE_DIRECTORY_ENTRY_RESOURCE), moved.VirtualAddress);
  EXPECT_GT(moved.VirtualAddress, pe.Sections[5].VirtualAddress);  // after .reloc
  EXPECT_EQ(test::SectionBytes(now)[".reloc"], test::SectionBytes(original_)[".reloc"]);
  const HMODULE m = LoadLibraryExA(drive_.Name("app.exe").c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_EQ(Resource(m, "BIG", RT_RCDATA), big);
  EXPECT_EQ(Resource(m, "HELLO", RT_RCDATA), "hello world");
  FreeLibrary(m);
  EXPECT_EQ(test::PefileSummary(Host()), "warnings=0 checksum=ok resources=12\n");
  // A second, smaller update is rebuilt in the moved section.
  const HANDLE h2 = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  ASSERT_TRUE(UpdateResourceA(h2, RT_RCDATA, "BIG", 0, nullptr, 0));
  ASSERT_TRUE(EndUpdateResourceA(h2, FALSE));
  ASSERT_TRUE(ParsePe(Now(), pe, err));
  EXPECT_EQ(pe.Sections.size(), 7u);
  EXPECT_EQ(Listing(drive_.Name("app.exe").c_str()), before);
  EXPECT_EQ(test::PefileSummary(Host()), "warnings=0 checksum=ok resources=11\n");
}
#endif

TEST_P(ResourcesTest, DeletingEveryResourceLeavesNoResourceDirectory) {
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), TRUE);
  ASSERT_NE(h, 0);
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  EXPECT_TRUE(Listing(drive_.Name("app.exe").c_str()).empty());
#ifndef _WIN32
  // pefile and wrestool, Linux programs, read the file as written.
  EXPECT_EQ(test::PefileSummary(Host()), "warnings=0 checksum=ok resources=-1\n");
  if (test::HostHas("wrestool")) {
    EXPECT_EQ(test::RunHost("wrestool -l " + test::ShellQuote(Host())).out, "");
  }
#endif
}

TEST_P(ResourcesTest, ADiscardedOrRefusedUpdateLeavesTheFileAlone) {
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), TRUE);
  ASSERT_TRUE(UpdateResourceA(h, RT_RCDATA, "X", 0, "x", 1));
  EXPECT_TRUE(EndUpdateResourceA(h, TRUE));
  EXPECT_EQ(Now(), original_);
  EXPECT_EQ(LiveResourceUpdateCount(), 0u);
  EXPECT_FALSE(EndUpdateResourceA(h, FALSE));  // the handle is gone
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // Wine refuses a missing file and a file that is not an image without setting the last
  // error (it stays 0), and begins an update of a read-only file (it opens the file for
  // writing only at the commit, where root under Wine may write it); the library's own update
  // on Linux and Windows' refuse at the start.
  const bool wine = test::UnderWine();
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(BeginUpdateResourceA(drive_.Name("missing.exe").c_str(), FALSE), 0);
  EXPECT_EQ(GetLastError(), wine ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
  drive_.Put("text.exe", "plain text");
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(BeginUpdateResourceA(drive_.Name("text.exe").c_str(), FALSE), 0);
  EXPECT_EQ(GetLastError(), wine ? ERROR_SUCCESS : ERROR_BAD_EXE_FORMAT);
  ASSERT_TRUE(SetFileAttributesA(drive_.Name("app.exe").c_str(), FILE_ATTRIBUTE_READONLY));
  const HANDLE read_only = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  if (wine) {
    ASSERT_NE(read_only, 0);
    EXPECT_TRUE(EndUpdateResourceA(read_only, TRUE));
  } else {
    EXPECT_EQ(read_only, 0);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(Now(), original_);
  EXPECT_EQ(LiveResourceUpdateCount(), 0u);
}

#ifndef _WIN32
// The library's own PE writer keeps the overlay and drops a certificate table; the system's
// writer on Windows treats them its own way.
TEST_P(ResourcesTest, TheOverlayIsKeptTheCertificateDroppedAnUnsetChecksumLeftUnset) {
  // A trailer after the last section, then a certificate table named by directory 4.
  std::string image = original_;
  PeImage pe;
  DWORD err = 0;
  ASSERT_TRUE(ParsePe(original_, pe, err));
  const std::string trailer = "TRAILER-DATA-KEPT";
  const std::string cert(64, 'C');
  image += trailer;
  const auto cert_at = static_cast<uint32_t>(image.size());
  image += cert;
  PutLE32(image.data() + pe.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_SECURITY), cert_at);
  PutLE32(image.data() + pe.DirectoryOffset(IMAGE_DIRECTORY_ENTRY_SECURITY) + 4, 64);
  PutLE32(image.data() + pe.CheckSumOffset(), 0);
  drive_.Put("app.exe", image);
  const std::string big = Varied(50000);
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  ASSERT_TRUE(UpdateResourceA(h, RT_RCDATA, "GROWN", 0, big.data(), 50000));
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  const std::string now = Now();
  ASSERT_TRUE(ParsePe(now, pe, err));
  EXPECT_EQ(now.substr(now.size() - trailer.size()), trailer);
  EXPECT_EQ(now.find(cert), std::string::npos);
  EXPECT_EQ(pe.DirectoryRva(IMAGE_DIRECTORY_ENTRY_SECURITY), 0u);
  EXPECT_EQ(pe.DirectorySize(IMAGE_DIRECTORY_ENTRY_SECURITY), 0u);
  EXPECT_EQ(GetLE32(now.data() + pe.CheckSumOffset()), 0u);
  EXPECT_EQ(pe.RawEnd() + trailer.size(), now.size());
}

// wrestool and readpe are Linux programs (a Windows process does not run them).
TEST_P(ResourcesTest, IcoutilsListsAnUpdatedFile) {
  if (!test::HostHas("wrestool")) GTEST_FAIL() << "icoutils is not installed";
  const HANDLE h = BeginUpdateResourceA(drive_.Name("app.exe").c_str(), FALSE);
  ASSERT_TRUE(UpdateResourceA(h, RT_RCDATA, "FRESH", 0, "abc", 3));
  ASSERT_TRUE(EndUpdateResourceA(h, FALSE));
  const std::string list = test::RunHost("wrestool -l " + test::ShellQuote(Host())).out;
  EXPECT_NE(list.find("--type=10 --name='FRESH' --language=0"), std::string::npos) << list;
  EXPECT_NE(list.find("--type=14 --name='MAINICON' --language=0"), std::string::npos) << list;
  EXPECT_EQ(test::RunHost("wrestool -x --raw --type=10 --name=FRESH " + test::ShellQuote(Host())).out,
            "abc");
  if (test::HostHas("readpe")) {
    EXPECT_EQ(test::RunHost("readpe -S " + test::ShellQuote(Host()) + " >/dev/null").code, 0);
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, ResourcesTest, ::testing::ValuesIn(test::kPeFixtures));

TEST(BuiltinResourcesTest, TheLibraryCarriesItsListedFiles) {
  const HMODULE self = BuiltinModule();
  EXPECT_EQ(Resource(self, "about", RT_RCDATA).rfind("ZuVedazaro:", 0), 0u);
  EXPECT_EQ(Resource(self, "EMPTY", RT_RCDATA), "");
  EXPECT_EQ(Resource(self, "MISSING", RT_RCDATA), "(none)");
  EXPECT_FALSE(FreeLibrary(self));
}

}  // namespace
}  // namespace zuv::win
