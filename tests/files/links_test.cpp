#include "zuvedazaro/files/links.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/hostsystem.h"
#include "support/lnkfiles.h"
#include "support/locale.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::kelfunction {
namespace {

using test::BuildHandLink;
using test::HandLink;

// The item list of the full drive path Path ("C:\\dir\\file", ASCII).
std::string ItemListOf(const std::string& Path) {
  std::vector<std::u16string> names;
  size_t start = Path.find('\\') + 1;
  while (start < Path.size()) {
    size_t end = Path.find('\\', start);
    if (end == std::string::npos) end = Path.size();
    names.emplace_back(Path.begin() + static_cast<std::ptrdiff_t>(start),
                       Path.begin() + static_cast<std::ptrdiff_t>(end));
    start = end + 1;
  }
  return test::DriveItemList(Path.substr(0, Path.find('\\') + 1), names);
}

// The link to apps\tool.exe of Drive ("C:\\apps\\tool.exe" on Linux).
HandLink ToolLink(const test::TempDrive& Drive) {
  HandLink h;
  h.LocalPath = Drive.Name("apps/tool.exe");
  h.IDList = ItemListOf(h.LocalPath);
  h.Description = u"A tool";
  h.WorkingDir = u"C:\\apps";
  h.Arguments = u"--fast \"two words\"";
  h.IconLocation = u"C:\\apps\\tool.ico";
  h.IconIndex = 2;
  h.ShowCommand = 7;
  h.HotKey = 0x0646;  // Ctrl+Alt+F
  return h;
}

win::ShellLinkData Parsed(const std::string& Bytes) {
  win::ShellLinkData d;
  std::string error;
  EXPECT_TRUE(win::ParseShellLink(Bytes, d, error)) << error;
  return d;
}

// A record whose every byte is Fill, to see what a call changed.
LINK_FILE_INFO Filled(char Fill) {
  LINK_FILE_INFO info;
  std::memset(&info, Fill, sizeof info);
  return info;
}

// Wine's shell-link object never saves from Resolve: IShellLinkW::Resolve(SLR_UPDATE) answers
// S_OK and leaves a changed link unwritten (IPersistFile::IsDirty still S_OK), so under Wine
// applying a record writes nothing. Windows and the library's own object save it.
bool ApplySaves() { return !test::UnderWine(); }

class LinksTest : public ::testing::Test {
 protected:
  LinksTest() : tool_(drive_.Name("apps/tool.exe")), lnk_(drive_.Name("tool.lnk")) {
    drive_.Put("apps/tool.exe", "MZ");
  }
  HandLink ToolLink() const { return kelfunction::ToolLink(drive_); }
  test::TempDrive drive_;
  const std::string tool_;  // the target, "C:\\apps\\tool.exe" on Linux
  const std::string lnk_;   // "C:\\tool.lnk" on Linux
};

TEST_F(LinksTest, ReadsHandBuiltLinksFieldByField) {
  struct Case {
    const char* name;
    bool unicode;
    bool linkInfo;
  } cases[] = {{"Unicode with link info", true, true},
               {"ANSI with link info", false, true},
               {"Unicode, target in the item list only", true, false},
               {"ANSI, target in the item list only", false, false}};
  // Wine's shell (SHGetPathFromIDListW, which its Resolve uses for a link without link
  // information) names each file item by its primary 8.3-style name and ignores the long name
  // in the item's extension block; Windows and the library take the long names.
  std::string primaryNames = tool_.substr(0, tool_.find('\\'));
  for (size_t i = 0, n = 0; i < tool_.size(); ++i) {
    if (tool_[i] == '\\') primaryNames += "\\ITEM~" + std::to_string(n++);
  }
  for (const auto& c : cases) {
    HandLink h = ToolLink();
    h.Unicode = c.unicode;
    if (!c.linkInfo) h.LocalPath.clear();
    drive_.Put("tool.lnk", BuildHandLink(h));
    const std::string target = !c.linkInfo && test::UnderWine() ? primaryNames : tool_;
    LINK_FILE_INFO info = Filled('\x55');
    ASSERT_TRUE(LinkFileInfo(lnk_, info, false)) << c.name;
    EXPECT_STREQ(info.FileName, target.c_str()) << c.name;
    EXPECT_STREQ(info.WorkDirectory, "C:\\apps") << c.name;
    EXPECT_STREQ(info.IconLocation, "C:\\apps\\tool.ico") << c.name;
    EXPECT_EQ(info.IconIndex, 2) << c.name;
    EXPECT_STREQ(info.Arguments, "--fast \"two words\"") << c.name;
    EXPECT_STREQ(info.Description, "A tool") << c.name;
    // Wine's object answers SW_SHOWNORMAL from GetShowCmd after Load, whatever the file holds;
    // Windows and the library's object give the file's 7.
    EXPECT_EQ(info.ShowState, test::UnderWine() ? 1 : 7) << c.name;
    EXPECT_EQ(info.HotKey, 0x0646) << c.name;
    std::string list;
    ASSERT_TRUE(win::ILGetBytes(info.ItemIDList, list)) << c.name;
    EXPECT_EQ(list, h.IDList) << c.name;
    win::ILFree(info.ItemIDList);
    EXPECT_EQ(LinkTarget(lnk_), target) << c.name;
  }
}

TEST_F(LinksTest, FailuresLeaveTheRecordUnchanged) {
  drive_.Put("notes.txt", std::string(200, 'n'));
  HandLink gone = ToolLink();
  gone.LocalPath = drive_.Name("apps/gone.exe");
  gone.IDList.clear();
  drive_.Put("gone.lnk", BuildHandLink(gone));
  const std::string names[] = {drive_.Name("notes.txt"), drive_.Name("missing.lnk"),
                               drive_.Name("gone.lnk")};
  for (const std::string& name : names) {
    // Wine's IShellLinkW::Resolve answers S_OK for a link whose target is missing (it checks
    // nothing when it need not search), so under Wine the link to the missing target reads;
    // Windows and the library's object refuse it.
    if (test::UnderWine() && name == names[2]) {
      LINK_FILE_INFO info{};
      EXPECT_TRUE(LinkFileInfo(name, info, false));
      win::ILFree(info.ItemIDList);
      EXPECT_EQ(LinkTarget(name), drive_.Name("apps/gone.exe"));
      continue;
    }
    for (const bool apply : {false, true}) {
      LINK_FILE_INFO info = Filled('\x55');
      const LINK_FILE_INFO before = info;
      EXPECT_FALSE(LinkFileInfo(name, info, apply)) << name << apply;
      EXPECT_EQ(std::memcmp(&info, &before, sizeof info), 0) << name;
    }
    EXPECT_EQ(LinkTarget(name), "") << name;
  }
  // A name too long for the 260-unit buffer is refused, not cut to another name.
  const std::string longName = "C:\\" + std::string(256, 'a') + ".lnk";
  LINK_FILE_INFO info{};
  EXPECT_FALSE(LinkFileInfo(longName, info, false));
}

TEST_F(LinksTest, HostileLinksGiveFalseWithoutCrashOrHang) {
  using namespace std::string_literals;
  const std::string good = BuildHandLink(ToolLink());
  std::string pastEnd = good;
  pastEnd.replace(0x4C, 2, "\xFF\xFF"s);  // the item list claims 65535 bytes
  HandLink counted;
  counted.LocalPath = "C:\\apps\\tool.exe";
  counted.Arguments = u"x";
  std::string hugeCount = BuildHandLink(counted);
  hugeCount.replace(hugeCount.size() - 8, 2, "\xFF\xFF"s);  // the arguments' count
  std::string block;
  test::LnkPut32(block, 6);
  HandLink looping = ToolLink();
  looping.Extra = {block + block + block};
  // A header that announces an item list, whose size runs past the end, and nothing else.
  std::string listOnly = good.substr(0, 0x4C);
  listOnly.replace(0x14, 4, "\x01\0\0\0"s);
  listOnly += "\xFF\x7F"s;
  // Two of these Wine's IPersistFile::Load takes, and they read there as the target says (the
  // other cases it refuses): it reads no extra block it need not (only the installer ones its
  // flags announce), so the malformed block goes unseen and the link reads as the tool's; and
  // it answers S_OK for an item list that runs past the end of the file, and its Resolve then
  // names the desktop folder as the target. Windows and the library's reader refuse both.
  const bool wine = test::UnderWine();
  const struct {
    const char* name;
    std::string bytes;
    const char* wineTarget;  // under Wine: read, the target ending in this; nullptr: refused
  } cases[] = {
      {"truncated", good.substr(0, good.size() / 2), nullptr},
      {"size past the end", pastEnd, nullptr},
      {"item list past the end, nothing after it", listOnly, wine ? "\\Desktop\\" : nullptr},
      {"huge string count", hugeCount, nullptr},
      {"extra block of size 6", BuildHandLink(looping), wine ? tool_.c_str() : nullptr},
      {"zeros", std::string(4096, '\0'), nullptr},
  };
  for (const auto& [name, bytes, wineTarget] : cases) {
    drive_.Put("hostile.lnk", bytes);
    if (wineTarget != nullptr) {
      EXPECT_TRUE(test::RunsCleanlyInChild([link = drive_.Name("hostile.lnk"), wineTarget] {
        const auto named = [&](const std::string& Target) {
          const std::string end = wineTarget;
          return Target.size() >= end.size() && Target.compare(Target.size() - end.size(),
                                                               end.size(), end) == 0;
        };
        LINK_FILE_INFO info{};
        const bool read =
            LinkFileInfo(link, info, false) && named(info.FileName) && named(LinkTarget(link));
        win::ILFree(info.ItemIDList);
        return read ? 0 : 1;
      })) << name;
      continue;
    }
    EXPECT_TRUE(test::RunsCleanlyInChild([link = drive_.Name("hostile.lnk")] {
      LINK_FILE_INFO info = Filled('\x55');
      const LINK_FILE_INFO before = info;
      const bool refused = !LinkFileInfo(link, info, false) &&
                           std::memcmp(&info, &before, sizeof info) == 0 &&
                           LinkTarget(link).empty();
      return refused ? 0 : 1;
    })) << name;
  }
}

// Apply writes the changed link back (the resolve with update saves it), and the next read
// sees the new fields.
TEST_F(LinksTest, ApplyWritesTheLinkBack) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const std::string before = drive_.Get("tool.lnk");
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
  std::strcpy(info.Arguments, "--slow");
  std::strcpy(info.Description, "Changed");
  std::strcpy(info.IconLocation, tool_.c_str());
  info.IconIndex = 5;
  info.ShowState = 3;
  info.HotKey = 0x0341;  // Shift+Ctrl+A
  ASSERT_TRUE(LinkFileInfo(lnk_, info, true));
  win::ILFree(info.ItemIDList);
  const std::string after = drive_.Get("tool.lnk");
  if (!ApplySaves()) {
    EXPECT_EQ(after, before) << "Wine: Resolve with SLR_UPDATE saved the link";
    return;
  }
  EXPECT_NE(after, before);
  EXPECT_EQ(test::LnkGet32(after, 0x3C), 3u);
  EXPECT_EQ(test::LnkGet16(after, 0x40), 0x0341);
  LINK_FILE_INFO back{};
  ASSERT_TRUE(LinkFileInfo(lnk_, back, false));
  win::ILFree(back.ItemIDList);
  EXPECT_STREQ(back.Arguments, "--slow");
  EXPECT_STREQ(back.Description, "Changed");
  EXPECT_STREQ(back.IconLocation, tool_.c_str());
  EXPECT_EQ(back.IconIndex, 5);
  EXPECT_EQ(back.ShowState, 3);
  EXPECT_EQ(back.HotKey, 0x0341);
  EXPECT_STREQ(back.FileName, tool_.c_str());
}

