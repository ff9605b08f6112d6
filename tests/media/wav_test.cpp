/*
 * Checks the writing of WAV headers around raw PCM, the recognition of WAV files and the computing
 * of their playing time. LE32, Chunk, FmtPayload and Riff assemble files as byte strings, valid or
 * deliberately broken, and TimeOf stores one on the temporary drive and has ReadWaveTime read it.
 * The writer tests check the header at fixed offsets, while the reader tests compare durations
 * worked out by hand. On Linux, sox and Python's wave module judge the output, and sox also makes
 * files for the reader.
 */
#include "zuvedazaro/media/wav.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

#ifndef _WIN32
#include "support/hostprogram.h"
#endif

namespace zuv::WavUtils {
namespace {

#ifndef _WIN32
using test::RunHost;
using test::ShellQuote;
#endif

// Ends the process with code 2 after Seconds, so that a hang fails a death test instead of
// stopping the suite.
void ExitAfter(int Seconds) {
  // Meant for the child process of a death test. The thread is detached and cannot be cancelled,
  // so started in the main process it would end the whole test run.
  std::thread([Seconds] {
    std::this_thread::sleep_for(std::chrono::seconds(Seconds));
    std::_Exit(2);
  }).detach();
}

// RIFF stores its sizes and numbers with the low byte first, whatever the host's byte order.
std::string LE32(uint32_t V) {
  std::string s;
  win::AppendLE32(s, V);
  return s;
}
// Builds one RIFF chunk: id, payload size, payload. The size leaves out the pad byte that keeps
// the next chunk on an even offset: a 5-byte payload is recorded as 5 but takes 8 + 5 + 1 = 14
// bytes.
std::string Chunk(const std::string& Id, const std::string& Payload) {
  std::string c = Id + LE32(static_cast<uint32_t>(Payload.size())) + Payload;
  if (Payload.size() % 2) c += '\0';
  return c;
}
// A "fmt " payload of Size bytes (16, 18 or 40) for mono 8-bit at Rate bytes a second.
std::string FmtPayload(uint32_t Rate, size_t Size = 16) {
  // The six fields below are format tag, channels, sample rate, bytes a second, bytes a frame and
  // bits a sample, 16 bytes together. With one byte a frame, both rates are equal. Larger sizes
  // are filled up with zeros, and a Size below 16 would cut fields off.
  std::string f;
  win::AppendLE16(f, 1);
  win::AppendLE16(f, 1);
  win::AppendLE32(f, Rate);
  win::AppendLE32(f, Rate);
  win::AppendLE16(f, 1);
  win::AppendLE16(f, 8);
  f.resize(Size, '\0');
  return f;
}
std::string Riff(const std::string& Chunks) {
  // The RIFF size counts what follows it, so the 4 bytes of "WAVE" are included and the 8 bytes of
  // id and size are not.
  return "RIFF" + LE32(static_cast<uint32_t>(Chunks.size() + 4)) + "WAVE" + Chunks;
}

class WavTest : public ::testing::Test {
 protected:
  double TimeOf(const std::string& Bytes) {
    drive_.Put("t.wav", Bytes);
    return ReadWaveTime(drive_.Name("t.wav"));
  }
  test::TempDrive drive_;
};

TEST_F(WavTest, Pcm2WavWritesTheHeaderAndThePcm) {
  // One second of sound in the default format: 44100 frames of 2 channels with 2 bytes each make
  // 176400 bytes.
  rtl::TStringStream pcm(std::string(176400, '\x11'));
  pcm.SetPosition(1000);  // the PCM is copied from its start whatever its position
  rtl::TStringStream wav;
  Pcm2Wav(&pcm, &wav);
  const std::string& w = wav.DataString();
  ASSERT_EQ(w.size(), 176444u);
  EXPECT_EQ(w.substr(0, 4), "RIFF");
  // The whole file less its first 8 bytes: 176444 - 8 = 176436.
  EXPECT_EQ(win::GetLE32(w.data() + 4), 176436u);
  EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(win::GetLE32(w.data() + 16), 16u);
  EXPECT_EQ(win::GetLE16(w.data() + 20), 1);
  EXPECT_EQ(win::GetLE16(w.data() + 22), 2);
  EXPECT_EQ(win::GetLE32(w.data() + 24), 44100u);
  EXPECT_EQ(win::GetLE32(w.data() + 28), 176400u);
  EXPECT_EQ(win::GetLE16(w.data() + 32), 4);
  EXPECT_EQ(win::GetLE16(w.data() + 34), 16);
  EXPECT_EQ(w.substr(36, 4), "data");
  EXPECT_EQ(win::GetLE32(w.data() + 40), 176400u);
  EXPECT_EQ(w.substr(44), pcm.DataString());
  // Feeds the written file to the reader, so the two sides are checked against each other as well.
  EXPECT_DOUBLE_EQ(TimeOf(w), 1.0);
}

TEST_F(WavTest, Pcm2WavOfNothingWritesTheHeaderOnly) {
  rtl::TStringStream pcm;
  rtl::TStringStream wav;
  Pcm2Wav(&pcm, &wav);
  const std::string& w = wav.DataString();
  ASSERT_EQ(w.size(), 44u);
  EXPECT_EQ(win::GetLE32(w.data() + 4), 36u);
  EXPECT_EQ(win::GetLE32(w.data() + 40), 0u);
  // The header gives a valid rate but no data follows it, so the time is 0 and not an error.
  EXPECT_EQ(TimeOf(w), 0);
}

TEST_F(WavTest, Pcm2WavExWritesAtTheStreamPositionWithTheGivenFormat) {
  rtl::TStringStream pcm("abcd");
  rtl::TStringStream wav(std::string(120, 'x'));
  // Starting at 100, the 44-byte header and 4 bytes of PCM overwrite the last 20 bytes and extend
  // the stream to 148. The header offsets below are therefore 100 higher than in a file of its
  // own.
  wav.SetPosition(100);
  // A format unlike the default in its tag, channels, rates and sample size, so a value not taken
  // from the argument would show.
  tWAVEFORMATEX f{3, 1, 8000, 32000, 4, 32, 99};
  Pcm2WavEx(&pcm, &wav, &f);
  const std::string& w = wav.DataString();
  ASSERT_EQ(w.size(), 148u);
  EXPECT_EQ(w.substr(0, 100), std::string(100, 'x'));
  EXPECT_EQ(w.substr(100, 4), "RIFF");
  EXPECT_EQ(win::GetLE16(w.data() + 120), 3);
  EXPECT_EQ(win::GetLE32(w.data() + 124), 8000u);
  EXPECT_EQ(win::GetLE16(w.data() + 134), 32);
  EXPECT_EQ(w.substr(136, 4), "data");  // cbSize is not written
  EXPECT_EQ(w.substr(144), "abcd");
}

// A stream that says it holds more than a WAV header can describe; reads give zeros.
class HugeStream : public rtl::TStream {
 public:
  // Only the reported size is large; no memory is reserved for it.
  explicit HugeStream(int64_t Size) : size_(Size) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    std::memset(Buffer, 0, static_cast<size_t>(Count));
    return Count;
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t Offset, rtl::TSeekOrigin Origin) override {
    // Seeking to the end returns the claimed size, which is how a stream's size can be found
    // without reading it. Positions are not limited to the range of the stream.
    pos_ = Origin == rtl::soBeginning ? Offset : Origin == rtl::soEnd ? size_ + Offset : pos_ + Offset;
    return pos_;
  }

