/*
 * Checks replacing the MAINICON group of an executable, with its images, from an .ico file or from
 * another executable. Each test starts with a fresh app.exe and three.ico on a temporary drive,
 * runs a replacement and reads the result back through the resource functions or, on Linux,
 * through outside tools. Where a replacement is refused, app.exe must stay the same byte for byte
 * and no resource update may remain open. Faulty source executables are built by editing a copy of
 * the fixture with the same resource update functions.
 */
#include "zuvedazaro/media/exeicons.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/resources/pe_support.h"
#include "zuvedazaro/media/icondir.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"
#include "zuvedazaro/platform/win/resources/resources.h"
#include "support/hostsystem.h"
#include "support/winereadonly.h"

namespace zuv::IconUtils {
namespace {

#ifndef _WIN32
using test::RunHost;
using test::ShellQuote;
#endif

std::string IconFixture() {
  return test::ReadHostFile(std::string(ZUV_FIXTURES_DIR) + "/icons/three.ico");
}

// The bytes of (Type, Name) in File; "(none)" when missing.
std::string ResourceOf(const std::string& File, const char* Type, const char* Name) {
  // Loaded as a data file, the executable is only mapped for reading its resources and none of its
  // code runs.
  const win::HMODULE m = win::LoadLibraryExA(File.c_str(), 0, win::LOAD_LIBRARY_AS_DATAFILE);
  // FindResourceA takes the name before the type, the reverse of this helper's parameters. A name
  // such as "#101" means the number 101.
  const win::HRSRC r = win::FindResourceA(m, Name, Type);
  std::string data = r == 0 ? "(none)"
                            : std::string(static_cast<const char*>(win::LockResource(
                                              win::LoadResource(m, r))),
                                          win::SizeofResource(m, r));
  // The bytes were copied into data above, because the pointer from LockResource ends with the
  // module. Freeing it here also keeps the file from staying in use when a test updates it next.
  win::FreeLibrary(m);
  return data;
}

// The parameter is the name of a PE fixture. exe_ and ico_ hold the original bytes, against which
// the files on the drive are compared after a call.
class ExeIconsTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    exe_ = test::PeFixture(GetParam());
    ico_ = IconFixture();
    drive_.Put("app.exe", exe_);
    drive_.Put("three.ico", ico_);
  }
  std::string Host(const char* Name) const { return drive_.Host(Name).string(); }
  // The Windows name of a file in the drive.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  test::TempDrive drive_;
  std::string exe_;
  std::string ico_;
};

TEST_P(ExeIconsTest, FromIcoWritesTheGroupAndImagesOneToN) {
  // Read before the replacement, to show later that a group under another name is not disturbed.
  const std::string numbered = ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "#101");
  ASSERT_TRUE(ReplaceExeIconFromIco(N("app.exe"), N("three.ico")));
  const std::string group = ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "MAINICON");
  ASSERT_EQ(group.size(), 48u);  // 6 + 3 x 14
  EXPECT_EQ(win::GetLE16(group.data() + 4), 3);
  for (int i = 0; i < 3; ++i) {
    // An .ico entry has 16 bytes and a group entry 14. The first 12 are the same; then the 4-byte
    // file offset gives way to a 2-byte image number, here 1 to 3.
    const char* entry = ico_.data() + 6 + 16 * i;
    EXPECT_EQ(group.substr(6 + 14 * i, 12), std::string(entry, 12)) << i;
    EXPECT_EQ(win::GetLE16(group.data() + 6 + 14 * i + 12), i + 1) << i;
    // The entry holds the image's size at + 8 and its file offset at + 12, which together cut the
    // expected bytes out of the .ico file.
    EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_ICON,
                         win::MAKEINTRESOURCEA(static_cast<uint16_t>(i + 1))),
              ico_.substr(win::GetLE32(entry + 12), win::GetLE32(entry + 8)))
        << i;
  }
  // The numbered group and the rest are as they were.
  EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "#101"), numbered);
  EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_RCDATA, "HELLO"), "hello world");
#ifndef _WIN32
  // pefile, a Linux program, reads the file as written.
  EXPECT_EQ(test::PefileSummary(Host("app.exe")), "warnings=0 checksum=ok resources=12\n");
#endif
}

