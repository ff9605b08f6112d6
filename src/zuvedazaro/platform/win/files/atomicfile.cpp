/*
 * Names the atomic writer's temporaries, reads the writer's pid back out of such a name, and wraps
 * open, write and commit into one call for a whole file. The pid in the name is what lets the
 * hosts' cleanup spare the temporaries of running writers.
 */
#include "zuvedazaro/platform/win/files/atomicfile.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "zuvedazaro/platform/win/files/atomicfile_host.h"

namespace zuv::win {

namespace {

// Named temporaries are ".zuvtmp-<pid>-<random>": the pid tells a later writer whether the one
// that made it is still alive.
constexpr std::string_view kTempPrefix = ".zuvtmp-";

std::string RandomSuffix() {
  thread_local std::mt19937_64 gen{std::random_device{}()};
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(gen()));
  return buf;
}

}  // namespace

std::string TemporaryName(long Pid) {
  return std::string(kTempPrefix) + std::to_string(Pid) + "-" + RandomSuffix();
}

long WriterOfTemporary(std::string_view Name) {
  // For ".zuvtmp-42-00ff" the rest is "42-00ff", and strtol stops at the second '-', giving 42. No
  // digits, another character after them, or a pid of zero or less gives 0.
  if (Name.substr(0, kTempPrefix.size()) != kTempPrefix) return 0;
  const std::string rest(Name.substr(kTempPrefix.size()));
  char* end = nullptr;
  const long pid = std::strtol(rest.c_str(), &end, 10);
  if (end == rest.c_str() || *end != '-' || pid <= 0) return 0;
  return pid;
}

BOOL WriteWholeFileA(const char* FileName, const void* Data, size_t Size) {
  if (FileName == nullptr || (Data == nullptr && Size != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto writer = AtomicFileWriter::Open(FileName);
  // A failed Write skips Commit, and the writer's destructor then discards the temporary.
  if (!writer || !writer->Write(Data, Size) || !writer->Commit()) return FALSE;
  return TRUE;
}

}  // namespace zuv::win
