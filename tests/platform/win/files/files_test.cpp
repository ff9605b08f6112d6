#include "zuvedazaro/platform/win/files/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "support/filesizelimit.h"
#include "support/tempdrive.h"
#include "support/timedchild.h"
#include "zuvedazaro/platform/win/files/drives.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  HANDLE Open(const char* Name, DWORD Access, DWORD Disposition, DWORD Flags = 0) {
    return CreateFileA(Name, Access, FILE_SHARE_READ, nullptr, Disposition, Flags, 0);
  }
  std::string ReadAll(HANDLE H) {
    std::string out(256, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(H, out.data(), static_cast<DWORD>(out.size()), &n, nullptr));
    out.resize(n);
    return out;
  }
  void Write(HANDLE H, std::string_view Text) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(H, Text.data(), static_cast<DWORD>(Text.size()), &n, nullptr));
    ASSERT_EQ(n, Text.size());
  }
  zuv::test::TempDrive drive_;
};

struct DispositionCase {
  DWORD Disposition;
  bool Exists;
  bool Opens;
  DWORD LastError;
  const char* ContentAfter;  // null: no file afterwards
};

TEST_F(FilesTest, EachDispositionOnExistingAndMissingFiles) {
  const DispositionCase cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "disposition " << c.Disposition << " exists " << c.Exists);
    fs::remove(drive_.Host("f.txt"));
    if (c.Exists) drive_.Put("f.txt", "old");
    SetLastError(12345);
    const HANDLE h = Open("C:\\f.txt", GENERIC_READ | GENERIC_WRITE, c.Disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.Opens);
    EXPECT_EQ(GetLastError(), c.LastError);
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
    }
    if (c.ContentAfter == nullptr) {
      EXPECT_FALSE(fs::exists(drive_.Host("f.txt")));
    } else {
      EXPECT_EQ(drive_.Get("f.txt"), c.ContentAfter);
    }
  }
  // A created file keeps the case it was given.
  const HANDLE h = Open("C:\\New File.Txt", GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(drive_.Host("New File.Txt")));
}

