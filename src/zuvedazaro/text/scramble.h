// Making a text unreadable at a glance: XOR with a key, and a fixed substitution that mirrors
// the digits '0'..'9' ('0' <-> '9', '1' <-> '8', ...) and the upper-case letters 'A'..'Z'
// ('A' <-> 'Z', 'B' <-> 'Y', ...). Every other character, lower-case letters and all bytes of
// 128 or above included, is kept. None of this is encryption; each function is its own inverse.
#pragma once

#include <string_view>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelfunction {

// S with byte I XORed with byte I of Key, the key cut to Length(S) or padded with spaces (so an
// empty key flips the case of ASCII letters). The result has the length of S.
rtl::AnsiString XorString(std::string_view S, std::string_view Key);
// S with every digit and upper-case letter mirrored within its range.
rtl::AnsiString SimpleEncryptStr(std::string_view S);
// The same substitution on UTF-16 code units; every non-ASCII unit is kept.
rtl::WideString SimpleEncryptWideStr(std::u16string_view S);

}  // namespace zuv::kelfunction
