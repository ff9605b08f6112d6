#include "zuvedazaro/files/dirs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "support/timedchild.h"
#endif

namespace zuv::kelfunction {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

Names Items(const rtl::TStrings& List) {
  Names out;
  for (int32_t i = 0; i < List.Count(); ++i) out.push_back(List.Strings(i));
  return out;
}

Names Sorted(Names N) {
  std::sort(N.begin(), N.end());
  return N;
}

class DirsTest : public ::testing::Test {
 protected:
  void Put(std::string_view Rel, std::string_view Content = "x") { drive_.Put(Rel, Content); }
  void Mkdir(std::string_view Rel) { fs::create_directories(drive_.Host(Rel)); }
  void SetAttr(const std::string& Name, win::DWORD Attr) {
    ASSERT_TRUE(win::SetFileAttributesA(Name.c_str(), Attr)) << Name;
  }
  // A name the tests give on drive C: ("C:\\d\\a.txt", "c:/DATA", "C:*.log"), for the system
  // they run on. Linux: the name itself, C: being the temporary drive. Windows: C: and the
  // separator after it become the drive folder's full name, lower-cased for "c:" and with '/'
  // for a '/' after the colon; a drive-relative name ("C:x") takes the folder's drive letter.
  std::string W(std::string_view Linux) const {
#ifdef _WIN32
    const std::string_view rest = Linux.substr(2);
    std::string name = drive_.Name("");
    if (rest.empty() || (rest[0] != '\\' && rest[0] != '/')) {
      name.resize(2);  // the letter and the colon
    } else {
      for (char& c : name) {
        if (rest[0] == '/' && c == '\\') c = '/';
        if (Linux[0] == 'c') c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
    }
    name.append(rest.data(), rest.size());
    return name;
#else
    return std::string(Linux);
#endif
  }
  bool Exists(std::string_view Rel) { return fs::exists(fs::symlink_status(drive_.Host(Rel))); }
  zuv::test::TempDrive drive_;
  rtl::TStringList list_;
};

// ---------------------------------------------------------------- listing walks

TEST_F(DirsTest, SearchFile2ListsFilesBeforeSubfoldersAndAppends) {
  Put("d/a.txt");
  Put("d/B.TXT");
  Put("d/c.log");
  Put("d/sub/deep/e.txt");
  Put("d/sub/f.txt");
  Mkdir("d/x.txt");  // a folder matching the mask is no file
  list_.Add("kept");
  SearchFile2(W("C:\\d"), "*.txt", &list_, false);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"kept", W("C:\\d\\a.txt"), W("C:\\d\\B.TXT")}));

  list_.Clear();
  SearchFile2(W("C:\\d\\"), "*.TXT", &list_, true);
  const Names got = Items(list_);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(Sorted({got[0], got[1]}), Sorted({W("C:\\d\\a.txt"), W("C:\\d\\B.TXT")}));
  EXPECT_EQ(got[2], W("C:\\d\\sub\\f.txt")) << "a folder's files come before its subfolders";
  EXPECT_EQ(got[3], W("C:\\d\\sub\\deep\\e.txt"));
}

TEST_F(DirsTest, SearchFile2FindsInAnyCaseBySeparatorAndShortName) {
  Put("Data/Long Report.text");
  Put("Data/short.txt");
  SearchFile2(W("c:/DATA"), "*.txt", &list_, false);
  EXPECT_EQ(Items(list_), Names{W("c:/DATA\\short.txt")});
  // Linux: the library's generated alias. Windows: the system's (Wine forms it otherwise).
#ifdef _WIN32
  const std::string alias = rtl::ExtractFileName(GetShortName(W("C:\\data\\Long Report.text")));
  ASSERT_NE(alias.find('~'), std::string::npos) << alias;
  std::string aliasPattern = "*";
  aliasPattern.append(alias, alias.find('~'));
#else
  const std::string alias = "LONGRE~1.TEX", aliasPattern = "*~1.TEX";
#endif
  list_.Clear();
  SearchFile2(W("C:\\data"), alias, &list_, false);
  EXPECT_EQ(Items(list_), Names{W("C:\\data\\Long Report.text")}) << "a plain name, by its alias";
  list_.Clear();
  SearchFile2(W("C:\\data"), aliasPattern, &list_, false);
  EXPECT_EQ(Items(list_), Names{W("C:\\data\\Long Report.text")}) << "a pattern, by the alias";
  list_.Clear();
  SearchFile2(W("C:\\DATA"), "short.TXT", &list_, false);
  EXPECT_EQ(Items(list_), Names{W("C:\\DATA\\short.txt")});
  list_.Clear();
  SearchFile2(W("C:\\missing"), "*", &list_, true);
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(DirsTest, WalksSkipHiddenAndSystemFoldersButListTheirFiles) {
  Put("d/.hidden");
  Put("d/.git/inside.txt");
  Put("d/sys/inside.txt");
  Put("d/plain/inside.txt");
  SetAttr(W("C:\\d\\sys"), win::FILE_ATTRIBUTE_SYSTEM);
#ifdef _WIN32
  // Windows hides by the attribute alone; on Linux a leading dot hides.
  SetAttr(W("C:\\d\\.git"), win::FILE_ATTRIBUTE_HIDDEN);
#endif
  SearchFile2(W("C:\\d"), "*", &list_, true);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({W("C:\\d\\.hidden"), W("C:\\d\\plain\\inside.txt")}));
}

