/*
 * Tests a worker that writes queued streams one after another into a single file. A test sets the
 * file name, adds streams with known bytes, waits for the end and compares the file on a temporary
 * drive with the expected text. The file is made only when there is something to write, so an
 * empty queue touches nothing. Failures are seen through the result of the wait and the trace, and
 * deleting a busy writer must leave only whole streams in the file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/tempdrive.h"
#include "threads/tracecapture.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/threads/objlistthread.h"

namespace {

using zuv::kelClasses::TStreamListToFile;
using zuv::rtl::TMemoryStream;

// Deterministic bytes of every value, so that a byte out of place shows.
std::string Bytes(std::size_t Size, uint32_t Seed) {
  std::string s(Size, '\0');
  // The added 1 keeps seed 0 from starting at 0, a state the shifts below could never leave. With
  // seed 0, x goes from 1 to 8193 and then 270369, so the first byte is 0x21.
  uint32_t x = Seed * 2654435761u + 1;
  for (auto& c : s) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x);
  }
  return s;
}

TMemoryStream* StreamOf(const std::string& Data) {
  auto* m = new TMemoryStream();
  // Empty data is not written at all, which leaves a stream of size 0 for the writer to handle.
  if (!Data.empty()) m->WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
  return m;  // the position is at the end: the writer must rewind
}

class StreamListToFile : public ::testing::Test {
 protected:
  zuv::test::TempDrive drive_;
};

TEST_F(StreamListToFile, WritesTheConcatenationByteForByte) {
  // Empty, tiny, odd and large streams, and a string stream beside the memory streams.
  const std::vector<std::size_t> sizes = {0, 1, 7, 4096, 65537, 0, 3 << 20, 13};
  std::string expected;
  TStreamListToFile writer;
  writer.SetFileName(drive_.Name("out\\all.bin"));
  // The folder must exist before the first AddObject, because from then on the worker may create
  // the file at any time.
  std::filesystem::create_directories(drive_.Host("out"));
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::string data = Bytes(sizes[i], static_cast<uint32_t>(i));
    expected += data;
    writer.AddObject(StreamOf(data));
  }
  auto* text = new zuv::rtl::TStringStream("tail\r\n");
  // The position is in the middle of the text, but the file must still get all six bytes, "tai"
  // included.
  text->SetPosition(3);
  writer.AddObject(text);
  expected += "tail\r\n";
  ASSERT_TRUE(writer.WaitForFinished(false));
  // Compared as a plain condition so that a mismatch does not print more than 3 MB of bytes. The
  // size check below then shows whether the lengths differ.
  EXPECT_TRUE(drive_.Get("out/all.bin") == expected);
  EXPECT_EQ(drive_.Get("out/all.bin").size(), expected.size());
}

TEST_F(StreamListToFile, ReplacesAnExistingReadOnlyFile) {
  // The old text is longer than the new one, so a file that was overwritten without being cut to
  // length would show a leftover tail.
  drive_.Put("old.bin", "previous content that is longer");
  ASSERT_TRUE(zuv::win::SetFileAttributesA(drive_.Name("old.bin").c_str(),
                                           zuv::win::FILE_ATTRIBUTE_READONLY));
  TStreamListToFile writer;
  writer.SetFileName(drive_.Name("old.bin"));
  writer.AddObject(StreamOf("new"));
  ASSERT_TRUE(writer.WaitForFinished(false));
  EXPECT_EQ(drive_.Get("old.bin"), "new");
}

TEST_F(StreamListToFile, NothingQueuedLeavesAnExistingFileAlone) {
  drive_.Put("keep.bin", "kept");
  TStreamListToFile writer;
  writer.SetFileName(drive_.Name("keep.bin"));
  EXPECT_TRUE(writer.WaitForFinished(false));
  EXPECT_EQ(drive_.Get("keep.bin"), "kept");
  TStreamListToFile other;
  other.SetFileName(drive_.Name("never.bin"));
  EXPECT_TRUE(other.WaitForFinished(false));
  EXPECT_FALSE(std::filesystem::exists(drive_.Host("never.bin")));
}

TEST_F(StreamListToFile, AFileThatCannotBeMadeFailsThroughTheTrace) {
  zuv::test::TraceCapture trace;
  {
    TStreamListToFile writer;
    writer.SetFileName(drive_.Name("missing\\folder\\x.bin"));
    writer.AddObject(StreamOf("a"));
    writer.AddObject(StreamOf("b"));
    // The folder is missing, so the file cannot be created and the error comes with the first
    // stream. The second is still queued and is left to the destructor.
    EXPECT_FALSE(writer.WaitForFinished(false));
    EXPECT_TRUE(writer.Error());
  }
  const auto texts = trace.WaitFor(1);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind(u"Thread Error: ", 0), 0u);
  // The prefix is 14 characters long, so a greater length means that a message follows it. The
  // message itself is not compared.
  EXPECT_GT(texts[0].size(), 14u);
}

TEST_F(StreamListToFile, AnObjectThatIsNotAStreamFails) {
  zuv::test::TraceCapture trace;
  TStreamListToFile writer;
  writer.SetFileName(drive_.Name("y.bin"));
  writer.AddObject(StreamOf("good"));
  // The queue accepts any TObject, so the wrong type is noticed only when the worker comes to
  // process it.
  writer.AddObject(new zuv::rtl::TObject());
  EXPECT_FALSE(writer.WaitForFinished(false));
  EXPECT_EQ(trace.WaitFor(1).size(), 1u);
}

TEST_F(StreamListToFile, DeletingWhileBusyKeepsAWholePrefix) {
  std::string all;
  auto* writer = new TStreamListToFile();
  writer->SetFileName(drive_.Name("busy.bin"));
  for (uint32_t i = 0; i < 64; ++i) {
    // Each stream has 262144 bytes, and 64 of them make 16 MiB, which gives the worker enough to
    // do to be still busy at the delete.
    const std::string data = Bytes(256 << 10, i);
    all += data;
    writer->AddObject(StreamOf(data));
  }
  delete writer;  // the worker is mid-way: it stops after the stream it is copying
  // The delete may come before the worker has created the file. The result is then an empty
  // string, which passes both checks below as a prefix of zero streams.
  const bool made = std::filesystem::exists(drive_.Host("busy.bin"));
  const std::string got = made ? drive_.Get("busy.bin") : std::string();
  EXPECT_EQ(got.size() % (256 << 10), 0u);
  // With a length of n whole streams, this shows that they are the first n in the order they were
  // added, with none skipped.
  EXPECT_TRUE(all.compare(0, got.size(), got) == 0);
  // The file was closed: it can be replaced at once.
  std::filesystem::remove(drive_.Host("busy.bin"));
}

}  // namespace
