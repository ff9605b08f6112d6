#include "zuvedazaro/platform/win/files/fileops.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "support/timedchild.h"
#include "zuvedazaro/platform/win/files/attrib.h"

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
};

TEST_F(FileOpsTest, CopyFileKeepsContentTimesAndAttributes) {
  drive_.Put("a.txt", "content");
  ASSERT_TRUE(SetFileAttributesA("C:\\a.txt", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
  const auto before = fs::last_write_time(drive_.Host("a.txt"));
  ASSERT_TRUE(CopyFileA("c:/A.TXT", "C:\\b.txt", TRUE));
  EXPECT_EQ(drive_.Get("b.txt"), "content");
  EXPECT_EQ(fs::last_write_time(drive_.Host("b.txt")), before);
  EXPECT_EQ(GetFileAttributesA("C:\\b.txt"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(Entries(""), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileOpsTest, CopyFileFailures) {
  drive_.Put("a.txt", "new");
  drive_.Put("old.txt", "old");
  drive_.Put("ro.txt", "ro");
  fs::create_directory(drive_.Host("dir"));
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  const struct {
    const char* From;
    const char* To;
    BOOL FailIfExists;
    DWORD Error;
  } cases[] = {
      {"C:\\a.txt", "C:\\old.txt", TRUE, ERROR_FILE_EXISTS},
      {"C:\\a.txt", "C:\\ro.txt", FALSE, ERROR_ACCESS_DENIED},
      {"C:\\a.txt", "C:\\dir", FALSE, ERROR_ACCESS_DENIED},
      {"C:\\dir", "C:\\copy", FALSE, ERROR_ACCESS_DENIED},
      {"C:\\a.txt", "c:\\A.TXT", FALSE, ERROR_SHARING_VIOLATION},
      {"C:\\missing.txt", "C:\\x.txt", FALSE, ERROR_FILE_NOT_FOUND},
      {"C:\\a.txt", "C:\\missing\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(c.From, c.To, c.FailIfExists)) << c.From << " -> " << c.To;
    EXPECT_EQ(GetLastError(), c.Error) << c.From << " -> " << c.To;
  }
  EXPECT_EQ(drive_.Get("old.txt"), "old");
  EXPECT_EQ(drive_.Get("ro.txt"), "ro");
  EXPECT_EQ(Entries(""), (std::vector<std::string>{"a.txt", "dir", "old.txt", "ro.txt"}))
      << "no temporary file is left";
  EXPECT_TRUE(CopyFileA("C:\\a.txt", "C:\\old.txt", FALSE));
  EXPECT_EQ(drive_.Get("old.txt"), "new");
}

TEST_F(FileOpsTest, MoveFileRenamesButNeverReplaces) {
  drive_.Put("a.txt", "a");
  drive_.Put("b.txt", "b");
  drive_.Put("dir/inner.txt", "i");
  EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\b.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileA("C:\\a.txt", "C:\\A.TXT")) << "a change of case";
  EXPECT_EQ(Entries(""), (std::vector<std::string>{"A.TXT", "b.txt", "dir"}));
  EXPECT_TRUE(MoveFileA("C:\\A.TXT", "C:\\dir\\moved.txt"));
  EXPECT_EQ(drive_.Get("dir/moved.txt"), "a");
  EXPECT_FALSE(MoveFileA("C:\\dir", "C:\\dir\\sub"));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(MoveFileA("C:\\dir", "C:\\renamed"));
  EXPECT_EQ(drive_.Get("renamed/inner.txt"), "i");
  EXPECT_FALSE(MoveFileA("C:\\missing", "C:\\x"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// The new contents take the old file's place and its permissions and attributes, so a private
// file stays private; failures leave both files as they were.
TEST_F(FileOpsTest, ReplaceFileKeepsTheReplacedFilesModeAndAttributes) {
  drive_.Put("secret.txt", "old");
  drive_.Put("new.tmp", "new");
  fs::permissions(drive_.Host("secret.txt"), fs::perms::owner_read | fs::perms::owner_write);
  fs::permissions(drive_.Host("new.tmp"), fs::perms(0644));
  ASSERT_TRUE(SetFileAttributesA("C:\\secret.txt", FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesA("C:\\new.tmp", FILE_ATTRIBUTE_SYSTEM));
  ASSERT_TRUE(ReplaceFileA("C:\\SECRET.TXT", "C:\\new.tmp", nullptr, 0, nullptr, nullptr));
  EXPECT_EQ(drive_.Get("secret.txt"), "new");
  EXPECT_FALSE(Exists("new.tmp"));
  EXPECT_EQ(fs::status(drive_.Host("secret.txt")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(GetFileAttributesA("C:\\secret.txt"), FILE_ATTRIBUTE_HIDDEN);

  struct Case {
    const char* replaced;
    const char* replacement;
    DWORD code;
  } cases[] = {
      {"C:\\missing.txt", "C:\\secret.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\secret.txt", "C:\\missing.tmp", ERROR_FILE_NOT_FOUND},
      {"C:\\dir", "C:\\secret.txt", ERROR_ACCESS_DENIED},
      {"C:\\ro.txt", "C:\\secret.txt", ERROR_ACCESS_DENIED},
  };
  drive_.Put("dir/inner.txt", "i");
  drive_.Put("ro.txt", "keep");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  for (const Case& c : cases) {
    EXPECT_FALSE(ReplaceFileA(c.replaced, c.replacement, nullptr, 0, nullptr, nullptr))
        << c.replaced;
    EXPECT_EQ(GetLastError(), c.code) << c.replaced;
  }
  EXPECT_FALSE(ReplaceFileA("C:\\secret.txt", "C:\\ro.txt", "C:\\backup", 0, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(drive_.Get("secret.txt"), "new");
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  EXPECT_EQ(drive_.Get("dir/inner.txt"), "i");
}

TEST_F(FileOpsTest, DeleteFileRefusesReadOnlyFilesAndFoldersAndLeavesLinkTargets) {
  drive_.Put("ro.txt", "");
  drive_.Put("target.txt", "t");
  fs::create_directory(drive_.Host("dir"));
  fs::create_symlink(drive_.Host("target.txt"), drive_.Host("link"));
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(DeleteFileA("C:\\ro.txt"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileA("C:\\dir"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileA("C:\\link"));
  EXPECT_FALSE(Exists("link"));
  EXPECT_EQ(drive_.Get("target.txt"), "t");
  EXPECT_FALSE(DeleteFileA("C:\\link"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileA("c:/RO.TXT"));
}

TEST_F(FileOpsTest, CreateAndRemoveFolders) {
  EXPECT_TRUE(CreateDirectoryA("C:\\New Folder", nullptr));
  EXPECT_EQ(Entries(""), std::vector<std::string>{"New Folder"}) << "keeps the given case";
  EXPECT_FALSE(CreateDirectoryA("c:\\new folder", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryA("C:\\missing\\sub", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(CreateDirectoryA("C:\\", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  drive_.Put("New Folder/x", "");
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryA("C:\\New Folder\\x"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(RemoveDirectoryA("C:\\"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  fs::create_directory_symlink(drive_.Host("New Folder"), drive_.Host("link"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\link")) << "the link goes, not its target";
  EXPECT_TRUE(Exists("New Folder/x"));
  fs::remove(drive_.Host("New Folder/x"));
  EXPECT_TRUE(RemoveDirectoryA("C:\\NEWFOL~1"));
  EXPECT_FALSE(Exists("New Folder"));
}

TEST_F(FileOpsTest, ShellCopyIntoAFolderOrAsTheNamedTarget) {
  drive_.Put("src/a.txt", "a");
  drive_.Put("src/sub/b.txt", "b");
  drive_.Put("src/c.log", "c");
  fs::create_directory_symlink("..", drive_.Host("src/sub/up"));
  fs::create_directory(drive_.Host("into"));
  EXPECT_EQ(Shell(FO_COPY, "C:\\src", "C:\\into", FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("into/src/sub/b.txt"), "b");
  EXPECT_TRUE(fs::is_symlink(drive_.Host("into/src/sub/up"))) << "a link is copied as a link";
  EXPECT_EQ(fs::read_symlink(drive_.Host("into/src/sub/up")), "..");
  EXPECT_EQ(Shell(FO_COPY, "C:\\src", "C:\\named", FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("named/a.txt"), "a");
  EXPECT_EQ(Shell(FO_COPY, "C:\\src\\*.txt", "C:\\txt", FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(Entries("txt"), std::vector<std::string>{"a.txt"});
}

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
  EXPECT_EQ(RunInTimedChild(copy("C:\\src\\pipe", "C:\\out.bin")), 1);
  EXPECT_EQ(RunInTimedChild(copy("C:\\pipelink", "C:\\out.bin")), 1) << "through a link too";
  EXPECT_FALSE(Exists("out.bin"));
  const int shell = RunInTimedChild([this] {
    return Shell(FO_COPY, "C:\\src", "C:\\copy", FOF_NOCONFIRMATION) ==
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
  EXPECT_EQ(RunInTimedChild(copy("C:\\sock", "C:\\out.bin")), 1);
  ::close(sock);
}

// A link whose target is gone is an entry of its own: it has the link's attributes and is
// deleted (the shell's delete of a tree takes it too); its target is never looked for.
TEST_F(FileOpsTest, ADanglingLinkIsAnEntryThatCanBeDeleted) {
  fs::create_directory(drive_.Host("t"));
  fs::create_symlink(drive_.Host("gone.txt"), drive_.Host("t/dangling"));
  fs::create_symlink(drive_.Host("gone.txt"), drive_.Host("t/.hidden"));
  EXPECT_EQ(GetFileAttributesA("C:\\t\\dangling"), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA("C:\\t\\DANGLING"), FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA("C:\\t\\.hidden"),
            FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA("C:\\t\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(CopyFileA("C:\\t\\dangling", "C:\\copy", FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(DeleteFileA("C:\\t\\dangling"));
  EXPECT_FALSE(Exists("t/dangling"));
  EXPECT_FALSE(Exists("gone.txt"));
  EXPECT_EQ(Shell(FO_DELETE, "C:\\t\\.hidden", "", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(Exists("t/.hidden"));
}

TEST_F(FileOpsTest, ShellOverwriteAsksUnlessTold) {
  drive_.Put("src/a.txt", "new");
  drive_.Put("dst/a.txt", "old");
  int asked = 0;
  SetShellConfirmation([&](const std::string&) {
    ++asked;
    return false;
  });
  SHFILEOPSTRUCTA op;
  EXPECT_EQ(Shell(FO_COPY, "C:\\src\\a.txt", "C:\\dst", 0, &op),
            static_cast<int32_t>(ERROR_CANCELLED));
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "old");
  EXPECT_EQ(Shell(FO_COPY, "C:\\src\\a.txt", "C:\\dst", FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(drive_.Get("dst/a.txt"), "new");
}

TEST_F(FileOpsTest, ShellMoveMergesFolders) {
  drive_.Put("src/sub/a.txt", "a");
  drive_.Put("dst/sub/b.txt", "b");
  EXPECT_EQ(Shell(FO_MOVE, "C:\\src\\sub", "C:\\dst", FOF_NOCONFIRMATION), 0);
  EXPECT_EQ(drive_.Get("dst/sub/a.txt"), "a");
  EXPECT_EQ(drive_.Get("dst/sub/b.txt"), "b");
  EXPECT_FALSE(Exists("src/sub"));
}

TEST_F(FileOpsTest, ShellRefusesImpossibleOperations) {
  drive_.Put("d/sub/x.txt", "x");
  EXPECT_EQ(Shell(FO_COPY, "C:\\d", "C:\\d\\sub", FOF_NOCONFIRMATION), DE_DESTSUBTREE);
  EXPECT_EQ(Shell(FO_MOVE, "C:\\d", "C:\\d", FOF_NOCONFIRMATION), DE_DESTSUBTREE);
  EXPECT_EQ(Shell(FO_COPY, "C:\\d\\sub\\x.txt", "C:\\d\\sub", FOF_NOCONFIRMATION), DE_SAMEFILE);
  EXPECT_EQ(Shell(FO_COPY, "C:\\missing", "C:\\d", FOF_NOCONFIRMATION),
            static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Shell(FO_COPY, "", "C:\\d", FOF_NOCONFIRMATION), DE_INVALIDFILES);
  EXPECT_EQ(Shell(FO_COPY, "C:\\d\\sub\\x.txt", "", FOF_NOCONFIRMATION), DE_INVALIDFILES);
  EXPECT_EQ(drive_.Get("d/sub/x.txt"), "x");
  EXPECT_EQ(Entries("d/sub"), std::vector<std::string>{"x.txt"});
}

TEST_F(FileOpsTest, ShellDeleteForGoodOrToTheTrash) {
  drive_.Put("gone/a.txt", "");
  drive_.Put("ro/b.txt", "");
  ASSERT_TRUE(SetFileAttributesA("C:\\ro\\b.txt", FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(Shell(FO_DELETE, "C:\\gone", "", FOF_NOCONFIRMATION), 0);
  EXPECT_FALSE(Exists("gone"));
  EXPECT_EQ(Shell(FO_DELETE, "C:\\ro", "", FOF_NOCONFIRMATION), 0) << "the shell deletes read-only";
  EXPECT_FALSE(Exists("ro"));

  std::vector<std::string> questions;
  SetShellConfirmation([&](const std::string& Q) {
    questions.push_back(Q);
    return true;
  });
  const fs::path trash = TrashFolder();
  for (int round = 0; round < 2; ++round) {
    drive_.Put("My Folder/x.txt", std::to_string(round));
    EXPECT_EQ(Shell(FO_DELETE, "C:\\My Folder", "", FOF_ALLOWUNDO), 0);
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
}

TEST_F(FileOpsTest, ShellDeleteDeclinedKeepsTheTree) {
  drive_.Put("keep/a.txt", "");
  SetShellConfirmation([](const std::string&) { return false; });
  SHFILEOPSTRUCTA op;
  EXPECT_EQ(Shell(FO_DELETE, "C:\\keep", "", 0, &op), static_cast<int32_t>(ERROR_CANCELLED));
  EXPECT_TRUE(op.fAnyOperationsAborted);
  EXPECT_TRUE(Exists("keep/a.txt"));
}

TEST_F(FileOpsTest, ShellDeleteRemovesLinksNotTargets) {
  drive_.Put("outside/keep.txt", "k");
  drive_.Put("tree/a.txt", "");
  fs::create_directory_symlink(drive_.Host("outside"), drive_.Host("tree/link"));
  EXPECT_EQ(Shell(FO_DELETE, "C:\\tree", "", FOF_NOCONFIRMATION), 0);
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
  EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(GetFileAttributesA("C:\\.dotted"), FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(GetFileAttributesA("C:\\dir"), FILE_ATTRIBUTE_DIRECTORY);

  ASSERT_TRUE(SetFileAttributesA("C:\\f.txt", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                                  FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(GetFileAttributesA("c:/F.TXT"), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                                FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE)
      << "bits other than the four are ignored";
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms(0444))
      << "read-only clears every write bit";
  ASSERT_TRUE(SetFileAttributesA("C:\\f.txt", FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(fs::status(host).permissions() & fs::perms::all, fs::perms(0644))
      << "clearing it gives the owner's write bit back";
  ASSERT_TRUE(SetFileAttributesA("C:\\f.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(GetFileAttributesA("C:\\f.txt"), FILE_ATTRIBUTE_NORMAL);

  EXPECT_EQ(GetFileAttributesA("C:\\missing.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributesA("C:\\missing\\x.txt"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributesA("C:\\missing.txt", FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FileOpsTest, LinksReportTheirTargetsAttributesAndTheReparseBit) {
  drive_.Put("target.txt", "");
  fs::create_directory(drive_.Host("dir"));
  ASSERT_TRUE(SetFileAttributesA("C:\\target.txt", FILE_ATTRIBUTE_HIDDEN));
  fs::create_symlink(drive_.Host("target.txt"), drive_.Host("link"));
  fs::create_directory_symlink(drive_.Host("dir"), drive_.Host("dirlink"));
  fs::create_symlink(drive_.Host("nowhere"), drive_.Host("dangling"));
  EXPECT_EQ(GetFileAttributesA("C:\\link"), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(GetFileAttributesA("C:\\dirlink"),
            FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
  EXPECT_EQ(HostAttributes(drive_.Host("dangling").string()), FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace
}  // namespace zuv::win
