/*
 * Each fact is looked up in the environment when asked for, and a value that is missing or does
 * not parse gives way to a fallback from the host or a default record. The disk identify data
 * works differently: it is kept in one record behind a mutex, filled on first use or by
 * SetDiskIdentifyData, and served from there afterwards.
 */
#include "zuvedazaro/platform/win/system/sysinfo.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <mutex>

#include "zuvedazaro/platform/win/system/sysinfo_internal.h"

// On Linux the system facts are settings read from the environment (docs/settings.md).
namespace zuv::win {

namespace {

std::string Env(const char* Name) {
  // getenv returns null for an unset name, and a std::string must not be built from null.
  const char* v = std::getenv(Name);
  return v != nullptr ? v : "";
}

using detail::Number;

// Decimal or 0x-hexadecimal.
std::optional<uint32_t> NumberOrHex(std::string_view Text) {
  if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
    uint32_t value = 0;
    // from_chars takes no 0x prefix even in base 16, so the two characters are skipped by hand:
    // "0x0409" gives 1033.
    const auto [end, ec] = std::from_chars(Text.data() + 2, Text.data() + Text.size(), value, 16);
    if (ec != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
    return value;
  }
  return Number<uint32_t>(Text);
}

std::string HostName() {
  char name[256] = {};
  // The last byte is never handed out, so a name cut short by gethostname still ends in a NUL.
  if (::gethostname(name, sizeof name - 1) != 0) return "LOCALHOST";
  return name;
}

// "17x15" splits at index 2 into 17 and 15. "17x15x3" fails, because Number must consume the whole
// rest. Both sides may be 0 to 1000.
std::optional<TScrollBarSize> ParseSize(std::string_view Text) {
  const size_t x = Text.find_first_of("xX");
  if (x == std::string_view::npos) return std::nullopt;
  const auto w = Number<int32_t>(Text.substr(0, x));
  const auto h = Number<int32_t>(Text.substr(x + 1));
  if (!w || !h || *w < 0 || *h < 0 || *w > 1000 || *h > 1000) return std::nullopt;
  return TScrollBarSize{*w, *h};
}

struct Identify {
  std::mutex Lock;
  // True once Data is settled, even when it was settled as having no data.
  bool Loaded = false;
  std::optional<std::vector<uint8_t>> Data;
};

Identify& TheIdentify() {
  static Identify* identify = new Identify();
  return *identify;
}

}  // namespace

namespace host {

TWindowsVersion DefaultWindowsVersion() {
  const std::string text = Env("ZUV_WINDOWS_VERSION");
  if (!text.empty()) {
    if (auto v = ParseWindowsVersion(text)) return *v;
  }
  return TWindowsVersion{};
}

uint16_t DefaultProcessorArchitecture() {
  if (auto v = Number<uint16_t>(Env("ZUV_PROCESSOR_ARCHITECTURE"))) return *v;
  return HostProcessorArchitecture();
}

std::string DefaultComputerName() {
  const std::string set = Env("ZUV_COMPUTERNAME");
  return NetBiosName(set.empty() ? HostName() : set);
}

TScrollBarSize DefaultScrollBarSize() {
  return ParseSize(Env("ZUV_SCROLLBARS")).value_or(TScrollBarSize{});
}

uint16_t DefaultLangId() {
  const auto v = NumberOrHex(Env("ZUV_SYSTEM_LANGID"));
  // A value over 16 bits gives 0 instead of being cut: 0x10409 would otherwise pass as 0x0409.
  return v && *v <= 0xFFFF ? static_cast<uint16_t>(*v) : 0;
}

void FillSystemInfo(SYSTEM_INFO& Info) {
  const long page = ::sysconf(_SC_PAGESIZE);
  const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
  Info.dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
  Info.dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1;
  // The mask has one bit per processor, 4 processors giving 0xF. The count is capped for the mask
  // only, and a full-width shift, which is undefined, is replaced by all ones.
  const DWORD n = std::min<DWORD>(Info.dwNumberOfProcessors, 8 * sizeof(uintptr_t));
  Info.dwActiveProcessorMask =
      n >= 8 * sizeof(uintptr_t) ? ~uintptr_t{0} : ((uintptr_t{1} << n) - 1);
  Info.dwAllocationGranularity = 65536;
  Info.lpMinimumApplicationAddress = reinterpret_cast<void*>(uintptr_t{0x10000});
  Info.lpMaximumApplicationAddress = reinterpret_cast<void*>(uintptr_t{0x7FFFFFFEFFFF});
}

}  // namespace host

std::optional<std::vector<uint8_t>> DiskIdentifyData() {
  Identify& d = TheIdentify();
  std::lock_guard<std::mutex> guard(d.Lock);
  if (!d.Loaded) {
    d.Loaded = true;
    const char* serial = std::getenv("ZUV_DISK_SERIAL");
    if (serial != nullptr && *serial != '\0') {
      d.Data = MakeIdentifyData(serial);
    } else {
      d.Data.reset();
    }
  }
  return d.Data;
}

bool SetDiskIdentifyData(std::optional<std::vector<uint8_t>> Data) {
  if (Data && Data->size() > 512) return false;
  Identify& d = TheIdentify();
  std::lock_guard<std::mutex> guard(d.Lock);
  if (!Data) {
    // Forgets the override, so the next DiskIdentifyData reads ZUV_DISK_SERIAL again.
    d.Loaded = false;
    d.Data.reset();
    return true;
  }
  // Shorter data is padded with zeros to 512 bytes; longer data was refused above with the stored
  // record untouched.
  Data->resize(512, 0);
  d.Loaded = true;
  d.Data = std::move(Data);
  return true;
}

}  // namespace zuv::win