#ifndef _WIN32
// Linux only: Wine 8.0 makes no symbolic links (CreateSymbolicLinkW reports success and makes
// nothing), so links are tested where the host makes them.
TEST_F(DirsTest, WalksNeverFollowLinksAndCannotLoop) {
  Put("outside/secret.txt");
  Put("d/a.txt");
  Put("d/sub/b.txt");
  fs::create_directory_symlink(drive_.Host("d"), drive_.Host("d/sub/loop"));
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("d/out"));
  fs::create_symlink(drive_.Host("outside/secret.txt"), drive_.Host("d/filelink.txt"));
  fs::create_directory_symlink("..", drive_.Host("d/sub/up"));
  SearchFile2(W("C:\\d"), "*.txt", &list_, true);
  EXPECT_EQ(Sorted(Items(list_)),
            Sorted({W("C:\\d\\a.txt"), W("C:\\d\\filelink.txt"), W("C:\\d\\sub\\b.txt")}));
  list_.Clear();
  FindDir(W("C:\\d"), &list_, true, true);
  EXPECT_EQ(Items(list_), Names{W("C:\\d\\sub")});
  list_.Clear();
  EXPECT_EQ(FindDirFile(W("C:\\d\\*.*"), &list_, true), 3);
  list_.Clear();
  EXPECT_FALSE(SearchFile("secret.txt", W("C:\\d"), &list_, false, 0, ""));
}
#endif  // _WIN32

TEST_F(DirsTest, SearchFile3SelectsByExtensionList) {
  Put("d/a.TXT");
  Put("d/b.png");
  Put("d/c.jpg");
  Put("d/noext");
  Put("d/s/d.Png");
  const struct {
    std::string Exts;
    bool Recursive;
    Names Want;
  } cases[] = {
      {"*.txt", false, {W("C:\\d\\a.TXT")}},
      {"*.JPG;*.png", false, {W("C:\\d\\b.png"), W("C:\\d\\c.jpg")}},
      {"*.jpg;*.png", true, {W("C:\\d\\b.png"), W("C:\\d\\c.jpg"), W("C:\\d\\s\\d.Png")}},
      {"*", false, {W("C:\\d\\noext")}},
      {"*.txt; *.png", false, {W("C:\\d\\a.TXT")}},  // " *.png" keeps its blank
      {"   ", true, {}},
      {"", true, {}},
      {".txt", false, {}},
  };
  for (const auto& c : cases) {
    list_.Clear();
    list_.Add("kept");
    SearchFile3(W("C:\\d"), c.Exts, &list_, c.Recursive);
    Names want = c.Want;
    want.push_back("kept");
    EXPECT_EQ(Sorted(Items(list_)), Sorted(want)) << "'" << c.Exts << "'";
  }
}

