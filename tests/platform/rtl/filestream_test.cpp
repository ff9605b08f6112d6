/*
 * Checks the file, handle, memory and replace streams against real files: what ends up on disk,
 * what the calls return, and which exception and message a refusal gives. The tests name files
 * through N or n for the streams and read the outcome back through drive_, so a stream is not
 * judged by its own reading alone. Many writers stand in an inner block, because their handle has
 * to be closed before the content is checked from outside. Some expectations split where Wine
 * behaves differently from Windows and Linux.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <string>

#ifndef _WIN32
#include "support/filesizelimit.h"
#endif
#include "support/raises.h"
#include "support/symlinks.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#include "support/hostsystem.h"
#include "support/leftovers.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::rtl {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for every TEST_F, so drive_ is made anew for each test
// and no test may count on files from another.
class FileStreamTest : public ::testing::Test {
 protected:
  // Opens the file and returns the message of the E that the constructor raises. E cannot be
  // deduced and has to be named by the caller; an exception of another type passes through and
  // fails the test. The stream lives only inside the try, so a successful open is closed again at
  // once, but its effect on the file, such as fmCreate emptying it, stays.
  template <class E>
  std::string MessageOf(const AnsiString& Name, uint16_t Mode) {
    try {
      TFileStream s(Name, Mode);
    } catch (const E& e) {
      return e.Message();
    }
    return "no exception";
  }
  // The Windows name of a file in the drive folder ("C:\\a.txt" on Linux), and the same with
  // a small drive letter, a spelling that reaches the same file.
  std::string N(std::string_view Rel) const { return drive_.Name(Rel); }
  std::string n(std::string_view Rel) const {
    std::string name = drive_.Name(Rel);
    // tolower is undefined for negative values other than EOF, hence the step through unsigned
    // char.
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
  }
  // Without a perm_options argument fs::permissions replaces the whole mode, so naming only read
  // bits takes the write permission away.
  void MakeReadOnly(std::string_view Rel) {
    fs::permissions(drive_.Host(Rel), fs::perms::owner_read | fs::perms::group_read);
  }
  // Name gives the spelling the streams take, Host the path for std::filesystem. The two are not
  // interchangeable on Linux, where "C:\\a.txt" is no host path.
  zuv::test::TempDrive drive_;
};

TEST_F(FileStreamTest, CreateWriteThenReadBack) {
  {
    TFileStream out(N("Data.bin"), fmCreate);
    out.WriteBuffer("hello world", 11);
    EXPECT_EQ(out.Size(), 11);
    EXPECT_EQ(out.FileName(), N("Data.bin"));
  }
  // Both the drive letter and the letters of the name differ in case from the name used at
  // creation, and the same file must still be found.
  TFileStream in(n("DATA.BIN"), fmOpenRead | fmShareDenyNone);
  char buf[16] = {};
  EXPECT_EQ(in.Seek(6, soBeginning), 6);
  // Only 11 - 6 = 5 bytes are left after the seek, so a request for 16 returns 5 without an error.
  // The rest of buf stays zero and ends the string for the next check.
  EXPECT_EQ(in.Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "world");
  EXPECT_EQ(in.Position(), 11);
  EXPECT_EQ(in.Write("x", 1), 0) << "a read-only stream writes nothing";
  // Write reports the refusal as a count of 0, whereas WriteBuffer must move the full count and so
  // raises.
  EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError);
  EXPECT_EQ(in.Seek(-1, soBeginning), -1);
}

TEST_F(FileStreamTest, FmCreateReplacesAnExistingFile) {
  // The old content is longer than the new, so a create that only overwrote would leave "new"
  // followed by the old tail.
  drive_.Put("a.txt", "a long old content");
  {
    TFileStream out(N("a.txt"), fmCreate);
    out.WriteBuffer("new", 3);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "new");
}

TEST_F(FileStreamTest, OpenModesKeepOrChangeContent) {
  drive_.Put("a.txt", "abcdef");
  {
    TFileStream w(N("a.txt"), fmOpenWrite | fmShareExclusive);
    w.WriteBuffer("XY", 2);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0) << "a write-only stream reads nothing";
  }
  EXPECT_EQ(drive_.Get("a.txt"), "XYcdef") << "fmOpenWrite does not truncate";
  {
    TFileStream rw(N("a.txt"), fmOpenReadWrite | fmShareDenyWrite);
    char buf[3] = {};
    rw.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf), "XY");
    // Cuts "XYcdef" to "XYcd". The seek then lands at 4, the new end, and the "!" written there
    // gives "XYcd!".
    rw.SetSize(4);
    EXPECT_EQ(rw.Size(), 4);
    rw.Seek(0, soEnd);
    rw.WriteBuffer("!", 1);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "XYcd!");
}

// The order matters: the checks that must leave ro.txt alone come first, and the fmCreate attempt
// comes last because under Wine it can empty the file.
TEST_F(FileStreamTest, OpenAndCreateErrorsNameTheFileAndTheReason) {
  drive_.Put("ro.txt", "keep");
  MakeReadOnly("ro.txt");
  fs::create_directories(drive_.Host("dir"));
  EXPECT_EQ(MessageOf<EFOpenError>(N("missing.txt"), fmOpenRead),
            "Cannot open file \"" + N("missing.txt") +
                "\". The system cannot find the file specified.");
  // The relative name has to resolve into the drive folder for this message to match, so the test
  // relies on that folder being the current one.
  EXPECT_EQ(MessageOf<EFOpenError>("missing.txt", fmOpenWrite),
            "Cannot open file \"" + N("missing.txt") +
                "\". The system cannot find the file specified.")
      << "the name is shown in full";
  // Wine run by root opens a read-only file for writing (and fmCreate then empties it); Windows
  // and Linux refuse.
  const bool wineWrites = zuv::test::WineWritesReadOnlyFiles();
  EXPECT_EQ(MessageOf<EFOpenError>(N("ro.txt"), fmOpenReadWrite),
            wineWrites ? "no exception"
                       : "Cannot open file \"" + N("ro.txt") + "\". Access is denied.");
  EXPECT_EQ(MessageOf<EFOpenError>(N("dir"), fmOpenRead),
            "Cannot open file \"" + N("dir") + "\". Access is denied.");
  // A missing folder on the way gives "path" in the message, while a missing last part, as with
  // missing.txt above, gives "file".
  EXPECT_EQ(MessageOf<EFCreateError>(N("nodir/x.txt"), fmCreate),
            "Cannot create file \"" + N("nodir/x.txt") +
                "\". The system cannot find the path specified.");
  // The mode itself is refused here: ro.txt exists and can be read, yet the message speaks of the
  // parameter and not of access.
  EXPECT_EQ(MessageOf<EFOpenError>(N("ro.txt"), 0x0003),
            "Cannot open file \"" + N("ro.txt") + "\". The parameter is incorrect.");
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  {
    TFileStream ok(N("ro.txt"), fmOpenRead);  // reading a read-only file is fine
    EXPECT_EQ(ok.Size(), 4);
  }
  EXPECT_EQ(MessageOf<EFCreateError>(N("ro.txt"), fmCreate),
            wineWrites ? "no exception"
                       : "Cannot create file \"" + N("ro.txt") + "\". Access is denied.");
  EXPECT_EQ(drive_.Get("ro.txt"), wineWrites ? "" : "keep");
}

TEST_F(FileStreamTest, AFailedSetSizeRaisesAndKeepsTheFile) {
  drive_.Put("a.txt", "abcdef");
  {
    TFileStream rw(N("a.txt"), fmOpenReadWrite);
    // With the position at 3, a SetSize that cut the file there before failing would leave "abc",
    // which the check after the block would catch.
    rw.Seek(3, soBeginning);
    EXPECT_THROW(rw.SetSize(-1), EOSError);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "abcdef");
  // This handle may only read, so even shrinking the file to a valid size has to raise. The error
  // code is checked as well, since the type EOSError alone does not tell the cause.
  TFileStream r(N("a.txt"), fmOpenRead);
  try {
    r.SetSize(1);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    if (zuv::test::UnderWine()) {
      // Wine fault: SetEndOfFile on a handle opened for reading fails with
      // ERROR_INVALID_PARAMETER (Wine 8.0); Windows and Linux give ERROR_ACCESS_DENIED.
      EXPECT_EQ(e.ErrorCode(), win::ERROR_INVALID_PARAMETER);
    } else {
      EXPECT_EQ(e.ErrorCode(), win::ERROR_ACCESS_DENIED);
      EXPECT_EQ(e.Message(), "System Error.  Code: 5.\r\nAccess is denied.");
    }
  }
}

// THandleStream borrows the handle: the test opens it, lets a stream write through it and go out
// of scope, and then closes it itself.
TEST_F(FileStreamTest, HandleStreamLeavesTheHandleToItsOwner) {
  const win::HANDLE h = win::CreateFileA(N("h.bin").c_str(), win::GENERIC_READ | win::GENERIC_WRITE,
                                         0, nullptr, win::CREATE_ALWAYS, 0, 0);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  {
    THandleStream s(h);
    s.WriteBuffer("12345", 5);
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
  }
  // This succeeds only if the handle is still open after the stream's end.
  EXPECT_EQ(win::GetFileSize(h, nullptr), 5u);
  EXPECT_TRUE(win::CloseHandle(h));
  // Wrapping a closed handle does not fail by itself; the reads do, with 0 from Read and an
  // exception from ReadBuffer. No handle should be opened between CloseHandle and these lines,
  // since a reused value would make the stream read another file.
  THandleStream closed(h);
  char c;
  EXPECT_EQ(closed.Read(&c, 1), 0);
  EXPECT_THROW(closed.ReadBuffer(&c, 1), EReadError);
}

TEST_F(FileStreamTest, MemoryStreamFileRoundTrip) {
  TMemoryStream m;
  std::string data(100000, '\0');
  // As 7 is odd, i * 7 cut to a byte runs through all 256 values before repeating. The data
  // therefore holds zeros and line-break bytes, which a text-mode save would change.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  m.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  m.SaveToFile(N("mem.bin"));
  EXPECT_EQ(drive_.Get("mem.bin"), data);

  TMemoryStream back;
  // Loading must replace earlier content, not append to it: with the 4 bytes kept, the size would
  // be 100004.
  back.WriteBuffer("junk", 4);
  back.LoadFromFile(n("MEM.BIN"));
  // An ASSERT, because the next line reads data.size() bytes from Memory() and would run past a
  // shorter buffer.
  ASSERT_EQ(back.Size(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(back.Memory()), data.size()), data);
  EXPECT_EQ(back.Position(), 0);

  TMemoryStream empty;
  empty.SaveToFile(N("empty.bin"));
  EXPECT_TRUE(fs::exists(drive_.Host("empty.bin")));
  // back still holds 100000 bytes here, so a load that did nothing for an empty file would show up
  // in the size.
  back.LoadFromFile(N("empty.bin"));
  EXPECT_EQ(back.Size(), 0);

  EXPECT_THROW(back.LoadFromFile(N("none.bin")), EFOpenError);
  EXPECT_THROW(m.SaveToFile(N("none/x.bin")), EFCreateError);
}

// The replacement appears only at Commit; before it, and without it, the old file stays.
TEST_F(FileStreamTest, AReplaceStreamPutsTheFileInPlaceOnlyAtCommit) {
  drive_.Put("r.txt", "old");
  {
    // The name differs in case from the file on disk, and the stream must still be bound to r.txt.
    TFileReplaceStream s(N("R.TXT"));
    s.WriteBuffer("new content", 11);
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.Size(), 11);
    // Position and Size already count the 11 new bytes while the name on disk still shows the old
    // content.
    EXPECT_EQ(drive_.Get("r.txt"), "old");
  }  // discarded
  EXPECT_EQ(drive_.Get("r.txt"), "old");
  TFileReplaceStream s(N("r.txt"));
  s.WriteBuffer("new", 3);
  s.Commit();
  EXPECT_EQ(drive_.Get("r.txt"), "new");
  EXPECT_THROW(s.Commit(), EWriteError);  // once only
  // s is still alive here, so Commit itself has to leave nothing beside r.txt; a clean-up in the
  // destructor would come too late.
  EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Folder(), {"r.txt"}).empty());
}

// Only appending works: a seek back fails the stream, and Commit then refuses.
TEST_F(FileStreamTest, AReplaceStreamOnlyAppends) {
  drive_.Put("a.txt", "old");
  TFileReplaceStream s(N("a.txt"));
  s.WriteBuffer("abc", 3);
  // Seeking to where the next byte goes anyway, offset 3, is no move back and is allowed.
  EXPECT_EQ(s.Seek(0, soEnd), 3);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Seek(1, soBeginning), -1);
  EXPECT_EQ(s.Write("d", 1), 0);
  EXPECT_THROW(s.Commit(), EWriteError);
  EXPECT_EQ(drive_.Get("a.txt"), "old");
}

// The lambda only constructs the stream, so the refusal has to come from the constructor, before
// any data is written and not as late as Commit.
TEST_F(FileStreamTest, AReplaceStreamRefusesWhatCannotBeReplaced) {
  drive_.Put("ro.txt", "x");
  MakeReadOnly("ro.txt");
  fs::create_directory(drive_.Host("dir"));
  for (const std::string& name : {N("none/x.bin"), N("ro.txt"), N("dir")}) {
    // The qualified name is needed, because inside the fixture a plain MessageOf means the member
    // that takes a file name and a mode.
    const std::string message =
        zuv::test::MessageOf<EFCreateError>([&] { TFileReplaceStream s(name); });
    EXPECT_NE(message.find(std::string("Cannot create file \"") + name + "\""), std::string::npos)
        << message;
  }
  EXPECT_EQ(drive_.Get("ro.txt"), "x");
}

#ifndef _WIN32
// Linux (host): the limit is the process's file-size resource limit.
// A write that fails part way (here past a file-size limit) leaves the old file whole, and the
// error names the file and the cause, for string lists and memory streams alike.
TEST_F(FileStreamTest, SaveToFileThatFailsPartWayLeavesTheOldFile) {
  const std::string old(1000, 'o');
  drive_.Put("list.txt", old);
  drive_.Put("mem.bin", old);
  // Both saves have to cross the limit of 16384 bytes set below: 5000 lines of at least 6
  // characters make 30000 or more, and the memory stream holds 100000. The old files, at 1000
  // bytes, lie well under it.
  TStringList list;
  for (int i = 0; i < 5000; ++i) list.Add("line " + std::to_string(i));
  TMemoryStream m;
  const std::string big(100000, 'b');
  m.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
  {
    // The limit object lives only in this block, so the later checks run after its end.
    zuv::test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Ok());
    // The first pair spells out its type so that the list's element type can be deduced; the
    // second can then be a plain braced pair.
    for (const auto& [name, save] :
         {std::pair<std::string, std::function<void()>>{N("list.txt"),
                                                        [&] { list.SaveToFile(N("list.txt")); }},
          {N("mem.bin"), [&] { m.SaveToFile(N("mem.bin")); }}}) {
      const std::string message = zuv::test::MessageOf<EWriteError>(save);
      EXPECT_NE(message.find("Cannot write file \"" + name + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("exceeds the limit"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(drive_.Get("list.txt"), old);
  EXPECT_EQ(drive_.Get("mem.bin"), old);
  EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Folder(), {"list.txt", "mem.bin"}).empty());
}
#endif

// The same device and inode, a hard link included; a link of the replaced name is not its
// target.
TEST_F(FileStreamTest, AReplaceStreamKnowsWhetherItReplacesAnotherFile) {
  drive_.Put("host", "h");
  fs::create_hard_link(drive_.Host("host"), drive_.Host("twin"));
  const bool linked = zuv::test::MakeSymbolicLink(drive_.Host("host"), drive_.Host("link"));
  // The temporary streams in this test end without a Commit, so the files stay as they are from
  // one check to the next.
  EXPECT_TRUE(TFileReplaceStream(N("HOST")).Replaces(N("host")));
  EXPECT_TRUE(TFileReplaceStream(N("twin")).Replaces(N("host")));
  if (zuv::test::UnderWine() && !linked) {
    // Wine fault: CreateSymbolicLinkW reports success and makes no link (Wine 8.0), so the
    // name stays free: a stream for it replaces nothing, and it names no file to replace.
    EXPECT_FALSE(fs::exists(drive_.Host("link")));
    EXPECT_FALSE(TFileReplaceStream(N("host")).Replaces(N("link")));
    EXPECT_FALSE(TFileReplaceStream(N("link")).Replaces(N("host")));
  } else {
    // Linux and Windows.
    ASSERT_TRUE(linked);
    EXPECT_TRUE(TFileReplaceStream(N("host")).Replaces(N("link")));  // the other followed
    // A stream opened on the link would replace the link itself, not the file it points to, hence
    // the answer differs from the line above.
    EXPECT_FALSE(TFileReplaceStream(N("link")).Replaces(N("host")));
  }
  // Nothing exists under "new" yet, so there is no file to be the same as host. The next check
  // covers a missing file on the other side.
  EXPECT_FALSE(TFileReplaceStream(N("new")).Replaces(N("host")));
  EXPECT_FALSE(TFileReplaceStream(N("host")).Replaces(N("missing")));
}

}  // namespace
}  // namespace zuv::rtl

