// Assertions shared by the geometry tests: the general exception with an exact message, and
// point comparisons within a tolerance.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <typeinfo>

#include "zuvedazaro/geometry/primitives.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::GeoUtils::testing {

// Runs Fn and checks that it throws rtl::Exception itself (not a descendant) with Msg.
template <typename Fn>
::testing::AssertionResult ThrowsGeneral(Fn&& fn, const std::string& Msg) {
  try {
    fn();
  } catch (const rtl::EMathError& e) {
    return ::testing::AssertionFailure() << "math error instead: " << e.Message();
  } catch (const rtl::Exception& e) {
    if (typeid(e) != typeid(rtl::Exception)) {
      return ::testing::AssertionFailure() << "a descendant of Exception was thrown";
    }
    if (e.Message() != Msg) return ::testing::AssertionFailure() << "message: " << e.Message();
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "nothing thrown";
}

inline ::testing::AssertionResult Near(const TGEPointF& Got, const TGEPointF& Want,
                                       double Tol = 1e-9) {
  if (std::fabs(Got.X - Want.X) <= Tol && std::fabs(Got.Y - Want.Y) <= Tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "(" << Got.X << ", " << Got.Y << ") vs (" << Want.X << ", " << Want.Y << ")";
}

}  // namespace zuv::GeoUtils::testing
