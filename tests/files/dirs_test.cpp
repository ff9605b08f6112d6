#include "zuvedazaro/files/dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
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
#include "support/timedchild.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/files/fileops.h"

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
  void SetAttr(const char* Name, win::DWORD Attr) {
    ASSERT_TRUE(win::SetFileAttributesA(Name, Attr)) << Name;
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
  SearchFile2("C:\\d", "*.txt", &list_, false);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"kept", "C:\\d\\a.txt", "C:\\d\\B.TXT"}));

  list_.Clear();
  SearchFile2("C:\\d\\", "*.TXT", &list_, true);
  const Names got = Items(list_);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(Sorted({got[0], got[1]}), Sorted({"C:\\d\\a.txt", "C:\\d\\B.TXT"}));
  EXPECT_EQ(got[2], "C:\\d\\sub\\f.txt") << "a folder's files come before its subfolders";
  EXPECT_EQ(got[3], "C:\\d\\sub\\deep\\e.txt");
}

TEST_F(DirsTest, SearchFile2FindsInAnyCaseBySeparatorAndShortName) {
  Put("Data/Long Report.text");
  Put("Data/short.txt");
  SearchFile2("c:/DATA", "*.txt", &list_, false);
  EXPECT_EQ(Items(list_), Names{"c:/DATA\\short.txt"});
  list_.Clear();
  SearchFile2("C:\\data", "LONGRE~1.TEX", &list_, false);
  EXPECT_EQ(Items(list_), Names{"C:\\data\\Long Report.text"}) << "a plain name, by its alias";
  list_.Clear();
  SearchFile2("C:\\data", "*~1.TEX", &list_, false);
  EXPECT_EQ(Items(list_), Names{"C:\\data\\Long Report.text"}) << "a pattern, by the alias";
  list_.Clear();
  SearchFile2("C:\\DATA", "short.TXT", &list_, false);
  EXPECT_EQ(Items(list_), Names{"C:\\DATA\\short.txt"});
  list_.Clear();
  SearchFile2("C:\\missing", "*", &list_, true);
  EXPECT_EQ(list_.Count(), 0);
}

TEST_F(DirsTest, WalksSkipHiddenAndSystemFoldersButListTheirFiles) {
  Put("d/.hidden");
  Put("d/.git/inside.txt");
  Put("d/sys/inside.txt");
  Put("d/plain/inside.txt");
  SetAttr("C:\\d\\sys", win::FILE_ATTRIBUTE_SYSTEM);
  SearchFile2("C:\\d", "*", &list_, true);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"C:\\d\\.hidden", "C:\\d\\plain\\inside.txt"}));
}

TEST_F(DirsTest, WalksNeverFollowLinksAndCannotLoop) {
  Put("outside/secret.txt");
  Put("d/a.txt");
  Put("d/sub/b.txt");
  fs::create_directory_symlink(drive_.Host("d"), drive_.Host("d/sub/loop"));
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("d/out"));
  fs::create_symlink(drive_.Host("outside/secret.txt"), drive_.Host("d/filelink.txt"));
  fs::create_directory_symlink("..", drive_.Host("d/sub/up"));
  SearchFile2("C:\\d", "*.txt", &list_, true);
  EXPECT_EQ(Sorted(Items(list_)),
            Sorted({"C:\\d\\a.txt", "C:\\d\\filelink.txt", "C:\\d\\sub\\b.txt"}));
  list_.Clear();
  FindDir("C:\\d", &list_, true, true);
  EXPECT_EQ(Items(list_), Names{"C:\\d\\sub"});
  list_.Clear();
  EXPECT_EQ(FindDirFile("C:\\d\\*.*", &list_, true), 3);
  list_.Clear();
  EXPECT_FALSE(SearchFile("secret.txt", "C:\\d", &list_, false, 0, ""));
}

