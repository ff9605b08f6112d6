#include "zuvedazaro/files/links.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "support/lnkfiles.h"
#include "support/locale.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/shell/com.h"
#include "zuvedazaro/platform/win/shell/shelllink.h"

namespace zuv::kelfunction {
namespace {

using test::BuildHandLink;
using test::HandLink;

HandLink ToolLink() {
  HandLink h;
  h.LocalPath = "C:\\apps\\tool.exe";
  h.IDList = test::DriveItemList("C:\\", {u"apps", u"tool.exe"});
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

class LinksTest : public ::testing::Test {
 protected:
  LinksTest() { drive_.Put("apps/tool.exe", "MZ"); }
  test::TempDrive drive_;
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
  for (const auto& c : cases) {
    HandLink h = ToolLink();
    h.Unicode = c.unicode;
    if (!c.linkInfo) h.LocalPath.clear();
    drive_.Put("tool.lnk", BuildHandLink(h));
    LINK_FILE_INFO info = Filled('\x55');
    ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false)) << c.name;
    EXPECT_STREQ(info.FileName, "C:\\apps\\tool.exe") << c.name;
    EXPECT_STREQ(info.WorkDirectory, "C:\\apps") << c.name;
    EXPECT_STREQ(info.IconLocation, "C:\\apps\\tool.ico") << c.name;
    EXPECT_EQ(info.IconIndex, 2) << c.name;
    EXPECT_STREQ(info.Arguments, "--fast \"two words\"") << c.name;
    EXPECT_STREQ(info.Description, "A tool") << c.name;
    EXPECT_EQ(info.ShowState, 7) << c.name;
    EXPECT_EQ(info.HotKey, 0x0646) << c.name;
    std::string list;
    ASSERT_TRUE(win::ILGetBytes(info.ItemIDList, list)) << c.name;
    EXPECT_EQ(list, h.IDList) << c.name;
    win::ILFree(info.ItemIDList);
    EXPECT_EQ(LinkTarget("C:\\tool.lnk"), "C:\\apps\\tool.exe") << c.name;
  }
}

TEST_F(LinksTest, FailuresLeaveTheRecordUnchanged) {
  drive_.Put("notes.txt", std::string(200, 'n'));
  HandLink gone = ToolLink();
  gone.LocalPath = "C:\\apps\\gone.exe";
  gone.IDList.clear();
  drive_.Put("gone.lnk", BuildHandLink(gone));
  const char* names[] = {"C:\\notes.txt", "C:\\missing.lnk", "C:\\gone.lnk"};
  for (const char* name : names) {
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
  const std::pair<const char*, std::string> cases[] = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"size past the end", pastEnd},
      {"huge string count", hugeCount},
      {"extra block of size 6", BuildHandLink(looping)},
      {"zeros", std::string(4096, '\0')},
  };
  for (const auto& [name, bytes] : cases) {
    drive_.Put("hostile.lnk", bytes);
    EXPECT_TRUE(test::RunsCleanlyInChild([] {
      LINK_FILE_INFO info = Filled('\x55');
      const LINK_FILE_INFO before = info;
      const bool refused = !LinkFileInfo("C:\\hostile.lnk", info, false) &&
                           std::memcmp(&info, &before, sizeof info) == 0 &&
                           LinkTarget("C:\\hostile.lnk").empty();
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
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  std::strcpy(info.Arguments, "--slow");
  std::strcpy(info.Description, "Changed");
  std::strcpy(info.IconLocation, "C:\\apps\\tool.exe");
  info.IconIndex = 5;
  info.ShowState = 3;
  info.HotKey = 0x0341;  // Shift+Ctrl+A
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, true));
  win::ILFree(info.ItemIDList);
  const std::string after = drive_.Get("tool.lnk");
  EXPECT_NE(after, before);
  EXPECT_EQ(test::LnkGet32(after, 0x3C), 3u);
  EXPECT_EQ(test::LnkGet16(after, 0x40), 0x0341);
  LINK_FILE_INFO back{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", back, false));
  win::ILFree(back.ItemIDList);
  EXPECT_STREQ(back.Arguments, "--slow");
  EXPECT_STREQ(back.Description, "Changed");
  EXPECT_STREQ(back.IconLocation, "C:\\apps\\tool.exe");
  EXPECT_EQ(back.IconIndex, 5);
  EXPECT_EQ(back.ShowState, 3);
  EXPECT_EQ(back.HotKey, 0x0341);
  EXPECT_STREQ(back.FileName, "C:\\apps\\tool.exe");
}

TEST_F(LinksTest, ApplyReturnsFalseWhenTheWriteBackFails) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const std::string before = drive_.Get("tool.lnk");
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  win::ILFree(info.ItemIDList);
  info.ItemIDList = 0;
  std::strcpy(info.Arguments, "--changed");
  ASSERT_TRUE(win::SetFileAttributesA("C:\\tool.lnk", win::FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(LinkFileInfo("C:\\tool.lnk", info, true));
  EXPECT_EQ(drive_.Get("tool.lnk"), before);
  win::SetFileAttributesA("C:\\tool.lnk", win::FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LinksTest, LinkTargetFreesTheItemList) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  const size_t live = win::ILLiveCount();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(LinkTarget("C:\\tool.lnk"), "C:\\apps\\tool.exe");
  EXPECT_EQ(win::ILLiveCount(), live);
}

// The documented use hands back a list it freed: Apply ignores it (and a bogus handle) and
// takes the target from FileName.
TEST_F(LinksTest, ApplyIgnoresAFreedOrUnknownItemList) {
  drive_.Put("apps/other.exe", "MZ");
  for (const bool bogus : {false, true}) {
    drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
    LINK_FILE_INFO info{};
    ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
    ASSERT_NE(info.ItemIDList, 0u);
    win::ILFree(info.ItemIDList);
    if (bogus) info.ItemIDList = 0x7FFFFFF0;
    std::strcpy(info.FileName, "C:\\apps\\other.exe");
    EXPECT_TRUE(LinkFileInfo("C:\\tool.lnk", info, true));
    EXPECT_EQ(LinkTarget("C:\\tool.lnk"), "C:\\apps\\other.exe");
  }
}

TEST_F(LinksTest, ApplyReadsEachTextFieldUpToItsOwnSize) {
  drive_.Put("tool.lnk", BuildHandLink(ToolLink()));
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  win::ILFree(info.ItemIDList);
  info.ItemIDList = 0;
  // Neither field has a NUL: Arguments runs straight into Description, and Description into
  // the item-list handle.
  std::memset(info.Arguments, 'a', sizeof info.Arguments);
  std::memset(info.Description, 'd', sizeof info.Description);
  std::memset(info.WorkDirectory, 'w', sizeof info.WorkDirectory);
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, true));
  const win::ShellLinkData d = Parsed(drive_.Get("tool.lnk"));
  EXPECT_EQ(d.Arguments, std::u16string(261, u'a'));
  EXPECT_EQ(d.Description, std::u16string(256, u'd'));
  EXPECT_EQ(d.WorkingDirectory, std::u16string(261, u'w'));
  // Read back, each is cut to its getter's size.
  LINK_FILE_INFO back{};
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", back, false));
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
  ASSERT_TRUE(LinkFileInfo("C:\\tool.lnk", info, false));
  win::ILFree(info.ItemIDList);
  // 254 and 259 bytes would end on a lead byte: the cut goes one byte earlier.
  EXPECT_EQ(std::strlen(info.Description), 253u);
  EXPECT_EQ(std::string(info.Description + 1, 2), "\xD6\xD0");
  EXPECT_EQ(std::strlen(info.Arguments), 258u);
}

TEST_F(LinksTest, ApplyStoresTheRelativePathFromTheGivenFile) {
  drive_.Put("links/keep.txt", "");
  drive_.Put("links/tool.lnk", BuildHandLink(ToolLink()));
  LINK_FILE_INFO info{};
  ASSERT_TRUE(LinkFileInfo("C:\\links\\tool.lnk", info, false));
  std::strcpy(info.RelativePath, "C:\\links\\tool.lnk");
  ASSERT_TRUE(LinkFileInfo("C:\\links\\tool.lnk", info, true));
  win::ILFree(info.ItemIDList);
  EXPECT_EQ(Parsed(drive_.Get("links/tool.lnk")).RelativePath, u"..\\apps\\tool.exe");
}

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

}  // namespace
}  // namespace zuv::kelfunction