TEST_F(FilesTest, OpenErrors) {
  drive_.Put("dir/file.txt", "x");
  const struct {
    const char* Name;
    DWORD Access;
    DWORD Disposition;
    DWORD Share;
    DWORD Error;
  } cases[] = {
      {"C:\\dir\\missing.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {"C:\\nodir\\file.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"C:\\nodir\\file.txt", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {"C:\\dir", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\dir", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {"C:\\", GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {"C:\\dir", GENERIC_READ, CREATE_NEW, 0, ERROR_FILE_EXISTS},
      {"C:\\dir\\file.txt\\", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
      {"C:\\dir\\new\\", GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {"C:\\dir\\a?.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
      {"C:\\dir\\file.txt", GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
      {"C:\\dir\\file.txt", GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
      {"C:\\dir\\file.txt", GENERIC_READ, OPEN_EXISTING, 0x10, ERROR_INVALID_PARAMETER},
      {"C:\\dir\\file.txt", GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER},
      {"Q:\\file.txt", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(CreateFileA(c.Name, c.Access, c.Share, nullptr, c.Disposition, 0, 0),
              INVALID_HANDLE_VALUE)
        << c.Name;
    EXPECT_EQ(GetLastError(), c.Error) << c.Name << " disposition " << c.Disposition;
  }
  EXPECT_EQ(drive_.Get("dir/file.txt"), "x");
  EXPECT_FALSE(fs::exists(drive_.Host("dir/new")));
}

TEST_F(FilesTest, ReadOnlyFilesRefuseWritingEvenForRoot) {
  drive_.Put("ro.txt", "keep");
  fs::permissions(drive_.Host("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(0);
    EXPECT_EQ(Open("C:\\RO.txt", GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
  }
  EXPECT_EQ(Open("C:\\ro.txt", GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  const HANDLE h = Open("C:\\ro.txt", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "keep");
  CloseHandle(h);
}

TEST_F(FilesTest, ANewReadOnlyFileIsWritableThroughItsCreatingHandleOnly) {
  const HANDLE h = Open("C:\\new.txt", GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Write(h, "abc");
  CloseHandle(h);
  EXPECT_EQ(drive_.Get("new.txt"), "abc");
  EXPECT_EQ(Open("C:\\new.txt", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, ReadWriteAndTheFilePointer) {
  const HANDLE h = Open("C:\\data.bin", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Write(h, "0123456789");
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "6789");
  DWORD n = 99;
  char c;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u) << "reading at the end succeeds with no bytes";
  int64_t pos = 0;
  EXPECT_TRUE(SetFilePointerEx(h, 2, &pos, FILE_BEGIN));
  EXPECT_EQ(pos, 2);
  EXPECT_TRUE(SetEndOfFile(h));
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 2u);
  EXPECT_EQ(high, 0u);
  EXPECT_TRUE(SetFilePointerEx(h, 20, nullptr, FILE_BEGIN));
  Write(h, "x");
  int64_t size = 0;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size, 21) << "writing past the end fills the gap";
  EXPECT_TRUE(FlushFileBuffers(h));

  SetLastError(0);
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 21u) << "a failed move keeps the pointer";
  EXPECT_FALSE(SetFilePointerEx(h, 0, nullptr, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  LONG hi = 1;  // 4 GB + 5: beyond what the low half alone can show
  EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
  EXPECT_EQ(hi, 1);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  hi = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &hi, FILE_CURRENT), 5u);
  EXPECT_EQ(hi, 1) << "the refused move left the pointer where it was";
  CloseHandle(h);
}

TEST_F(FilesTest, HandleRightsAreChecked) {
  drive_.Put("a.txt", "abc");
  const HANDLE r = Open("C:\\a.txt", GENERIC_READ, OPEN_EXISTING);
  const HANDLE w = Open("C:\\a.txt", GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE) << "share modes are not enforced";
  DWORD n = 0;
  char buf[4];
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(r));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(r);
  CloseHandle(w);
  EXPECT_EQ(drive_.Get("a.txt"), "abc");
}

TEST_F(FilesTest, AppendOnlyAccessWritesAtTheEnd) {
  drive_.Put("log.txt", "one\n");
  const HANDLE h = Open("C:\\log.txt", FILE_APPEND_DATA, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  Write(h, "two\n");
  CloseHandle(h);
  EXPECT_EQ(drive_.Get("log.txt"), "one\ntwo\n");
}

TEST_F(FilesTest, HandlesAreOpaqueAndCloseOnce) {
  drive_.Put("a.txt", "abc");
  const HANDLE h = Open("C:\\a.txt", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(h, 0);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  const HANDLE again = Open("C:\\a.txt", GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(again, h) << "a closed value is not handed out again";
  CloseHandle(again);
  for (const HANDLE bad : {HANDLE{0}, INVALID_HANDLE_VALUE, h}) {
    char c;
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(bad, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(bad));
  }
}

TEST_F(FilesTest, FoldersOpenOnlyForTheirMetadata) {
  fs::create_directories(drive_.Host("Folder"));
  const HANDLE h = Open("C:\\folder", 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char c;
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  EXPECT_EQ(Open("C:\\folder", GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FilesTest, HostSpecialFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(::mkfifo(drive_.Host("pipe").c_str(), 0666), 0);
  EXPECT_EQ(Open("C:\\pipe", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

class DummyDevice : public KernelObject {};

TEST_F(FilesTest, DeviceNamesUseOnlyThePlatformTable) {
  SetLastError(0);
  EXPECT_EQ(Open("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Open("\\\\.\\SMARTVSD", 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::is_empty(drive_.Folder())) << "no host file was made";

  DWORD seenAccess = 0;
  RegisterDevice("SmartVsd", [&](DWORD Access) {
    seenAccess = Access;
    return std::make_shared<DummyDevice>();
  });
  const HANDLE h = Open("\\\\.\\SMARTVSD", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(seenAccess, GENERIC_READ);
  EXPECT_NE(LookupHandleAs<DummyDevice>(h), nullptr);
  char c;
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr)) << "a device is no file";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(h));
  RegisterDevice("SMARTVSD", nullptr);
  EXPECT_EQ(Open("\\\\.\\SMARTVSD", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, ExistencePrimitives) {
  drive_.Put("Dir/File.txt", "x");
  EXPECT_TRUE(FileExistsWin("c:\\dir\\file.TXT"));
  EXPECT_FALSE(FileExistsWin("C:\\Dir"));
  EXPECT_TRUE(DirectoryExistsWin("C:\\DIR\\"));
  EXPECT_FALSE(DirectoryExistsWin("C:\\Dir\\File.txt"));
  EXPECT_FALSE(FileExistsWin("C:\\none\\File.txt"));
  EXPECT_FALSE(FileExistsWin(""));
}

TEST(Errors, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD seen = 1;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_DISK_FULL);
  }).join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Errors, ErrnoMapsToWin32Codes) {
  const struct {
    int Errno;
    DWORD Code;
  } cases[] = {
      {0, ERROR_SUCCESS},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EISDIR, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE},
      {ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
      {EEXIST, ERROR_FILE_EXISTS},
      {EINVAL, ERROR_INVALID_PARAMETER},
      {ENOSPC, ERROR_DISK_FULL},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE},
      {EXDEV, ERROR_NOT_SAME_DEVICE},
      {EIO, ERROR_GEN_FAILURE},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorFromErrno(c.Errno), c.Code) << c.Errno;
}

TEST(Errors, SystemMessages) {
  EXPECT_EQ(SysErrorMessage(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified.");
  EXPECT_EQ(SysErrorMessage(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified.");
  EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Access is denied.");
  EXPECT_EQ(SysErrorMessage(ERROR_FILE_EXISTS), "The file exists.");
  EXPECT_EQ(SysErrorMessage(ERROR_ALREADY_EXISTS),
            "Cannot create a file when that file already exists.");
  EXPECT_EQ(SysErrorMessage(ERROR_INVALID_NAME),
            "The filename, directory name, or volume label syntax is incorrect.");
  EXPECT_EQ(SysErrorMessage(ERROR_SUCCESS), "The operation completed successfully.");
  EXPECT_EQ(SysErrorMessage(99999), "Unknown error (99999)");
  // Every code the layer's calls set has a text (the lookup relies on the table's order).
  for (DWORD code : {ERROR_SUCCESS,
                     ERROR_INVALID_FUNCTION,
                     ERROR_FILE_NOT_FOUND,
                     ERROR_PATH_NOT_FOUND,
                     ERROR_TOO_MANY_OPEN_FILES,
                     ERROR_ACCESS_DENIED,
                     ERROR_INVALID_HANDLE,
                     ERROR_NOT_ENOUGH_MEMORY,
                     ERROR_BAD_FORMAT,
                     ERROR_INVALID_DRIVE,
                     ERROR_NOT_SAME_DEVICE,
                     ERROR_NO_MORE_FILES,
                     ERROR_WRITE_PROTECT,
                     ERROR_GEN_FAILURE,
                     ERROR_SHARING_VIOLATION,
                     ERROR_HANDLE_EOF,
                     ERROR_NOT_SUPPORTED,
                     ERROR_FILE_EXISTS,
                     ERROR_INVALID_PARAMETER,
                     ERROR_BROKEN_PIPE,
                     ERROR_DISK_FULL,
                     ERROR_INSUFFICIENT_BUFFER,
                     ERROR_INVALID_NAME,
                     ERROR_MOD_NOT_FOUND,
                     ERROR_NEGATIVE_SEEK,
                     ERROR_DIR_NOT_EMPTY,
                     ERROR_BAD_PATHNAME,
                     ERROR_BUSY,
                     ERROR_ALREADY_EXISTS,
                     ERROR_BAD_EXE_FORMAT,
                     ERROR_FILENAME_EXCED_RANGE,
                     ERROR_FILE_TOO_LARGE,
                     ERROR_NO_DATA,
                     ERROR_MORE_DATA,
                     ERROR_NO_MORE_ITEMS,
                     ERROR_DIRECTORY,
                     ERROR_NOT_OWNER,
                     ERROR_MR_MID_NOT_FOUND,
                     ERROR_BADDB,
                     ERROR_REGISTRY_CORRUPT,
                     ERROR_REGISTRY_IO_FAILED,
                     ERROR_KEY_DELETED,
                     ERROR_NO_ASSOCIATION,
                     ERROR_UNABLE_TO_MOVE_REPLACEMENT, ERROR_CANCELLED,
                     ERROR_INVALID_WINDOW_HANDLE,
                     ERROR_CANNOT_FIND_WND_CLASS,
                     ERROR_CLASS_ALREADY_EXISTS,
                     ERROR_TIMEOUT,
                     ERROR_INVALID_DATATYPE,
                     ERROR_CANT_RESOLVE_FILENAME}) {
    EXPECT_EQ(SysErrorMessage(code).rfind("Unknown", 0), std::string::npos) << code;
  }
  EXPECT_EQ(SysErrorMessage(ERROR_NO_MORE_ITEMS), "No more data is available.");
  EXPECT_EQ(SysErrorMessage(ERROR_TIMEOUT),
            "This operation returned because the timeout period expired.");
  // Every code the errno mapping can produce has a text.
  for (int e = 0; e < 140; ++e) {
    EXPECT_EQ(SysErrorMessage(ErrorFromErrno(e)).rfind("Unknown", 0), std::string::npos) << e;
  }
}

// The direct open of the spelled host path and the long way through CreateFileA give the same
// file and the same errors; special files are refused without blocking.
TEST_F(FilesTest, ReadOnlyFileOpensByTheSpelledPathOrTheLongWay) {
  drive_.Put("Dir/Data.bin", "0123456789");
  ASSERT_EQ(::mkfifo(drive_.Host("pipe").c_str(), 0600), 0);
  for (const char* name : {"C:\\Dir\\Data.bin", "c:\\DIR\\DATA.BIN", "C:/dir/data.bin"}) {
    ReadOnlyFile f;
    ASSERT_TRUE(f.Open(name)) << name;
    EXPECT_EQ(f.Size(), 10) << name;
    char buf[8] = {};
    EXPECT_EQ(f.ReadAt(6, buf, sizeof buf), 4) << name;
    EXPECT_EQ(std::string(buf, 4), "6789") << name;
    EXPECT_EQ(f.ReadAt(10, buf, sizeof buf), 0) << name;
    EXPECT_EQ(f.ReadAt(-1, buf, 1), -1) << name;
  }
  struct Refused {
    const char* Name;
    DWORD Error;
  };
  for (const Refused& r : {Refused{"C:\\Dir", ERROR_ACCESS_DENIED},
                           Refused{"C:\\missing.bin", ERROR_FILE_NOT_FOUND},
                           Refused{"C:\\nodir\\x.bin", ERROR_PATH_NOT_FOUND},
                           Refused{"C:\\bad|name", ERROR_INVALID_NAME},
                           Refused{"C:\\Dir\\Data.bin\\", ERROR_INVALID_NAME}}) {
    ReadOnlyFile f;
    EXPECT_FALSE(f.Open(r.Name)) << r.Name;
    EXPECT_EQ(GetLastError(), r.Error) << r.Name;
    EXPECT_FALSE(f.IsOpen());
  }
  EXPECT_EQ(zuv::test::RunInTimedChild([] {
              ReadOnlyFile f;
              return !f.Open("C:\\pipe") && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
            }),
            0);
}

// Records are appended whole; a record the file cannot take is cut off again, and the next
// one starts where the last whole record ended.
TEST_F(FilesTest, AppendOnlyFileKeepsOnlyWholeRecords) {
  AppendOnlyFile log("C:\\app.log");
  EXPECT_EQ(log.Append("one\n"), ERROR_SUCCESS);
  EXPECT_EQ(log.Append(""), ERROR_SUCCESS);
  {
    zuv::test::FileSizeLimit limit(10);
    if (!limit.Ok()) GTEST_FAIL() << "no file-size limit";
    EXPECT_EQ(log.Append("two\n"), ERROR_SUCCESS);
    EXPECT_EQ(log.Append("three\n"), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(drive_.Get("app.log"), "one\ntwo\n");
    EXPECT_EQ(log.Append("x\n"), ERROR_SUCCESS);
  }
  EXPECT_EQ(drive_.Get("app.log"), "one\ntwo\nx\n");
  AppendOnlyFile folder("C:\\nowhere\\app.log");
  EXPECT_EQ(folder.Append("a"), ERROR_PATH_NOT_FOUND);
  fs::create_directory(drive_.Host("adir"));
  AppendOnlyFile dir("C:\\adir");
  EXPECT_EQ(dir.Append("a"), ERROR_ACCESS_DENIED);
  // Made read-only between records: refused as CreateFileA refuses it.
  fs::permissions(drive_.Host("app.log"), fs::perms::owner_read);
  EXPECT_EQ(log.Append("y\n"), ERROR_ACCESS_DENIED);
  fs::permissions(drive_.Host("app.log"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(log.Append("y\n"), ERROR_SUCCESS);
  EXPECT_EQ(drive_.Get("app.log"), "one\ntwo\nx\ny\n");
}


// What a writer that died mid-record may have left is cut back to the last whole record; a file
// without any terminator near its end is ended instead of cut.
TEST_F(FilesTest, CutTornTailKeepsWholeRecordsOnly) {
  const std::string big(200000, 'b');
  struct Case {
    const char* Label;
    std::string Before;
    std::string After;
  };
  const Case cases[] = {
      {"whole", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"torn", "a\r\nbro", "a\r\n"},
      {"torn after a carriage return", "a\r\nb\r", "a\r\n"},
      {"no terminator", "no end", "no end\r\n"},
      {"empty", "", ""},
      {"terminator far back", "a\r\n" + big, "a\r\n"},
      // The terminator straddles the boundary of two pieces read backwards.
      {"across pieces", std::string(65535 - 1, 'x') + "\r\n" + std::string(65535, 'y'),
       std::string(65535 - 1, 'x') + "\r\n"},
      {"nothing in the last MiB", "a\r\n" + std::string(1100000, 'z'),
       "a\r\n" + std::string(1100000, 'z') + "\r\n"},
  };
  for (const Case& c : cases) {
    drive_.Put("t.log", c.Before);
    AppendOnlyFile log("C:\\t.log");
    EXPECT_EQ(log.CutTornTail("\r\n"), ERROR_SUCCESS) << c.Label;
    EXPECT_TRUE(drive_.Get("t.log") == c.After) << c.Label;
  }
  AppendOnlyFile missing("C:\\missing.log");
  EXPECT_EQ(missing.CutTornTail("\r\n"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(drive_.Host("missing.log")));
}

}  // namespace
}  // namespace zuv::win