TEST_F(DirsTest, SearchFile3SelectsByExtensionList) {
  Put("d/a.TXT");
  Put("d/b.png");
  Put("d/c.jpg");
  Put("d/noext");
  Put("d/s/d.Png");
  const struct {
    const char* Exts;
    bool Recursive;
    Names Want;
  } cases[] = {
      {"*.txt", false, {"C:\\d\\a.TXT"}},
      {"*.JPG;*.png", false, {"C:\\d\\b.png", "C:\\d\\c.jpg"}},
      {"*.jpg;*.png", true, {"C:\\d\\b.png", "C:\\d\\c.jpg", "C:\\d\\s\\d.Png"}},
      {"*", false, {"C:\\d\\noext"}},
      {"*.txt; *.png", false, {"C:\\d\\a.TXT"}},  // " *.png" keeps its blank
      {"   ", true, {}},
      {"", true, {}},
      {".txt", false, {}},
  };
  for (const auto& c : cases) {
    list_.Clear();
    list_.Add("kept");
    SearchFile3("C:\\d", c.Exts, &list_, c.Recursive);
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
  SetAttr("C:\\d\\sys.log", win::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_EQ(FindDirFile("C:\\d\\*.log", &list_, false), 2);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"C:\\d\\a.log", "C:\\d\\b.log"}));
  list_.Clear();
  list_.Add("kept");
  EXPECT_EQ(FindDirFile("C:\\d\\*.log", &list_, true), 4);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"kept", "C:\\d\\a.log", "C:\\d\\b.log",
                                          "C:\\d\\x.log\\y.log", "C:\\d\\sub\\z.log"}));
  list_.Clear();
  EXPECT_EQ(FindDirFile("C:\\d", ".txt", &list_, true), 1);
  EXPECT_EQ(Items(list_), Names{"C:\\d\\c.txt"});
  list_.Clear();
  EXPECT_EQ(FindDirFile("C:\\d\\", "", &list_, false), 3) << "an empty extension is .*";
  EXPECT_EQ(FindDirFile("C:\\missing\\*.log", &list_, true), 0);
  // A drive-relative mask lists the drive's current folder, under names of the same form.
  ASSERT_TRUE(win::SetCurrentDirectoryA("C:\\d"));
  list_.Clear();
  EXPECT_EQ(FindDirFile("C:*.log", &list_, true), 4);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"C:a.log", "C:b.log", "C:x.log\\y.log", "C:sub\\z.log"}));
}

TEST_F(DirsTest, FindDirListsFoldersInPreOrder) {
  Mkdir("d/a/a1");
  Mkdir("d/b");
  Put("d/file");
  FindDir("C:\\d", &list_, false, true);
  Names got = Items(list_);
  ASSERT_EQ(got.size(), 3u);
  const auto a = std::find(got.begin(), got.end(), "a");
  ASSERT_NE(a, got.end());
  ASSERT_NE(a + 1, got.end());
  EXPECT_EQ(*(a + 1), "a1") << "a folder's subfolders right after it";
  EXPECT_EQ(Sorted(got), Sorted({"a", "a1", "b"}));
  list_.Clear();
  FindDir("C:\\d\\", &list_, true, false);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"C:\\d\\a", "C:\\d\\b"}));
  list_.Clear();
  FindDir("C:\\d", &list_, true, true);
  EXPECT_EQ(Sorted(Items(list_)), Sorted({"C:\\d\\a", "C:\\d\\a\\a1", "C:\\d\\b"}));
}

TEST_F(DirsTest, IsEmptyDirectory) {
  EXPECT_EQ(IsEmptyDirectory("C:\\missing"), -1);
  Mkdir("d");
  EXPECT_EQ(IsEmptyDirectory("C:\\d"), 0);
  Mkdir("d/sub/deeper");
  EXPECT_EQ(IsEmptyDirectory("C:\\d\\"), 1);
  Put("d/sub/deeper/.hidden");
  EXPECT_EQ(IsEmptyDirectory("c:/D"), 2);
  fs::remove(drive_.Host("d/sub/deeper/.hidden"));
  Put("d/sub/sys");
  SetAttr("C:\\d\\sub\\sys", win::FILE_ATTRIBUTE_SYSTEM | win::FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(IsEmptyDirectory("C:\\d"), 2) << "hidden and system files count";
  fs::remove(drive_.Host("d/sub/sys"));
  Put("elsewhere/file");
  fs::create_directory_symlink(drive_.Host("elsewhere"), drive_.Host("d/link"));
  EXPECT_EQ(IsEmptyDirectory("C:\\d"), 2) << "a link counts as a file, unfollowed";
  fs::remove(drive_.Host("d/link"));
  fs::create_directory_symlink(drive_.Host("d"), drive_.Host("d/sub/loop"));
  EXPECT_EQ(IsEmptyDirectory("C:\\d"), 2);
  Put("afile");
  EXPECT_EQ(IsEmptyDirectory("C:\\afile"), -1);
}

TEST_F(DirsTest, GetDrivesAppendsMappedLettersInOrder) {
  const fs::path d = zuv::test::Sandbox::Root() / "second-drive";
  fs::create_directories(d);
  zuv::test::TempDrive both('C', "D=" + d.string() + ";Z=");
  list_.Add("kept");
  GetDrives(&list_);
  EXPECT_EQ(Items(list_), (Names{"kept", "C:\\", "D:\\"}));
}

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
  Names Find(const char* Name, bool Up, int32_t Levels, const char* Root,
             const char* Dir = "C:\\r\\a\\b\\c") {
    const bool found = SearchFile(Name, Dir, &list_, Up, Levels, Root);
    EXPECT_EQ(found, list_.Count() > 0);
    return Items(list_);
  }
};