TEST_F(LinksTest, ApplyReturnsFalseWhenTheWriteBackFails) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const std::string before = drive_.Get("tool.lnk");
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
  win::ILFree(info.ItemIDList);
  info.ItemIDList = 0;
  std::strcpy(info.Arguments, "--changed");
  ASSERT_TRUE(win::SetFileAttributesA(lnk_.c_str(), win::FILE_ATTRIBUTE_READONLY));
  // Under Wine the resolve never tries to write (see ApplySaves), so nothing fails.
  EXPECT_EQ(LinkFileInfo(lnk_, info, true), !ApplySaves());
  EXPECT_EQ(drive_.Get("tool.lnk"), before);
  win::SetFileAttributesA(lnk_.c_str(), win::FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LinksTest, LinkTargetFreesTheItemList) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const size_t live = win::ILLiveCount();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LinkTarget(lnk_), tool_);
  EXPECT_EQ(win::ILLiveCount(), live);
}

// The documented use hands back a list it freed: Apply ignores it (and a bogus handle) and
// takes the target from FileName.
TEST_F(LinksTest, ApplyIgnoresAFreedOrUnknownItemList) {
  drive_.Put("apps/other.exe", "MZ");
  for (const bool bogus : {false, true}) {
    drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
    LINK_FILE_INFO info{};
    ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
    ASSERT_NE(info.ItemIDList, 0u);
    win::ILFree(info.ItemIDList);
    if (bogus) info.ItemIDList = 0x7FFFFFF0;
    std::strcpy(info.FileName, drive_.Name("apps/other.exe").c_str());
    EXPECT_TRUE(LinkFileInfo(lnk_, info, true));
    // Under Wine the link keeps its target (see ApplySaves).
    EXPECT_EQ(LinkTarget(lnk_), ApplySaves() ? drive_.Name("apps/other.exe") : tool_);
  }
}

