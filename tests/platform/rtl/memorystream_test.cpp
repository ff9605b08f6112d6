/*
 * Cuts a stream of 100 bytes to 5, writes one byte at position 12 and checks that bytes 5 to 11
 * read as zero, not as the old 0xAA.
 */
#include <gtest/gtest.h>

#include <string>

#include "zuvedazaro/platform/rtl/streams.h"

namespace zuv::rtl {
namespace {

TEST(MemoryStream, AWritePastTheEndZeroFillsTheGapEvenAfterAShrink) {
  TMemoryStream s;
  const std::string junk(100, '\xAA');
  s.WriteBuffer(junk.data(), 100);
  s.SetSize(5);  // the storage keeps its old bytes
  s.SetPosition(12);
  s.WriteBuffer("Z", 1);
  ASSERT_EQ(s.Size(), 13);
  const std::string got(static_cast<const char*>(s.Memory()), 13);
  EXPECT_EQ(got, std::string(5, '\xAA') + std::string(7, '\0') + "Z");
}

}  // namespace
}  // namespace zuv::rtl
