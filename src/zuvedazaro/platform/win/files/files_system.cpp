#include "zuvedazaro/platform/win/files/files_system.h"

#include <cstdio>
#include <string>

namespace zuv::win {

std::string GuidToString(const GUID& Guid) {
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", Guid.Data1,
                Guid.Data2, Guid.Data3, Guid.Data4[0], Guid.Data4[1], Guid.Data4[2], Guid.Data4[3],
                Guid.Data4[4], Guid.Data4[5], Guid.Data4[6], Guid.Data4[7]);
  return text;
}

}  // namespace zuv::win