TEST_F(LinksTest, ApplyReadsEachTextFieldUpToItsOwnSize) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const std::string before = drive_.Get("tool.lnk");
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
  win::ILFree(info.ItemIDList);
  info.ItemIDList = 0;
  // Neither field has a NUL: Arguments runs straight into Description, and Description into
  // the item-list handle.
  std::memset(info.Arguments, 'a', sizeof info.Arguments);
  std::memset(info.Description, 'd', sizeof info.Description);
  std::memset(info.WorkDirectory, 'w', sizeof info.WorkDirectory);
  ASSERT_TRUE(LinkFileInfo(lnk_, info, true));
  if (!ApplySaves()) {
    EXPECT_EQ(drive_.Get("tool.lnk"), before) << "Wine: Resolve with SLR_UPDATE saved the link";
    return;
  }
  const win::ShellLinkData d = Parsed(drive_.Get("tool.lnk"));
  EXPECT_EQ(d.Arguments, std::u16string(261, u'a'));
  EXPECT_EQ(d.Description, std::u16string(256, u'd'));
  EXPECT_EQ(d.WorkingDirectory, std::u16string(261, u'w'));
  // Read back, each is cut to its getter's size.
  LINK_FILE_INFO back{};
  ASSERT_TRUE(LinkFileInfo(lnk_, back, false));
  win::ILFree(back.ItemIDList);
  EXPECT_EQ(std::string(back.Arguments), std::string(259, 'a'));
  EXPECT_EQ(std::string(back.Description), std::string(254, 'd'));
}

