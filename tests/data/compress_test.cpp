#include "zuvedazaro/data/compress.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using zuv::kelfunction::Compress;
using zuv::kelfunction::DeCompress;
using zuv::rtl::TMemoryStream;

std::string Bytes(TMemoryStream& S) {
  return std::string(static_cast<const char*>(S.Memory()), static_cast<std::size_t>(S.Size()));
}

void Fill(TMemoryStream& S, const std::string& Data) {
  S.Clear();
  S.WriteBuffer(Data.data(), static_cast<int32_t>(Data.size()));
}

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
  uLongf len = compressBound(static_cast<uLong>(Data.size()));
  std::string out(len, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &len,
                      reinterpret_cast<const Bytef*>(Data.data()), Data.size(), 9),
            Z_OK);
  out.resize(len);
  const auto n = static_cast<uint32_t>(Data.size());
  std::string head{static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16),
                   static_cast<char>(n >> 24)};
  return head + out;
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
  ASSERT_GE(empty.size(), 4u + 8u);
  EXPECT_EQ(empty.substr(0, 4), std::string(4, '\0'));
  DeCompress(&packed, &back);
  EXPECT_EQ(back.Size(), 0);

  Fill(src, std::string(1 << 20, 'x'));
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

enum class Fails { Read, Zlib };

struct BadCase {
  const char* Name;
  std::string Input;
  Fails Error;
};

std::vector<BadCase> BadCases() {
  const std::string good = Reference(MixedText(20000));
  std::string badChecksum = good;
  badChecksum.back() ^= 0x55;
  std::string badHeader = good;
  badHeader[4] = 0x12;
  std::string corrupt = good;
  for (std::size_t i = 10; i < 40; ++i) corrupt[i] = static_cast<char>(0xFF);
  std::string tooLarge = good;
  tooLarge[0] = static_cast<char>(tooLarge[0] + 1);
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
      EXPECT_EQ(Bytes(dest), "keep");
      EXPECT_EQ(dest.Position(), at);
    }
  }
}

// A stream that claims 13 bytes but delivers only 3.
class ShortStream : public zuv::rtl::TStream {
 public:
  int32_t Read(void* Buffer, int32_t Count) override {
    const int32_t n = pos_ == 0 && Count > 0 ? std::min(Count, 3) : 0;
    std::memcpy(Buffer, "abc", static_cast<std::size_t>(n));
    pos_ += n;
    return n;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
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
  EXPECT_EQ(dest.Size(), 0);
}

}  // namespace
