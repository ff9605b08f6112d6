/*
 * Checks a framed compression format: four bytes of source length, low byte first, then a zlib
 * stream. Compress is compared with zlib's own compress2, and DeCompress with the expected data
 * and with DeCompressIncremental, which inflates through zlib alone. Compress and DeCompress read
 * their source from position 0 and write where the destination stands. Bad input has to raise an
 * error and leave the destination as it was, so the tests of failures look at the destination too.
 */
#include "zuvedazaro/data/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using zuv::kelfunction::Compress;
using zuv::kelfunction::DeCompress;
using zuv::kelfunction::DeCompressIncremental;
using zuv::rtl::TMemoryStream;

std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

// Leaves the position at the end of the data, so a Compress into a filled stream appends unless
// the caller moves the position.
void Fill(TMemoryStream& S, const std::string& Data) {
  S.Clear();
  S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
}

// Repeatable data: fixed words broken up by numbers and arbitrary bytes from a generator whose
// uint32_t arithmetic wraps by definition. The last piece is cut to make the length exactly Size,
// and 0 gives an empty string.
std::string MixedText(std::size_t Size) {
  std::string s;
  uint32_t x = 12345;
  while (s.size() < Size) {
    x = x * 1103515245 + 12345;
    s += "line " + std::to_string(x % 1000) + " of mixed text\t";
    s.push_back(static_cast<char>(x >> 24));
  }
  s.resize(Size);
  return s;
}

// Size field plus the zlib stream that compress2 at level 9 makes of Data.
std::string Reference(const std::string& Data) {
  // On entry len is the room available, on return the length used, so out is cut to it below.
  // EXPECT is used because gtest's ASSERT macros need a function returning void.
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  std::string out(len, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                      reinterpret_cast<const Bytef*>(Data.data()), Data.size(), 9),
            Z_OK);
  out.resize(len);
  const auto n = static_cast<uint32_t>(Data.size());
  // Each cast keeps the low eight bits. A length of 1000 is 0x03E8 and gives the bytes E8 03 00
  // 00.
  std::string head{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                   static_cast<char>(n >> 24)};
  return head + out;
}

// Each thread inflates with a decompressor of its own, which goes when the thread ends (on
// Windows, a per-thread object with a destructor crashed there once).
TEST(Compress, ThreadsDecompressSideBySideAndEndCleanly) {
  const std::string data = MixedText(200000);
  TMemoryStream source, packed;
  Fill(source, data);
  Compress(&source, &packed);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> threads;
    // One counter for each thread, so they need no lock; the main thread reads them only after the
    // joins.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
      // t is captured by value, as the loop changes it while earlier threads are running.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 5; ++i) {
          TMemoryStream in, out;
          in.WriteBuffer(packed.Memory(), static_cast<int32_t>(packed.Size()));
          DeCompress(&in, &out);
          if (Bytes(out) != data) ++wrong[t];
        }
      });
    }
    for (auto& th : threads) th.join();
    for (int w : wrong) EXPECT_EQ(w, 0);
  }
}

TEST(Compress, MatchesZlibLevel9ByteForByteAndRoundTrips) {
  for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1000}, std::size_t{1 << 20},
                           std::size_t{600 * 1024 + 7}}) {
    SCOPED_TRACE(size);
    const std::string data = MixedText(size);
    TMemoryStream src, packed, back;
    Fill(src, data);
    src.SetPosition(src.Size());  // Compress reads from 0 whatever the position
    Compress(&src, &packed);
    EXPECT_EQ(packed.Position(), packed.Size());
    EXPECT_EQ(Bytes(packed), Reference(data));
    DeCompress(&packed, &back);
    EXPECT_EQ(Bytes(back), data);
  }
}