TEST_F(LinksTest, ReadingNeverCutsADoubleByteCharacter) {
  test::ScopedLocale gbk(936, 0);
  HandLink h = ToolLink();
  h.Description = u"x" + std::u16string(200, u'\u4E2D');  // 401 bytes in code page 936
  h.Arguments.assign(200, u'\u6587');
  drive_.Put("tool.lnk", BuildHandLink(h));
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
  win::ILFree(info.ItemIDList);
  // 254 and 259 bytes would end on a lead byte: the cut goes one byte earlier.
  EXPECT_EQ(std::strlen(info.Description), 253u);
  EXPECT_EQ(std::string(info.Description + 1, 2), "\xD6\xD0");
  EXPECT_EQ(std::strlen(info.Arguments), 258u);
}

TEST_F(LinksTest, ApplyStoresTheRelativePathFromTheGivenFile) {
  drive_.Put("links/keep.txt", "");
  drive_.Put("links/tool.lnk", BuildHandLink(ToolLink()));
  const std::string link = drive_.Name("links/tool.lnk");
  const std::string before = drive_.Get("links/tool.lnk");
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(link, info, false));
  ASSERT_LT(link.size(), sizeof info.RelativePath);
  std::strcpy(info.RelativePath, link.c_str());
  ASSERT_TRUE(LinkFileInfo(link, info, true));
  win::ILFree(info.ItemIDList);
  if (!ApplySaves()) {
    EXPECT_EQ(drive_.Get("links/tool.lnk"), before) << "Wine: Resolve with SLR_UPDATE saved it";
    return;
  }
  EXPECT_EQ(Parsed(drive_.Get("links/tool.lnk")).RelativePath, u"..\\apps\\tool.exe");
}

