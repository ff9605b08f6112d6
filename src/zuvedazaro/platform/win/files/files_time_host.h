// What each host gives the shared time conversions of files_time.cpp. Internal: included only
// by the platform's own sources.
#pragma once

#include <cstdint>

namespace zuv::win {

// 100-ns intervals between 1601-01-01 and 1970-01-01, and in a second.
inline constexpr int64_t kUnixEpoch = 116444736000000000LL;
inline constexpr int64_t kTicksPerSecond = 10000000;

// The local time zone's offset in seconds east of UTC at the UTC instant Seconds (since
// 1970), as in force at that instant (summer or winter time).
int64_t HostUtcOffset(int64_t Seconds) noexcept;

}  // namespace zuv::win
