/*
 * Tests the reading, writing and resolving of shell links. On Windows one link object fills and
 * saves a file, a second object loads it, and ParseShellLink then reads the same bytes. Elsewhere
 * the format tests parse links from BuildHandLink or BuildShellLink and compare the fields, with
 * malformed input run through RunsCleanlyInChild. The object tests there create the link through
 * CoCreateInstance, work on files of a temporary drive, and often check what Save or Resolve wrote
 * by parsing the file again with Parsed.
 */
#include "zuvedazaro/platform/win/shell/shelllink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include "support/lnkfiles.h"
#include "support/locale.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/shortnames.h"
#else
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/hostsystem.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/strings.h"
// The system's headers after the library's: the test reads the process's temporary folder.
#include <windows.h>
#endif

namespace zuv::win {
namespace {

#ifdef _WIN32
// Windows: the system's shell-link object behind the library's interface. A link it saves
// loads back with every field, and the library's own reader reads the same file.
class SystemLinkTest : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test programs running at the same time apart.
  // ASSERT_GT stops the setup when there is no temporary folder to build on.
  void SetUp() override {
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    dir_ = std::filesystem::path(temp) / ("zuv-links-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(dir_);
    // The stream is a temporary object, so the file is flushed and closed at the end of this
    // statement, before a test can use it as a link target.
    std::ofstream(dir_ / "tool.exe", std::ios::binary) << std::string(1234, 'x');
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // An empty Leaf gives the folder itself with a trailing separator, which the test passes as the
  // working directory.
  std::string Name(const char* Leaf) const { return (dir_ / Leaf).string(); }
  std::u16string WideName(const char* Leaf) const {
    return std::u16string((dir_ / Leaf).u16string());
  }
  std::filesystem::path dir_;
};

// Owns two references to one link object, one for each interface. QueryInterface adds its own
// reference, so the destructor has to release both pointers; a copy of this struct would release
// them a second time.
struct Link {
  Link() {
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link)),
              S_OK);
    EXPECT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
  }
  ~Link() {
    file->_Release();
    link->_Release();
  }
  IShellLinkA* link = nullptr;
  IPersistFile* file = nullptr;
};