// A link saved by the shell-link object with a relative path (from the link file itself, as
// the usual way of making one does) reads back with its own fields. Wine's IPersistFile::Save
// writes the relative path's string but not SLDF_HAS_RELPATH in the header, so every reader
// (Wine's own Load as well) takes that string for the next field present, here the arguments.
TEST_F(LinksTest, ALinkSavedWithARelativePathReadsBackItsOwnFields) {
  ASSERT_TRUE(win::SUCCEEDED(win::CoInitialize(nullptr)));
  win::IShellLinkA* link = nullptr;
  ASSERT_EQ(win::CoCreateInstance(win::CLSID_ShellLink, nullptr, win::CLSCTX_INPROC_SERVER,
                                  win::IID_IShellLinkA, reinterpret_cast<void**>(&link)),
            win::S_OK);
  win::IPersistFile* file = nullptr;
  ASSERT_EQ(link->QueryInterface(win::IID_IPersistFile, reinterpret_cast<void**>(&file)),
            win::S_OK);
  EXPECT_TRUE(win::SUCCEEDED(link->SetPath(tool_.c_str())));
  EXPECT_EQ(link->SetDescription("A tool"), win::S_OK);
  EXPECT_EQ(link->SetArguments("/print"), win::S_OK);
  EXPECT_EQ(link->SetRelativePath(lnk_.c_str(), 0), win::S_OK);
  const std::u16string name = locale::MultiByteToWide(locale::CP_ACP, lnk_);
  EXPECT_EQ(file->Save(name.c_str(), win::TRUE), win::S_OK);
  file->_Release();
  link->_Release();
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo(lnk_, info, false));
  win::ILFree(info.ItemIDList);
  EXPECT_STREQ(info.FileName, tool_.c_str());
  EXPECT_STREQ(info.Description, "A tool");
  const std::string bytes = drive_.Get("tool.lnk");
  if (test::UnderWine()) {
    EXPECT_STREQ(info.Arguments, lnk_.c_str());
    EXPECT_EQ(test::LnkGet32(bytes, 0x14) & win::SLDF_HAS_RELPATH, 0u);
    // The file is malformed: the library's reader, which reads every string the flags announce
    // and then the extra data, meets the left-over arguments string there and refuses it.
    win::ShellLinkData d;
    std::string error;
    EXPECT_FALSE(win::ParseShellLink(bytes, d, error));
    EXPECT_NE(error.find("extra data block"), std::string::npos) << error;
    return;
  }
  EXPECT_STREQ(info.Arguments, "/print");
  EXPECT_NE(test::LnkGet32(bytes, 0x14) & win::SLDF_HAS_RELPATH, 0u);
  EXPECT_EQ(Parsed(bytes).Arguments, u"/print");
}

#ifndef _WIN32
// Linux only: lnkinfo is a Linux program, and on Windows the link files are written by the
// system's shell-link object, not the library's writer.

// Runs Command and gives what it printed (with the exit status through Status).
std::string Capture(const std::string& Command, int& Status) {
  std::string out;
  FILE* p = popen(Command.c_str(), "r");
  if (p == nullptr) return out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  Status = pclose(p);
  return out;
}

// "Name : value" lines of lnkinfo's report, the name trimmed.
std::map<std::string, std::string> LnkinfoFields(const std::string& Report) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  while (start < Report.size()) {
    size_t end = Report.find('\n', start);
    if (end == std::string::npos) end = Report.size();
    const std::string line = Report.substr(start, end - start);
    start = end + 1;
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    const size_t b = line.find_first_not_of(" \t");
    const size_t e = line.find_last_not_of(" \t", colon - 1);
    if (b == std::string::npos || b >= colon) continue;
    const size_t v = line.find_first_not_of(" \t", colon + 1);
    fields[line.substr(b, e - b + 1)] = v == std::string::npos ? "" : line.substr(v);
  }
  return fields;
}

