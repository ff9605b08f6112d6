// For the tests of code that reaches the system's GDI+ codecs on Windows. The system finds its
// codecs through their class registrations in HKEY_CLASSES_ROOT, which the tests' registry
// sandbox replaces by an empty key; these programs write no class keys, so the system's own
// classes root is given back to them before their tests run. Nothing on Linux, whose codecs
// are libraries.
#pragma once

#ifdef _WIN32
#include <gtest/gtest.h>

#include <cstdint>

#include "zuvedazaro/platform/win/host/win32_api.h"

namespace zuv::test {

class SystemCodecs : public ::testing::Environment {
 public:
  void SetUp() override {
    // HKEY_CLASSES_ROOT (the shield takes the name back for the library).
    const ::HKEY classes = reinterpret_cast<::HKEY>(static_cast<intptr_t>(int32_t(0x80000000)));
    ASSERT_EQ(::RegOverridePredefKey(classes, nullptr), 0L);
  }
};

inline ::testing::Environment* const kSystemCodecs =
    ::testing::AddGlobalTestEnvironment(new SystemCodecs);

}  // namespace zuv::test
#endif
