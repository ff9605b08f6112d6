/*
 * Builds the assertion message from the unit name before that string is moved into its field.
 */
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::rtl {

EAssertionFailed::EAssertionFailed(std::string Unit, int32_t Line)
    : Exception("Assertion failure (" + Unit + ", line " + std::to_string(Line) + ")"),
      unit_(std::move(Unit)),
      line_(Line) {}

}  // namespace zuv::rtl