TEST_F(SearchFileTest, DownwardOnlyWithoutUp) {
  Put("r/a/b/c/x/mine.txt");
  EXPECT_EQ(Find("mine.txt", false, 0, ""), Names{"C:\\r\\a\\b\\c\\x\\mine.txt"});
  EXPECT_EQ(Find("top.txt", false, 0, ""), Names{});
  EXPECT_EQ(Find("*.txt", false, 5, "C:\\r"), Names{"C:\\r\\a\\b\\c\\x\\mine.txt"});
}

TEST_F(SearchFileTest, UpwardWalkAndItsBounds) {
  const struct {
    const char* Name;
    int32_t Levels;
    const char* Root;
    Names Want;
  } cases[] = {
      {"top.txt", 0, "", {"C:\\top.txt"}},  // unbounded: up to the drive root
      {"TOP.TXT", 99, "", {"C:\\top.txt"}},
      {"two.txt", 0, "", {"C:\\r\\a\\side\\two.txt"}},  // a parent's other branch
      {"two.txt", 1, "", {}},                           // two levels up
      {"two.txt", 2, "", {"C:\\r\\a\\side\\two.txt"}},
      {"two.txt", 0, "C:\\r", {}},                        // Levels 0 with a Root: no climbing
      {"one.txt", 9, "C:\\r", {"C:\\r\\one.txt"}},        // climbs to the Root, which is searched
      {"top.txt", 9, "C:\\r", {}},                        // ... and never above it
      {"top.txt", 0, "C:\\elsewhere", {"C:\\top.txt"}},   // a missing Root is ignored
      {"top.txt", 0, "C:\\r\\a\\side", {"C:\\top.txt"}},  // so is one that is no ancestor
      {"*.txt", 0, "", {"C:\\r\\a\\side\\two.txt"}},      // stops at the first level found
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Find(c.Name, true, c.Levels, c.Root), c.Want)
        << c.Name << " levels " << c.Levels << " root '" << c.Root << "'";
  }
}

TEST_F(SearchFileTest, MissingFolderClearsTheList) {
  list_.Add("old");
  EXPECT_FALSE(SearchFile("*", "C:\\nowhere", &list_, true, 0, ""));
  EXPECT_EQ(list_.Count(), 0);
  list_.Add("old");
  EXPECT_EQ(Find("top.txt", true, 0, "", "C:\\r"), Names{"C:\\top.txt"}) << "cleared first";
}

TEST_F(SearchFileTest, FromTheDriveRootAndWithForwardSlashes) {
  EXPECT_EQ(Find("one.txt", true, 0, "", "C:\\"), Names{"C:\\r\\one.txt"});
  EXPECT_EQ(Find("one.txt", false, 0, "", "c:/R"), Names{"c:/R\\one.txt"});
  // The slash is no separator of the path functions, so "c:/r/a" has no parent to climb to.
  EXPECT_EQ(Find("one.txt", true, 0, "", "c:/r/a"), Names{});
}

// ---------------------------------------------------------------- copying and moving

