// Internal to the system facts (sysinfo.cpp): what each host gives when nothing was set. On
// Linux the environment variables of docs/settings.md stand in for the system; on Windows the
// system answers. Not part of the library's interface.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/win/system/sysinfo.h"

namespace zuv::win::detail {

// A whole decimal number that fits T.
template <class T>
std::optional<T> Number(std::string_view Text) {
  T value{};
  if (Text.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), value);
  if (ec != std::errc() || end != Text.data() + Text.size()) return std::nullopt;
  return value;
}

}  // namespace zuv::win::detail

namespace zuv::win::host {

TWindowsVersion DefaultWindowsVersion();
uint16_t DefaultProcessorArchitecture();
// The computer name in its NetBIOS form.
std::string DefaultComputerName();
TScrollBarSize DefaultScrollBarSize();
// The system default language id; 0 leaves it to the locale layer.
uint16_t DefaultLangId();
// Everything of the record but the processor architecture.
void FillSystemInfo(SYSTEM_INFO& Info);

}  // namespace zuv::win::host
