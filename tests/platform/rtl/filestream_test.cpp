#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "support/filesizelimit.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "support/tornwrites.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::rtl {
namespace {

namespace fs = std::filesystem;

class FileStreamTest : public ::testing::Test {
 protected:
  template <class E>
  std::string MessageOf(const AnsiString& Name, uint16_t Mode) {
    try {
      TFileStream s(Name, Mode);
    } catch (const E& e) {
      return e.Message();
    }
    return "no exception";
  }
  void MakeReadOnly(std::string_view Rel) {
    fs::permissions(drive_.Host(Rel), fs::perms::owner_read | fs::perms::group_read);
  }
  zuv::test::TempDrive drive_;
};

TEST_F(FileStreamTest, CreateWriteThenReadBack) {
  {
    TFileStream out("C:\\Data.bin", fmCreate);
    out.WriteBuffer("hello world", 11);
    EXPECT_EQ(out.Size(), 11);
    EXPECT_EQ(out.FileName(), "C:\\Data.bin");
  }
  TFileStream in("c:\\DATA.BIN", fmOpenRead | fmShareDenyNone);
  char buf[16] = {};
  EXPECT_EQ(in.Seek(6, soBeginning), 6);
  EXPECT_EQ(in.Read(buf, sizeof buf), 5);
  EXPECT_EQ(std::string(buf), "world");
  EXPECT_EQ(in.Position(), 11);
  EXPECT_EQ(in.Write("x", 1), 0) << "a read-only stream writes nothing";
  EXPECT_THROW(in.WriteBuffer("x", 1), EWriteError);
  EXPECT_EQ(in.Seek(-1, soBeginning), -1);
}

TEST_F(FileStreamTest, FmCreateReplacesAnExistingFile) {
  drive_.Put("a.txt", "a long old content");
  {
    TFileStream out("C:\\a.txt", fmCreate);
    out.WriteBuffer("new", 3);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "new");
}

TEST_F(FileStreamTest, OpenModesKeepOrChangeContent) {
  drive_.Put("a.txt", "abcdef");
  {
    TFileStream w("C:\\a.txt", fmOpenWrite | fmShareExclusive);
    w.WriteBuffer("XY", 2);
    char c;
    EXPECT_EQ(w.Read(&c, 1), 0) << "a write-only stream reads nothing";
  }
  EXPECT_EQ(drive_.Get("a.txt"), "XYcdef") << "fmOpenWrite does not truncate";
  {
    TFileStream rw("C:\\a.txt", fmOpenReadWrite | fmShareDenyWrite);
    char buf[3] = {};
    rw.ReadBuffer(buf, 2);
    EXPECT_EQ(std::string(buf), "XY");
    rw.SetSize(4);
    EXPECT_EQ(rw.Size(), 4);
    rw.Seek(0, soEnd);
    rw.WriteBuffer("!", 1);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "XYcd!");
}

TEST_F(FileStreamTest, OpenAndCreateErrorsNameTheFileAndTheReason) {
  drive_.Put("ro.txt", "keep");
  MakeReadOnly("ro.txt");
  fs::create_directories(drive_.Host("dir"));
  EXPECT_EQ(MessageOf<EFOpenError>("C:\\missing.txt", fmOpenRead),
            "Cannot open file \"C:\\missing.txt\". The system cannot find the file specified.");
  EXPECT_EQ(MessageOf<EFOpenError>("missing.txt", fmOpenWrite),
            "Cannot open file \"C:\\missing.txt\". The system cannot find the file specified.")
      << "the name is shown in full";
  EXPECT_EQ(MessageOf<EFOpenError>("C:\\ro.txt", fmOpenReadWrite),
            "Cannot open file \"C:\\ro.txt\". Access is denied.");
  EXPECT_EQ(MessageOf<EFOpenError>("C:\\dir", fmOpenRead),
            "Cannot open file \"C:\\dir\". Access is denied.");
  EXPECT_EQ(MessageOf<EFCreateError>("C:\\nodir\\x.txt", fmCreate),
            "Cannot create file \"C:\\nodir\\x.txt\". The system cannot find the path specified.");
  EXPECT_EQ(MessageOf<EFCreateError>("C:\\ro.txt", fmCreate),
            "Cannot create file \"C:\\ro.txt\". Access is denied.");
  EXPECT_EQ(MessageOf<EFOpenError>("C:\\ro.txt", 0x0003),
            "Cannot open file \"C:\\ro.txt\". The parameter is incorrect.");
  EXPECT_EQ(drive_.Get("ro.txt"), "keep");
  TFileStream ok("C:\\ro.txt", fmOpenRead);  // reading a read-only file is fine
  EXPECT_EQ(ok.Size(), 4);
}

TEST_F(FileStreamTest, AFailedSetSizeRaisesAndKeepsTheFile) {
  drive_.Put("a.txt", "abcdef");
  {
    TFileStream rw("C:\\a.txt", fmOpenReadWrite);
    rw.Seek(3, soBeginning);
    EXPECT_THROW(rw.SetSize(-1), EOSError);
  }
  EXPECT_EQ(drive_.Get("a.txt"), "abcdef");
  TFileStream r("C:\\a.txt", fmOpenRead);
  try {
    r.SetSize(1);
    FAIL() << "no exception";
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode(), win::ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.Message(), "System Error.  Code: 5.\r\nAccess is denied.");
  }
}

