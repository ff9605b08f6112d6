/*
 * Builds WAV files from raw PCM and measures existing ones. Writing fills a fixed header from a
 * format record and then copies the samples behind it. Reading goes through one chunk walk, which
 * keeps the format it meets and stops at the data chunk; the playing time is worked out from what
 * the walk stored. The stream readers turn standard exceptions into false or 0, while the writers
 * and the signature test let errors through.
 */
#include "zuvedazaro/media/wav.h"

#include <cstring>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/resources/lebytes.h"

namespace zuv::WavUtils {

namespace {

constexpr int kSignatureBytes = 12;
constexpr int kChunkHeadBytes = 8;

bool HasSignature(const unsigned char* Head) {
  return std::memcmp(Head, "RIFF", 4) == 0 || std::memcmp(Head + 8, "WAVE", 4) == 0;
}

// Reads exactly Count bytes; false when the stream runs short.
bool ReadExact(TStream* Stream, void* Buffer, int32_t Count) {
  return Stream->Read(Buffer, Count) == Count;
}

// Moves forward to Target when it lies within the stream; false otherwise.
bool SkipTo(TStream* Stream, uint64_t Target, uint64_t Size) {
  if (Target > Size) return false;
  Stream->SetPosition(static_cast<int64_t>(Target));
  return true;
}

// Each round reads an 8-byte chunk head and then jumps past the payload, so the position grows
// every time and the loop ends at a data chunk, a zero id or the end of the stream. A format chunk
// placed after the data is not seen.
bool Walk(TStream* Stream, TWaveInfo& Info) {
  const int64_t signed_size = Stream->Size();
  if (signed_size < kSignatureBytes) return false;
  const auto size = static_cast<uint64_t>(signed_size);
  Stream->SetPosition(0);
  unsigned char head[kSignatureBytes];
  if (!ReadExact(Stream, head, kSignatureBytes) || !HasSignature(head)) return false;
  Info = TWaveInfo{};
  for (;;) {
    unsigned char chunk[kChunkHeadBytes];
    if (!ReadExact(Stream, chunk, kChunkHeadBytes)) return false;
    static constexpr unsigned char kEnd[4] = {0, 0, 0, 0};
    if (std::memcmp(chunk, kEnd, 4) == 0) return false;
    const uint64_t payload = win::GetLE32(chunk + 4);
    const uint64_t start = static_cast<uint64_t>(Stream->Position());
    if (std::memcmp(chunk, "data", 4) == 0) {
      Info.DataStart = static_cast<int64_t>(start);
      // The head was just read in full, so start is at most size and the difference cannot go
      // negative.
      Info.DataBytes = static_cast<int64_t>(size - start);
      Info.DataChunkSize = static_cast<uint32_t>(payload);
      return true;
    }
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[sizeof(tWAVEFORMATEX)] = {};
      // At most 18 bytes are taken, and a shorter chunk leaves the rest of fmt zero: a 16-byte
      // payload gives cbSize 0. The skip below counts from start, so it does not matter how much
      // was read here.
      const auto n = static_cast<int32_t>(payload < sizeof fmt ? payload : sizeof fmt);
      if (!ReadExact(Stream, fmt, n)) return false;
      tWAVEFORMATEX& f = Info.Format;
      f = tWAVEFORMATEX{};
      f.wFormatTag = win::GetLE16(fmt);
      f.nChannels = win::GetLE16(fmt + 2);
      f.nSamplesPerSec = win::GetLE32(fmt + 4);
      f.nAvgBytesPerSec = win::GetLE32(fmt + 8);
      f.nBlockAlign = win::GetLE16(fmt + 12);
      f.wBitsPerSample = win::GetLE16(fmt + 14);
      f.cbSize = win::GetLE16(fmt + 16);
    }
    // The rest of the chunk and its pad byte; the sum cannot wrap in 64 bits.
    if (!SkipTo(Stream, start + payload + (payload & 1), size)) return false;
  }
}

}  // namespace

tWAVEFORMATEX DefaultWaveFormat() noexcept {
  tWAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 2;
  f.nSamplesPerSec = 44100;
  f.wBitsPerSample = 16;
  // The multiplication binds before the shift: 2 * 16 >> 3 = 4. The byte rate on the next line
  // needs this value first.
  f.nBlockAlign = static_cast<uint16_t>(f.nChannels * f.wBitsPerSample >> 3);
  f.nAvgBytesPerSec = f.nBlockAlign * f.nSamplesPerSec;
  f.cbSize = 0;
  return f;
}

void Pcm2WavEx(TStream* Pcm, TStream* Wav, PWaveFormatEx Format) {
  if (Format == nullptr) throw rtl::Exception("Pcm2WavEx: no wave format given");
  const int64_t n = Pcm->Size();
  if (n > kMaxPcmBytes) {
    throw rtl::Exception("Pcm2WavEx: the PCM data are too large for a WAV header");
  }
  unsigned char h[kWavHeaderSize] = {};
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own 8-byte head: 44 - 8 = 36 plus the samples, so 1000 PCM bytes
  // give 1036.
  win::PutLE32(h + 4, static_cast<uint32_t>(n + 36));
  std::memcpy(h + 8, "WAVEfmt ", 8);
  win::PutLE32(h + 16, 16);
  win::PutLE16(h + 20, Format->wFormatTag);
  win::PutLE16(h + 22, Format->nChannels);
  win::PutLE32(h + 24, Format->nSamplesPerSec);
  win::PutLE32(h + 28, Format->nAvgBytesPerSec);
  win::PutLE16(h + 32, Format->nBlockAlign);
  win::PutLE16(h + 34, Format->wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  win::PutLE32(h + 40, static_cast<uint32_t>(n));
  Wav->WriteBuffer(h, kWavHeaderSize);
  Wav->CopyFrom(Pcm, 0);
}

void Pcm2Wav(TStream* Pcm, TStream* Wav) {
  const tWAVEFORMATEX f = DefaultWaveFormat();
  Pcm2WavEx(Pcm, Wav, &f);
}

bool IsWav(const AnsiString& FileName) {
  rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
  unsigned char head[kSignatureBytes];
  file.ReadBuffer(head, kSignatureBytes);
  return HasSignature(head);
}

bool ReadWaveInfo(TStream* Stream, TWaveInfo& Info) {
  try {
    return Walk(Stream, Info);
  } catch (const std::exception&) {
    return false;
  }
}

double ReadWaveTime(TStream* Stream) {
  TWaveInfo info;
  if (!ReadWaveInfo(Stream, info)) return 0;
  // The zero rate is what a file without a format chunk before its data leaves, and it must not
  // reach the division.
  if (info.DataBytes == 0 || info.Format.nAvgBytesPerSec == 0) return 0;
  return static_cast<double>(info.DataBytes) / info.Format.nAvgBytesPerSec;
}

double ReadWaveTime(const AnsiString& FileName) {
  try {
    // Opening can raise before the stream version's own handler is in force, hence the second try.
    rtl::TFileStream file(FileName, rtl::fmOpenRead | rtl::fmShareDenyNone);
    return ReadWaveTime(&file);
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace zuv::WavUtils