TEST_F(DirsTest, FindDirFileCountsNonSystemFiles) {
  Put("d/a.log");
  Put("d/b.log");
  Put("d/sys.log");
  Put("d/c.txt");
  Mkdir("d/x.log");
  Put("d/x.log/y.log");
  Put("d/sub/z.log");
  SetAttr(W("C:\\d\\sys.log"), win::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(FindDirFile(W("C:\\d\\*.log"), &list_, false), 2);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({W("C:\\d\\a.log"), W("C:\\d\\b.log")}));
  list_.Clear();
  list_.Add("kept");
  EXPECT_EQ(FindDirFile(W("C:\\d\\*.log"), &list_, true), 4);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"kept", W("C:\\d\\a.log"), W("C:\\d\\b.log"),
                                          W("C:\\d\\x.log\\y.log"), W("C:\\d\\sub\\z.log")}));
  list_.Clear();
  EXPECT_EQ(FindDirFile(W("C:\\d"), ".txt", &list_, true), 1);
  EXPECT_EQ(Items(list_), Names{W("C:\\d\\c.txt")});
  list_.Clear();
  EXPECT_EQ(FindDirFile(W("C:\\d\\"), "", &list_, false), 3) << "an empty extension is .*";
  EXPECT_EQ(FindDirFile(W("C:\\missing\\*.log"), &list_, true), 0);
  // A drive-relative mask lists the drive's current folder, under names of the same form.
  ASSERT_TRUE(win::SetCurrentDirectoryA(W("C:\\d").c_str()));
  list_.Clear();
  EXPECT_EQ(FindDirFile(W("C:*.log"), &list_, true), 4);
  EXPECT_EQ(Sorted(Items(list_)),
            Sorted({W("C:a.log"), W("C:b.log"), W("C:x.log\\y.log"), W("C:sub\\z.log")}));
}

TEST_F(DirsTest, FindDirListsFoldersInPreOrder) {
  Mkdir("d/a/a1");
  Mkdir("d/b");
  Put("d/file");
  FindDir(W("C:\\d"), &list_, false, true);
  Names got = Items(list_);
  ASSERT_EQ(got.size(), 3u);
  const auto a = std::find(got.begin(), got.end(), "a");
  ASSERT_NE(a, got.end());
  ASSERT_NE(a + 1, got.end());
  EXPECT_EQ(*(a + 1), "a1") << "a folder's subfolders right after it";
  EXPECT_EQ(Sorted(got), Sorted({"a", "a1", "b"}));
  list_.Clear();
  FindDir(W("C:\\d\\"), &list_, true, false);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({W("C:\\d\\a"), W("C:\\d\\b")}));
  list_.Clear();
  FindDir(W("C:\\d"), &list_, true, true);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({W("C:\\d\\a"), W("C:\\d\\a\\a1"), W("C:\\d\\b")}));
}

TEST_F(DirsTest, IsEmptyDirectory) {
  EXPECT_EQ(IsEmptyDirectory(W("C:\\missing")), -1);
  Mkdir("d");
  EXPECT_EQ(IsEmptyDirectory(W("C:\\d")), 0);
  Mkdir("d/sub/deeper");
  EXPECT_EQ(IsEmptyDirectory(W("C:\\d\\")), 1);
  Put("d/sub/deeper/.hidden");
  EXPECT_EQ(IsEmptyDirectory(W("c:/D")), 2);
  fs::remove(drive_.Host("d/sub/deeper/.hidden"));
  Put("d/sub/sys");
  SetAttr(W("C:\\d\\sub\\sys"), win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(IsEmptyDirectory(W("C:\\d")), 2) << "hidden and system files count";
  fs::remove(drive_.Host("d/sub/sys"));
#ifndef _WIN32
  // Linux only: Wine 8.0 makes no symbolic links (CreateSymbolicLinkW makes nothing).
  Put("elsewhere/file");
  fs::create_directory_symlink(drive_.Host("elsewhere"), drive_.Host("d/link"));
  EXPECT_EQ(IsEmptyDirectory(W("C:\\d")), 2) << "a link counts as a file, unfollowed";
  fs::remove(drive_.Host("d/link"));
  fs::create_directory_symlink(drive_.Host("d"), drive_.Host("d/sub/loop"));
  EXPECT_EQ(IsEmptyDirectory(W("C:\\d")), 2);
#endif
  Put("afile");
  EXPECT_EQ(IsEmptyDirectory(W("C:\\afile")), -1);
}

#ifndef _WIN32
// Linux: the letters of the drive map (Windows has no drive map; its test follows).
TEST_F(DirsTest, GetDrivesAppendsMappedLettersInOrder) {
  const fs::path d = zuv::test::Sandbox::Root() / "second-drive";
  fs::create_directories(d);
  zuv::test::TempDrive both('C', "D=" + d.string() + ";Z=");
  list_.Add("kept");
  GetDrives(&list_);
  EXPECT_EQ(Items(list_), (Names{"kept", "C:\\", "D:\\"}));
}
#else
// Windows: the system's drive letters, as roots in order, among them the drive folder's.
TEST_F(DirsTest, GetDrivesAppendsTheSystemsLettersInOrder) {
  list_.Add("kept");
  GetDrives(&list_);
  const Names got = Items(list_);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], "kept");
  for (std::size_t i = 1; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), 3u) << got[i];
    EXPECT_TRUE(got[i][0] >= 'A' && got[i][0] <= 'Z' && got[i].substr(1) == ":\\") << got[i];
    if (i > 1) {
      EXPECT_LT(got[i - 1], got[i]);
    }
  }
  const std::string mine = drive_.Name("").substr(0, 1) + ":\\";
  EXPECT_NE(std::find(got.begin() + 1, got.end(), mine), got.end()) << mine;
}
#endif