TEST_F(SystemLinkTest, SaveThenLoadKeepsTheFieldsAndTheLibrarysReaderAgrees) {
  const std::string target = Name("tool.exe");
  {
    // The inner scope releases this object before the next one loads the file, so the values read
    // back come from the disk and not from the object that was filled.
    Link made;
    // The dirty state is followed through its whole cycle: S_FALSE on a new object, S_OK once
    // setters have run, S_FALSE again after a Save that makes the file the object's own (TRUE).
    EXPECT_EQ(made.file->IsDirty(), S_FALSE);
    EXPECT_EQ(made.link->SetPath(target.c_str()), S_OK);
    EXPECT_EQ(made.link->SetArguments("--fast \"two words\""), S_OK);
    EXPECT_EQ(made.link->SetDescription("A tool"), S_OK);
    EXPECT_EQ(made.link->SetWorkingDirectory(Name("").c_str()), S_OK);
    EXPECT_EQ(made.link->SetIconLocation(target.c_str(), 4), S_OK);
    EXPECT_EQ(made.link->SetShowCmd(SW_SHOWMAXIMIZED), S_OK);
    EXPECT_EQ(made.link->SetHotkey(0x0646), S_OK);
    EXPECT_EQ(made.file->IsDirty(), S_OK);
    EXPECT_EQ(made.file->Save(WideName("tool.lnk").c_str(), TRUE), S_OK);
    EXPECT_EQ(made.file->IsDirty(), S_FALSE);
  }
  Link back;
  ASSERT_EQ(back.file->Load(WideName("tool.lnk").c_str(), STGM_READ), S_OK);
  char text[MAX_PATH];
  WIN32_FIND_DATAA fd;
  ASSERT_EQ(back.link->GetPath(text, MAX_PATH, &fd, SLGP_RAWPATH), S_OK);
  // Compared without regard to case, as Windows paths are; the file name in the find data is
  // compared exactly.
  EXPECT_TRUE(rtl::SameText(text, target)) << text;
  EXPECT_STREQ(fd.cFileName, "tool.exe");
  ASSERT_EQ(back.link->GetArguments(text, MAX_PATH), S_OK);
  EXPECT_STREQ(text, "--fast \"two words\"");
  ASSERT_EQ(back.link->GetDescription(text, MAX_PATH), S_OK);
  EXPECT_STREQ(text, "A tool");
  int32_t index = 0, show = 0;
  uint16_t hotkey = 0;
  ASSERT_EQ(back.link->GetIconLocation(text, MAX_PATH, &index), S_OK);
  EXPECT_EQ(index, 4);
  EXPECT_EQ(back.link->GetShowCmd(&show), S_OK);
  // Wine's object loses the show command on loading (the file holds it, see below); Windows
  // gives it back.
  EXPECT_EQ(show, zuv::test::UnderWine() ? SW_SHOWNORMAL : SW_SHOWMAXIMIZED);
  EXPECT_EQ(back.link->GetHotkey(&hotkey), S_OK);
  EXPECT_EQ(hotkey, 0x0646);
  // A size of 3 leaves room for two characters and the terminating NUL, so "A tool" comes back as
  // "A " with its space.
  ASSERT_EQ(back.link->GetDescription(text, 3), S_OK);
  EXPECT_STREQ(text, "A ") << "cut to the buffer";
  EXPECT_EQ(back.link->GetDescription(nullptr, 3), E_INVALIDARG);
  EXPECT_EQ(back.link->SetDescription(nullptr), E_INVALIDARG);
  // The item list goes through the shell allocator's table and names the target again.
  const size_t live = ILLiveCount();
  LPITEMIDLIST list = 0;
  ASSERT_EQ(back.link->GetIDList(&list), S_OK);
  EXPECT_EQ(ILLiveCount(), live + 1);
  Link other;
  EXPECT_EQ(other.link->SetIDList(list), S_OK);
  ILFree(list);
  // The freed list is refused, and the path read next still names the target, so a refused
  // SetIDList leaves the earlier one in place.
  EXPECT_EQ(other.link->SetIDList(list), E_INVALIDARG) << "a freed list";
  ASSERT_EQ(other.link->GetPath(text, MAX_PATH, nullptr, 0), S_OK);
  EXPECT_TRUE(rtl::SameText(text, target)) << text;

  // The library's reader parses the system's file.
  std::ifstream in(dir_ / "tool.lnk", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ShellLinkData data;
  std::string error;
  ASSERT_TRUE(ParseShellLink(bytes, data, error)) << error;
  // The parser gives the path in UTF-16 while target is in the ANSI code page, so the path is
  // converted with the active page before the two are compared.
  EXPECT_TRUE(rtl::SameText(locale::WideToMultiByte(locale::GetACP(), data.Path), target));
  // Wine's writer counts each string's terminating NUL in its length; Windows does not.
  const std::u16string end = zuv::test::UnderWine() ? std::u16string(1, u'\0') : u"";
  EXPECT_EQ(data.Description, u"A tool" + end);
  EXPECT_EQ(data.Arguments, u"--fast \"two words\"" + end);
  EXPECT_EQ(data.IconIndex, 4);
  EXPECT_EQ(data.HotKey, 0x0646);
  EXPECT_EQ(data.ShowCommand, SW_SHOWMAXIMIZED);
}

TEST_F(SystemLinkTest, LoadRefusesWhatIsNoLinkAndResolveNeverWaits) {
  Link link;
  // These checks take any failure code, since the exact one is not part of what is tested here.
  EXPECT_TRUE(FAILED(link.file->Load(WideName("missing.lnk").c_str(), STGM_READ)));
  std::ofstream(dir_ / "junk.lnk", std::ios::binary) << "not a link at all";
  EXPECT_TRUE(FAILED(link.file->Load(WideName("junk.lnk").c_str(), STGM_READ)));
  // A target that does not exist is taken (Wine answers S_FALSE).
  EXPECT_TRUE(SUCCEEDED(link.link->SetPath(Name("gone.exe").c_str())));
  link.link->Resolve(0, 0);  // no window, no search: it comes back at once
  // Both loads failed, so the object has no current file that a null name could stand for.
  EXPECT_EQ(link.file->Save(nullptr, FALSE), E_INVALIDARG) << "a link without a file";
}
#endif

#ifndef _WIN32
// Linux only: the hand-built links of support/lnkfiles.h and the temporary drives are POSIX
// test helpers; the shell-link object tested here is the library's own.

using namespace std::string_literals;
using test::BuildHandLink;
using test::DriveItemList;
using test::HandLink;

// A link with every kind of section: item list, link information, all five strings and the header
// numbers. The local path and the item list name the same target, so a test can clear one and
// still expect the same Path. The texts are plain ASCII, which lets them pass unchanged through
// the ANSI form as well.
HandLink FullLink() {
  HandLink h;
  h.LocalPath = "C:\\apps\\tool.exe";
  h.IDList = DriveItemList("C:\\", {u"apps", u"tool.exe"});
  h.Description = u"A tool";
  h.RelativePath = u".\\apps\\tool.exe";
  h.WorkingDir = u"C:\\apps";
  h.Arguments = u"--fast \"two words\"";
  h.IconLocation = u"C:\\apps\\tool.ico";
  h.IconIndex = 2;
  h.ShowCommand = 3;
  h.HotKey = 0x0646;
  h.FileSize = 1234;
  return h;
}

// Parses bytes that are expected to be good. ASSERT_TRUE cannot be used in a function that returns
// a value, so a failed parse is reported with its reason and the caller's comparisons still run on
// whatever d holds.
ShellLinkData Parsed(const std::string& Bytes) {
  ShellLinkData d;
  std::string error;
  EXPECT_TRUE(ParseShellLink(Bytes, d, error)) << error;
  return d;
}

TEST(ShellLinkFormatTest, ReadsHandBuiltLinksFieldByField) {
  // The two flags vary independently, which gives all four combinations of string form and target
  // source.
  struct Case {
    const char* name;
    bool unicode;
    bool linkInfo;
  } cases[] = {{"Unicode with link info", true, true},
               {"ANSI with link info", false, true},
               {"Unicode, target in the item list only", true, false},
               {"ANSI, target in the item list only", false, false}};
  for (const auto& c : cases) {
    HandLink h = FullLink();
    h.Unicode = c.unicode;
    // Without a local path the expected Path can come from the item list alone, yet it must be the
    // same text as in the other cases.
    if (!c.linkInfo) h.LocalPath.clear();
    const ShellLinkData d = Parsed(BuildHandLink(h));
    EXPECT_EQ(d.Path, u"C:\\apps\\tool.exe") << c.name;
    EXPECT_EQ(d.Description, h.Description) << c.name;
    EXPECT_EQ(d.RelativePath, h.RelativePath) << c.name;
    EXPECT_EQ(d.WorkingDirectory, h.WorkingDir) << c.name;
    EXPECT_EQ(d.Arguments, h.Arguments) << c.name;
    EXPECT_EQ(d.IconLocation, h.IconLocation) << c.name;
    EXPECT_EQ(d.IconIndex, 2) << c.name;
    EXPECT_EQ(d.ShowCommand, 3) << c.name;
    EXPECT_EQ(d.HotKey, 0x0646) << c.name;
    EXPECT_EQ(d.FileSize, 1234u) << c.name;
    EXPECT_EQ(d.IDList, h.IDList) << c.name;
  }
}

TEST(ShellLinkFormatTest, ItemListsBuiltFromDrivePathsNameThemAgain) {
  // Files put here appear on drive C:, so "Long Folder Name/report.text" is C:\Long Folder
  // Name\report.text for the library.
  test::TempDrive drive;
  drive.Put("Long Folder Name/report.text", "x");
  // Three kinds of path make the round trip: a bare root, an existing file with long names, and a
  // path that does not exist. A list can thus be built without its target being there, and
  // characters outside ASCII survive.
  for (const std::u16string path :
       {u"C:\\", u"C:\\Long Folder Name\\report.text", u"D:\\missing\\\u4E2D\u6587.txt"}) {
    const auto list = ItemListFromPath(path);
    ASSERT_TRUE(list);
    EXPECT_EQ(ItemListLength(*list), list->size());
    EXPECT_EQ(ItemListPath(*list), path);
  }
  // An existing entry's primary name is its short name, as the shell writes it.
  const auto list = ItemListFromPath(u"C:\\Long Folder Name");
  ASSERT_TRUE(list);
  EXPECT_NE(list->find("LONGFO~1"), std::string::npos);
  // Refused are the empty path, a drive without its backslash, a relative path, a share and a path
  // with a parent step. The message prints the length because the lengths 0, 2, 10, 11 and 9 all
  // differ and so tell which case failed.
  for (const std::u16string bad : {u"", u"C:", u"relative\\x", u"\\\\srv\\share", u"C:\\a\\..\\b"}) {
    EXPECT_FALSE(ItemListFromPath(bad)) << bad.size();
  }
  // A virtual folder is its root item alone, which names no path.
  const std::string virt = VirtualItemList(CLSID_ShellLink);
  EXPECT_EQ(ItemListLength(virt), virt.size());
  EXPECT_FALSE(ItemListPath(virt));
}

TEST(ShellLinkFormatTest, UnicodeLocalPathWinsOverTheAnsiOne) {
  HandLink h;
  // The narrow path holds a question mark where the wide one holds the real character. Reading the
  // narrow one would give C:\?.txt, a name that fits no file.
  h.LocalPath = "C:\\?.txt";
  h.LocalPathW = u"C:\u4E2D.txt";
  EXPECT_EQ(Parsed(BuildHandLink(h)).Path, u"C:\u4E2D.txt");
}

TEST(ShellLinkFormatTest, ShowCommandsOtherThanNormalMaximisedMinimisedReadAsNormal) {
  // Each pair is the number stored in the file and the number read from it. 3 and 7 come back
  // unchanged, while 0, 2 and 99 turn into 1.
  const std::pair<uint32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {7, 7}, {99, 1}};
  for (const auto& [stored, read] : cases) {
    HandLink h;
    h.ShowCommand = stored;
    EXPECT_EQ(Parsed(BuildHandLink(h)).ShowCommand, read) << stored;
  }
}

