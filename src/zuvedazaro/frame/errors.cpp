/*
 * Gives callers one non-returning function that reports failures as rtl::Exception.
 */
#include "zuvedazaro/frame/errors.h"

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelfunction {

void RaiseError(const std::string& Msg) { throw rtl::Exception(Msg); }

}  // namespace zuv::kelfunction