// ---------------------------------------------------------------- SearchFile

class SearchFileTest : public DirsTest {
 protected:
  // C:\top.txt, C:\r\one.txt, C:\r\a\b\c (the start), C:\r\a\side\two.txt.
  void SetUp() override {
    Put("top.txt");
    Put("r/one.txt");
    Put("r/a/side/two.txt");
    Mkdir("r/a/b/c");
  }
  Names Find(const char* Name, bool Up, int32_t Levels, const std::string& Root,
             std::string Dir = {}) {
    if (Dir.empty()) Dir = W("C:\\r\\a\\b\\c");
    const bool found = SearchFile(Name, Dir, &list_, Up, Levels, Root);
    EXPECT_EQ(found, list_.Count() > 0);
    return Items(list_);
  }
};

TEST_F(SearchFileTest, DownwardOnlyWithoutUp) {
  Put("r/a/b/c/x/mine.txt");
  EXPECT_EQ(Find("mine.txt", false, 0, ""), Names{W("C:\\r\\a\\b\\c\\x\\mine.txt")});
  EXPECT_EQ(Find("top.txt", false, 0, ""), Names{});
  EXPECT_EQ(Find("*.txt", false, 5, W("C:\\r")), Names{W("C:\\r\\a\\b\\c\\x\\mine.txt")});
}

TEST_F(SearchFileTest, UpwardWalkAndItsBounds) {
  const struct {
    const char* Name;
    int32_t Levels;
    std::string Root;
    Names Want;
  } cases[] = {
      {"top.txt", 0, "", {W("C:\\top.txt")}},  // unbounded: up to the drive root
      {"TOP.TXT", 99, "", {W("C:\\top.txt")}},
      {"two.txt", 0, "", {W("C:\\r\\a\\side\\two.txt")}},  // a parent's other branch
      {"two.txt", 1, "", {}},                              // two levels up
      {"two.txt", 2, "", {W("C:\\r\\a\\side\\two.txt")}},
      {"two.txt", 0, W("C:\\r"), {}},                     // Levels 0 with a Root: no climbing
      {"one.txt", 9, W("C:\\r"), {W("C:\\r\\one.txt")}},  // climbs to the Root, which is searched
      {"top.txt", 9, W("C:\\r"), {}},                     // ... and never above it
      {"top.txt", 0, W("C:\\elsewhere"), {W("C:\\top.txt")}},   // a missing Root is ignored
      {"top.txt", 0, W("C:\\r\\a\\side"), {W("C:\\top.txt")}},  // so is one that is no ancestor
      {"*.txt", 0, "", {W("C:\\r\\a\\side\\two.txt")}},         // stops at the first level found
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.Name, true, c.Levels, c.Root), c.Want)
        << c.Name << " levels " << c.Levels << " root '" << c.Root << "'";
  }
}

TEST_F(SearchFileTest, MissingFolderClearsTheList) {
  list_.Add("old");
  EXPECT_FALSE(SearchFile("*", W("C:\\nowhere"), &list_, true, 0, ""));
  EXPECT_EQ(list_.Count(), 0);
  list_.Add("old");
  EXPECT_EQ(Find("top.txt", true, 0, "", W("C:\\r")), Names{W("C:\\top.txt")}) << "cleared first";
}

TEST_F(SearchFileTest, FromTheDriveRootAndWithForwardSlashes) {
  EXPECT_EQ(Find("one.txt", true, 0, "", W("C:\\")), Names{W("C:\\r\\one.txt")});
  EXPECT_EQ(Find("one.txt", false, 0, "", W("c:/R")), Names{W("c:/R\\one.txt")});
  // The slash is no separator of the path functions, so W("c:/r/a") has no parent to climb to.
  EXPECT_EQ(Find("one.txt", true, 0, "", W("c:/r/a")), Names{});
}