#ifndef _WIN32
// wrestool, icotool and readpe are Linux programs.
TEST_P(ExeIconsTest, IcoutilsSeeTheNewIconAsTheIconFile) {
  if (!test::HostHas("wrestool") || !test::HostHas("icotool")) GTEST_FAIL() << "no icoutils";
  ASSERT_TRUE(ReplaceExeIconFromIco(N("app.exe"), N("three.ico")));
  const std::string list = RunHost("wrestool -l " + ShellQuote(Host("app.exe"))).out;
  // Type 14 is the icon group, and the new one is written with language 0. The checks after it
  // look for the numbered group, the version resource (type 16) and the manifest (type 24), which
  // have to survive the update.
  EXPECT_NE(list.find("--type=14 --name='MAINICON' --language=0 [type=group_icon offset="),
            std::string::npos) << list;
  EXPECT_NE(list.find("size=48]"), std::string::npos) << list;
  EXPECT_NE(list.find("--type=14 --name=101 --language=0"), std::string::npos) << list;
  EXPECT_NE(list.find("--type=16 --name=1 --language=1033"), std::string::npos) << list;
  EXPECT_NE(list.find("--type=24 --name=1 --language=0"), std::string::npos) << list;
  ASSERT_EQ(RunHost("wrestool -x --type=14 --name=MAINICON -o " + ShellQuote(Host("out.ico")) + " " +
                    ShellQuote(Host("app.exe")))
                .code,
            0);
  const std::string out = drive_.Get("out.ico");
  // Comparing the tool's two listings avoids fixing its output format here.
  EXPECT_EQ(RunHost("icotool -l " + ShellQuote(Host("out.ico"))).out,
            RunHost("icotool -l " + ShellQuote(Host("three.ico"))).out);
  // The same images, byte for byte, wherever the extracted file put them.
  kelfunction::TIconDirectory a, b;
  ASSERT_TRUE(kelfunction::ParseIconDirectory(ico_, ico_.size(), a));
  ASSERT_TRUE(kelfunction::ParseIconDirectory(out, out.size(), b));
  ASSERT_EQ(a.Entries.size(), b.Entries.size());
  for (size_t i = 0; i < a.Entries.size(); ++i) {
    EXPECT_EQ(out.substr(b.Entries[i].dwImageOffset, b.Entries[i].dwBytesInRes),
              ico_.substr(a.Entries[i].dwImageOffset, a.Entries[i].dwBytesInRes)) << i;
  }
  if (test::HostHas("readpe")) {
    EXPECT_EQ(RunHost("readpe " + ShellQuote(Host("app.exe")) + " >/dev/null").code, 0);
  }
  // Code and data sections are untouched.
  auto before = test::SectionBytes(exe_);
  auto after = test::SectionBytes(drive_.Get("app.exe"));
  // .rsrc is left out because it holds the resources and has to change.
  for (const char* s : {".text", ".data", ".rdata", ".idata", ".reloc"}) EXPECT_EQ(after[s], before[s]) << s;
}
#endif