TEST_F(DirsTest, CopyFile2Dir) {
  Put("src/a.txt", "new");
  EXPECT_TRUE(CopyFile2Dir("C:\\src\\a.txt", "C:\\made\\on\\demand", false));
  EXPECT_EQ(drive_.Get("made/on/demand/a.txt"), "new");
  Put("dst/a.txt", "old");
  EXPECT_FALSE(CopyFile2Dir("C:\\src\\a.txt", "C:\\dst\\", true));
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
  EXPECT_TRUE(CopyFile2Dir("c:\\SRC\\A.TXT", "C:\\dst", false))
      << "the existing target, in any case";
  EXPECT_EQ(drive_.Get("dst/a.txt"), "new");
  EXPECT_FALSE(CopyFile2Dir("C:\\src\\missing.txt", "C:\\dst", false));
  EXPECT_FALSE(CopyFile2Dir("C:\\src", "C:\\dst", false)) << "a folder is no file";
  EXPECT_FALSE(CopyFile2Dir("C:\\src\\a.txt", "", false));
}

TEST_F(DirsTest, CopyDir2PathCopiesTheFolderUnderItsName) {
  Put("src/tree/a.txt", "a");
  Put("src/tree/sub/b.txt", "b");
  EXPECT_TRUE(CopyDir2Path("C:\\src\\tree\\", "C:\\dst\\new", false, false));
  EXPECT_EQ(drive_.Get("dst/new/tree/a.txt"), "a");
  EXPECT_EQ(drive_.Get("dst/new/tree/sub/b.txt"), "b");
  Put("dst/new/tree/stale.txt");
  EXPECT_FALSE(CopyDir2Path("C:\\src\\tree", "C:\\dst\\new", true, false));
  EXPECT_TRUE(Exists("dst/new/tree/stale.txt"));
  EXPECT_TRUE(CopyDir2Path("C:\\src\\tree", "C:\\dst\\new", false, true));
  EXPECT_FALSE(Exists("dst/new/tree/stale.txt")) << "deleted first";
  EXPECT_EQ(drive_.Get("dst/new/tree/sub/b.txt"), "b");
  EXPECT_FALSE(CopyDir2Path("C:\\missing", "C:\\dst", false, false));
  EXPECT_FALSE(CopyDir2Path("C:\\src\\tree", "", false, false));
}

TEST_F(DirsTest, CopyingNeverDeletesTheSourceAsTheTarget) {
  Put("a/a/keep.txt", "k");
  // The target C:\a\a is the source itself; C:\a holds it.
  EXPECT_FALSE(CopyDir2Path("C:\\a\\a", "C:\\a", false, true));
  EXPECT_FALSE(CopyDir2Path("C:\\A\\A", "c:\\", false, true));
  EXPECT_FALSE(CopyDirAs("C:\\a\\a", "C:\\A", false, true));
  EXPECT_FALSE(CopyDirAs("C:\\a\\a", "C:\\a\\a\\", false, true));
  EXPECT_EQ(drive_.Get("a/a/keep.txt"), "k");
}

TEST_F(DirsTest, CopyDirAsCopiesTheContentsUnderTheNewName) {
  Put("src/a.txt", "a");
  Put("src/sub/b.txt", "b");
  Put("src/sub/deep/c.txt", "c");
  EXPECT_TRUE(CopyDirAs("C:\\src", "C:\\as\\copy", false, false));
  EXPECT_EQ(drive_.Get("as/copy/a.txt"), "a");
  EXPECT_EQ(drive_.Get("as/copy/sub/deep/c.txt"), "c");
  Put("as/copy/stale.txt");
  EXPECT_FALSE(CopyDirAs("C:\\src", "C:\\as\\copy", true, false));
  EXPECT_TRUE(CopyDirAs("C:\\src\\", "C:\\as\\copy\\", false, false));
  EXPECT_TRUE(Exists("as/copy/stale.txt")) << "merged without deleting";
  EXPECT_TRUE(CopyDirAs("C:\\src", "C:\\as\\copy", false, true));
  EXPECT_FALSE(Exists("as/copy/stale.txt"));
  Mkdir("empty");
  EXPECT_TRUE(CopyDirAs("C:\\empty", "C:\\empty2", false, false));
  EXPECT_TRUE(fs::is_directory(drive_.Host("empty2")));
  EXPECT_FALSE(CopyDirAs("C:\\missing", "C:\\x", false, false));
  EXPECT_FALSE(Exists("x"));
}

