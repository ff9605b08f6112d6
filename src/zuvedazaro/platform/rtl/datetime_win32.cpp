#include "zuvedazaro/platform/rtl/datetime.h"

#include <algorithm>

#include "zuvedazaro/platform/win/host/win32_api.h"

// The local time on Windows: the system's clock and time zone, to the millisecond.
namespace zuv::rtl {

TDateTime Now() {
  ::SYSTEMTIME local{};
  ::GetLocalTime(&local);
  return EncodeDate(local.wYear, local.wMonth, local.wDay) +
         EncodeTime(local.wHour, local.wMinute, std::min<int>(local.wSecond, 59),
                    local.wMilliseconds);
}

}  // namespace zuv::rtl