TEST_F(FileStreamTest, HandleStreamLeavesTheHandleToItsOwner) {
  const win::HANDLE h = win::CreateFileA("C:\\h.bin", win::GENERIC_READ | win::GENERIC_WRITE, 0,
                                         nullptr, win::CREATE_ALWAYS, 0, 0);
  ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
  {
    THandleStream s(h);
    s.WriteBuffer("12345", 5);
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
  }
  EXPECT_EQ(win::GetFileSize(h, nullptr), 5u);
  EXPECT_TRUE(win::CloseHandle(h));
  THandleStream closed(h);
  char c;
  EXPECT_EQ(closed.Read(&c, 1), 0);
  EXPECT_THROW(closed.ReadBuffer(&c, 1), EReadError);
}

TEST_F(FileStreamTest, MemoryStreamFileRoundTrip) {
  TMemoryStream m;
  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7);
  m.WriteBuffer(data.data(), static_cast<int32_t>(data.size()));
  m.SaveToFile("C:\\mem.bin");
  EXPECT_EQ(drive_.Get("mem.bin"), data);

  TMemoryStream back;
  back.WriteBuffer("junk", 4);
  back.LoadFromFile("c:\\MEM.BIN");
  ASSERT_EQ(back.Size(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(std::string(static_cast<const char*>(back.Memory()), data.size()), data);
  EXPECT_EQ(back.Position(), 0);

  TMemoryStream empty;
  empty.SaveToFile("C:\\empty.bin");
  EXPECT_TRUE(fs::exists(drive_.Host("empty.bin")));
  back.LoadFromFile("C:\\empty.bin");
  EXPECT_EQ(back.Size(), 0);

  EXPECT_THROW(back.LoadFromFile("C:\\none.bin"), EFOpenError);
  EXPECT_THROW(m.SaveToFile("C:\\none\\x.bin"), EFCreateError);
}

// The replacement appears only at Commit; before it, and without it, the old file stays.
TEST_F(FileStreamTest, AReplaceStreamPutsTheFileInPlaceOnlyAtCommit) {
  drive_.Put("r.txt", "old");
  {
    TFileReplaceStream s("C:\\R.TXT");
    s.WriteBuffer("new content", 11);
    EXPECT_EQ(s.Position(), 11);
    EXPECT_EQ(s.Size(), 11);
    EXPECT_EQ(drive_.Get("r.txt"), "old");
  }  // discarded
  EXPECT_EQ(drive_.Get("r.txt"), "old");
  TFileReplaceStream s("C:\\r.txt");
  s.WriteBuffer("new", 3);
  s.Commit();
  EXPECT_EQ(drive_.Get("r.txt"), "new");
  EXPECT_THROW(s.Commit(), EWriteError);  // once only
  EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Folder(), {"r.txt"}).empty());
}