TEST(Compress, HeaderOfEmptyAndOneMegabyteSources) {
  TMemoryStream src, packed, back;
  Compress(&src, &packed);
  const std::string empty = Bytes(packed);
  // Four bytes of length plus the shortest zlib stream: two of header, two of deflate data and
  // four of Adler-32 checksum.
  ASSERT_GE(empty.size(), 4u + 8u);
  EXPECT_EQ(empty.substr(0, 4), std::string(4, '\0'));
  DeCompress(&packed, &back);
  EXPECT_EQ(back.Size(), 0);

  Fill(src, std::string(1 << 20, 'x'));
  // Compress writes at the current position, so without Clear the first four bytes would still be
  // those of the empty source.
  packed.Clear();
  Compress(&src, &packed);
  EXPECT_EQ(Bytes(packed).substr(0, 4), std::string("\x00\x00\x10\x00", 4));
}

TEST(Compress, WritesAtDestPositionAndDeCompressAppendsAtDestPosition) {
  TMemoryStream src, packed, dest;
  Fill(src, "hello hello hello");
  Fill(packed, "PREFIX");
  Compress(&src, &packed);
  EXPECT_EQ(Bytes(packed).substr(0, 6), "PREFIX");

  // DeCompress reads from position 0, so re-frame without the prefix.
  TMemoryStream framed;
  framed.WriteBuffer(static_cast<char*>(packed.Memory()) + 6,
                     static_cast<int32_t>(packed.Size() - 6));
  Fill(dest, "abcdef");
  // Position 3 lies before "def", so the 17 inflated bytes replace those three and extend the
  // stream to 20.
  dest.SetPosition(3);
  DeCompress(&framed, &dest);
  EXPECT_EQ(Bytes(dest), "abchello hello hello");
}

TEST(Compress, HighlyCompressibleDataGrowsTheOutputAsItInflates) {
  const std::string data(3 << 20, 'x');  // about 1000 : 1
  TMemoryStream src, packed, back;
  Fill(src, data);
  Compress(&src, &packed);
  ASSERT_LT(packed.Size(), 8 * 1024);
  DeCompress(&packed, &back);
  EXPECT_EQ(Bytes(back), data);
}

TEST(Compress, DeCompressReadsAnyValidFramedZlibStream) {
  // A stream made at another level and with a different strategy still inflates.
  const std::string data = MixedText(50000);
  uLongf len = compressBound(data.size());
  std::string z(len, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &len,
                      reinterpret_cast<const Bytef*>(data.data()), data.size(), 1),
            Z_OK);
  z.resize(len);
  std::string framed = Reference(data).substr(0, 4) + z;
  TMemoryStream src, dest;
  Fill(src, framed);
  DeCompress(&src, &dest);
  EXPECT_EQ(Bytes(dest), data);
}

TEST(Compress, DeCompressReadsOnlyTheFramedCountOfALongerStream) {
  const std::string data = "0123456789";
  std::string framed = Reference(data);
  framed[0] = 4;  // claims 4 of the 10 bytes
  TMemoryStream src, dest;
  Fill(src, framed);
  DeCompress(&src, &dest);
  EXPECT_EQ(Bytes(dest), "0123");
}

// Read stands for EReadError, raised for a length that is negative or more than the stream
// delivers; Zlib for EZDecompressionError, raised for content that zlib rejects.
enum class Fails { Read, Zlib };

struct BadCase {
  const char* Name;
  std::string Input;
  Fails Error;
};

