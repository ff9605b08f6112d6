/*
 * Exercises the Win32-style file calls on a test folder: opening, reading, writing, moving the
 * pointer and closing, the error code a refusal leaves, and the two classes for reading and for
 * appending. Most tests prepare files from the host side through drive_, act through Windows
 * names, then look at the host file again, so the calls are not judged by their own answers alone.
 * The last error is state shared by the calls of a thread, so it is read before the next call can
 * overwrite it. Expectations branch where Linux, Windows and Wine differ.
 */
#include "zuvedazaro/platform/win/files/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win/files/testfolder.h"
#include "zuvedazaro/platform/win/files/attrib.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "support/filesizelimit.h"
#include "support/timedchild.h"
#endif
// Last: on Windows it brings the system's header, whose macros would clash with the library's.
#include "support/hostsystem.h"

namespace zuv::win {
namespace {

namespace fs = std::filesystem;

// Each test gets its own drive_, since gtest builds a new fixture object per test. N gives the
// Windows name for the calls under test, while drive_.Host, Put and Get take the relative name
// with forward slashes, so both sides reach the same file by different names.
class FilesTest : public ::testing::Test {
 protected:
  // The default Share matters on Windows, where a handle sharing only reading keeps a later open
  // for writing out until it is closed. HandleRightsAreChecked passes its own Share because it
  // holds a reader and a writer at once.
  HANDLE Open(const std::string& Name, DWORD Access, DWORD Disposition, DWORD Flags = 0,
              DWORD Share = FILE_SHARE_READ) {
    return CreateFileA(Name.c_str(), Access, Share, nullptr, Disposition, Flags, 0);
  }
  // The Windows name of Relative (given with backslashes) in the test's folder.
  std::string N(std::string_view Relative) const { return drive_.Name(Relative); }
  // Makes Relative read-only, or writable again.
  void SetReadOnly(std::string_view Relative, bool ReadOnly) {
    ASSERT_TRUE(SetFileAttributesA(N(Relative).c_str(),
                                   ReadOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL));
  }
  // Makes a single ReadFile call from the current file pointer and moves the pointer on. There is
  // room for 256 bytes, enough for the short contents used here; a longer rest would come back
  // cut.
  std::string ReadAll(HANDLE H) {
    std::string out(256, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(H, out.data(), static_cast<DWORD>(out.size()), &n, nullptr));
    out.resize(n);
    return out;
  }
  // A failing ASSERT returns from Write only, not from the calling test, which goes on with its
  // next statement.
  void Write(HANDLE H, std::string_view Text) {
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(H, Text.data(), static_cast<DWORD>(Text.size()), &n, nullptr));
    ASSERT_EQ(n, Text.size());
  }
  zuv::test::TestFolder drive_;
};

// One row per disposition and starting state; an existing file holds "old" before the open.
// LastError is checked after a successful open too, because CREATE_ALWAYS and OPEN_ALWAYS return a
// handle and still report ERROR_ALREADY_EXISTS when the file was there.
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
    // Puts every row in a known state, whatever the row before left; removing a missing file is no
    // error.
    fs::remove(drive_.Host("f.txt"));
    if (c.Exists) drive_.Put("f.txt", "old");
    // No row expects this value, so a successful open has to set ERROR_SUCCESS itself instead of
    // leaving the old code in place.
    SetLastError(12345);
    const HANDLE h = Open(N("f.txt"), GENERIC_READ | GENERIC_WRITE, c.Disposition);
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
  const HANDLE h = Open(N("New File.Txt"), GENERIC_WRITE, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(drive_.Host("New File.Txt")));
}

