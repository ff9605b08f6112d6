#include "zuvedazaro/data/streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/rtl/sample_component.h"
#include "support/hostfiles.h"
#include "support/raises.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

#ifndef _WIN32
#include "support/filesizelimit.h"
#include "support/tornwrites.h"
#endif

namespace {

using namespace zuv::rtl;
using namespace zuv::kelfunction;
using zuv::test::FillSample;
using zuv::test::TSample;

std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

std::string ArrayBytes(const Variant& V) {
  std::string s;
  for (int32_t i = VarArrayLowBound(V, 1); i <= VarArrayHighBound(V, 1); ++i) {
    s.push_back(static_cast<char>(VarArrayGet(V, {i}).AsInteger()));
  }
  return s;
}

TEST(StreamToVar, BoundsAreZeroToSizeWithATrailingZero) {
  TMemoryStream empty;
  const Variant e = StreamToVar(&empty);
  EXPECT_EQ(e.VarType(), varArray | varByte);
  EXPECT_EQ(VarArrayLowBound(e, 1), 0);
  EXPECT_EQ(VarArrayHighBound(e, 1), 0);
  EXPECT_EQ(ArrayBytes(e), std::string(1, '\0'));

  TMemoryStream s;
  s.WriteBuffer("abc", 3);  // position at the end: StreamToVar starts from 0 anyway
  const Variant v = StreamToVar(&s);
  EXPECT_EQ(VarArrayHighBound(v, 1), 3);
  EXPECT_EQ(ArrayBytes(v), std::string("abc\0", 4));
  EXPECT_EQ(s.Position(), 3);
}

// Claims 10 bytes, delivers 2.
class ShortStream : public TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override {
    if (pos_ >= 2 || Count <= 0) return 0;
    static_cast<char*>(Buffer)[0] = 'x';
    pos_ = 2;
    return Count >= 2 ? 2 : 1;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    pos_ = Origin == soEnd ? 10 + Offset : Origin == soCurrent ? pos_ + Offset : Offset;
    return pos_;
  }

 private:
  int64_t pos_ = 0;
};

TEST(StreamToVar, ShortStreamRaisesReadError) {
  ShortStream s;
  EXPECT_THROW(StreamToVar(&s), EReadError);
}

TEST(VarToStream, WritesHighBoundBytesAtZeroWithoutTruncating) {
  TMemoryStream s;
  s.WriteBuffer("0123456789", 10);
  TMemoryStream src;
  src.WriteBuffer("abc", 3);
  VarToStream(StreamToVar(&src), &s);
  EXPECT_EQ(Bytes(s), "abc3456789");
  EXPECT_EQ(s.Position(), 0);

  // N elements from 0 give N - 1 bytes; a variant array of numbers works as well.
  TMemoryStream t;
  VarToStream(VarArrayOf({Variant(int32_t{65}), Variant(int32_t{66}), Variant(int32_t{67})}), &t);
  EXPECT_EQ(Bytes(t), "AB");

  TMemoryStream none;
  TMemoryStream empty;
  VarToStream(StreamToVar(&empty), &none);
  EXPECT_EQ(none.Size(), 0);
}

TEST(VarToStream, NonArrayRaisesVariantError) {
  TMemoryStream s;
  EXPECT_THROW(VarToStream(Variant(int32_t{5}), &s), EVariantError);
  EXPECT_THROW(VarToStream(Variant(), &s), EVariantError);
  EXPECT_EQ(s.Size(), 0);
}

void ExpectSameTree(TSample& A, TSample& B) {
  // Every kind, compared through the text form the library makes of both.
  TMemoryStream a, b;
  zuv::rtl::WriteComponent(&a, &A);
  zuv::rtl::WriteComponent(&b, &B);
  EXPECT_EQ(Bytes(a), Bytes(b));
  EXPECT_EQ(A.Ratio, B.Ratio);
  EXPECT_EQ(A.Hint, B.Hint);
  EXPECT_EQ(A.Data, B.Data);
  EXPECT_EQ(A.Lines->Text(), B.Lines->Text());
  EXPECT_EQ(A.Items.Count(), B.Items.Count());
  ASSERT_EQ(A.ComponentCount(), B.ComponentCount());
  ASSERT_NE(B.Buddy, nullptr);
  EXPECT_EQ(B.Buddy->Owner()->Owner(), &B);
}

TEST(ComponentFiles, RoundTripIntoAFreshComponent) {
  zuv::test::TempDrive drive;
  TSample original(nullptr);
  FillSample(original);
  const AnsiString name = drive.Name("sample component.bin");
  WriteComponentToFile(&original, name);
  TSample copy(nullptr);
  ReadComponentFromFile(&copy, name);
  ExpectSameTree(original, copy);

  // Writing again replaces the file (a smaller component leaves no old bytes behind).
  TSample small(nullptr);
  small.Count = 1;
  WriteComponentToFile(&small, name);
  TSample again(nullptr);
  again.Caption = "untouched";
  ReadComponentFromFile(&again, name);
  EXPECT_EQ(again.Count, 1);
  EXPECT_EQ(again.Caption, "untouched");
  EXPECT_EQ(again.ComponentCount(), 0);
}

TEST(ComponentFiles, MissingFileChangesNothing) {
  zuv::test::TempDrive drive;
  TSample c(nullptr);
  c.Count = 77;
  EXPECT_NO_THROW(ReadComponentFromFile(&c, drive.Name("no such file.bin")));
  EXPECT_EQ(c.Count, 77);
}