std::vector<BadCase> BadCases() {
  const std::string good = Reference(MixedText(20000));
  std::string badChecksum = good;
  // The last byte belongs to the checksum, and an XOR with a nonzero value is sure to change it.
  // Index 4 below is the first byte of the zlib header, and indexes 10 to 39 lie in the deflate
  // data after it.
  badChecksum.back() ^= 0x55;
  std::string badHeader = good;
  badHeader[4] = 0x12;
  std::string corrupt = good;
  for (std::size_t i = 10; i < 40; ++i) corrupt[i] = static_cast<char>(0xFF);
  std::string tooLarge = good;
  // 20000 is 0x4E20, so the low byte goes from 0x20 to 0x21 without a carry and the frame claims
  // 20001 bytes.
  tooLarge[0] = static_cast<char>(tooLarge[0] + 1);
  // Literals holding zero bytes get an explicit length, as a conversion from char* would stop at
  // the first zero. A size of 00 00 00 80 is 2^31, which is negative as a signed 32-bit value; FF
  // FF FF 7F is the largest positive one.
  return {
      {"empty", "", Fails::Read},
      {"three bytes", std::string("\x01\x00\x00", 3), Fails::Read},
      {"negative size", std::string("\xFF\xFF\xFF\xFF", 4) + good.substr(4), Fails::Read},
      {"claims 2 GiB, 4 bytes of data", std::string("\x00\x00\x00\x80\x78\xDA\x03\x00", 8),
       Fails::Read},
      {"claims 2 GiB - 1", std::string("\xFF\xFF\xFF\x7F\x78\xDA\x03\x00", 8), Fails::Read},
      {"size without data", std::string("\x05\x00\x00\x00", 4), Fails::Read},
      {"truncated data", good.substr(0, good.size() / 2), Fails::Read},
      {"truncated trailer", good.substr(0, good.size() - 2), Fails::Read},
      {"size larger than the data", tooLarge, Fails::Read},
      {"bad checksum", badChecksum, Fails::Zlib},
      {"bad zlib header", badHeader, Fails::Zlib},
      {"corrupt deflate data", corrupt, Fails::Zlib},
  };
}

TEST(Compress, DeCompressOfBadInputRaisesAndWritesNothing) {
  // Inside the destination, and appended at its end (where the data goes straight into it).
  for (const int64_t at : {2, 4}) {
    for (const auto& c : BadCases()) {
      SCOPED_TRACE(std::string(c.Name) + " at " + std::to_string(at));
      TMemoryStream src, dest;
      Fill(src, c.Input);
      Fill(dest, "keep");
      dest.SetPosition(at);
      if (c.Error == Fails::Read) {
        EXPECT_THROW(DeCompress(&src, &dest), zuv::rtl::EReadError);
      } else {
        EXPECT_THROW(DeCompress(&src, &dest), zuv::rtl::EZDecompressionError);
      }
      // A wrong checksum shows only once all the data is inflated, so output written before that
      // would have to be taken back for this to hold.
      EXPECT_EQ(Bytes(dest), "keep");
      EXPECT_EQ(dest.Position(), at);
    }
  }
}

// A stream that claims 13 bytes but delivers only 3.
class ShortStream : public zuv::rtl::TStream {
 public:
  // Gives at most three bytes, and only from position 0; later calls return 0, which a reader
  // takes as the end.
  int32_t Read(void* Buffer, int32_t Count) override {
    const int32_t n = pos_ == 0 && Count > 0 ? std::min(Count, 3) : 0;
    std::memcpy(Buffer, "abc", static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  // Seeking to the end gives 13, which is how a TStream's size is commonly found, so the size and
  // the bytes delivered disagree.
  int64_t Seek(int64_t Offset, zuv::rtl::TSeekOrigin Origin) override {
    if (Origin == zuv::rtl::soBeginning) pos_ = Offset;
    if (Origin == zuv::rtl::soCurrent) pos_ += Offset;
    if (Origin == zuv::rtl::soEnd) pos_ = 13 + Offset;
    return pos_;
  }

 private:
  int64_t pos_ = 0;
};

TEST(Compress, ShortSourceRaisesReadErrorBeforeWriting) {
  ShortStream src;
  TMemoryStream dest;
  EXPECT_THROW(Compress(&src, &dest), zuv::rtl::EReadError);
  // Still empty: the length field, too, is written only after the source has been read in full.
  EXPECT_EQ(dest.Size(), 0);
}

// What a decompression gave: the bytes, or the kind of error.
std::string Outcome(void (*Fn)(zuv::rtl::TStream*, zuv::rtl::TStream*), const std::string& In) {
  TMemoryStream src, dest;
  Fill(src, In);
  try {
    Fn(&src, &dest);
  } catch (const zuv::rtl::EReadError&) {
    return "read error";
  } catch (const zuv::rtl::EZDecompressionError&) {
    return "zlib error";
  }
  return "bytes:" + Bytes(dest);
}

// DeCompress takes libdeflate's answer only for a stream of exactly N bytes and zlib's for every
// other: on damaged streams of every kind its answer is that of the pure zlib inflation.
TEST(Compress, DeCompressAnswersAsZlibDoesOnDamagedStreams) {
  const std::string good = Reference(MixedText(30000));
  for (const auto& c : BadCases()) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Outcome(&DeCompress, c.Input), Outcome(&DeCompressIncremental, c.Input));
  }
  // The standard fixes the output of mt19937 for a given seed, so each run damages the streams in
  // the same way.
  std::mt19937 rng(3);
  int differing = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = good;
    const int edits = 1 + static_cast<int>(rng() % 3);
    // A cut can leave as few as four bytes, and the modulo below would then divide by zero; the
    // size test ends the edits before that. The length field at 0 to 3 is changed only by the
    // default case.
    for (int e = 0; e < edits && damaged.size() > 5; ++e) {
      const std::size_t at = 4 + rng() % (damaged.size() - 4);
      switch (rng() % 3) {
        case 0: damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8))); break;
        case 1: damaged.resize(at); break;
        default: damaged[rng() % 4] = static_cast<char>(rng()); break;  // the size field
      }
    }
    if (Outcome(&DeCompress, damaged) != Outcome(&DeCompressIncremental, damaged)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}