// ---------------------------------------------------------------- copying and moving

TEST_F(DirsTest, CopyFile2Dir) {
  Put("src/a.txt", "new");
  EXPECT_TRUE(CopyFile2Dir(W("C:\\src\\a.txt"), W("C:\\made\\on\\demand"), false));
  EXPECT_EQ(drive_.Get("made/on/demand/a.txt"), "new");
  Put("dst/a.txt", "old");
  EXPECT_FALSE(CopyFile2Dir(W("C:\\src\\a.txt"), W("C:\\dst\\"), true));
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
  EXPECT_TRUE(CopyFile2Dir(W("c:\\SRC\\A.TXT"), W("C:\\dst"), false))
      << "the existing target, in any case";
  EXPECT_EQ(drive_.Get("dst/a.txt"), "new");
  EXPECT_FALSE(CopyFile2Dir(W("C:\\src\\missing.txt"), W("C:\\dst"), false));
  EXPECT_FALSE(CopyFile2Dir(W("C:\\src"), W("C:\\dst"), false)) << "a folder is no file";
  EXPECT_FALSE(CopyFile2Dir(W("C:\\src\\a.txt"), "", false));
}

TEST_F(DirsTest, CopyDir2PathCopiesTheFolderUnderItsName) {
  Put("src/tree/a.txt", "a");
  Put("src/tree/sub/b.txt", "b");
  EXPECT_TRUE(CopyDir2Path(W("C:\\src\\tree\\"), W("C:\\dst\\new"), false, false));
  EXPECT_EQ(drive_.Get("dst/new/tree/a.txt"), "a");
  EXPECT_EQ(drive_.Get("dst/new/tree/sub/b.txt"), "b");
  Put("dst/new/tree/stale.txt");
  EXPECT_FALSE(CopyDir2Path(W("C:\\src\\tree"), W("C:\\dst\\new"), true, false));
  EXPECT_TRUE(Exists("dst/new/tree/stale.txt"));
  EXPECT_TRUE(CopyDir2Path(W("C:\\src\\tree"), W("C:\\dst\\new"), false, true));
  EXPECT_FALSE(Exists("dst/new/tree/stale.txt")) << "deleted first";
  EXPECT_EQ(drive_.Get("dst/new/tree/sub/b.txt"), "b");
  EXPECT_FALSE(CopyDir2Path(W("C:\\missing"), W("C:\\dst"), false, false));
  EXPECT_FALSE(CopyDir2Path(W("C:\\src\\tree"), "", false, false));
}

TEST_F(DirsTest, CopyingNeverDeletesTheSourceAsTheTarget) {
  Put("a/a/keep.txt", "k");
  // The target C:\a\a is the source itself; C:\a holds it.
  EXPECT_FALSE(CopyDir2Path(W("C:\\a\\a"), W("C:\\a"), false, true));
  EXPECT_FALSE(CopyDir2Path(W("C:\\A\\A"), W("c:\\"), false, true));
  EXPECT_FALSE(CopyDirAs(W("C:\\a\\a"), W("C:\\A"), false, true));
  EXPECT_FALSE(CopyDirAs(W("C:\\a\\a"), W("C:\\a\\a\\"), false, true));
  EXPECT_EQ(drive_.Get("a/a/keep.txt"), "k");
}

TEST_F(DirsTest, CopyDirAsCopiesTheContentsUnderTheNewName) {
  Put("src/a.txt", "a");
  Put("src/sub/b.txt", "b");
  Put("src/sub/deep/c.txt", "c");
  EXPECT_TRUE(CopyDirAs(W("C:\\src"), W("C:\\as\\copy"), false, false));
  EXPECT_EQ(drive_.Get("as/copy/a.txt"), "a");
  EXPECT_EQ(drive_.Get("as/copy/sub/deep/c.txt"), "c");
  Put("as/copy/stale.txt");
  EXPECT_FALSE(CopyDirAs(W("C:\\src"), W("C:\\as\\copy"), true, false));
  EXPECT_TRUE(CopyDirAs(W("C:\\src\\"), W("C:\\as\\copy\\"), false, false));
  EXPECT_TRUE(Exists("as/copy/stale.txt")) << "merged without deleting";
  EXPECT_TRUE(CopyDirAs(W("C:\\src"), W("C:\\as\\copy"), false, true));
  EXPECT_FALSE(Exists("as/copy/stale.txt"));
  Mkdir("empty");
  EXPECT_TRUE(CopyDirAs(W("C:\\empty"), W("C:\\empty2"), false, false));
  EXPECT_TRUE(fs::is_directory(drive_.Host("empty2")));
  EXPECT_FALSE(CopyDirAs(W("C:\\missing"), W("C:\\x"), false, false));
  EXPECT_FALSE(Exists("x"));
}