// The links this library writes read the same in the independent reader (scripts/deps.sh
// installs it). Show command and hotkey are read from the file: this reader misreports them.
TEST_F(LinksTest, LinksWrittenHereReadTheSameInLnkinfo) {
  int status = 0;
  Capture("command -v lnkinfo >/dev/null 2>&1", status);
  if (status != 0) GTEST_FAIL() << "lnkinfo is not installed (scripts/deps.sh installs it)";
  HandLink h = ToolLink();
  h.IDList.clear();
  drive_.Put("tool.lnk", BuildHandLink(h));
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  std::strcpy(info.Arguments, "-n 3 \"C:\\some file.txt\"");
  std::strcpy(info.Description, "Written by the library");
  std::strcpy(info.IconLocation, "C:\\apps\\icons.dll");
  std::strcpy(info.WorkDirectory, "C:\\work");
  info.IconIndex = 7;
  info.ShowState = 3;
  info.HotKey = 0x0646;
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, true));

  const std::string report = Capture("lnkinfo '" + drive_.Host("tool.lnk").string() + "'", status);
  ASSERT_EQ(status, 0) << report;
  const auto fields = LnkinfoFields(report);
  const std::pair<const char*, const char*> expected[] = {
      {"Local path", "C:\\apps\\tool.exe"},
      {"Working directory", "C:\\work"},
      {"Command line arguments", "-n 3 \"C:\\some file.txt\""},
      {"Description", "Written by the library"},
      {"Icon location", "C:\\apps\\icons.dll"},
      {"Icon index", "7"}};
  for (const auto& [name, value] : expected) {
    const auto it = fields.find(name);
    ASSERT_NE(it, fields.end()) << name << " missing from\n" << report;
    EXPECT_EQ(it->second, value) << name;
  }
  const std::string bytes = drive_.Get("tool.lnk");
  EXPECT_EQ(test::LnkGet32(bytes, 0x3C), 3u);
  EXPECT_EQ(test::LnkGet16(bytes, 0x40), 0x0646);
  // It refuses what is no link.
  drive_.Put("notes.txt", std::string(200, 'n'));
  Capture("lnkinfo '" + drive_.Host("notes.txt").string() + "' >/dev/null 2>&1", status);
  EXPECT_NE(status, 0);
}

// Beyond ASCII the local path carries its UTF-16 form, which the independent reader takes
// whatever code page it assumes for the ANSI form.
TEST_F(LinksTest, NonAsciiTargetsReadTheSameInLnkinfo) {
  int status = 0;
  Capture("command -v lnkinfo >/dev/null 2>&1", status);
  if (status != 0) GTEST_FAIL() << "lnkinfo is not installed (scripts/deps.sh installs it)";
  test::ScopedLocale utf8(65001, 0);
  const std::string target = "C:\\apps\\\xE4\xB8\xAD\xE6\x96\x87.exe";  // two Chinese characters
  drive_.Put("apps/\xE4\xB8\xAD\xE6\x96\x87.exe", "MZ");
  HandLink h = ToolLink();
  h.IDList.clear();
  drive_.Put("tool.lnk", BuildHandLink(h));
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  std::strcpy(info.FileName, target.c_str());
  std::strcpy(info.Description, "\xE8\xAF\xB4\xE6\x98\x8E");
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, true));
  const std::string report = Capture("lnkinfo '" + drive_.Host("tool.lnk").string() + "'", status);
  ASSERT_EQ(status, 0) << report;
  const auto fields = LnkinfoFields(report);
  EXPECT_EQ(fields.at("Local path"), target);
  EXPECT_EQ(fields.at("Description"), "\xE8\xAF\xB4\xE6\x98\x8E");
  EXPECT_EQ(LinkTarget("C:\\tool.lnk"), target);
}

#endif  // _WIN32

}  // namespace
}  // namespace zuv::kelfunction