TEST_P(ExeIconsTest, BadIconFilesAreRefusedAndTheExecutableLeftAlone) {
  // Patches a copy, so ico_ stays whole for the next case.
  auto with = [&](auto Patch) {
    std::string bad = ico_;
    Patch(bad);
    return bad;
  };
  // The offsets follow the .ico layout: the count is at 4, entry 0 starts at 6 and entry 1 at 22.
  // The cut directory keeps 38 bytes while its count still asks for 6 + 3 x 16 = 54. The size
  // 0xFFFFFFF0 is chosen to wrap: added to an offset of 54 in 32 bits it gives 38, which would
  // look like a valid end.
  const struct {
    const char* Label;
    std::string Ico;
  } cases[] = {
      {"no images", with([](std::string& b) { win::PutLE16(b.data() + 4, 0); })},
      {"more than 256 images", with([](std::string& b) { win::PutLE16(b.data() + 4, 257); })},
      {"directory past the end", ico_.substr(0, 6 + 16 * 2)},
      {"image past the end", with([](std::string& b) { win::PutLE32(b.data() + 6 + 8, 0xFFFFFFF0u); })},
      {"offset past the end", with([](std::string& b) { win::PutLE32(b.data() + 6 + 12, 0xFFFFFF00u); })},
      {"empty image", with([](std::string& b) { win::PutLE32(b.data() + 6 + 16 + 8, 0); })},
      {"shorter than a header", "\0\0\1"},
  };
  for (const auto& c : cases) {
    drive_.Put("bad.ico", c.Ico);
    EXPECT_FALSE(ReplaceExeIconFromIco(N("app.exe"), N("bad.ico"))) << c.Label;
    EXPECT_EQ(drive_.Get("app.exe"), exe_) << c.Label;
    // A refused icon must also close the update it began; an open one would be left holding the
    // executable's handle.
    EXPECT_EQ(win::LiveResourceUpdateCount(), 0u) << c.Label;
  }
  // A missing icon file raises an exception, whereas a missing executable, a few lines below, just
  // returns false.
  EXPECT_THROW(ReplaceExeIconFromIco(N("app.exe"), N("missing.ico")), rtl::EFOpenError);
  EXPECT_EQ(win::LiveResourceUpdateCount(), 0u);  // the update was discarded
  EXPECT_EQ(drive_.Get("app.exe"), exe_);
  EXPECT_FALSE(ReplaceExeIconFromIco(N("missing.exe"), N("three.ico")));
  ASSERT_TRUE(win::SetFileAttributesA(N("app.exe").c_str(), win::FILE_ATTRIBUTE_READONLY));
  if (test::WineWritesReadOnlyFiles()) {
    // Wine run by root opens a read-only file for writing, so the update goes through.
    EXPECT_TRUE(ReplaceExeIconFromIco(N("app.exe"), N("three.ico")));
  } else {
    // Linux and Windows refuse to write a read-only file.
    EXPECT_FALSE(ReplaceExeIconFromIco(N("app.exe"), N("three.ico")));
    EXPECT_EQ(drive_.Get("app.exe"), exe_);
  }
}

TEST_P(ExeIconsTest, FromExeCopiesTheGroupUnderItsOwnImageNumbers) {
  // A source whose group numbers its images 7 and 8.
  drive_.Put("src.exe", exe_);
  kelfunction::TIconDirectory dir;
  ASSERT_TRUE(kelfunction::ParseIconDirectory(ico_, ico_.size(), dir));
  // Cut to two entries, so the numbers given by MakeIconGroup are 7 and 8 and the group takes 6 +
  // 2 x 14 = 34 bytes.
  dir.Entries.resize(2);
  const std::string group = kelfunction::MakeIconGroup(dir, 7);
  const win::HANDLE h = win::BeginUpdateResourceA(N("src.exe").c_str(), win::FALSE);
  ASSERT_TRUE(win::UpdateResourceA(h, win::RT_GROUP_ICON, "MAINICON", 0, group.data(), 34));
  // Five bytes of plain text stand in for an image, which shows that the images are copied without
  // being decoded.
  ASSERT_TRUE(win::UpdateResourceA(h, win::RT_ICON, win::MAKEINTRESOURCEA(7), 0, "seven", 5));
  ASSERT_TRUE(win::UpdateResourceA(h, win::RT_ICON, win::MAKEINTRESOURCEA(8), 0, "eight", 5));
  ASSERT_TRUE(win::EndUpdateResourceA(h, win::FALSE));
  ASSERT_TRUE(ReplaceExeIconFromExe(N("app.exe"), N("src.exe")));
  // The group is equal byte for byte, image numbers included: FromExe keeps the source's numbers
  // where FromIco counts from 1.
  EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "MAINICON"), group);
  EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_ICON, win::MAKEINTRESOURCEA(7)), "seven");
  EXPECT_EQ(ResourceOf(N("app.exe"), win::RT_ICON, win::MAKEINTRESOURCEA(8)), "eight");
  // Image 1 of the old group stays, no longer referenced by MAINICON.
  EXPECT_NE(ResourceOf(N("app.exe"), win::RT_ICON, win::MAKEINTRESOURCEA(1)), "(none)");
}