TEST(ComponentFiles, ErrorsOfFilesAndData) {
  zuv::test::TempDrive drive;
  TSample c(nullptr);
  EXPECT_THROW(WriteComponentToFile(&c, drive.Name("no such folder\\x.bin")), EFCreateError);

  // A component that cannot be written leaves the existing file as it was.
  TSample good(nullptr);
  good.Count = 5;
  WriteComponentToFile(&good, drive.Name("keep.bin"));
  c.SetName(AnsiString(300, 'n'));
  EXPECT_THROW(WriteComponentToFile(&c, drive.Name("keep.bin")), EWriteError);
  TSample back(nullptr);
  ReadComponentFromFile(&back, drive.Name("keep.bin"));
  EXPECT_EQ(back.Count, 5);

  {
    TFileStream bad(drive.Name("bad.bin"), fmCreate);
    bad.WriteBuffer("TPF0\x07TSample", 12);
  }
  EXPECT_THROW(ReadComponentFromFile(&c, drive.Name("bad.bin")), EReadError);
}

TEST(ComponentVariants, RoundTripAndInverse) {
  TSample original(nullptr);
  FillSample(original);
  const Variant v = ComponentToVar(&original);
  EXPECT_EQ(v.VarType(), varArray | varByte);
  TSample copy(nullptr);
  VarToComponent(v, &copy);
  ExpectSameTree(original, copy);
  EXPECT_EQ(ArrayBytes(ComponentToVar(&copy)), ArrayBytes(v));
  EXPECT_THROW(VarToComponent(Variant("text"), &copy), EVariantError);
}

#ifndef _WIN32
// Two components whose files differ in every byte of a long string, so that a torn file is
// neither.
std::string ComponentBytes(TComponent* C) {
  TMemoryStream s;
  zuv::rtl::WriteComponent(&s, C);
  return Bytes(s);
}

class BigSample : public TSample {
 public:
  explicit BigSample(char16_t Fill) : TSample(nullptr) { Hint.assign(192 * 1024, Fill); }
};

// Linux (host): the writer is a forked child killed with SIGKILL; on Windows the atomic writer
// underneath is tested the same way with a child process (platform/win/files).
TEST(ComponentFiles, AKilledWriterLeavesTheOldOrTheNewFile) {
  zuv::test::TempDrive drive;
  BigSample a(u'a'), b(u'b');
  const std::string bytesA = ComponentBytes(&a), bytesB = ComponentBytes(&b);
  WriteComponentToFile(&a, drive.Name("c.bin"));
  const auto report = zuv::test::KillWriterAtRandom(
      150, 11, 30000, [&](int I) { WriteComponentToFile(I % 2 ? &a : &b, drive.Name("c.bin")); },
      [&] {
        const std::string now = drive.Get("c.bin");
        return now == bytesA || now == bytesB;
      },
      [&] { WriteComponentToFile(&a, drive.Name("c.bin")); },
      [&] { return zuv::test::LeftoverNames(drive.Folder(), {"c.bin"}).size(); });
  EXPECT_EQ(report.Torn, 0);
  EXPECT_EQ(report.Leftover, 0);
}

// Linux (host): a small mounted file system and the file-size resource limit.
// A full disk or a file-size limit leaves the old file whole and says so, naming the file.
TEST(ComponentFiles, AFullDiskLeavesTheOldFileAndSaysTheDiskIsFull) {
  zuv::test::TempDrive drive;
  BigSample big(u'n');
  const std::string old(4000, 'o');
  {
    zuv::test::SmallFileSystem small(drive.Host("small"), 64);
    if (small.Ok()) {
      drive.Put("small/f.bin", old);
      const std::string message = zuv::test::MessageOf<EWriteError>(
          [&] { WriteComponentToFile(&big, drive.Name("small\\f.bin")); });
      EXPECT_NE(message.find(drive.Name("small\\f.bin")), std::string::npos) << message;
      EXPECT_NE(message.find("not enough space on the disk"), std::string::npos) << message;
      EXPECT_TRUE(drive.Get("small/f.bin") == old);
      EXPECT_TRUE(zuv::test::LeftoverNames(drive.Host("small"), {"f.bin"}).empty());
    }
  }
  drive.Put("g.bin", old);
  {
    zuv::test::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Ok());
    const std::string message =
        zuv::test::MessageOf<EWriteError>([&] { WriteComponentToFile(&big, drive.Name("g.bin")); });
    EXPECT_NE(message.find(drive.Name("g.bin")), std::string::npos) << message;
    EXPECT_NE(message.find("exceeds the limit"), std::string::npos) << message;
  }
  EXPECT_TRUE(drive.Get("g.bin") == old);
  EXPECT_TRUE(zuv::test::LeftoverNames(drive.Folder(), {"g.bin", "small"}).empty());
}
#endif  // _WIN32

#ifndef _WIN32
// Linux (host): the link is made with the host's symlink(); Wine 8.0's CreateSymbolicLinkW
// reports success and makes nothing, so there is no link to replace there.

TEST(ComponentFiles, ALinkOfTheNameIsReplacedNotFollowed) {
  namespace fs = std::filesystem;
  zuv::test::TempDrive drive;
  const fs::path victim = drive.Folder().string() + "-victim";
  zuv::test::WriteHostFile(victim, "precious");
  fs::create_symlink(victim, drive.Host("link.bin"));
  TSample c(nullptr);
  c.Count = 9;
  WriteComponentToFile(&c, drive.Name("LINK.BIN"));
  EXPECT_EQ(zuv::test::ReadHostFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(drive.Host("link.bin")));
  EXPECT_EQ(drive.Get("link.bin"), ComponentBytes(&c));
  fs::remove(victim);
}
#endif  // _WIN32

}  // namespace