// Under Wine (8.0) three cases go otherwise than on Windows and Linux, all Wine faults: share
// bits beyond the three defined ones are ignored, TRUNCATE_EXISTING without write access opens
// the file and empties it, and a missing drive gives ERROR_FILE_NOT_FOUND instead of
// ERROR_PATH_NOT_FOUND.
TEST_F(FilesTest, OpenErrors) {
  drive_.Put("dir/file.txt", "x");
  const bool wine = zuv::test::UnderWine();
  // The valid dispositions run from 1 to 5, so the rows with 0 and 6 try the values just outside;
  // share 0x10 lies beyond the defined bits 1, 2 and 4. WineOpens marks the rows that Wine opens
  // instead of refusing, and defaults to false so that the others can leave it out.
  const struct {
    std::string Name;
    DWORD Access;
    DWORD Disposition;
    DWORD Share;
    DWORD Error;
    bool WineOpens = false;
  } cases[] = {
      {N("dir\\missing.txt"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_FILE_NOT_FOUND},
      {N("nodir\\file.txt"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
      {N("nodir\\file.txt"), GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_PATH_NOT_FOUND},
      {N("dir"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {N("dir"), GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_ACCESS_DENIED},
      {N(""), GENERIC_READ, OPEN_EXISTING, 0, ERROR_ACCESS_DENIED},
      {N("dir"), GENERIC_READ, CREATE_NEW, 0, ERROR_FILE_EXISTS},
      {N("dir\\file.txt\\"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
      {N("dir\\new\\"), GENERIC_WRITE, CREATE_ALWAYS, 0, ERROR_INVALID_NAME},
      {N("dir\\a?.txt"), GENERIC_READ, OPEN_EXISTING, 0, ERROR_INVALID_NAME},
      {N("dir\\file.txt"), GENERIC_READ, 0, 0, ERROR_INVALID_PARAMETER},
      {N("dir\\file.txt"), GENERIC_READ, 6, 0, ERROR_INVALID_PARAMETER},
      {N("dir\\file.txt"), GENERIC_READ, OPEN_EXISTING, 0x10, ERROR_INVALID_PARAMETER, true},
      {N("dir\\file.txt"), GENERIC_READ, TRUNCATE_EXISTING, 0, ERROR_INVALID_PARAMETER, true},
      {"Q:\\file.txt", GENERIC_READ, OPEN_EXISTING, 0,
       wine ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND},
      {"", GENERIC_READ, OPEN_EXISTING, 0, ERROR_PATH_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    const HANDLE h = CreateFileA(c.Name.c_str(), c.Access, c.Share, nullptr, c.Disposition, 0, 0);
    if (wine && c.WineOpens) {
      EXPECT_NE(h, INVALID_HANDLE_VALUE) << c.Name << " disposition " << c.Disposition;
      CloseHandle(h);
      continue;
    }
    EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.Name;
    EXPECT_EQ(GetLastError(), c.Error) << c.Name << " disposition " << c.Disposition;
  }
  // A refused open must leave the file as it was; under Wine the TRUNCATE_EXISTING row has emptied
  // it. The CREATE_ALWAYS row with the trailing backslash must not have made dir/new either.
  EXPECT_EQ(drive_.Get("dir/file.txt"), wine ? "" : "x");
  EXPECT_FALSE(fs::exists(drive_.Host("dir/new")));
}

// Linux and Windows refuse it; Wine lets root (as the tests run) open a read-only file for
// writing, replace and truncate it, as the host does for root.
TEST_F(FilesTest, ReadOnlyFilesRefuseWritingEvenForRoot) {
  drive_.Put("ro.txt", "keep");
  // No write bit remains for anyone. Root would pass the host's own permission check all the same,
  // so on Linux the refusals below cannot come from the host's open alone.
  fs::permissions(drive_.Host("ro.txt"), fs::perms::owner_read | fs::perms::group_read);
  const bool wine = zuv::test::UnderWine();
  for (const DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(0);
    // The file is called ro.txt, so the refusal also depends on finding it without regard to case.
    // On a case-sensitive host a lookup that missed it would let OPEN_ALWAYS create a second file
    // and return a handle.
    const HANDLE w = Open(N("RO.txt"), GENERIC_WRITE, disposition);
    if (wine) {
      EXPECT_NE(w, INVALID_HANDLE_VALUE) << disposition;
      CloseHandle(w);
      continue;
    }
    EXPECT_EQ(w, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << disposition;
  }
  if (wine) {
    // CREATE_ALWAYS and TRUNCATE_EXISTING went through and emptied the file, so the text is put
    // back for the read at the end of the test.
    EXPECT_EQ(drive_.Get("ro.txt"), "");
    drive_.Put("ro.txt", "keep");
    EXPECT_EQ(GetFileAttributesA(N("ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
              FILE_ATTRIBUTE_READONLY);
  } else {
    // CREATE_ALWAYS replaces the content whatever access is asked for, so a read-only file refuses
    // it even with GENERIC_READ.
    EXPECT_EQ(Open(N("ro.txt"), GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  }
  const HANDLE h = Open(N("ro.txt"), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadAll(h), "keep");
  CloseHandle(h);
}

TEST_F(FilesTest, ANewReadOnlyFileIsWritableThroughItsCreatingHandleOnly) {
  // The attribute given here binds later opens, not this handle, which keeps the write access it
  // was created with. That is how a read-only file can get its content at all without changing the
  // attribute afterwards.
  const HANDLE h = Open(N("new.txt"), GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Write(h, "abc");
  CloseHandle(h);
  EXPECT_EQ(drive_.Get("new.txt"), "abc");
  EXPECT_EQ(GetFileAttributesA(N("new.txt").c_str()) & FILE_ATTRIBUTE_READONLY,
            FILE_ATTRIBUTE_READONLY);
  const HANDLE again = Open(N("new.txt"), GENERIC_WRITE, OPEN_EXISTING);
  if (zuv::test::UnderWine()) {
    // Wine lets root open it for writing (see ReadOnlyFilesRefuseWritingEvenForRoot).
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
  } else {
    EXPECT_EQ(again, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  }
}

TEST_F(FilesTest, ReadWriteAndTheFilePointer) {
  const HANDLE h = Open(N("data.bin"), GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Write(h, "0123456789");
  // Ten bytes written leave the pointer at 10. Four back from the end is 6, and reading from there
  // gives the last four digits and puts the pointer at the end again.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  EXPECT_EQ(ReadAll(h), "6789");
  // Starts at 99 so that the zero below can only have been stored by ReadFile.
  DWORD n = 99;
  char c;
  EXPECT_TRUE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(n, 0u) << "reading at the end succeeds with no bytes";
  int64_t pos = 0;
  EXPECT_TRUE(SetFilePointerEx(h, 2, &pos, FILE_BEGIN));
  EXPECT_EQ(pos, 2);
  // The file is cut at the current pointer, which is why the move to 2 comes first; "01" is what
  // remains.
  EXPECT_TRUE(SetEndOfFile(h));
  // Starts at 7 to show that the high half is written even when the size fits in the low one.
  DWORD high = 7;
  EXPECT_EQ(GetFileSize(h, &high), 2u);
  EXPECT_EQ(high, 0u);
  // The move by itself leaves the size at 2. The one byte written at offset 20 makes it 21.
  EXPECT_TRUE(SetFilePointerEx(h, 20, nullptr, FILE_BEGIN));
  Write(h, "x");
  int64_t size = 0;
  EXPECT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size, 21) << "writing past the end fills the gap";
  EXPECT_TRUE(FlushFileBuffers(h));

  SetLastError(0);
  // The pointer stands at 21, so the target would be -79. The returned value could also be the low
  // half of a valid position, so the last error is what settles that the move failed.
  EXPECT_EQ(SetFilePointer(h, -100, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 21u) << "a failed move keeps the pointer";
  // The move methods are 0, 1 and 2 (FILE_BEGIN, FILE_CURRENT, FILE_END), so 3 is the first
  // invalid one.
  EXPECT_FALSE(SetFilePointerEx(h, 0, nullptr, 3));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The variable carries the high 32 bits in and takes those of the new position out: 1 and 5
  // together mean 4294967301.
  LONG hi = 1;  // 4 GB + 5: beyond what the low half alone can show
  EXPECT_EQ(SetFilePointer(h, 5, &hi, FILE_BEGIN), 5u);
  EXPECT_EQ(hi, 1);
  // Without a place for the high half this position cannot be reported, so even a move by 0 fails.
  // The same query with hi succeeds and returns both halves.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  hi = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &hi, FILE_CURRENT), 5u);
  EXPECT_EQ(hi, 1) << "the refused move left the pointer where it was";
  CloseHandle(h);
}

TEST_F(FilesTest, HandleRightsAreChecked) {
  drive_.Put("a.txt", "abc");
#ifdef _WIN32
  // Windows enforces share modes: a writer needs the reader to share writing.
  const HANDLE denied = Open(N("a.txt"), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(denied, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open(N("a.txt"), GENERIC_WRITE, OPEN_EXISTING, 0, FILE_SHARE_READ),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  CloseHandle(denied);
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
#else
  const DWORD share = FILE_SHARE_READ;
#endif
  // Rights belong to the handle, not to the file: r may only read and w may only write, although
  // the file itself allows both.
  const HANDLE r = Open(N("a.txt"), GENERIC_READ, OPEN_EXISTING, 0, share);
  const HANDLE w = Open(N("a.txt"), GENERIC_WRITE, OPEN_EXISTING, 0, share);
  ASSERT_NE(r, INVALID_HANDLE_VALUE);
  ASSERT_NE(w, INVALID_HANDLE_VALUE) << "share modes are not enforced on Linux";
  DWORD n = 0;
  char buf[4];
  EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(r));
  // A Wine fault: it reports ERROR_INVALID_PARAMETER here (Windows: ERROR_ACCESS_DENIED).
  EXPECT_EQ(GetLastError(), zuv::test::UnderWine() ? ERROR_INVALID_PARAMETER : ERROR_ACCESS_DENIED);
  EXPECT_FALSE(FlushFileBuffers(r));
  EXPECT_FALSE(ReadFile(w, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(r);
  CloseHandle(w);
  // SetEndOfFile is the call to watch here: r still stands at 0, so had it gone through, the file
  // would now be empty.
  EXPECT_EQ(drive_.Get("a.txt"), "abc");
}

TEST_F(FilesTest, AppendOnlyAccessWritesAtTheEnd) {
  drive_.Put("log.txt", "one\n");
  // FILE_APPEND_DATA is asked for without the general write right, and this is what ties the
  // handle to the end of the file.
  const HANDLE h = Open(N("log.txt"), FILE_APPEND_DATA, OPEN_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Had this move any effect on the write, "two" would replace "one" and the file would keep its
  // four bytes.
  SetFilePointer(h, 0, nullptr, FILE_BEGIN);
  Write(h, "two\n");
  CloseHandle(h);
  EXPECT_EQ(drive_.Get("log.txt"), "one\ntwo\n");
}

TEST_F(FilesTest, HandlesAreOpaqueAndCloseOnce) {
  drive_.Put("a.txt", "abc");
  const HANDLE h = Open(N("a.txt"), GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Zero is among the bad handles tried below, so a successful open must not return it.
  EXPECT_NE(h, 0);
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
#ifndef _WIN32
  // The Linux handle table never hands a value out twice; Windows reuses closed values.
  const HANDLE again = Open(N("a.txt"), GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(again, h) << "a closed value is not handed out again";
  CloseHandle(again);
#endif
  // Three kinds of bad handle: null, the value of a failed open, and one already closed. The last
  // stays stale here, because on Linux the reopened file got another value, and on Windows this
  // test has opened nothing since.
  for (const HANDLE bad : {HANDLE{0}, INVALID_HANDLE_VALUE, h}) {
    char c;
    DWORD n = 0;
    EXPECT_FALSE(ReadFile(bad, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
#ifdef _WIN32
    // On Windows INVALID_HANDLE_VALUE is also the pseudo handle of the current process, which
    // closing leaves open and reports as done.
    if (bad == INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(bad));
      continue;
    }
#endif
    EXPECT_FALSE(CloseHandle(bad));
  }
}

TEST_F(FilesTest, FoldersOpenOnlyForTheirMetadata) {
  fs::create_directories(drive_.Host("Folder"));
  // Access 0 asks for neither reading nor writing, and Windows needs FILE_FLAG_BACKUP_SEMANTICS to
  // open a folder at all. The rows for "dir" in OpenErrors leave the flag out and are refused.
  const HANDLE h = Open(N("folder"), 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  char c;
  DWORD n = 0;
  EXPECT_FALSE(ReadFile(h, &c, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  const HANDLE w = Open(N("folder"), GENERIC_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
#ifdef _WIN32
  // Windows opens a folder for writing its metadata (its times, say).
  EXPECT_NE(w, INVALID_HANDLE_VALUE);
  CloseHandle(w);
#else
  EXPECT_EQ(w, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
#endif
}

#ifndef _WIN32
// Host special files and the device table are the Linux side's: on Windows the system opens
// its own pipes and devices (DeviceNamesReachTheSystem).
TEST_F(FilesTest, HostSpecialFilesAreRefusedWithoutBlocking) {
  // Opening a FIFO for reading normally waits until a writer comes, and none does here, so a plain
  // open would hang the test rather than fail it.
  ASSERT_EQ(::mkfifo(drive_.Host("pipe").c_str(), 0666), 0);
  EXPECT_EQ(Open(N("pipe"), GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// Adds nothing to its base; it gives LookupHandleAs a type of its own to find behind the handle.
class DummyDevice : public KernelObject {};

TEST_F(FilesTest, DeviceNamesUseOnlyThePlatformTable) {
  SetLastError(0);
  EXPECT_EQ(Open("\\\\.\\PhysicalDrive0", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING),
            INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // CREATE_NEW is the telling disposition here: if the device name were taken for a path, it could
  // leave a new file behind.
  EXPECT_EQ(Open("\\\\.\\SMARTVSD", 0, CREATE_NEW), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::is_empty(drive_.Folder())) << "no host file was made";

  DWORD seenAccess = 0;
  // The lambda refers to the local seenAccess, so the entry has to go before the test ends;
  // registering nullptr under the same name does that below. The name is registered in mixed case
  // and opened in capitals, so the table must ignore case.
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
  // A folder handle gives ERROR_ACCESS_DENIED in the same place. A device handle is valid for
  // LookupHandleAs and CloseHandle, but to ReadFile it is no file handle.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(CloseHandle(h));
  RegisterDevice("SMARTVSD", nullptr);
  EXPECT_EQ(Open("\\\\.\\SMARTVSD", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}
#else
// "\\.\NUL" is the system's null device: it takes writes and keeps nothing, and the
// library's reader of disk files refuses it.
TEST_F(FilesTest, DeviceNamesReachTheSystem) {
  const HANDLE h = Open("\\\\.\\NUL", GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  Write(h, "gone");
  CloseHandle(h);
  EXPECT_TRUE(fs::is_empty(drive_.Folder())) << "no file was made";
  ReadOnlyFile f;
  EXPECT_FALSE(f.Open("\\\\.\\NUL"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}
#endif

TEST_F(FilesTest, ExistencePrimitives) {
  drive_.Put("Dir/File.txt", "x");
  // The file was put as Dir/File.txt; this spelling changes the case of the folder, the extension
  // and, in the next line, the drive letter.
  std::string lower = N("dir\\file.TXT");
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  EXPECT_TRUE(FileExistsWin(lower));
  EXPECT_FALSE(FileExistsWin(N("Dir")));
  // A trailing backslash is accepted for a folder. Each check also refuses the other kind: a
  // folder is no file, and a file is no folder.
  EXPECT_TRUE(DirectoryExistsWin(N("DIR\\")));
  EXPECT_FALSE(DirectoryExistsWin(N("Dir\\File.txt")));
  EXPECT_FALSE(FileExistsWin(N("none\\File.txt")));
  EXPECT_FALSE(FileExistsWin(""));
}

TEST(Errors, LastErrorIsPerThread) {
  // Only atomics between the steps: starting and joining a thread may set the last error of
  // the threads taking part (on Windows they do).
  std::atomic<int> step{0};
  // Starts at 1, so ERROR_SUCCESS afterwards shows that the new thread began with its own cleared
  // value.
  DWORD seen = 1;
  std::thread other([&] {
    while (step.load() != 1) std::this_thread::yield();
    seen = GetLastError();
    SetLastError(ERROR_DISK_FULL);
    step.store(2);
  });
  // The order makes sharing visible: this thread sets its code before the other reads, and reads
  // again only after the other has set its own. With one common value, seen would be
  // ERROR_ACCESS_DENIED and mine ERROR_DISK_FULL.
  SetLastError(ERROR_ACCESS_DENIED);
  step.store(1);
  while (step.load() != 2) std::this_thread::yield();
  const DWORD mine = GetLastError();
  other.join();
  EXPECT_EQ(seen, ERROR_SUCCESS);
  EXPECT_EQ(mine, ERROR_ACCESS_DENIED);
}

TEST(Errors, ErrnoMapsToWin32Codes) {
  // The mapping cannot be reversed, as EACCES, EPERM and EISDIR share one code. It also cannot
  // tell a missing file from a missing folder, since the host reports ENOENT for both; the
  // ERROR_PATH_NOT_FOUND that OpenErrors expects for a missing folder needs more than errno.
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
  // A code without a text yields its number after "Unknown", the prefix the two loops below look
  // for.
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
    // Runs through 0 to 139, so it also takes errno values that have no row in
    // ErrnoMapsToWin32Codes; they too must end at a code with a text.
    EXPECT_EQ(SysErrorMessage(ErrorFromErrno(e)).rfind("Unknown", 0), std::string::npos) << e;
  }
}

// The direct open of the spelled host path and the long way through CreateFileA give the same
// file and the same errors; special files are refused without blocking.
TEST_F(FilesTest, ReadOnlyFileOpensByTheSpelledPathOrTheLongWay) {
  drive_.Put("Dir/Data.bin", "0123456789");
#ifdef _WIN32
  std::string slashed = N("dir/data.bin");
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  const std::string names[] = {N("Dir\\Data.bin"), N("DIR\\DATA.BIN"), slashed};
#else
  ASSERT_EQ(::mkfifo(drive_.Host("pipe").c_str(), 0600), 0);
  // The first name matches the host's spelling and can be opened directly. The other two differ in
  // case or slashes, so on a case-sensitive host they have to go the long way.
  const std::string names[] = {N("Dir\\Data.bin"), "c:\\DIR\\DATA.BIN", "C:/dir/data.bin"};
#endif
  for (const std::string& name : names) {
    ReadOnlyFile f;
    ASSERT_TRUE(f.Open(name)) << name;
    EXPECT_EQ(f.Size(), 10) << name;
    char buf[8] = {};
    // Only four of the ten bytes lie beyond offset 6, so asking for eight gives a short count, not
    // an error. At offset 10 the count is 0, while -1 is kept for failure, such as a negative
    // offset.
    EXPECT_EQ(f.ReadAt(6, buf, sizeof buf), 4) << name;
    EXPECT_EQ(std::string(buf, 4), "6789") << name;
    EXPECT_EQ(f.ReadAt(10, buf, sizeof buf), 0) << name;
    EXPECT_EQ(f.ReadAt(-1, buf, 1), -1) << name;
  }
  struct Refused {
    std::string Name;
    DWORD Error;
  };
  for (const Refused& r : {Refused{N("Dir"), ERROR_ACCESS_DENIED},
                           Refused{N("missing.bin"), ERROR_FILE_NOT_FOUND},
                           Refused{N("nodir\\x.bin"), ERROR_PATH_NOT_FOUND},
                           Refused{N("bad|name"), ERROR_INVALID_NAME},
                           Refused{N("Dir\\Data.bin\\"), ERROR_INVALID_NAME}}) {
    ReadOnlyFile f;
    EXPECT_FALSE(f.Open(r.Name)) << r.Name;
    EXPECT_EQ(GetLastError(), r.Error) << r.Name;
    EXPECT_FALSE(f.IsOpen());
  }
#ifndef _WIN32
  // An open that waited on the FIFO would block the whole test run, hence the timed child. Its 0
  // means that the open was refused with the expected code.
  EXPECT_EQ(zuv::test::RunInTimedChild([] {
              ReadOnlyFile f;
              return !f.Open("C:\\pipe") && GetLastError() == ERROR_ACCESS_DENIED ? 0 : 1;
            }),
            0);
#endif
}

// Records are appended whole; a record the file cannot take is cut off again, and the next
// one starts where the last whole record ended.
TEST_F(FilesTest, AppendOnlyFileKeepsOnlyWholeRecords) {
  AppendOnlyFile log(N("app.log"));
  EXPECT_EQ(log.Append("one\n"), ERROR_SUCCESS);
  // An empty record succeeds and adds nothing, as the contents checked below confirm.
  EXPECT_EQ(log.Append(""), ERROR_SUCCESS);
#ifdef _WIN32
  EXPECT_EQ(log.Append("two\n"), ERROR_SUCCESS);
  EXPECT_EQ(log.Append("x\n"), ERROR_SUCCESS);
#else
  // A file-size limit is the host's (POSIX RLIMIT_FSIZE).
  {
    // The first two records fill 8 of the 10 bytes. "three\n" needs 6 more, so at most 2 of them
    // could be written, and those must be cut off again. "x\n" then fits exactly, which it would
    // not if a torn piece were still there. The block ends the limit before the later appends go
    // beyond 10 bytes.
    zuv::test::FileSizeLimit limit(10);
    if (!limit.Ok()) GTEST_FAIL() << "no file-size limit";
    EXPECT_EQ(log.Append("two\n"), ERROR_SUCCESS);
    EXPECT_EQ(log.Append("three\n"), ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(drive_.Get("app.log"), "one\ntwo\n");
    EXPECT_EQ(log.Append("x\n"), ERROR_SUCCESS);
  }
#endif
  EXPECT_EQ(drive_.Get("app.log"), "one\ntwo\nx\n");
  AppendOnlyFile folder(N("nowhere\\app.log"));
  // The error comes as the result of Append, and the missing folder is not created on the way.
  EXPECT_EQ(folder.Append("a"), ERROR_PATH_NOT_FOUND);
  fs::create_directory(drive_.Host("adir"));
  AppendOnlyFile dir(N("adir"));
  EXPECT_EQ(dir.Append("a"), ERROR_ACCESS_DENIED);
  // Made read-only between records: refused as CreateFileA refuses it (under Wine, which lets
  // root write it, taken).
  const bool wine = zuv::test::UnderWine();
  // The same log object goes on being used, so Append has to notice a change made between two
  // records and may not rely on what an earlier one found.
  fs::permissions(drive_.Host("app.log"), fs::perms::owner_read);
  EXPECT_EQ(log.Append("y\n"), wine ? ERROR_SUCCESS : ERROR_ACCESS_DENIED);
  fs::permissions(drive_.Host("app.log"), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(log.Append("y\n"), ERROR_SUCCESS);
  // Under Wine both "y" records were taken; elsewhere the first was refused and left no trace.
  EXPECT_EQ(drive_.Get("app.log"), wine ? "one\ntwo\nx\ny\ny\n" : "one\ntwo\nx\ny\n");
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
  // In the row "across pieces" the last 65536 bytes are the line feed and 65535 times y, so a
  // reader taking that much at a time meets the two halves of the terminator in different pieces.
  // In the last row 1100000 bytes exceed one MiB (1048576), so the terminator in front is out of
  // reach, and the file is ended instead of cut. A lone carriage return counts as part of the torn
  // record.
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
    AppendOnlyFile log(N("t.log"));
    EXPECT_EQ(log.CutTornTail("\r\n"), ERROR_SUCCESS) << c.Label;
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts on failure, here up to
    // more than a million characters each.
    EXPECT_TRUE(drive_.Get("t.log") == c.After) << c.Label;
  }
  // A missing file has no tail to cut, which counts as success, and the call must not create it.
  AppendOnlyFile missing(N("missing.log"));
  EXPECT_EQ(missing.CutTornTail("\r\n"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(drive_.Host("missing.log")));
}

}  // namespace
}  // namespace zuv::win
