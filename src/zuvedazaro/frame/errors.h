// Turning an error text into the library's error: the platform's general exception class.
#pragma once

#include <string>

namespace zuv::kelfunction {

// Throws zuv::rtl::Exception whose message is Msg unchanged (no prefix, no formatting).
[[noreturn]] void RaiseError(const std::string& Msg);

}  // namespace zuv::kelfunction