// A destination that records the size of every write.
class RecordingStream : public TMemoryStream {
 public:
  int32_t Write(const void* Buffer, int32_t Count) override {
    largest = std::max(largest, Count);
    return TMemoryStream::Write(Buffer, Count);
  }
  int32_t largest = 0;
};

TEST(Compress, DeCompressIncrementalWritesInBoundedPieces) {
  const std::string data(3 << 20, 'x');
  TMemoryStream src, packed;
  Fill(src, data);
  Compress(&src, &packed);
  RecordingStream dest;
  DeCompressIncremental(&packed, &dest);
  // Compared inside EXPECT_TRUE so that a failure does not print 3 MiB of data. At no more than
  // 256 KiB a piece, the output takes at least 12 writes.
  EXPECT_TRUE(Bytes(dest) == data);
  EXPECT_LE(dest.largest, 256 * 1024);
  // Appending where the destination's position is, as DeCompress does.
  TMemoryStream framed;
  Fill(framed, Reference("hello"));
  Fill(dest, "abcdef");
  dest.SetPosition(3);
  DeCompressIncremental(&framed, &dest);
  EXPECT_EQ(Bytes(dest), "abchello");
}

// A source that is not a memory stream is read into memory first, with the same results.
TEST(Compress, DeCompressReadsASourceThatIsNotInMemory) {
  const std::string data = MixedText(200000);
  zuv::rtl::TStringStream src(Reference(data));
  TMemoryStream dest;
  DeCompress(&src, &dest);
  EXPECT_TRUE(Bytes(dest) == data);
  zuv::rtl::TStringStream cut(Reference(data).substr(0, 5000));
  EXPECT_THROW(DeCompress(&cut, &dest), zuv::rtl::EReadError);
  EXPECT_TRUE(Bytes(dest) == data);
}

// The one answer that differs: a dynamic block declaring 288 literal/length codes (deflate has
// 286; the two extra ones unused) holding "A". libdeflate inflates it, zlib refuses it.
TEST(Compress, ABlockDeclaringMoreCodesThanDeflateHasIsInflatedAsLibdeflateDoes) {
  const std::string stream(
      "\x01\x00\x00\x00\x78\x01\xfd\xe0\x01\x48\x10\x00\x00\x00\x20\x54\x55\x55\x55\x55\x55\x55"
      "\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55"
      "\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55\x55"
      "\x55\x55\x55\x55\x55\xfd\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x2b"
      "\xf8\x00\x00\x42\x00\x42",
      94);
  // The stream yields exactly the one byte it claims, so DeCompress keeps libdeflate's result and
  // does not turn to zlib.
  EXPECT_EQ(Outcome(&DeCompress, stream), "bytes:A");
  EXPECT_EQ(Outcome(&DeCompressIncremental, stream), "zlib error");
}

}  // namespace

