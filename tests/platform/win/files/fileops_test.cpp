#include "zuvedazaro/platform/win/files/fileops.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#endif

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/win/files/fileattributes.h"
#include "support/hostsystem.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#ifndef _WIN32
#include "support/timedchild.h"
#endif
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/find.h"
#include "zuvedazaro/platform/win/files/shortnames.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SetShellConfirmation({});
    // Read-only entries must not keep the temporary drive from being removed.
    for (const auto& e : fs::recursive_directory_iterator(drive_.Folder())) {
      std::error_code ec;
      if (!e.is_symlink()) {
        fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::add, ec);
      }
    }
  }
  // The Windows name of a name relative to the test's folder, given with '/'; it lives as long
  // as the test.
  const char* N(std::string_view Rel) { return names_.emplace_back(drive_.Name(Rel)).c_str(); }
  bool Exists(std::string_view Rel) { return fs::exists(fs::symlink_status(drive_.Host(Rel))); }
  // Entries of a host folder, to see that nothing half-written is left beside a target.
  std::vector<std::string> Entries(std::string_view Rel) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(drive_.Host(Rel))) {
      out.push_back(e.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  int32_t Shell(uint32_t Func, const std::string& From, const std::string& To, uint16_t Flags,
                SHFILEOPSTRUCTA* Out = nullptr) {
    const std::string from = From + '\0';
    const std::string to = To + '\0';
    SHFILEOPSTRUCTA op;
    op.wFunc = Func;
    op.pFrom = from.c_str();
    op.pTo = To.empty() ? nullptr : to.c_str();
    op.fFlags = Flags;
    const int32_t r = SHFileOperationA(&op);
    if (Out != nullptr) *Out = op;
    return r;
  }
  zuv::test::TempDrive drive_;
  std::deque<std::string> names_;
};

using zuv::test::FileReports;

TEST_F(FileOpsTest, CopyFileKeepsContentTimesAndAttributes) {
  drive_.Put("a.txt", "content");
  ASSERT_TRUE(SetFileAttributesA(N("a.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  const auto before = fs::last_write_time(drive_.Host("a.txt"));
  ASSERT_TRUE(CopyFileA(N("A.TXT"), N("b.txt"), TRUE));
  EXPECT_EQ(drive_.Get("b.txt"), "content");
  EXPECT_EQ(fs::last_write_time(drive_.Host("b.txt")), before);
  EXPECT_EQ(GetFileAttributesA(N("b.txt")),
            FileReports(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Entries(""), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileOpsTest, CopyFileFailures) {
  drive_.Put("a.txt", "new");
  drive_.Put("old.txt", "old");
  drive_.Put("ro.txt", "ro");
  fs::create_directory(drive_.Host("dir"));
  ASSERT_TRUE(SetFileAttributesA(N("ro.txt"), FILE_ATTRIBUTE_READONLY));
  const struct {
    const char* From;
    const char* To;
    BOOL FailIfExists;
    DWORD Error;
  } cases[] = {
      {N("a.txt"), N("old.txt"), TRUE, ERROR_FILE_EXISTS},
      {N("a.txt"), N("dir"), FALSE, ERROR_ACCESS_DENIED},
      {N("dir"), N("copy"), FALSE, ERROR_ACCESS_DENIED},
      {N("a.txt"), N("A.TXT"), FALSE, ERROR_SHARING_VIOLATION},
      {N("missing.txt"), N("x.txt"), FALSE, ERROR_FILE_NOT_FOUND},
      {N("a.txt"), N("missing/x.txt"), FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(c.From, c.To, c.FailIfExists)) << c.From << " -> " << c.To;
    EXPECT_EQ(GetLastError(), c.Error) << c.From << " -> " << c.To;
  }
  EXPECT_EQ(drive_.Get("old.txt"), "old");
  EXPECT_EQ(Entries(""), (std::vector<std::string>{"a.txt", "dir", "old.txt", "ro.txt"}))
      << "no temporary file is left";
  if (!zuv::test::WineWritesReadOnlyFiles()) {
    EXPECT_FALSE(CopyFileA(N("a.txt"), N("ro.txt"), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(drive_.Get("ro.txt"), "ro");
  } else {
    // Wine run by root keeps read-only as the host's permission bits, which root is not held
    // to: the copy replaces the read-only file.
    EXPECT_TRUE(CopyFileA(N("a.txt"), N("ro.txt"), FALSE));
    EXPECT_EQ(drive_.Get("ro.txt"), "new");
  }
  EXPECT_TRUE(CopyFileA(N("a.txt"), N("old.txt"), FALSE));
  EXPECT_EQ(drive_.Get("old.txt"), "new");
}

TEST_F(FileOpsTest, MoveFileRenamesButNeverReplaces) {
  drive_.Put("a.txt", "a");
  drive_.Put("b.txt", "b");
  drive_.Put("dir/inner.txt", "i");
  EXPECT_FALSE(MoveFileA(N("a.txt"), N("b.txt")));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileA(N("a.txt"), N("A.TXT"))) << "a change of case";
  if (!zuv::test::UnderWine()) {
    EXPECT_EQ(Entries(""), (std::vector<std::string>{"A.TXT", "b.txt", "dir"}));
  } else {
    // Wine's MoveFileW takes the new name for the file itself and succeeds without renaming.
    EXPECT_EQ(Entries(""), (std::vector<std::string>{"a.txt", "b.txt", "dir"}));
  }
  EXPECT_TRUE(MoveFileA(N("A.TXT"), N("dir/moved.txt")));
  EXPECT_EQ(drive_.Get("dir/moved.txt"), "a");
  EXPECT_FALSE(MoveFileA(N("dir"), N("dir/sub")));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(MoveFileA(N("dir"), N("renamed")));
  EXPECT_EQ(drive_.Get("renamed/inner.txt"), "i");
  EXPECT_FALSE(MoveFileA(N("missing"), N("x")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The new contents take the old file's place and its permissions and attributes, so a private
// file stays private; failures leave both files as they were.
TEST_F(FileOpsTest, ReplaceFileKeepsTheReplacedFilesModeAndAttributes) {
  drive_.Put("secret.txt", "old");
  drive_.Put("new.tmp", "new");
#ifndef _WIN32
  fs::permissions(drive_.Host("secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(drive_.Host("new.tmp"), fs::perms(0644));
#endif
  ASSERT_TRUE(SetFileAttributesA(N("secret.txt"), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA(N("new.tmp"), FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(ReplaceFileA(N("SECRET.TXT"), N("new.tmp"), nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(drive_.Get("secret.txt"), "new");
  EXPECT_FALSE(Exists("new.tmp"));
#ifndef _WIN32
  EXPECT_EQ(fs::status(drive_.Host("secret.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
#endif
  // Wine's ReplaceFileW leaves the replacement's own attributes where Windows gives the result
  // the replaced file's.
  EXPECT_EQ(GetFileAttributesA(N("secret.txt")),
            FileReports(zuv::test::UnderWine() ? FILE_ATTRIBUTE_SYSTEM : FILE_ATTRIBUTE_HIDDEN));

  struct Case {
    const char* replaced;
    const char* replacement;
    DWORD code;
  } cases[] = {
      {N("missing.txt"), N("secret.txt"), ERROR_FILE_NOT_FOUND},
      {N("secret.txt"), N("missing.tmp"), ERROR_FILE_NOT_FOUND},
      {N("ro.txt"), N("secret.txt"), ERROR_ACCESS_DENIED},
      {N("dir"), N("secret.txt"), ERROR_ACCESS_DENIED},
  };
  drive_.Put("dir/inner.txt", "i");
  drive_.Put("ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA(N("ro.txt"), FILE_ATTRIBUTE_READONLY));
  for (const Case& c : cases) {
    if (zuv::test::UnderWine() && c.replaced == std::string(N("dir"))) {
      // Wine's ReplaceFileW does not refuse a folder: it puts the file in the folder's place.
      EXPECT_TRUE(ReplaceFileA(c.replaced, c.replacement, nullptr, 0, nullptr, nullptr));
      EXPECT_EQ(drive_.Get("dir"), "new");
      return;
    }
    EXPECT_FALSE(ReplaceFileA(c.replaced, c.replacement, nullptr, 0, nullptr, nullptr))
        << c.replaced;
    EXPECT_EQ(GetLastError(), c.code) << c.replaced;
  }
  EXPECT_FALSE(ReplaceFileA(N("secret.txt"), N("ro.txt"), N("backup"), 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(drive_.Get("secret.txt"), "new");
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  EXPECT_EQ(drive_.Get("dir/inner.txt"), "i");
}

TEST_F(FileOpsTest, DeleteFileRefusesReadOnlyFilesAndFoldersAndLeavesLinkTargets) {
  drive_.Put("ro.txt", "");
  drive_.Put("target.txt", "t");
  fs::create_directory(drive_.Host("dir"));
  ASSERT_TRUE(SetFileAttributesA(N("ro.txt"), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA(N("ro.txt")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA(N("dir")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
#ifndef _WIN32
  // Links are made on Linux only: Wine 8's CreateSymbolicLinkW makes none.
  fs::create_symlink(drive_.Host("target.txt"), drive_.Host("link"));
  EXPECT_TRUE(DeleteFileA(N("link")));
  EXPECT_FALSE(Exists("link"));
  EXPECT_EQ(drive_.Get("target.txt"), "t");
#endif
  EXPECT_FALSE(DeleteFileA(N("link")));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(SetFileAttributesA(N("ro.txt"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA(N("RO.TXT")));
}

TEST_F(FileOpsTest, CreateAndRemoveFolders) {
  EXPECT_TRUE(CreateDirectoryA(N("New Folder"), nullptr));
  EXPECT_EQ(Entries(""), std::vector<std::string>{"New Folder"}) << "keeps the given case";
  EXPECT_FALSE(CreateDirectoryA(N("new folder"), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA(N("missing/sub"), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryA(N(""), nullptr)) << "the test's folder exists";
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  drive_.Put("New Folder/x", "");
  EXPECT_FALSE(RemoveDirectoryA(N("New Folder")));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryA(N("New Folder/x")));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
#ifndef _WIN32
  // The root of a drive (the test's folder is one on Linux only) and links (Wine 8's
  // CreateSymbolicLinkW makes none).
  EXPECT_FALSE(RemoveDirectoryA(N("")));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  fs::create_directory_symlink(drive_.Host("New Folder"), drive_.Host("link"));
  EXPECT_TRUE(RemoveDirectoryA(N("link"))) << "the link goes, not its target";
  EXPECT_TRUE(Exists("New Folder/x"));
#endif
  fs::remove(drive_.Host("New Folder/x"));
  char alias[MAX_PATH];
  const DWORD n = GetShortPathNameA(N("New Folder"), alias, MAX_PATH);
  ASSERT_GT(n, 0u);
  ASSERT_NE(std::string(alias, n).find('~'), std::string::npos) << alias;
  EXPECT_TRUE(RemoveDirectoryA(alias)) << "by the short name";
  EXPECT_FALSE(Exists("New Folder"));
}

TEST_F(FileOpsTest, ShellCopyIntoAFolderOrAsTheNamedTarget) {
  drive_.Put("src/a.txt", "a");
  drive_.Put("src/sub/b.txt", "b");
  drive_.Put("src/c.log", "c");
#ifndef _WIN32
  fs::create_directory_symlink("..", drive_.Host("src/sub/up"));
#endif
  fs::create_directory(drive_.Host("into"));
  EXPECT_EQ(Shell(FO_COPY, N("src"), N("into"), FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("into/src/sub/b.txt"), "b");
#ifndef _WIN32
  EXPECT_TRUE(fs::is_symlink(drive_.Host("into/src/sub/up"))) << "a link is copied as a link";
  EXPECT_EQ(fs::read_symlink(drive_.Host("into/src/sub/up")), "..");
#endif
  EXPECT_EQ(Shell(FO_COPY, N("src"), N("named"), FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("named/a.txt"), "a");
  EXPECT_EQ(Shell(FO_COPY, N("src/*.txt"), N("txt"), FOF_NOCONFIRMATION), 0);
  if (!zuv::test::UnderWine()) {
    EXPECT_EQ(Entries("txt"), std::vector<std::string>{"a.txt"});
  } else {
    // Wine copies a pattern's single match as the missing target itself, where Windows makes
    // the folder for what the pattern matches.
    EXPECT_EQ(drive_.Get("txt"), "a");
  }
}

// Special files and links: the refusals of the Linux build's own copies (Windows has no fifos,
// and Wine 8's CreateSymbolicLinkW makes no links).
#ifndef _WIN32
// A fifo (or another special file) is refused at once, never opened with a blocking read: the
// copy runs in a child that would hang otherwise. The tree copy reports it and ends.
TEST_F(FileOpsTest, CopiesRefuseSpecialFilesWithoutBlocking) {
  drive_.Put("src/a.txt", "a");
  ASSERT_EQ(::mkfifo(drive_.Host("src/pipe").c_str(), 0600), 0);
  fs::create_symlink(drive_.Host("src/pipe"), drive_.Host("pipelink"));
  using zuv::test::RunInTimedChild;
  const auto copy = [](const char* From, const char* To) {
    return [=] {
      if (CopyFileA(From, To, FALSE)) return 0;
      return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 2;
    };
  };
  EXPECT_EQ(RunInTimedChild(copy(N("src/pipe"), N("out.bin"))), 1);
  EXPECT_EQ(RunInTimedChild(copy(N("pipelink"), N("out.bin"))), 1) << "through a link too";
  EXPECT_FALSE(Exists("out.bin"));
  const int shell = RunInTimedChild([this] {
    return Shell(FO_COPY, N("src"), N("copy"), FOF_NOCONFIRMATION) ==
                   static_cast<int32_t>(ERROR_ACCESS_DENIED)
               ? 1
               : 2;
  });
  EXPECT_EQ(shell, 1);
  // A socket is refused the same way.
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = drive_.Host("sock").string();
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::copy(path.begin(), path.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(RunInTimedChild(copy(N("sock"), N("out.bin"))), 1);
  ::close(sock);
}

// A link whose target is gone is an entry of its own: it has the link's attributes and is
// deleted (the shell's delete of a tree takes it too); its target is never looked for.
TEST_F(FileOpsTest, ADanglingLinkIsAnEntryThatCanBeDeleted) {
  fs::create_directory(drive_.Host("t"));
  fs::create_symlink(drive_.Host("gone.txt"), drive_.Host("t/dangling"));
  fs::create_symlink(drive_.Host("gone.txt"), drive_.Host("t/.hidden"));
  EXPECT_EQ(GetFileAttributesA(N("t/dangling")), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(N("t/DANGLING")), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(N("t/.hidden")),
            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(N("t/missing")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA(N("t/dangling"), N("copy"), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFileA(N("t/dangling")));
  EXPECT_FALSE(Exists("t/dangling"));
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_EQ(Shell(FO_DELETE, N("t/.hidden"), "", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(Exists("t/.hidden"));
}

#endif  // !_WIN32

TEST_F(FileOpsTest, ShellOverwriteAsksUnlessTold) {
  drive_.Put("src/a.txt", "new");
  drive_.Put("dst/a.txt", "old");
  int asked = 0;
  SetShellConfirmation([&](const std::string&) {
    ++asked;
    return false;
  });
  SHFILEOPSTRUCTA op;
  EXPECT_EQ(Shell(FO_COPY, N("src/a.txt"), N("dst"), 0, &op),
            static_cast<int32_t>(ERROR_CANCELLED));
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
  EXPECT_EQ(Shell(FO_COPY, N("src/a.txt"), N("dst"), FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "new");
}

TEST_F(FileOpsTest, ShellMoveMergesFolders) {
  drive_.Put("src/sub/a.txt", "a");
  drive_.Put("dst/sub/b.txt", "b");
  EXPECT_EQ(Shell(FO_MOVE, N("src/sub"), N("dst"), FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("dst/sub/b.txt"), "b");
  if (!zuv::test::UnderWine()) {
    EXPECT_EQ(drive_.Get("dst/sub/a.txt"), "a");
    EXPECT_FALSE(Exists("src/sub"));
  } else {
    // Wine's SHFileOperationW reports the move into an existing folder of the same name done
    // and moves nothing.
    EXPECT_EQ(drive_.Get("src/sub/a.txt"), "a");
    EXPECT_FALSE(Exists("dst/sub/a.txt"));
  }
}

TEST_F(FileOpsTest, ShellRefusesImpossibleOperations) {
  drive_.Put("d/sub/x.txt", "x");
  // Wine's SHFileOperationW reports these three done (and does nothing), and a missing source
  // as 0x402, the code older Windows gave for a bad name.
  const bool wine = zuv::test::UnderWine();
  EXPECT_EQ(Shell(FO_COPY, N("d"), N("d/sub"), FOF_NOCONFIRMATION), wine ? 0 : DE_DESTSUBTREE);
  EXPECT_EQ(Shell(FO_MOVE, N("d"), N("d"), FOF_NOCONFIRMATION), wine ? 0 : DE_DESTSUBTREE);
  EXPECT_EQ(Shell(FO_COPY, N("d/sub/x.txt"), N("d/sub"), FOF_NOCONFIRMATION),
            wine ? 0 : DE_SAMEFILE);
  EXPECT_EQ(Shell(FO_COPY, N("missing"), N("d"), FOF_NOCONFIRMATION),
            wine ? 0x402 : static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Shell(FO_COPY, "", N("d"), FOF_NOCONFIRMATION), DE_INVALIDFILES);
  EXPECT_EQ(Shell(FO_COPY, N("d/sub/x.txt"), "", FOF_NOCONFIRMATION), DE_INVALIDFILES);
  EXPECT_EQ(drive_.Get("d/sub/x.txt"), "x");
  EXPECT_EQ(Entries("d/sub"), std::vector<std::string>{"x.txt"});
}

TEST_F(FileOpsTest, ShellDeleteForGoodOrToTheTrash) {
  drive_.Put("gone/a.txt", "");
  drive_.Put("ro/b.txt", "");
  ASSERT_TRUE(SetFileAttributesA(N("ro/b.txt"), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Shell(FO_DELETE, N("gone"), "", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(Exists("gone"));
  EXPECT_EQ(Shell(FO_DELETE, N("ro"), "", FOF_NOCONFIRMATION), 0) << "the shell deletes read-only";
  EXPECT_FALSE(Exists("ro"));

#ifndef _WIN32
  // The freedesktop trash of the Linux build (on Windows the Recycle Bin is the system's, and
  // Wine's would be the host user's own trash).
  std::vector<std::string> questions;
  SetShellConfirmation([&](const std::string& Q) {
    questions.push_back(Q);
    return true;
  });
  const fs::path trash = TrashFolder();
  for (int round = 0; round < 2; ++round) {
    drive_.Put("My Folder/x.txt", std::to_string(round));
    EXPECT_EQ(Shell(FO_DELETE, N("My Folder"), "", FOF_ALLOWUNDO), 0);
    EXPECT_FALSE(Exists("My Folder"));
  }
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_NE(questions[0].find("Recycle Bin"), std::string::npos) << questions[0];
  std::ifstream first(trash / "files" / "My Folder" / "x.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "0");
  std::ifstream second(trash / "files" / "My Folder.2" / "x.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(second), {}), "1");
  std::ifstream info(trash / "info" / "My Folder.trashinfo");
  const std::string text(std::istreambuf_iterator<char>(info), {});
  EXPECT_EQ(text.rfind("[Trash Info]\nPath=", 0), 0u) << text;
  EXPECT_NE(text.find("/My%20Folder\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DeletionDate="), std::string::npos) << text;
#endif
}

TEST_F(FileOpsTest, ShellDeleteDeclinedKeepsTheTree) {
  drive_.Put("keep/a.txt", "");
  SetShellConfirmation([](const std::string&) { return false; });
  SHFILEOPSTRUCTA op;
  EXPECT_EQ(Shell(FO_DELETE, N("keep"), "", 0, &op), static_cast<int32_t>(ERROR_CANCELLED));
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_TRUE(Exists("keep/a.txt"));
}

// Links (Wine 8's CreateSymbolicLinkW makes none) and the attributes of the Linux build:
// permission bits, the extended attribute, dot names.
#ifndef _WIN32
TEST_F(FileOpsTest, ShellDeleteRemovesLinksNotTargets) {
  drive_.Put("outside/keep.txt", "k");
  drive_.Put("tree/a.txt", "");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  EXPECT_EQ(Shell(FO_DELETE, N("tree"), "", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(Exists("tree"));
  EXPECT_EQ(drive_.Get("outside/keep.txt"), "k");
}

// Attributes, which the copies and deletions above rely on: read-only is the owner's write
// permission, hidden, system and archive live in the extended attribute, dot names are hidden.
TEST_F(FileOpsTest, AttributesMapToPermissionsAndTheExtendedAttribute) {
  drive_.Put("f.txt", "");
  drive_.Put(".dotted", "");
  fs::create_directory(drive_.Host("dir"));
  const fs::path host = drive_.Host("f.txt");
  fs::permissions(host, fs::perms(0664));
  EXPECT_EQ(GetFileAttributesA(N("f.txt")), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA(N(".dotted")), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA(N("dir")), FILE_ATTRIBUTE_DIRECTORY);

  ASSERT_TRUE(SetFileAttributesA(N("f.txt"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                  FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA(N("F.TXT")), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)
      << "bits other than the four are ignored";
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms(0444))
      << "read-only clears every write bit";
  ASSERT_TRUE(SetFileAttributesA(N("f.txt"), FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA(N("f.txt")), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms(0644))
      << "clearing it gives the owner's write bit back";
  ASSERT_TRUE(SetFileAttributesA(N("f.txt"), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA(N("f.txt")), FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(GetFileAttributesA(N("missing.txt")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA(N("missing/x.txt")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesA(N("missing.txt"), FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOpsTest, LinksReportTheirTargetsAttributesAndTheReparseBit) {
  drive_.Put("target.txt", "");
  fs::create_directory(drive_.Host("dir"));
  ASSERT_TRUE(SetFileAttributesA(N("target.txt"), FILE_ATTRIBUTE_HIDDEN));
  fs::create_symlink(drive_.Host("target.txt"), drive_.Host("link"));
  fs::create_directory_symlink(drive_.Host("dir"), drive_.Host("dirlink"));
  fs::create_symlink(drive_.Host("nowhere"), drive_.Host("dangling"));
  EXPECT_EQ(GetFileAttributesA(N("link")), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA(N("dirlink")),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(HostAttributes(drive_.Host("dangling").string()), FILE_ATTRIBUTE_REPARSE_POINT);
}
#endif  // !_WIN32

}  // namespace
}  // namespace zuv::win
