// WAV files: raw PCM samples wrapped in a RIFF WAVE container with a 44-byte header, the test
// for a WAV file and its playing time from a walk over its chunks.
//
// The walk reads chunk headers only (its cost does not grow with the data) and moves forward
// in 64-bit arithmetic, so no size field can move it backwards or loop it; a chunk of odd size
// is followed by its pad byte, as RIFF requires. The data are counted from the payload of the
// "data" chunk to the end of the file, chunks after it included.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::WavUtils {

using rtl::AnsiString;
using rtl::TStream;

// The platform's wave-format record: 18 bytes in memory; a WAV header carries its first 16.
#pragma pack(push, 2)
struct tWAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(tWAVEFORMATEX) == 18);
static_assert(offsetof(tWAVEFORMATEX, nSamplesPerSec) == 4);
static_assert(offsetof(tWAVEFORMATEX, nBlockAlign) == 12);
static_assert(offsetof(tWAVEFORMATEX, cbSize) == 16);
using PWaveFormatEx = const tWAVEFORMATEX*;

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
// The header Pcm2WavEx writes: RIFF, WAVE, a 16-byte "fmt " chunk and the "data" chunk head.
inline constexpr int32_t kWavHeaderSize = 44;
// The largest PCM byte count whose RIFF size (N + 36) fits the 32-bit field.
inline constexpr int64_t kMaxPcmBytes = 0xFFFFFFFFll - 36;

// Stereo, 44100 Hz, 16-bit PCM: block 4, 176400 bytes a second.
tWAVEFORMATEX DefaultWaveFormat() noexcept;

// Writes the 44-byte header (six fields of Format) at Wav's position, then all of Pcm from its
// start. Raises rtl::Exception, before writing anything, for a null Format or a Pcm larger
// than kMaxPcmBytes; stream errors pass through.
void Pcm2WavEx(TStream* Pcm, TStream* Wav, PWaveFormatEx Format);
// Pcm2WavEx with DefaultWaveFormat().
void Pcm2Wav(TStream* Pcm, TStream* Wav);

// True when the file's bytes 0..3 are "RIFF" or its bytes 8..11 are "WAVE". Raises
// rtl::EFOpenError when the file cannot be opened and rtl::EReadError when it is shorter than
// 12 bytes.
bool IsWav(const AnsiString& FileName);

// Playing time in seconds: the bytes from the data chunk's payload to the end of the file over
// the format's average bytes a second. 0 for anything else (missing file, wrong kind, no
// format or data chunk, a zero rate, a chunk reaching past the end); never raises.
double ReadWaveTime(const AnsiString& FileName);
// The same over a stream, from its start.
double ReadWaveTime(TStream* Stream);

// What the chunk walk found, for callers that show the format.
struct TWaveInfo {
  tWAVEFORMATEX Format{};  // zero where no "fmt " chunk came before the data
  int64_t DataStart = 0;   // position of the data chunk's payload
  int64_t DataBytes = 0;   // bytes from DataStart to the end of the stream
  uint32_t DataChunkSize = 0;  // the data chunk's own size field
};
// Walks the chunks of Stream from its start; false (Info unspecified) when no data chunk is
// reached. Raises nothing.
bool ReadWaveInfo(TStream* Stream, TWaveInfo& Info);

}  // namespace zuv::WavUtils