TEST_F(DirsTest, CopyDirAsStopsAtTheFirstFailure) {
  Put("src/a.txt", "new");
  Put("dst/a.txt", "old");
  SetAttr(W("C:\\dst\\a.txt"), win::FILE_ATTRIBUTE_READONLY);
  if (zuv::test::WineWritesReadOnlyFiles()) {
    // Wine run by root keeps read-only as the host's mode, which root's writes ignore: the copy
    // replaces the read-only file and succeeds. Linux and Windows refuse, as below.
    EXPECT_TRUE(CopyDirAs(W("C:\\src"), W("C:\\dst"), false, false));
    SetAttr(W("C:\\dst\\a.txt"), win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(drive_.Get("dst/a.txt"), "new");
    return;
  }
  EXPECT_FALSE(CopyDirAs(W("C:\\src"), W("C:\\dst"), false, false));
  SetAttr(W("C:\\dst\\a.txt"), win::FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
}

TEST_F(DirsTest, CopyDirFileCopiesAndMovesFilesAndFolders) {
  Put("src/a.txt", "a");
  Put("src/sys.bin", "s");
  Put("src/sub/b.txt", "b");
  SetAttr(W("C:\\src\\sys.bin"), win::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(CopyDirFile(W("C:\\src"), W("C:\\copy"), false));
  EXPECT_EQ(drive_.Get("copy/a.txt"), "a");
  EXPECT_EQ(drive_.Get("copy/sub/b.txt"), "b");
  EXPECT_FALSE(Exists("copy/sys.bin")) << "system files are skipped";
  EXPECT_TRUE(CopyDirFile(W("C:\\src\\"), W("C:\\copy\\"), false)) << "overwrites";

  EXPECT_TRUE(CopyDirFile(W("C:\\src"), W("C:\\moved"), true));
  EXPECT_EQ(drive_.Get("moved/a.txt"), "a");
  EXPECT_EQ(drive_.Get("moved/sub/b.txt"), "b");
  EXPECT_FALSE(Exists("src/a.txt"));
  EXPECT_FALSE(Exists("src/sub"));
  EXPECT_TRUE(Exists("src/sys.bin"));

  Put("src/a.txt", "again");
  EXPECT_FALSE(CopyDirFile(W("C:\\src"), W("C:\\moved"), true)) << "a move never overwrites";
  EXPECT_EQ(drive_.Get("moved/a.txt"), "a");
  Mkdir("empty");
  EXPECT_FALSE(CopyDirFile(W("C:\\empty"), W("C:\\out"), false)) << "nothing was copied";
  EXPECT_FALSE(CopyDirFile(W("C:\\missing"), W("C:\\out"), false));
  EXPECT_FALSE(CopyDirFile(W("C:\\src"), "", false));
}

// ---------------------------------------------------------------- deleting

TEST_F(DirsTest, DeldirDeletesForGoodOrToTheTrash) {
  Put("gone/a.txt");
  Put("gone/sub/b.txt");
  SetAttr(W("C:\\gone\\a.txt"), win::FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(deldir(W("C:\\gone\\"), false));
  EXPECT_FALSE(Exists("gone"));
  EXPECT_FALSE(deldir(W("C:\\gone"), false));

  Put("trashed/a.txt", "keep me");
  int asked = 0;
  win::SetShellConfirmation([&](const std::string&) {
    ++asked;
    return false;
  });
  EXPECT_FALSE(deldir(W("C:\\trashed"), true)) << "the user declined";
  EXPECT_TRUE(Exists("trashed/a.txt"));
  EXPECT_EQ(asked, 1);
  win::SetShellConfirmation({});
#ifndef _WIN32
  // Linux: the freedesktop trash of the Linux build. On Windows the Recycle Bin is the
  // system's (Wine's is the host user's own trash), which a test must not fill.
  EXPECT_TRUE(deldir(W("C:\\trashed"), true));
  EXPECT_FALSE(Exists("trashed"));
  const fs::path trash = win::TrashFolder();
  EXPECT_EQ(zuv::test::ReadHostFile(trash / "files" / "trashed" / "a.txt"), "keep me");
  EXPECT_TRUE(fs::exists(trash / "info" / "trashed.trashinfo"));
#endif
}

TEST_F(DirsTest, DeldirRefusesADriveRootAndKeepsLinkTargets) {
  Put("a.txt");
#ifndef _WIN32
  // Linux only: on Windows the drive roots are the system's own, which a test never offers
  // for deletion.
  EXPECT_FALSE(deldir("C:\\", false));
#endif
  // "C:" alone names the drive's current folder (Windows: the drive folder; Linux: the root).
  EXPECT_FALSE(deldir(W("C:"), false));
  EXPECT_TRUE(Exists("a.txt"));
#ifndef _WIN32
  // Linux only: Wine 8.0 makes no symbolic links (CreateSymbolicLinkW makes nothing).
  Put("outside/keep.txt");
  Put("tree/x.txt");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  EXPECT_TRUE(deldir(W("C:\\tree"), false));
  EXPECT_TRUE(Exists("outside/keep.txt"));
#endif
}

TEST_F(DirsTest, Deldir2Variants) {
  auto makeTree = [&] {
    Put("t/a.txt");
    Put("t/sub/b.txt");
    Put("t/sub/deep/c.txt");
    SetAttr(W("C:\\t\\sub\\b.txt"), win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
  };
  makeTree();
  EXPECT_TRUE(deldir2(W("C:\\t"), false, false));
  EXPECT_FALSE(Exists("t"));

  makeTree();
  EXPECT_TRUE(deldir2(W("C:\\t\\"), true, false));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t")));
  EXPECT_TRUE(fs::is_empty(drive_.Host("t")));

  makeTree();
  // KeepSubDirs: the files go, and the last step in sub is the emptied deep, whose walk
  // ends with a removed file, so every call succeeds.
  fs::remove_all(drive_.Host("t/sub/deep"));
  EXPECT_TRUE(deldir2(W("C:\\t"), true, true));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/sub")));
  EXPECT_FALSE(Exists("t/a.txt"));
  EXPECT_FALSE(Exists("t/sub/b.txt"));
}

TEST_F(DirsTest, Deldir2WithKeptFoldersFailsOnAnEmptyOne) {
  Mkdir("t/sub/deep");
  Mkdir("t/other");
  EXPECT_FALSE(deldir2(W("C:\\t"), true, true));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/sub/deep")));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/other")));
  Mkdir("e");
  EXPECT_FALSE(deldir2(W("C:\\e"), true, false)) << "nothing handled";
  EXPECT_TRUE(deldir2(W("C:\\e"), false, false));
  EXPECT_FALSE(deldir2(W("C:\\e"), false, false));
}

#ifndef _WIN32
// Linux only: Wine 8.0 makes no symbolic links (CreateSymbolicLinkW makes nothing).
TEST_F(DirsTest, Deldir2RemovesLinksNotTheirTargets) {
  Put("outside/keep.txt");
  Put("outside/file.txt");
  Put("t/x.txt");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("t/dirlink"));
  fs::create_symlink(drive_.Host("outside/file.txt"), drive_.Host("t/filelink"));
  SetAttr(W("C:\\outside\\file.txt"), win::FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(deldir2(W("C:\\t"), false, false));
  EXPECT_FALSE(Exists("t"));
  EXPECT_TRUE(Exists("outside/keep.txt"));
  EXPECT_TRUE(Exists("outside/file.txt"));
  EXPECT_EQ(
      win::GetFileAttributesA(W("C:\\outside\\file.txt").c_str()) & win::FILE_ATTRIBUTE_READONLY,
      win::FILE_ATTRIBUTE_READONLY)
      << "the target's attributes are left alone";
  SetAttr(W("C:\\outside\\file.txt"), win::FILE_ATTRIBUTE_NORMAL);
}

#endif  // _WIN32

#ifndef _WIN32
// Linux only: named pipes in a folder (mkfifo) and forked children are the host's.
// Every copy meets a named pipe in its source and ends with False, never blocking on it (each
// runs in a child with a time limit).
TEST_F(DirsTest, CopiesEndWithFalseOnANamedPipe) {
  Put("src/a.txt", "a");
  Put("src/sub/b.txt", "b");
  ASSERT_EQ(::mkfifo(drive_.Host("src/sub/pipe").c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(drive_.Host("lone").c_str(), 0600), 0);
  Mkdir("into");
  struct Case {
    const char* Name;
    std::function<bool()> Copy;
  };
  const std::vector<Case> cases = {
      {"CopyFileEx", [] { return CopyFileEx("C:\\lone", "C:\\into\\lone"); }},
      {"CopyFile2Dir", [] { return CopyFile2Dir("C:\\lone", "C:\\into", false); }},
      {"CopyDirAs", [] { return CopyDirAs("C:\\src", "C:\\as", false, false); }},
      {"CopyDir2Path", [] { return CopyDir2Path("C:\\src", "C:\\into", false, false); }},
      {"CopyDirFile", [] { return CopyDirFile("C:\\src\\sub", "C:\\flat", false); }},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zuv::test::RunInTimedChild([&] { return c.Copy() ? 1 : 0; }), 0) << c.Name;
  }
}

#endif  // _WIN32

#ifndef _WIN32
// Linux only: Wine 8.0 makes no symbolic links (CreateSymbolicLinkW makes nothing).
// Trees holding links are deleted whole: a link to nothing, and links to files of the same
// tree that the walk may delete before or after the link (names chosen so that the target
// comes first for one link and last for the other, whatever order the host lists them in).
TEST_F(DirsTest, Deldir2AndDeleteFileExRemoveDanglingLinks) {
  Put("t/a_target.txt");
  Put("t/z_target.txt");
  Put("t/sub/inner.txt");
  fs::create_symlink(drive_.Host("t/z_target.txt"), drive_.Host("t/a_link"));
  fs::create_symlink(drive_.Host("t/a_target.txt"), drive_.Host("t/z_link"));
  fs::create_symlink(drive_.Host("t/sub/inner.txt"), drive_.Host("t/m_link"));
  fs::create_symlink(drive_.Host("nowhere"), drive_.Host("t/sub/dangling"));
  EXPECT_TRUE(deldir2(W("C:\\t"), false, false));
  EXPECT_FALSE(Exists("t"));

  fs::create_directory(drive_.Host("d"));
  fs::create_symlink(drive_.Host("nowhere"), drive_.Host("d/dangling"));
  EXPECT_TRUE(DeleteFileEx(W("C:\\d\\dangling")));
  EXPECT_FALSE(Exists("d/dangling"));
}

#endif  // _WIN32

TEST_F(DirsTest, DosDelDirRemovesTheFolderInTheBackground) {
#ifndef _WIN32
  // Linux only: a Windows file name never holds a quote.
  Put("quoted\"name/x");
  DosDelDir("C:\\quoted\"name");
#endif
  Put("dos dir/sub/x.txt");
  DosDelDir(W("C:\\dos dir"));
  // Shell syntax in the name is part of the name, never run.
  Put("odd $(mkdir C_ran); name/x.txt");
  DosDelDir(W("C:\\odd $(mkdir C_ran); name"));
  // The interpreter takes & < > | between the quotes as part of the name.
  Put("R&D/sub/x.txt");
  DosDelDir(W("C:\\R&D"));
  for (int i = 0;
       i < 200 && (Exists("dos dir") || Exists("odd $(mkdir C_ran); name") || Exists("R&D")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(Exists("R&D"));
  EXPECT_FALSE(Exists("dos dir"));
  EXPECT_FALSE(Exists("odd $(mkdir C_ran); name"));
  EXPECT_FALSE(Exists("C_ran"));
  EXPECT_FALSE(fs::exists("C_ran"));
#ifndef _WIN32
  EXPECT_TRUE(Exists("quoted\"name/x")) << "a name with a quote starts nothing";
#endif
}

TEST_F(DirsTest, DelAndFreeTempFiles) {
  Put("t1.tmp");
  Put("t2.tmp");
  rtl::TStrings* files = new rtl::TStringList();
  files->Add(W("C:\\t1.tmp"));
  files->Add(W("C:\\missing.tmp"));
  files->Add(W("c:/T2.TMP"));
  DelAndFreeTempFiles(files);
  EXPECT_EQ(files, nullptr);
  EXPECT_FALSE(Exists("t1.tmp"));
  EXPECT_FALSE(Exists("t2.tmp"));
  DelAndFreeTempFiles(files);  // nothing to do
  EXPECT_EQ(files, nullptr);
}

}  // namespace
}  // namespace zuv::kelfunction