 private:
  int64_t size_;
  int64_t pos_ = 0;
};

TEST_F(WavTest, Pcm2WavExRefusesBeforeWritingAnything) {
  rtl::TStringStream wav;
  // One byte over the limit, the smallest size that has to be refused.
  HugeStream huge(kMaxPcmBytes + 1);
  EXPECT_THROW(Pcm2Wav(&huge, &wav), rtl::Exception);
  rtl::TStringStream pcm("ab");
  EXPECT_THROW(Pcm2WavEx(&pcm, &wav, nullptr), rtl::Exception);
  // Both calls share this stream, so its size of 0 shows that neither wrote part of a header
  // before throwing.
  EXPECT_EQ(wav.Size(), 0);
}

// Either "RIFF" at offset 0 or "WAVE" at offset 8 is enough, so an AVI file passes too.
TEST_F(WavTest, IsWavNeedsOneOfTheTwoSignatures) {
  const struct {
    const char* Label;
    const char* Bytes;  // 12 bytes
    bool Wav;
  } cases[] = {
      {"riff wave", "RIFF\0\0\0\0WAVE", true},
      {"riff of another form", "RIFF\0\0\0\0AVI ", true},
      {"wave without riff", "RIFX\0\0\0\0WAVE", true},
      {"neither", "RIFX\0\0\0\0WAVF", false},
  };
  for (const auto& c : cases) {
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end.
    drive_.Put("s.wav", std::string(c.Bytes, 12));
    EXPECT_EQ(IsWav(drive_.Name("s.wav")), c.Wav) << c.Label;
  }
  // 11 bytes, one short of both signatures. The matching "RIFF" at the start does not help: a file
  // too short for the check raises instead of giving an answer.
  drive_.Put("short.wav", std::string("RIFF\0\0\0\0WAV", 11));
  EXPECT_THROW(IsWav(drive_.Name("short.wav")), rtl::EReadError);
  EXPECT_THROW(IsWav(drive_.Name("missing.wav")), rtl::EFOpenError);
}

// The expected time is the number of bytes from the data chunk's payload to the end of the file,
// divided by the bytes a second in the format chunk. With 1000 bytes of data, a rate of 1000 gives
// 1.0 and a rate of 500 gives 2.0. In the second case the 100 bytes of the trailing chunk count
// too: 1100 / 1000 = 1.1. A walk that meets no usable rate before the data, or no data at all,
// gives 0.
TEST_F(WavTest, ReadWaveTimeWalksTheChunksToTheData) {
  const std::string data1000 = Chunk("data", std::string(1000, '\x80'));
  const struct {
    const char* Label;
    std::string Bytes;
    double Seconds;
  } cases[] = {
      {"plain", Riff(Chunk("fmt ", FmtPayload(1000)) + data1000), 1.0},
      // Every byte after the data chunk's header counts, a chunk that follows included.
      {"chunk after the data",
       Riff(Chunk("fmt ", FmtPayload(1000)) + data1000 + Chunk("junk", std::string(92, 'j'))), 1.1},
      {"extended format", Riff(Chunk("fmt ", FmtPayload(500, 40)) + data1000), 2.0},
      {"18-byte format", Riff(Chunk("fmt ", FmtPayload(500, 18)) + data1000), 2.0},
      {"list and fact before the data",
       Riff(Chunk("fmt ", FmtPayload(1000)) + Chunk("fact", LE32(1000)) +
            Chunk("LIST", "INFOICMT" + LE32(4) + "abc") + data1000),
       1.0},
      // An odd chunk is followed by its pad byte.
      {"odd list chunk", Riff(Chunk("fmt ", FmtPayload(1000)) + Chunk("LIST", "INFOx") + data1000),
       1.0},
      {"data before the format", Riff(data1000 + Chunk("fmt ", FmtPayload(1000))), 0},
      {"no data chunk", Riff(Chunk("fmt ", FmtPayload(1000))), 0},
      {"zero rate", Riff(Chunk("fmt ", FmtPayload(0)) + data1000), 0},
      {"end marker before the data",
       Riff(Chunk("fmt ", FmtPayload(1000)) + std::string(8, '\0') + data1000), 0},
      {"format chunk cut short", Riff("fmt " + LE32(16) + "\1\0\1\0"), 0},
      {"chunk reaching past the end",
       Riff(Chunk("fmt ", FmtPayload(1000)) + "LIST" + LE32(5000) + "INFO" + data1000), 0},
      {"wrong kind", "RIFX" + LE32(0) + "WAVF" + Chunk("fmt ", FmtPayload(1000)) + data1000, 0},
      {"empty file", "", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TimeOf(c.Bytes), c.Seconds) << c.Label;
  // A file that cannot be opened also gives 0, whereas IsWav raises for it.
  EXPECT_EQ(ReadWaveTime(drive_.Name("missing.wav")), 0);
}

TEST_F(WavTest, ReadWaveTimeNeverMovesBackwards) {
  // 0xFFFFFFF8 read as a signed move would step back onto the same header forever.
  const std::string bytes =
      Riff(Chunk("fmt ", FmtPayload(1000)) + "LIST" + LE32(0xFFFFFFF8u) + Chunk("data", "xy"));
  drive_.Put("loop.wav", bytes);
  // Runs in a child process whose exit code tells the outcomes apart: 0 for the expected time, 1
  // for another time and 2 from ExitAfter when the walk does not end within 10 seconds.
  EXPECT_EXIT(
      {
        ExitAfter(10);
        std::_Exit(ReadWaveTime(drive_.Name("loop.wav")) == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WavTest, ReadWaveTimeCountsFilesBeyondTwoGigabytesAndReadsHeadersOnly) {
  // A sparse 3 GiB file: the count is 64-bit and only the headers are read.
  const std::string head = Riff(Chunk("fmt ", FmtPayload(1000000)) + "data" + LE32(0));
  drive_.Put("big.wav", head);
  const int64_t size = 3ll << 30;
  std::filesystem::resize_file(drive_.Host("big.wav"), static_cast<uintmax_t>(size));
  // The headers take 12 + 24 + 8 = 44 bytes, which leaves 3221225428 bytes of data, or about
  // 3221.2 seconds at 1000000 bytes a second. That count does not fit in a signed 32-bit integer.
  const int64_t data = size - static_cast<int64_t>(head.size());
  EXPECT_DOUBLE_EQ(ReadWaveTime(drive_.Name("big.wav")), static_cast<double>(data) / 1e6);
}

#ifndef _WIN32
// Linux (host): sox and Python are Linux programs here. The files are written and read by the
// same code on Windows, so what they check holds for Windows too.
// Interop with sox (soxi) and Python's wave module, both ways.
class WavInteropTest : public WavTest {
 protected:
  // A fatal failure here keeps GoogleTest from running the test body, so a missing sox is reported
  // once and clearly.
  void SetUp() override {
    if (!test::HostHas("soxi") || !test::HostHas("sox")) GTEST_FAIL() << "sox is not installed";
  }
  std::string Host(const char* Name) { return drive_.Host(Name).string(); }
};

TEST_F(WavInteropTest, SoxAndPythonReadPcm2WavOutput) {
  rtl::TStringStream pcm(std::string(176400, '\0'));
  rtl::TFileStream wav(drive_.Name("out.wav"), rtl::fmCreate);
  // The stream is still open when the tools below read the file, so the bytes must have reached it
  // without a close.
  Pcm2Wav(&pcm, &wav);
  const std::string file = ShellQuote(Host("out.wav"));
  EXPECT_EQ(RunHost("soxi -c " + file).out, "2\n");
  EXPECT_EQ(RunHost("soxi -r " + file).out, "44100\n");
  EXPECT_EQ(RunHost("soxi -b " + file).out, "16\n");
  EXPECT_EQ(RunHost("soxi -D " + file).out, "1.000000\n");
  const auto py = RunHost(
      "/usr/bin/python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); "
      "print(w.getnchannels(), w.getframerate(), w.getsampwidth(), w.getnframes())' " +
      file);
  // Channels, frame rate, bytes a sample and frames: 176400 bytes / 4 bytes a frame = 44100.
  EXPECT_EQ(py.out, "2 44100 2 44100\n");
}

// Inserts an odd-sized LIST chunk before the data chunk of a WAV file, as tagging tools do.
std::string WithListChunk(const std::string& Wav) {
  // The search starts after the 12 bytes of the RIFF header. In a file without a data chunk, find
  // gives npos and the substr(data) below throws std::out_of_range.
  const size_t data = Wav.find("data", 12);
  std::string out = Wav.substr(0, data) + Chunk("LIST", "INFOINAM" + LE32(3) + "ab") +
                    Wav.substr(data);
  // The payload is 8 + 4 + 2 = 14 bytes, so the file grows by 22 with the chunk header. The RIFF
  // size is written anew to match, as the file's length less 8.
  win::PutLE32(out.data() + 4, static_cast<uint32_t>(out.size() - 8));
  return out;
}

TEST_F(WavInteropTest, ReadWaveTimeAgreesWithSoxi) {
  const struct {
    const char* Label;
    const char* Options;
  } cases[] = {
      {"8-bit", "-r 8000 -c 1 -b 8"},
      {"16-bit stereo", "-r 11025 -c 2 -b 16"},
      {"24-bit extensible", "-r 8000 -c 1 -b 24 -e signed"},  // 40-byte format, fact chunk
      {"mu-law", "-r 8000 -c 1 -b 8 -e u-law"},                // 18-byte format, fact chunk
  };
  // The rows make sox write different format chunks, so the walk has to use the stored chunk size
  // instead of assuming 16 bytes.
  for (const auto& c : cases) {
    const std::string file = Host("s.wav");
    ASSERT_EQ(RunHost(std::string("sox -n ") + c.Options + " " + ShellQuote(file) +
                      " synth 0.37 sine 440")
                  .code,
              0)
        << c.Label;
    // The file is rewritten in place before either reader sees it, so both measure the version
    // with the extra chunk.
    test::WriteHostFile(file, WithListChunk(test::ReadHostFile(file)));
    const auto soxi = RunHost("soxi -D " + ShellQuote(file));
    ASSERT_EQ(soxi.code, 0) << c.Label;
    // soxi prints six decimals, so its rounding can differ from the exact quotient by up to half a
    // millionth, which the tolerance allows.
    EXPECT_NEAR(ReadWaveTime(drive_.Name("s.wav")), std::strtod(soxi.out.c_str(), nullptr), 1e-6)
        << c.Label;
  }
}
#endif  // _WIN32

}  // namespace
}  // namespace zuv::WavUtils
