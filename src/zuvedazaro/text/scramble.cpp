/*
 * Two reversible, length-preserving scramblers: a bytewise XOR with a key, and a substitution
 * whose byte and UTF-16 versions share Mirror.
 */
#include "zuvedazaro/text/scramble.h"

#include <algorithm>

namespace zuv::kelfunction {

namespace {

// The mirror of a code within the digit or upper-case range; any other code is kept.
constexpr uint32_t Mirror(uint32_t Code) {
  // Subtracting from the sum of both ends reflects the code: '3' gives 48 + 57 - 51 = 54, which is
  // '6', and a second pass gives '3' again.
  if (Code >= '0' && Code <= '9') return '0' + '9' - Code;
  if (Code >= 'A' && Code <= 'Z') return 'A' + 'Z' - Code;
  return Code;
}

}  // namespace

rtl::AnsiString XorString(std::string_view S, std::string_view Key) {
  rtl::AnsiString result(S);
  for (size_t i = 0; i < result.size(); ++i) {
    // Past the key's end a space (0x20) is used, so the uncovered bytes have just that bit
    // flipped.
    const char k = i < Key.size() ? Key[i] : ' ';
    result[i] = static_cast<char>(result[i] ^ k);
  }
  return result;
}

rtl::AnsiString SimpleEncryptStr(std::string_view S) {
  rtl::AnsiString result(S.size(), '\0');
  std::transform(S.begin(), S.end(), result.begin(),
                 [](char c) { return static_cast<char>(Mirror(static_cast<unsigned char>(c))); });
  return result;
}

rtl::WideString SimpleEncryptWideStr(std::u16string_view S) {
  rtl::WideString result(S.size(), u'\0');
  std::transform(S.begin(), S.end(), result.begin(),
                 [](char16_t c) { return static_cast<char16_t>(Mirror(c)); });
  return result;
}

}  // namespace zuv::kelfunction