TEST_P(ExeIconsTest, FromExeRefusesSourcesWithoutAWholeMainIcon) {
  // Wine's update does not delete a resource the file already has (it adds the file's
  // resources back at the commit): under Wine the source starts from no resources and gets
  // back the numbered group and the images it keeps. Linux and Windows delete in place.
  const bool wine = test::UnderWine();
  const std::string numbered = ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "#101");
  std::vector<std::pair<uint16_t, std::string>> images;
  // Gathers the images the fixture has, for rebuilding the source under Wine.
  for (uint16_t id = 1; id <= 16; ++id) {
    const std::string image = ResourceOf(N("app.exe"), win::RT_ICON, win::MAKEINTRESOURCEA(id));
    if (image != "(none)") images.emplace_back(id, image);
  }
  // Builds src.exe anew from the untouched fixture for each case. An empty Group leaves it without
  // MAINICON, and Images = false takes away image 1, the one the fixture's MAINICON refers to.
  auto source_with = [&](const std::string& Group, bool Images) {
    drive_.Put("src.exe", exe_);
    // TRUE drops the file's existing resources when the update is committed; FALSE keeps them.
    const win::HANDLE h =
        win::BeginUpdateResourceA(N("src.exe").c_str(), wine ? win::TRUE : win::FALSE);
    if (wine) {
      win::UpdateResourceA(h, win::RT_GROUP_ICON, win::MAKEINTRESOURCEA(101), 0, numbered.data(),
                           static_cast<win::DWORD>(numbered.size()));
      for (const auto& [id, image] : images) {
        if (!Images && id == 1) continue;
        win::UpdateResourceA(h, win::RT_ICON, win::MAKEINTRESOURCEA(id), 0, image.data(),
                             static_cast<win::DWORD>(image.size()));
      }
    } else {
      // A null pointer with size 0 deletes the resource.
      win::UpdateResourceA(h, win::RT_GROUP_ICON, "MAINICON", 0, nullptr, 0);
      if (!Images) win::UpdateResourceA(h, win::RT_ICON, win::MAKEINTRESOURCEA(1), 0, nullptr, 0);
    }
    if (!Group.empty()) {
      win::UpdateResourceA(h, win::RT_GROUP_ICON, "MAINICON", 0, Group.data(),
                           static_cast<win::DWORD>(Group.size()));
    }
    ASSERT_TRUE(win::EndUpdateResourceA(h, win::FALSE));
  };
  // The fixture's own group has one entry, 6 + 14 = 20 bytes, and each faulty variant is made from
  // it.
  std::string group = ResourceOf(N("app.exe"), win::RT_GROUP_ICON, "MAINICON");
  std::string counted_past = group;
  // Two entries would need 34 bytes, so reading by the count alone would run past the resource.
  win::PutLE16(counted_past.data() + 4, 2);  // two entries in the room of one
  std::string zero = group;
  win::PutLE16(zero.data() + 4, 0);
  // In the oversized case the group itself is sound and only followed by zeros: 20 + 3600 = 3620
  // bytes, just over the limit of 3590.
  const struct {
    const char* Label;
    std::string Group;
    bool Images;
  } cases[] = {
      {"only a numbered group", "", true},
      {"count beyond the size", counted_past, true},
      {"no entries", zero, true},
      {"group larger than 3590 bytes", group + std::string(3600, '\0'), true},
      {"missing image", group, false},
  };
  for (const auto& c : cases) {
    source_with(c.Group, c.Images);
    EXPECT_FALSE(ReplaceExeIconFromExe(N("app.exe"), N("src.exe"))) << c.Label;
    // Each refusal has to come before anything is committed to app.exe, even when the group could
    // be read and only its image is missing.
    EXPECT_EQ(drive_.Get("app.exe"), exe_) << c.Label;
  }
  EXPECT_FALSE(ReplaceExeIconFromExe(N("app.exe"), N("missing.exe")));
  // A source module left loaded on any of the refusal paths would show here, after all cases have
  // run.
  EXPECT_EQ(win::LiveModuleCount(), 0u);
  EXPECT_EQ(win::LiveResourceUpdateCount(), 0u);
}

// Runs each TEST_P above once for every name in kPeFixtures, so a new fixture needs no change
// here.
INSTANTIATE_TEST_SUITE_P(Pe32AndPe32Plus, ExeIconsTest, ::testing::ValuesIn(test::kPeFixtures));

}  // namespace
}  // namespace zuv::IconUtils