TEST(ShellLinkFormatTest, UnknownExtraBlocksAreSkippedAndKeptTheTerminalEndsThem) {
  HandLink h = FullLink();
  // A block starts with its own size, and the size counts itself: 12 bytes are the size, the id
  // and one four-byte value.
  std::string block;
  test::LnkPut32(block, 12);
  test::LnkPut32(block, 0xA0009999);
  test::LnkPut32(block, 0x11223344);
  h.Extra = {block};
  // The text appended after the terminal block must not be taken for another block, so the count
  // stays at one.
  const ShellLinkData d = Parsed(BuildHandLink(h) + "bytes after the terminal block");
  ASSERT_EQ(d.ExtraBlocks.size(), 1u);
  EXPECT_EQ(d.ExtraBlocks[0], block);
  h.Terminal = false;  // the end of the file ends the extra data too
  EXPECT_EQ(Parsed(BuildHandLink(h)).ExtraBlocks.size(), 1u);
}

// Every one of these is refused, and none hangs or crashes the reader.
TEST(ShellLinkFormatTest, HostileLinksFailWithoutCrashOrHang) {
  // One good link is the base for most cases, each of which damages a single field so that no
  // other check can be what refuses it. The cases are collected first and parsed together at the
  // end.
  const std::string good = BuildHandLink(FullLink());
  std::vector<std::pair<std::string, std::string>> cases;
  // Overwrites bytes in a copy of the good link without changing its length, so every later
  // section keeps its offset.
  const auto with = [&](const std::string& Name, size_t Off, const std::string& Bytes) {
    std::string b = good;
    b.replace(Off, Bytes.size(), Bytes);
    cases.emplace_back(Name, b);
  };
  cases.emplace_back("empty", "");
  // 0x30 is 48 bytes, less than the 0x4C (76) bytes of a complete header.
  cases.emplace_back("short header", good.substr(0, 0x30));
  with("header size 0x4D", 0, "\x4D"s);
  with("another class", 4, "\x02"s);
  // The item list follows the 76-byte header directly: a two-byte size first, then the items. The
  // offsets of the later cases are derived from this size.
  const size_t listAt = 0x4C;
  const size_t listSize = test::LnkGet16(good, listAt);
  with("item list size past the end", listAt, "\xFF\xFF"s);
  // An item's size counts its own two bytes, so 1 is impossible; a reader that stepped by it would
  // land inside the size field.
  with("item of size 1", listAt + 2, "\x01\x00"s);
  // The bytes are little-endian: F0 FF is 65520, far more than the list holds.
  with("item past its list", listAt + 2, "\xF0\xFF"s);
  {
    std::string b = good;  // the list's size stops before its terminator
    // Taking 2 off the size leaves the closing zero size outside the list. Only the low byte is
    // written, which is enough as long as the subtraction does not reach the high byte.
    b[listAt] = static_cast<char>(listSize - 2);
    cases.emplace_back("item list without terminator", b);
  }
  // The link information begins after the list's two size bytes and the list itself. Its fields
  // are addressed from here: total size at 0, header size at 4, local path offset at 16, and the
  // volume data at 0x1C.
  const size_t infoAt = listAt + 2 + listSize;
  with("link info past the end", infoAt, "\xFF\xFF\xFF\x7F"s);
  with("link info smaller than its header", infoAt, "\x10\x00\x00\x00"s);
  with("link info header size 0x20", infoAt + 4, "\x20"s);
  // FF 0F 00 00 is 4095, beyond the end of this small section though not an extreme number, so the
  // check has to be against the section's own size.
  with("local base path offset past the link info", infoAt + 16, "\xFF\x0F\x00\x00"s);
  with("volume size past the link info", infoAt + 0x1C, "\xFF\x0F\x00\x00"s);
  {
    // The link information ends right after the local base path's bytes, before its NUL.
    std::string b = good;
    const uint32_t size = test::LnkGet32(b, infoAt);
    const uint32_t base = test::LnkGet32(b, infoAt + 16);
    // The path has 16 characters, so the section is cut to base + 16 bytes. The strings of the
    // link follow at once, and a reader looking for the NUL past the section's end would run into
    // them.
    std::string info = b.substr(infoAt, base + std::string("C:\\apps\\tool.exe").size());
    const auto n = static_cast<uint32_t>(info.size());
    // Stores the new size with the lowest byte first, so that the shortened section is consistent
    // in everything but the absent NUL.
    for (int i = 0; i < 4; ++i) info[i] = static_cast<char>(n >> (8 * i));
    info.replace(24, 4, std::string(4, '\0'));  // no common path suffix
    b.replace(infoAt, size, info);
    cases.emplace_back("local base path without NUL", b);
  }
  {
    HandLink h;
    // With a description as its only content, the link has the string's count directly behind the
    // header, at 0x4C.
    h.Description = u"x";
    std::string b = BuildHandLink(h);
    b.replace(0x4C, 2, "\xFF\xFF"s);  // a count of 65535 units with one unit there
    cases.emplace_back("huge string count", b);
  }
  // 4, 5 and 7 are too small for a block's size and id, which take 8 bytes together. The two large
  // values reach past the end of the data, and adding 0xFFFFFFFF to a 32-bit offset would wrap
  // around.
  for (const uint32_t size : {4u, 5u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    std::string block;
    test::LnkPut32(block, size);
    test::LnkPut32(block, 0xA0000003);
    HandLink h;
    h.Extra = {block};
    cases.emplace_back("extra block of size " + std::to_string(size), BuildHandLink(h));
  }
  {
    HandLink h;  // three bytes cannot hold a block size
    h.Terminal = false;
    cases.emplace_back("cut inside a block size", BuildHandLink(h) + "\x10\x00\x00"s);
  }
  // Every cut of a complete link before its extra data fails.
  const size_t stringsEnd = good.size() - 4;
  for (size_t n = 0; n < stringsEnd; ++n) cases.emplace_back("cut at " + std::to_string(n), good.substr(0, n));

  // The returned count is the verdict, with 0 for success. A case counts against the reader when
  // it is accepted, and also when it is refused with an empty error text.
  EXPECT_TRUE(test::RunsCleanlyInChild([&] {
    int accepted = 0;
    for (const auto& [name, bytes] : cases) {
      ShellLinkData d;
      std::string error;
      if (ParseShellLink(bytes, d, error)) {
        ADD_FAILURE() << name << " was accepted";
        ++accepted;
      } else if (error.empty()) {
        ADD_FAILURE() << name << " failed without saying why";
        ++accepted;
      }
    }
    return accepted;
  }));
}

TEST(ShellLinkFormatTest, ZeroSizesEndTheirListsInsteadOfLooping) {
  // A zero item size inside the list ends it (the list's own size moves the reader on); a zero
  // block size ends the extra data, whatever follows.
  HandLink h = FullLink();
  // The list is 4002 zero bytes, of which the first two already end it. The parsed IDList must be
  // just those two, and finding the local path behind the list shows that the rest was stepped
  // over.
  h.IDList = "\0\0"s + std::string(4000, '\0');
  std::string zeros(4000, '\0');
  EXPECT_TRUE(test::RunsCleanlyInChild([&] {
    ShellLinkData d;
    std::string error;
    const bool ok = ParseShellLink(BuildHandLink(h) + zeros, d, error);
    return ok && d.IDList == "\0\0"s && d.Path == u"C:\\apps\\tool.exe" ? 0 : 1;
  }));
}

TEST(ShellLinkFormatTest, WriterOutputReadsBackWithUnicodeTargetsAndShares) {
  // Code page 1252 has no Chinese characters, so the paths and the description below can survive
  // only in the wide form of the strings.
  test::ScopedLocale locale(1252, 0);
  const std::u16string paths[] = {u"C:\\apps\\tool.exe", u"C:\\\u4E2D\u6587\\a.txt",
                                  u"\\\\server\\share\\dir\\a.txt", u"\\\\srv\\\u4E2D\\x"};
  for (const auto& path : paths) {
    ShellLinkData d;
    d.Path = path;
    d.Description = u"\u4E2D description";
    d.Arguments = u"-x";
    d.IconLocation = u"C:\\i.ico";
    d.IconIndex = -3;
    d.ShowCommand = 7;
    d.HotKey = 0x0241;
    // The smallest possible blocks: 8 bytes, a size and an id with nothing behind them.
    std::string block;
    test::LnkPut32(block, 8);
    test::LnkPut32(block, 0xA0000003);  // kept
    std::string env;
    test::LnkPut32(env, 8);
    test::LnkPut32(env, 0xA0000001);  // an environment path: dropped
    d.ExtraBlocks = {block, env};
    // One flag belongs to the dropped environment block and has to disappear with it; the other
    // has to survive. The check below masks both at once, so 0x2000 as the result proves each of
    // them.
    d.LinkFlags = SLDF_HAS_EXP_SZ | 0x2000;
    std::string bytes;
    ASSERT_TRUE(BuildShellLink(d, bytes));
    const ShellLinkData r = Parsed(bytes);
    EXPECT_EQ(r.Path, path);
    EXPECT_EQ(r.Description, d.Description);
    EXPECT_EQ(r.Arguments, u"-x");
    EXPECT_EQ(r.IconLocation, u"C:\\i.ico");
    EXPECT_EQ(r.IconIndex, -3);
    EXPECT_EQ(r.ShowCommand, 7);
    EXPECT_EQ(r.HotKey, 0x0241);
    EXPECT_EQ(r.ExtraBlocks, std::vector<std::string>{block});
    EXPECT_EQ(r.LinkFlags & (SLDF_HAS_EXP_SZ | 0x2000), 0x2000u);
    // The flag was not set in the input: the writer adds it itself, as it stores its strings in
    // the Unicode form.
    EXPECT_EQ(r.LinkFlags & SLDF_UNICODE, SLDF_UNICODE);
  }
  ShellLinkData tooLong;
  // 0x10000 is 65536 units, one more than a 16-bit string count can express. The writer refuses
  // instead of storing a wrapped count of 0, and it leaves the output as it was.
  tooLong.Arguments.assign(0x10000, u'a');
  std::string out = "unchanged";
  EXPECT_FALSE(BuildShellLink(tooLong, out));
  EXPECT_EQ(out, "unchanged");
}

TEST(ShellLinkFormatTest, ItemListPathDecodesDrivePathsOnly) {
  EXPECT_EQ(ItemListPath(DriveItemList("C:\\", {u"Program Files", u"\u4E2D.exe"})),
            u"C:\\Program Files\\\u4E2D.exe");
  EXPECT_EQ(ItemListPath(DriveItemList("D:\\", {})), u"D:\\");
  // A component that is a parent step or holds a backslash would change the path's structure once
  // joined, so such lists give no path at all.
  EXPECT_EQ(ItemListPath(DriveItemList("C:\\", {u"..", u"x"})), std::nullopt);
  EXPECT_EQ(ItemListPath(DriveItemList("C:\\", {u"a\\b"})), std::nullopt);
  // The item is 0x14 (20) bytes long: two for the size, two more, and sixteen of 0x11. It is well
  // formed, with its terminator behind it, but it is no drive.
  EXPECT_EQ(ItemListPath("\x14\0\x1F\x50"s + std::string(16, '\x11') + "\0\0"s), std::nullopt);
  // An item size of 1 is smaller than the size field itself.
  EXPECT_EQ(ItemListPath("\x01\0"s), std::nullopt);
}

// A link object made through the component library, released at the end.
class LinkObject {
 public:
  // The result of CoInitialize is not checked, because it is S_FALSE rather than S_OK when an
  // earlier object has already initialised this thread.
  LinkObject() {
    CoInitialize(nullptr);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&link_)),
              S_OK);
    EXPECT_EQ(link_->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file_)), S_OK);
  }
  ~LinkObject() {
    file_->_Release();
    link_->_Release();
  }
  IShellLinkA* operator->() const { return link_; }
  IPersistFile* File() const { return file_; }
  // Calls one of the string getters with a buffer of exactly Size bytes. The buffer is filled with
  // 0x7F first, so a getter that wrote no NUL would return visible filler instead of a text that
  // looks right by chance.
  std::string Text(HRESULT (IShellLinkA::*Getter)(char*, int32_t), int32_t Size = 1024) {
    std::string buf(static_cast<size_t>(Size), '\x7F');
    EXPECT_EQ((link_->*Getter)(buf.data(), Size), S_OK);
    return buf.substr(0, buf.find('\0'));
  }
  // Asks for the stored path as it is, whatever the state of the target. The call's result is not
  // checked, so the link must have a path that GetPath can write to the buffer.
  std::string Path() {
    char buf[MAX_PATH];
    link_->GetPath(buf, MAX_PATH, nullptr, SLGP_RAWPATH);
    return buf;
  }

 private:
  IShellLinkA* link_ = nullptr;
  IPersistFile* file_ = nullptr;
};

