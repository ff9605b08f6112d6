// RaiseError: the caller's text becomes the platform's general exception, unchanged.
#include "zuvedazaro/frame/errors.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace kf = zuv::kelfunction;

namespace {

TEST(RaiseError, ThrowsTheGeneralExceptionWithTheTextUnchanged) {
  // The percent sign shows that the text is not used as a format.
  for (const std::string msg : {"", "disk %s full", "line1\r\nline2"}) {
    try {
      kf::RaiseError(msg);
      FAIL() << "RaiseError returned";
    } catch (const zuv::rtl::Exception& e) {
      // The catch would also accept a derived class; typeid looks at the object really thrown and
      // so demands the general class itself.
      EXPECT_EQ(typeid(e), typeid(zuv::rtl::Exception));
      EXPECT_EQ(e.Message(), msg);
      EXPECT_STREQ(e.what(), msg.c_str());
    }
  }
}

}  // namespace
