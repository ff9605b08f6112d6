// Whole-file jobs through the platform's file layer beside plain POSIX code doing the same job
// in the same run: GetFileText of a 16 MiB text file against reading it, splitting it at line
// breaks and joining the lines with CR LF; ExtractEndFile of 16 MiB carried in a 32 MiB host
// against reading the trailer and the block with pread and writing them with write. Each
// reports lib_ms, base_ms and their ratio (library / baseline).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/paired.h"
#include "zuvedazaro/files/appendix.h"
#include "zuvedazaro/files/contents.h"
#include "zuvedazaro/platform/win/files/drives.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
constexpr size_t kText = size_t{16} << 20;


void Put(const fs::path& P, const std::string& Data) {
  std::ofstream(P, std::ios::binary).write(Data.data(), static_cast<std::streamsize>(Data.size()));
}

std::string ReadAll(const fs::path& P) {
  const int fd = ::open(P.c_str(), O_RDONLY);
  std::string data(static_cast<size_t>(fs::file_size(P)), '\0');
  size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  data.resize(got);
  return data;
}

// Report-like lines of varying length with CR LF breaks.
std::string Lines() {
  std::string t;
  t.reserve(kText + 100);
  uint64_t x = 88172645463325252ull;
  while (t.size() < kText) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    t.append(static_cast<size_t>(x % 90), static_cast<char>('a' + x % 26));
    t += "\r\n";
  }
  return t;
}

// The straightforward form: split at CR, LF and CR LF (a NUL ends the text), join with CR LF,
// drop the final break the file did not have.
std::string SplitAndJoin(const std::string& Bytes) {
  const std::string text = Bytes.substr(0, Bytes.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '\r' || text[i] == '\n') {
      lines.emplace_back(text, start, i - start);
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') out.resize(out.size() - 2);
  return out;
}

void BM_GetFileText(benchmark::State& State) {
  const fs::path file = (zuv::bench::ScratchDrive('B') / "text.txt");
  Put(file, Lines());
  zuv::bench::Compare(
      State, [] { return zuv::kelfunction::GetFileText("B:\\text.txt"); },
      [&] { return SplitAndJoin(ReadAll(file)); });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * kText));
}
BENCHMARK(BM_GetFileText)->UseManualTime()->Unit(benchmark::kMillisecond);

// Reads the trailer and the block of Host with pread and writes the block to Out.
void PlainExtract(const fs::path& Host, const fs::path& Out) {
  const int in = ::open(Host.c_str(), O_RDONLY);
  const auto end = static_cast<off_t>(fs::file_size(Host));
  unsigned char n4[4];
  if (::pread(in, n4, 4, end - 260) != 4) std::abort();
  const uint32_t n = n4[0] | n4[1] << 8 | n4[2] << 16 | static_cast<uint32_t>(n4[3]) << 24;
  std::string block(n, '\0');
  if (::pread(in, block.data(), n, end - 260 - n) != static_cast<ssize_t>(n)) std::abort();
  ::close(in);
  const int out = ::open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (::write(out, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
  ::close(out);
}

void BM_ExtractEndFile(benchmark::State& State) {
  const size_t carried = kText;
  Put((zuv::bench::ScratchDrive('B') / "host.bin"), std::string(2 * kText, 'H'));
  Put((zuv::bench::ScratchDrive('B') / "carried.bin"), std::string(carried, 'c'));
  if (!zuv::kelfunction::AddEndFile("B:\\host.bin", "B:\\carried.bin")) std::abort();
  const fs::path out = (zuv::bench::ScratchDrive('B') / "plain.out");
  zuv::bench::Compare(
      State, [] { return zuv::kelfunction::ExtractEndFile("B:\\host.bin", "B:\\lib.out"); },
      [&] { PlainExtract((zuv::bench::ScratchDrive('B') / "host.bin"), out); });
  State.SetBytesProcessed(static_cast<int64_t>(State.iterations() * carried));
}
BENCHMARK(BM_ExtractEndFile)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