class ShellLinkObjectTest : public ::testing::Test {
 protected:
  // The framework makes a new fixture for each test, so every test starts with an empty drive; as
  // a member it also outlives the link objects in the test's body.
  test::TempDrive drive_;
};

TEST_F(ShellLinkObjectTest, SaveThenLoadKeepsEveryFieldAndRecordsTheTarget) {
  drive_.Put("apps/tool.exe", std::string(1234, 'x'));
  {
    LinkObject link;
    EXPECT_EQ(link->SetPath("C:\\apps\\tool.exe"), S_OK);
    EXPECT_EQ(link->SetArguments("--fast"), S_OK);
    EXPECT_EQ(link->SetDescription("A tool"), S_OK);
    EXPECT_EQ(link->SetWorkingDirectory("C:\\apps"), S_OK);
    EXPECT_EQ(link->SetIconLocation("C:\\apps\\tool.exe", 4), S_OK);
    EXPECT_EQ(link->SetShowCmd(2), S_OK);  // not one a link holds: normal
    EXPECT_EQ(link->SetHotkey(0x0646), S_OK);
    EXPECT_EQ(link.File()->Save(u"C:\\tool.lnk", TRUE), S_OK);
    EXPECT_EQ(link.File()->IsDirty(), S_FALSE);
  }
  // The header is read at fixed offsets here, without the parser, so that an error made alike in
  // writer and reader cannot hide.
  const std::string bytes = drive_.Get("tool.lnk");
  EXPECT_EQ(test::LnkGet32(bytes, 0x34), 1234u);  // the target's size
  // SetShowCmd was given 2, and the file holds 1, the normal command.
  EXPECT_EQ(test::LnkGet32(bytes, 0x3C), 1u);
  EXPECT_EQ(test::LnkGet16(bytes, 0x40), 0x0646);
  LinkObject back;
  ASSERT_EQ(back.File()->Load(u"C:\\tool.lnk", STGM_READ), S_OK);
  EXPECT_EQ(back.Path(), "C:\\apps\\tool.exe");
  EXPECT_EQ(back.Text(&IShellLinkA::GetArguments), "--fast");
  EXPECT_EQ(back.Text(&IShellLinkA::GetDescription), "A tool");
  EXPECT_EQ(back.Text(&IShellLinkA::GetWorkingDirectory), "C:\\apps");
  char icon[MAX_PATH];
  int32_t index = 0;
  EXPECT_EQ(back->GetIconLocation(icon, MAX_PATH, &index), S_OK);
  EXPECT_STREQ(icon, "C:\\apps\\tool.exe");
  EXPECT_EQ(index, 4);
  WIN32_FIND_DATAA fd;
  char path[MAX_PATH];
  EXPECT_EQ(back->GetPath(path, MAX_PATH, &fd, 0), S_OK);
  EXPECT_EQ(fd.nFileSizeLow, 1234u);
  EXPECT_STREQ(fd.cFileName, "tool.exe");
  EXPECT_EQ(back->Resolve(0, SLR_NO_UI), S_OK);
}

