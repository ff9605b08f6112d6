// The shell-link sub-commands: a link made, changed and shown, and refusals that leave the
// file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/lnkfiles.h"
#include "support/sandbox.h"

namespace {

namespace fs = std::filesystem;
using zuv::test::ReadHostFile;
using zuv::test::RunCliArgs;
using zuv::test::WriteHostFile;

fs::path Folder(const char* Name) {
  const fs::path dir = zuv::test::Sandbox::Root() / "links-cli" / Name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string WinPath(const fs::path& Host) {
  std::string w = "Z:" + Host.string();
  for (char& c : w) c = c == '/' ? '\\' : c;
  return w;
}

// The value printed after "Label:" by lnk show.
std::string Field(const std::string& Shown, const std::string& Label) {
  const size_t at = Shown.find(Label + ":");
  if (at == std::string::npos) return "<missing>";
  const size_t start = Shown.find_first_not_of(' ', at + Label.size() + 1);
  return Shown.substr(start, Shown.find('\n', at) - start);
}

TEST(LinksCli, SetMakesALinkShowPrintsEveryFieldAndALaterSetKeepsTheRest) {
  const fs::path dir = Folder("make");
  WriteHostFile(dir / "tool.exe", "MZ tool");
  const std::string lnk = (dir / "tool.lnk").string();
  auto r = RunCliArgs({"lnk", "set", lnk, "--target", (dir / "tool.exe").string(), "--args",
                       "-v \"two words\"", "--workdir", dir.string(), "--description",
                       "A tool \xC3\xBC", "--icon", (dir / "tool.exe").string() + ",-2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, lnk + "\n");

  r = RunCliArgs({"lnk", "set", lnk, "--args", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunCliArgs({"lnk", "show", lnk});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Field(r.out, "Target"), WinPath(dir / "tool.exe"));
  EXPECT_EQ(Field(r.out, "Arguments"), "--quiet");
  EXPECT_EQ(Field(r.out, "Working directory"), WinPath(dir));
  EXPECT_EQ(Field(r.out, "Description"), "A tool \xC3\xBC");
  EXPECT_EQ(Field(r.out, "Icon location"), WinPath(dir / "tool.exe"));
  EXPECT_EQ(Field(r.out, "Icon index"), "-2");
  EXPECT_EQ(Field(r.out, "Show command"), "1 (normal)");
  EXPECT_EQ(Field(r.out, "Hotkey"), "none");
  EXPECT_EQ(Field(r.out, "Relative path"), ".\\tool.exe");
  EXPECT_EQ(Field(r.out, "Item list"), "none");
  EXPECT_EQ(Field(r.out, "Target size"), "7");
  for (const char* label : {"Target attributes", "Target created", "Target accessed",
                            "Target written", "Link flags", "Extra blocks"}) {
    EXPECT_NE(Field(r.out, label), "<missing>") << label;
  }
}

TEST(LinksCli, ShowNamesTheHotkeyWithTheLinksOwnModifierBits) {
  const fs::path dir = Folder("hotkey");
  zuv::test::HandLink h;
  h.LocalPath = "C:\\x.exe";
  h.HotKey = 0x0646;
  h.ShowCommand = 3;
  h.IDList = zuv::test::DriveItemList("C:\\", {u"x.exe"});
  WriteHostFile(dir / "h.lnk", zuv::test::BuildHandLink(h));
  const auto r = RunCliArgs({"lnk", "show", (dir / "h.lnk").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Field(r.out, "Hotkey"), "0x0646 (Ctrl+Alt+F)");
  EXPECT_EQ(Field(r.out, "Show command"), "3 (maximised)");
  EXPECT_NE(Field(r.out, "Item list").find("naming C:\\x.exe"), std::string::npos) << r.out;
}

TEST(LinksCli, RefusalsLeaveTheFileAsItWas) {
  const fs::path dir = Folder("refuse");
  WriteHostFile(dir / "tool.exe", "MZ");
  const std::string lnk = (dir / "tool.lnk").string();
  // A new link needs a target; nothing is made without one.
  auto r = RunCliArgs({"lnk", "set", lnk, "--args", "x"});
  EXPECT_EQ(r.code, 2);
  EXPECT_FALSE(fs::exists(lnk));

  ASSERT_EQ(RunCliArgs({"lnk", "set", lnk, "--target", (dir / "tool.exe").string()}).code, 0);
  const std::string made = ReadHostFile(lnk);
  const std::vector<std::vector<std::string>> refused = {
      {"lnk", "set", lnk, "--args", "changed", "--icon", "no-index"},
      {"lnk", "set", lnk, "--args", "changed", "--icon", "x.ico,1.5"},
      {"lnk", "set", lnk, "--args", "changed", "--bogus", "1"},
      {"lnk", "set", lnk, "--args"},
  };
  for (const auto& args : refused) {
    r = RunCliArgs(args);
    EXPECT_EQ(r.code, 2) << args.back() << " " << r.err;
    EXPECT_EQ(ReadHostFile(lnk), made);
  }

  // A file that is no link is neither shown nor overwritten.
  WriteHostFile(dir / "notes.txt", std::string(100, 'n'));
  r = RunCliArgs({"lnk", "set", (dir / "notes.txt").string(), "--target", (dir / "tool.exe").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a shell link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadHostFile(dir / "notes.txt"), std::string(100, 'n'));
  r = RunCliArgs({"lnk", "show", (dir / "notes.txt").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a shell link"), std::string::npos) << r.err;
  r = RunCliArgs({"lnk", "show", (dir / "missing.lnk").string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(RunCliArgs({"lnk", "frob", lnk}).code, 2);
}

}  // namespace
