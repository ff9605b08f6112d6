// The resources compiled into the library: the files listed in src/zuvedazaro/resources/,
// turned into byte arrays by the build (cmake/ZuvResources.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zuv::win {

struct BuiltinResource {
  uint16_t Type;     // a resource type number (10 for raw data)
  const char* Name;  // upper case, as an update would store it
  const unsigned char* Data;
  size_t Size;
};

// The table made by the build; BuiltinResourceCount() entries.
const BuiltinResource* BuiltinResources() noexcept;
size_t BuiltinResourceCount() noexcept;

}  // namespace zuv::win
