#include <algorithm>
#include <chrono>
#include <ctime>

#include "zuvedazaro/platform/rtl/datetime.h"

// The local time of the Linux build: the C library's time zone rules.
namespace zuv::rtl {

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms =
      static_cast<int32_t>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
         EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms < 0 ? 0 : ms);
}

}  // namespace zuv::rtl