TEST_F(ShellLinkObjectTest, GetPathGivesTheShortFormOnRequest) {
  drive_.Put("a b/long file name.txt", "x");
  LinkObject link;
  link->SetPath("C:\\a b\\long file name.txt");
  char expected[MAX_PATH];
  // The expected text comes from the library's own short-name call, so the test does not depend on
  // how short names are numbered.
  ASSERT_GT(GetShortPathNameA("C:\\a b\\long file name.txt", expected, MAX_PATH), 0u);
  char path[MAX_PATH];
  EXPECT_EQ(link->GetPath(path, MAX_PATH, nullptr, SLGP_SHORTPATH), S_OK);
  EXPECT_STREQ(path, expected);
  // Asking for the short form must not replace the stored long path.
  EXPECT_EQ(link.Path(), "C:\\a b\\long file name.txt");
}

TEST_F(ShellLinkObjectTest, LoadRefusesNonLinksAndMissingFilesAndKeepsItsContent) {
  // The text is longer than the 76 bytes of a header, so it is refused for its content and not for
  // its length.
  drive_.Put("notes.txt", "just text, no link at all, but long enough to hold a header......"
                          "......................");
  LinkObject link;
  link->SetArguments("kept");
  EXPECT_EQ(link.File()->Load(u"C:\\notes.txt", STGM_READ), E_FAIL);
  EXPECT_EQ(link.File()->Load(u"C:\\missing.lnk", STGM_READ),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // Both failed loads must leave the object as it was, with the argument set before them.
  EXPECT_EQ(link.Text(&IShellLinkA::GetArguments), "kept");
  EXPECT_EQ(link.File()->Save(nullptr, FALSE), E_INVALIDARG);  // it has no file of its own
}

TEST_F(ShellLinkObjectTest, GettersCutAtTheirSizeNeverInsideACharacter) {
  LinkObject link;
  {
    // The page is switched before the text is set, because the same bytes form different
    // characters in another code page.
    test::ScopedLocale gbk(936, 0);
    link->SetDescription("ab\xD6\xD0\xCE\xC4");  // "ab" and two double-byte characters
    // Size 4 leaves three bytes beside the NUL: "ab" and half a character, which is dropped. Size
    // 5 has room for the whole first pair, and size 1 for the NUL alone.
    EXPECT_EQ(link.Text(&IShellLinkA::GetDescription, 4), "ab");
    EXPECT_EQ(link.Text(&IShellLinkA::GetDescription, 5), "ab\xD6\xD0");
    EXPECT_EQ(link.Text(&IShellLinkA::GetDescription, 1), "");
  }
  {
    test::ScopedLocale utf8(65001, 0);
    link->SetDescription("a\xE4\xB8\xAD");  // "a" and one three-byte character
    // Three usable bytes would hold "a" and two thirds of the character, so only "a" is returned;
    // the fourth byte completes it.
    EXPECT_EQ(link.Text(&IShellLinkA::GetDescription, 4), "a");
    EXPECT_EQ(link.Text(&IShellLinkA::GetDescription, 5), "a\xE4\xB8\xAD");
  }
  char buf[4];
  // A size of 0 has no room even for the NUL, so it is an error and not an empty text.
  EXPECT_EQ(link->GetArguments(buf, 0), E_INVALIDARG);
  EXPECT_EQ(link->GetArguments(nullptr, 4), E_INVALIDARG);
  EXPECT_EQ(link->SetArguments(nullptr), E_INVALIDARG);
}

TEST_F(ShellLinkObjectTest, CharactersTheCodePageLacksSurviveAnUnchangedSet) {
  test::ScopedLocale latin(1252, 0);
  ShellLinkData d;
  d.Path = u"C:\\\u4E2D.txt";
  d.Description = u"\u6587";
  std::string bytes;
  ASSERT_TRUE(BuildShellLink(d, bytes));
  drive_.Put("u.lnk", bytes);
  LinkObject link;
  ASSERT_EQ(link.File()->Load(u"C:\\u.lnk", STGM_READ), S_OK);
  const std::string path = link.Path();
  EXPECT_EQ(path, "C:\\?.txt");
  // Page 1252 turns the character into a question mark on reading. Setting that same text again
  // must count as no change; otherwise a program that reads a field and writes it back would
  // replace the real name with C:\?.txt.
  EXPECT_EQ(link->SetPath(path.c_str()), S_OK);
  EXPECT_EQ(link->SetDescription(link.Text(&IShellLinkA::GetDescription).c_str()), S_OK);
  EXPECT_EQ(link.File()->IsDirty(), S_FALSE);
  ASSERT_EQ(link.File()->Save(u"C:\\u2.lnk", FALSE), S_OK);
  EXPECT_EQ(Parsed(drive_.Get("u2.lnk")).Path, u"C:\\\u4E2D.txt");
}

TEST_F(ShellLinkObjectTest, ResolveFindsAMovedTargetByItsRelativePathAndSavesWithUpdate) {
  drive_.Put("new/tool.exe", "x");
  drive_.Put("new/links/keep.txt", "");
  HandLink h;
  h.LocalPath = "C:\\old\\tool.exe";  // the folder "old" was renamed to "new"
  // Taken from the link's folder C:\new\links, this gives C:\new\tool.exe, which exists, while the
  // stored absolute path does not.
  h.RelativePath = u"..\\tool.exe";
  drive_.Put("new/links/tool.lnk", BuildHandLink(h));
  LinkObject link;
  ASSERT_EQ(link.File()->Load(u"C:\\new\\links\\tool.lnk", STGM_READ), S_OK);
  // Without SLR_UPDATE the new path is kept in the object alone: it becomes dirty, and the file
  // still names the old target.
  EXPECT_EQ(link->Resolve(0, SLR_NO_UI), S_OK);
  EXPECT_EQ(link.Path(), "C:\\new\\tool.exe");
  EXPECT_EQ(link.File()->IsDirty(), S_OK);
  EXPECT_EQ(Parsed(drive_.Get("new/links/tool.lnk")).Path, u"C:\\old\\tool.exe");  // not yet
  EXPECT_EQ(link->Resolve(0, SLR_UPDATE), S_OK);
  const ShellLinkData saved = Parsed(drive_.Get("new/links/tool.lnk"));
  EXPECT_EQ(saved.Path, u"C:\\new\\tool.exe");
  // The way from the link's folder to the target is the same after the update, since both lie in
  // the renamed folder.
  EXPECT_EQ(saved.RelativePath, u"..\\tool.exe");
  EXPECT_EQ(link.File()->IsDirty(), S_FALSE);

  std::remove(drive_.Host("new/tool.exe").c_str());
  // Now neither the stored path nor the relative one leads to a file, so nothing is left to try.
  EXPECT_EQ(link->Resolve(0, SLR_NO_UI | SLR_UPDATE), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellLinkObjectTest, ResolveWithUpdateReportsAFailedSaveAndLeavesTheFile) {
  drive_.Put("t.txt", "x");
  HandLink h;
  h.LocalPath = "C:\\t.txt";
  const std::string before = BuildHandLink(h);
  drive_.Put("t.lnk", before);
  LinkObject link;
  ASSERT_EQ(link.File()->Load(u"C:\\t.lnk", STGM_READ), S_OK);
  // The target exists and resolves, so the read-only attribute on the link file is the one thing
  // that makes the update fail.
  ASSERT_TRUE(SetFileAttributesA("C:\\t.lnk", FILE_ATTRIBUTE_READONLY));
  link->SetArguments("changed");
  EXPECT_EQ(link->Resolve(0, SLR_UPDATE), HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
  EXPECT_EQ(drive_.Get("t.lnk"), before);
  // SLR_NOUPDATE wins over SLR_UPDATE: the call succeeds although the file is still read-only.
  EXPECT_EQ(link->Resolve(0, SLR_UPDATE | SLR_NOUPDATE), S_OK);  // no save asked
  SetFileAttributesA("C:\\t.lnk", FILE_ATTRIBUTE_NORMAL);
  // The change outlived the failed save, so a later update still finds it and writes it.
  EXPECT_EQ(link->Resolve(0, SLR_UPDATE), S_OK);
  EXPECT_EQ(Parsed(drive_.Get("t.lnk")).Arguments, u"changed");
}

TEST_F(ShellLinkObjectTest, AnUnmappedShareIsMissingAndNothingIsSearched) {
  LinkObject link;
  EXPECT_EQ(link->SetPath("\\\\nosuchserver\\share\\tool.exe"), S_OK);
  EXPECT_EQ(link->Resolve(0, SLR_NO_UI), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(link.Path(), "\\\\nosuchserver\\share\\tool.exe");
  // A file of the same name elsewhere on the drive is not taken for it.
  drive_.Put("tool.exe", "x");
  EXPECT_EQ(link->Resolve(0, SLR_NO_UI), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShellLinkObjectTest, SetRelativePathStoresThePathFromThatFilesFolder) {
  // The base names a file, so its last part is dropped first. A target in the same folder gets a
  // leading ".\", a common folder is found without regard to case (LINKS and links), and another
  // drive or an empty base gives an empty result.
  struct Case {
    const char* base;
    const char* target;
    std::u16string relative;
  } cases[] = {{"C:\\links\\a.lnk", "C:\\links\\t.txt", u".\\t.txt"},
               {"C:\\links\\a.lnk", "C:\\data\\sub\\x.txt", u"..\\data\\sub\\x.txt"},
               {"C:\\LINKS\\deep\\a.lnk", "C:\\links\\t.txt", u"..\\t.txt"},
               {"D:\\a.lnk", "C:\\t.txt", u""},
               {"", "C:\\t.txt", u""}};
  for (const auto& c : cases) {
    LinkObject link;
    link->SetPath(c.target);
    EXPECT_EQ(link->SetRelativePath(c.base, 0), S_OK);
    // The file is saved in the root and not at the base path. For the first case a path computed
    // from the root would be .\links\t.txt, so the check also shows that Save keeps the one that
    // was set.
    ASSERT_EQ(link.File()->Save(u"C:\\r.lnk", FALSE), S_OK);
    EXPECT_EQ(Parsed(drive_.Get("r.lnk")).RelativePath, c.relative) << c.base << " " << c.target;
  }
}

TEST_F(ShellLinkObjectTest, SetIDListRefusesFreedAndUnknownListsAndSetsTheTarget) {
  LinkObject link;
  // The handle stays the test's own after SetIDList, which is why it is freed below.
  const LPITEMIDLIST list = ILCreateFromBytes(DriveItemList("C:\\", {u"dir", u"file.txt"}));
  ASSERT_NE(list, 0u);
  EXPECT_EQ(link->SetIDList(list), S_OK);
  EXPECT_EQ(link.Path(), "C:\\dir\\file.txt");
  LPITEMIDLIST copy = 0;
  ASSERT_EQ(link->GetIDList(&copy), S_OK);
  // GetIDList returns a new list of the same size under a different handle, so the two are freed
  // separately.
  EXPECT_NE(copy, list);
  EXPECT_EQ(ILGetSize(copy), ILGetSize(list));
  ILFree(copy);
  ILFree(list);
  link->SetPath("C:\\other.txt");
  // A freed handle, a zero one and a number that was not handed out are all refused, and the path
  // set just before stays.
  EXPECT_EQ(link->SetIDList(list), E_INVALIDARG);
  EXPECT_EQ(link->SetIDList(0), E_INVALIDARG);
  EXPECT_EQ(link->SetIDList(0xDEADBEEF), E_INVALIDARG);
  EXPECT_EQ(link.Path(), "C:\\other.txt");
  EXPECT_EQ(link->GetIDList(&copy), S_FALSE);  // the new path dropped the old list
  EXPECT_EQ(copy, 0u);
}

#endif

}  // namespace
}  // namespace zuv::win