TEST_F(DirsTest, CopyDirAsStopsAtTheFirstFailure) {
  Put("src/a.txt", "new");
  Put("dst/a.txt", "old");
  SetAttr("C:\\dst\\a.txt", win::FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(CopyDirAs("C:\\src", "C:\\dst", false, false));
  SetAttr("C:\\dst\\a.txt", win::FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
}

TEST_F(DirsTest, CopyDirFileCopiesAndMovesFilesAndFolders) {
  Put("src/a.txt", "a");
  Put("src/sys.bin", "s");
  Put("src/sub/b.txt", "b");
  SetAttr("C:\\src\\sys.bin", win::FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(CopyDirFile("C:\\src", "C:\\copy", false));
  EXPECT_EQ(drive_.Get("copy/a.txt"), "a");
  EXPECT_EQ(drive_.Get("copy/sub/b.txt"), "b");
  EXPECT_FALSE(Exists("copy/sys.bin")) << "system files are skipped";
  EXPECT_TRUE(CopyDirFile("C:\\src\\", "C:\\copy\\", false)) << "overwrites";

  EXPECT_TRUE(CopyDirFile("C:\\src", "C:\\moved", true));
  EXPECT_EQ(drive_.Get("moved/a.txt"), "a");
  EXPECT_EQ(drive_.Get("moved/sub/b.txt"), "b");
  EXPECT_FALSE(Exists("src/a.txt"));
  EXPECT_FALSE(Exists("src/sub"));
  EXPECT_TRUE(Exists("src/sys.bin"));

  Put("src/a.txt", "again");
  EXPECT_FALSE(CopyDirFile("C:\\src", "C:\\moved", true)) << "a move never overwrites";
  EXPECT_EQ(drive_.Get("moved/a.txt"), "a");
  Mkdir("empty");
  EXPECT_FALSE(CopyDirFile("C:\\empty", "C:\\out", false)) << "nothing was copied";
  EXPECT_FALSE(CopyDirFile("C:\\missing", "C:\\out", false));
  EXPECT_FALSE(CopyDirFile("C:\\src", "", false));
}

// ---------------------------------------------------------------- deleting

TEST_F(DirsTest, DeldirDeletesForGoodOrToTheTrash) {
  Put("gone/a.txt");
  Put("gone/sub/b.txt");
  SetAttr("C:\\gone\\a.txt", win::FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(deldir("C:\\gone\\", false));
  EXPECT_FALSE(Exists("gone"));
  EXPECT_FALSE(deldir("C:\\gone", false));

  Put("trashed/a.txt", "keep me");
  int asked = 0;
  win::SetShellConfirmation([&](const std::string&) {
    ++asked;
    return false;
  });
  EXPECT_FALSE(deldir("C:\\trashed", true)) << "the user declined";
  EXPECT_TRUE(Exists("trashed/a.txt"));
  EXPECT_EQ(asked, 1);
  win::SetShellConfirmation({});
  EXPECT_TRUE(deldir("C:\\trashed", true));
  EXPECT_FALSE(Exists("trashed"));
  const fs::path trash = win::TrashFolder();
  EXPECT_EQ(zuv::test::ReadHostFile(trash / "files" / "trashed" / "a.txt"), "keep me");
  EXPECT_TRUE(fs::exists(trash / "info" / "trashed.trashinfo"));
}

TEST_F(DirsTest, DeldirRefusesADriveRootAndKeepsLinkTargets) {
  Put("a.txt");
  EXPECT_FALSE(deldir("C:\\", false));
  EXPECT_FALSE(deldir("C:", false));
  EXPECT_TRUE(Exists("a.txt"));
  Put("outside/keep.txt");
  Put("tree/x.txt");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  EXPECT_TRUE(deldir("C:\\tree", false));
  EXPECT_TRUE(Exists("outside/keep.txt"));
}

TEST_F(DirsTest, Deldir2Variants) {
  auto makeTree = [&] {
    Put("t/a.txt");
    Put("t/sub/b.txt");
    Put("t/sub/deep/c.txt");
    SetAttr("C:\\t\\sub\\b.txt", win::FILE_ATTRIBUTE_READONLY | win::FILE_ATTRIBUTE_HIDDEN);
  };
  makeTree();
  EXPECT_TRUE(deldir2("C:\\t", false, false));
  EXPECT_FALSE(Exists("t"));

  makeTree();
  EXPECT_TRUE(deldir2("C:\\t\\", true, false));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t")));
  EXPECT_TRUE(fs::is_empty(drive_.Host("t")));

  makeTree();
  // KeepSubDirs: the files go, and the last step in sub is the emptied deep, whose walk
  // ends with a removed file, so every call succeeds.
  fs::remove_all(drive_.Host("t/sub/deep"));
  EXPECT_TRUE(deldir2("C:\\t", true, true));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/sub")));
  EXPECT_FALSE(Exists("t/a.txt"));
  EXPECT_FALSE(Exists("t/sub/b.txt"));
}

TEST_F(DirsTest, Deldir2WithKeptFoldersFailsOnAnEmptyOne) {
  Mkdir("t/sub/deep");
  Mkdir("t/other");
  EXPECT_FALSE(deldir2("C:\\t", true, true));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/sub/deep")));
  EXPECT_TRUE(fs::is_directory(drive_.Host("t/other")));
  Mkdir("e");
  EXPECT_FALSE(deldir2("C:\\e", true, false)) << "nothing handled";
  EXPECT_TRUE(deldir2("C:\\e", false, false));
  EXPECT_FALSE(deldir2("C:\\e", false, false));
}

TEST_F(DirsTest, Deldir2RemovesLinksNotTheirTargets) {
  Put("outside/keep.txt");
  Put("outside/file.txt");
  Put("t/x.txt");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("t/dirlink"));
  fs::create_symlink(drive_.Host("outside/file.txt"), drive_.Host("t/filelink"));
  SetAttr("C:\\outside\\file.txt", win::FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(deldir2("C:\\t", false, false));
  EXPECT_FALSE(Exists("t"));
  EXPECT_TRUE(Exists("outside/keep.txt"));
  EXPECT_TRUE(Exists("outside/file.txt"));
  EXPECT_EQ(win::GetFileAttributesA("C:\\outside\\file.txt") & win::FILE_ATTRIBUTE_READONLY,
            win::FILE_ATTRIBUTE_READONLY)
      << "the target's attributes are left alone";
  SetAttr("C:\\outside\\file.txt", win::FILE_ATTRIBUTE_NORMAL);
}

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
  EXPECT_TRUE(deldir2("C:\\t", false, false));
  EXPECT_FALSE(Exists("t"));

  fs::create_directory(drive_.Host("d"));
  fs::create_symlink(drive_.Host("nowhere"), drive_.Host("d/dangling"));
  EXPECT_TRUE(DeleteFileEx("C:\\d\\dangling"));
  EXPECT_FALSE(Exists("d/dangling"));
}

TEST_F(DirsTest, DosDelDirRemovesTheFolderInTheBackground) {
  Put("quoted\"name/x");
  DosDelDir("C:\\quoted\"name");
  Put("dos dir/sub/x.txt");
  DosDelDir("C:\\dos dir");
  // Shell syntax in the name is part of the name, never run.
  Put("odd $(mkdir C_ran); name/x.txt");
  DosDelDir("C:\\odd $(mkdir C_ran); name");
  // The interpreter takes & < > | between the quotes as part of the name.
  Put("R&D/sub/x.txt");
  DosDelDir("C:\\R&D");
  for (int i = 0; i < 200 && (Exists("dos dir") || Exists("odd $(mkdir C_ran); name") ||
                              Exists("R&D"));
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(Exists("R&D"));
  EXPECT_FALSE(Exists("dos dir"));
  EXPECT_FALSE(Exists("odd $(mkdir C_ran); name"));
  EXPECT_FALSE(Exists("C_ran"));
  EXPECT_FALSE(fs::exists("C_ran"));
  EXPECT_TRUE(Exists("quoted\"name/x")) << "a name with a quote starts nothing";
}

TEST_F(DirsTest, DelAndFreeTempFiles) {
  Put("t1.tmp");
  Put("t2.tmp");
  rtl::TStrings* files = new rtl::TStringList();
  files->Add("C:\\t1.tmp");
  files->Add("C:\\missing.tmp");
  files->Add("c:/T2.TMP");
  DelAndFreeTempFiles(files);
  EXPECT_EQ(files, nullptr);
  EXPECT_FALSE(Exists("t1.tmp"));
  EXPECT_FALSE(Exists("t2.tmp"));
  DelAndFreeTempFiles(files);  // nothing to do
  EXPECT_EQ(files, nullptr);
}

}  // namespace
}  // namespace zuv::kelfunction