// Only appending works: a seek back fails the stream, and Commit then refuses.
TEST_F(FileStreamTest, AReplaceStreamOnlyAppends) {
  drive_.Put("a.txt", "old");
  TFileReplaceStream s("C:\\a.txt");
  s.WriteBuffer("abc", 3);
  EXPECT_EQ(s.Seek(0, soEnd), 3);
  char c;
  EXPECT_EQ(s.Read(&c, 1), 0);
  EXPECT_EQ(s.Seek(1, soBeginning), -1);
  EXPECT_EQ(s.Write("d", 1), 0);
  EXPECT_THROW(s.Commit(), EWriteError);
  EXPECT_EQ(drive_.Get("a.txt"), "old");
}

TEST_F(FileStreamTest, AReplaceStreamRefusesWhatCannotBeReplaced) {
  drive_.Put("ro.txt", "x");
  MakeReadOnly("ro.txt");
  fs::create_directory(drive_.Host("dir"));
  for (const char* name : {"C:\\none\\x.bin", "C:\\ro.txt", "C:\\dir"}) {
    const std::string message =
        zuv::test::MessageOf<EFCreateError>([&] { TFileReplaceStream s(name); });
    EXPECT_NE(message.find(std::string("Cannot create file \"") + name + "\""), std::string::npos)
        << message;
  }
  EXPECT_EQ(drive_.Get("ro.txt"), "x");
}

// A write that fails part way (here past a file-size limit) leaves the old file whole, and the
// error names the file and the cause, for string lists and memory streams alike.
TEST_F(FileStreamTest, SaveToFileThatFailsPartWayLeavesTheOldFile) {
  const std::string old(1000, 'o');
  drive_.Put("list.txt", old);
  drive_.Put("mem.bin", old);
  TStringList list;
  for (int i = 0; i < 5000; ++i) list.Add("line " + std::to_string(i));
  TMemoryStream m;
  const std::string big(100000, 'b');
  m.WriteBuffer(big.data(), static_cast<int32_t>(big.size()));
  {
    zuv::test::FileSizeLimit limit(16 * 1024);
    ASSERT_TRUE(limit.Ok());
    for (const auto& [name, save] :
         {std::pair<std::string, std::function<void()>>{"C:\\list.txt",
                                                        [&] { list.SaveToFile("C:\\list.txt"); }},
          {"C:\\mem.bin", [&] { m.SaveToFile("C:\\mem.bin"); }}}) {
      const std::string message = zuv::test::MessageOf<EWriteError>(save);
      EXPECT_NE(message.find("Cannot write file \"" + name + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("exceeds the limit"), std::string::npos) << message;
    }
  }
  EXPECT_EQ(drive_.Get("list.txt"), old);
  EXPECT_EQ(drive_.Get("mem.bin"), old);
  EXPECT_TRUE(zuv::test::LeftoverNames(drive_.Folder(), {"list.txt", "mem.bin"}).empty());
}

// The same device and inode, a hard link included; a link of the replaced name is not its
// target.
TEST_F(FileStreamTest, AReplaceStreamKnowsWhetherItReplacesAnotherFile) {
  drive_.Put("host", "h");
  fs::create_hard_link(drive_.Host("host"), drive_.Host("twin"));
  fs::create_symlink(drive_.Host("host"), drive_.Host("link"));
  EXPECT_TRUE(TFileReplaceStream("C:\\HOST").Replaces("C:\\host"));
  EXPECT_TRUE(TFileReplaceStream("C:\\twin").Replaces("C:\\host"));
  EXPECT_TRUE(TFileReplaceStream("C:\\host").Replaces("C:\\link"));  // the other followed
  EXPECT_FALSE(TFileReplaceStream("C:\\link").Replaces("C:\\host"));
  EXPECT_FALSE(TFileReplaceStream("C:\\new").Replaces("C:\\host"));
  EXPECT_FALSE(TFileReplaceStream("C:\\host").Replaces("C:\\missing"));
}

}  // namespace
}  // namespace zuv::rtl

