// The INI reader on arbitrary bytes as a file: it must never crash or hang, every key it lists
// must read back, and writing one more key (for one input in 64: a write waits for the disk)
// must keep every value it read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "zuvedazaro/platform/win/files/drives.h"
#include "zuvedazaro/platform/win/registry/profile.h"

namespace {

std::string Folder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/zuv-ini-fuzz-XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
    return tmpl;
  }();
  return folder;
}

using Values = std::map<std::pair<std::string, std::string>, std::string>;

Values ReadEverything(const std::string& File) {
  Values values;
  for (const std::string& section : zuv::win::ReadProfileSections(File)) {
    for (const std::string& key : zuv::win::ReadProfileKeys(File, section)) {
      std::string value;
      if (!zuv::win::ReadProfileString(File, section, key, value)) std::abort();
      values.emplace(std::make_pair(section, key), value);
    }
    zuv::win::ReadProfileSection(File, section);
  }
  return values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > (1u << 16)) return 0;
  static unsigned long counter = 0;
  // A new name each time, so that the reader never answers from the file it kept parsed.
  const std::string host = Folder() + "/f" + std::to_string(++counter) + ".ini";
  {
    std::ofstream out(host, std::ios::binary);
    out.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
  }
  const std::string file = zuv::win::HostToWinPath(host);
  if (file.empty()) std::abort();
  const Values before = ReadEverything(file);
  if (Size > 0 && Data[0] % 64 == 0) {
    if (!zuv::win::WriteProfileString(file, "FuzzSection", "fuzzkey", "fuzz value")) std::abort();
    Values after = ReadEverything(file);
    std::string value;
    if (!zuv::win::ReadProfileString(file, "FuzzSection", "fuzzkey", value) ||
        value != "fuzz value") {
      std::abort();
    }
    for (const auto& [where, v] : before) {
      const auto it = after.find(where);
      if (it == after.end() || (it->second != v && where.second != "fuzzkey")) std::abort();
    }
  }
  std::remove(host.c_str());
  const std::size_t slash = host.find_last_of('/');
  std::remove((host.substr(0, slash + 1) + "." + host.substr(slash + 1) + ".lock").c_str());
  return 0;
}
