// The shell-link sub-commands: a link made, changed and shown, and refusals that leave the
// file as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/hostsystem.h"
#include "support/lnkfiles.h"
#include "support/sandbox.h"
#ifdef _WIN32
#include "support/systemcodepages.h"
#include "zuvedazaro/platform/locale/codepage.h"
#endif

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

// The Windows name of a host path: through the drive map's Z: on Linux, the path itself on
// Windows.
std::string WinPath(const fs::path& Host) {
#ifndef _WIN32
  std::string w = "Z:" + Host.string();
#else
  std::string w = Host.string();
#endif
  for (char& c : w) c = c == '/' ? '\\' : c;
  return w;
}

// A description with a non-ASCII letter, as handed to the program and as it prints it back: UTF-8
// both ways on Linux (the terminal's encoding); on Windows the argument goes in the ANSI code
// page (the runner's CreateProcessA converts from the library's) and comes back in the console's
// code page, which both hold u-umlaut.
std::string DescriptionArg() {
#ifndef _WIN32
  return "A tool \xC3\xBC";
#else
  return zuv::locale::WideToMultiByte(zuv::locale::GetACP(), u"A tool \u00FC");
#endif
}
std::string DescriptionShown() {
#ifndef _WIN32
  return "A tool \xC3\xBC";
#else
  return zuv::locale::WideToMultiByte(zuv::test::SystemTerminalCodePage(), u"A tool \u00FC");
#endif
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
                       DescriptionArg(), "--icon", (dir / "tool.exe").string() + ",-2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, lnk + "\n");

  r = RunCliArgs({"lnk", "set", lnk, "--args", "--quiet"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = RunCliArgs({"lnk", "show", lnk});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Field(r.out, "Target"), WinPath(dir / "tool.exe"));
  EXPECT_EQ(Field(r.out, "Icon index"), "-2");
  EXPECT_EQ(Field(r.out, "Show command"), "1 (normal)");
  EXPECT_EQ(Field(r.out, "Hotkey"), "none");
  if (!zuv::test::UnderWine()) {
    // Linux and Windows: every field as set.
    EXPECT_EQ(Field(r.out, "Arguments"), "--quiet");
    EXPECT_EQ(Field(r.out, "Working directory"), WinPath(dir));
    EXPECT_EQ(Field(r.out, "Description"), DescriptionShown());
    EXPECT_EQ(Field(r.out, "Icon location"), WinPath(dir / "tool.exe"));
    EXPECT_EQ(Field(r.out, "Relative path"), ".\\tool.exe");
    EXPECT_EQ(Field(r.out, "Target size"), "7");
#ifndef _WIN32
    EXPECT_EQ(Field(r.out, "Item list"), "none");
#else
    // Windows: the system's shell-link object keeps an item list for the target it was given.
    EXPECT_NE(Field(r.out, "Item list").find("naming " + WinPath(dir / "tool.exe")),
              std::string::npos)
        << r.out;
#endif
  } else {
    // Wine 8.0: lnk set writes through Wine's shell-link object, which counts each string's
    // terminating NUL into its length, saves the link's own name as a relative path without
    // the flag that announces one, leaves the target's size at 0 and adds an item list. The
    // reader (lnk show) takes the strings as the flags announce them, so from the working
    // directory on each is the one before it, and each ends in a NUL.
    const std::string nul(1, '\0');
    EXPECT_EQ(Field(r.out, "Arguments"), "--quiet" + nul);
    EXPECT_EQ(Field(r.out, "Working directory"), lnk + nul);
    EXPECT_EQ(Field(r.out, "Description"), DescriptionShown() + nul);
    EXPECT_EQ(Field(r.out, "Icon location"), "-v \"two words\"" + nul);
    EXPECT_EQ(Field(r.out, "Relative path"), "");
    EXPECT_EQ(Field(r.out, "Target size"), "0");
    EXPECT_NE(Field(r.out, "Item list").find("naming " + WinPath(dir / "tool.exe")),
              std::string::npos)
        << r.out;
  }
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
