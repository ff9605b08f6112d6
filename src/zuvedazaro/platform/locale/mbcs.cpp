/*
 * Gives the code page conversions of codepage.h the shape of C buffer calls. Both calls check
 * their parameters, measure the source, convert all of it into a local string and then compare the
 * result with the caller's buffer. A size query therefore costs a whole conversion, and a
 * destination that is too small is left untouched. An EConvertError from the conversions ends here
 * as a 0 return.
 */
#include "zuvedazaro/platform/locale/mbcs.h"

#include <cstring>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::locale {
namespace {

size_t Count(std::string_view Haystack, std::string_view Needle) {
  // An empty needle matches at every position and would never move the search forward.
  if (Needle.empty()) return 0;
  size_t n = 0;
  for (size_t at = Haystack.find(Needle); at != std::string_view::npos;
       at = Haystack.find(Needle, at + Needle.size())) {
    ++n;
  }
  return n;
}

// True when the conversion of Bytes replaced an invalid sequence: the output holds more
// U+FFFD than the input encodes on purpose.
bool HadInvalidBytes(uint32_t CodePage, std::string_view Bytes, std::u16string_view Out) {
  // For example, UTF-8 input with one encoded U+FFFD and one bad byte that was replaced once gives
  // 2 replacements against a count of 1, so the result is true.
  size_t replacements = 0;
  for (char16_t ch : Out) replacements += ch == u'\uFFFD' ? 1 : 0;
  if (replacements == 0) return false;
  const std::string encoded = WideToMultiByte(CodePage, u"\uFFFD");
  // A code page without U+FFFD encodes it as "?", so no input bytes can have meant it and any
  // replacement is an error.
  if (encoded == "?") return true;
  return replacements > Count(Bytes, encoded);
}

// Fills Out with Text in CodePage, putting Default in place of every character the code page
// lacks (unpaired surrogates too); returns whether that happened.
bool ConvertWithDefault(uint32_t CodePage, std::u16string_view Text, char Default,
                        std::string& Out) {
  bool used = false;
  Out.clear();
  std::string piece;
  for (size_t i = 0; i < Text.size();) {
    // A high surrogate followed by a low one is converted as a unit of two; split in half, both
    // would count as unpaired.
    size_t n = 1;
    const char16_t ch = Text[i];
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < Text.size() && Text[i + 1] >= 0xDC00 &&
        Text[i + 1] <= 0xDFFF) {
      n = 2;
    }
    const bool lone = ch >= 0xD800 && ch <= 0xDFFF && n == 1;
    if (!lone) WideToMultiByte(CodePage, Text.substr(i, n), piece);
    // A "?" that did not come from a "?" in the text marks a character the code page lacks.
    if (lone || (piece == "?" && ch != u'?')) {
      Out += Default;
      used = true;
    } else {
      Out += piece;
    }
    i += n;
  }
  return used;
}

}  // namespace

int32_t MultiByteToWideChar(uint32_t CodePage, uint32_t dwFlags, const char* lpMultiByteStr,
                            int32_t cbMultiByte, char16_t* lpWideCharStr, int32_t cchWideChar) {
  if (lpMultiByteStr == nullptr || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 ||
      (cchWideChar > 0 && lpWideCharStr == nullptr)) {
    return 0;
  }
  const size_t len =
      cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
  const std::string_view bytes(lpMultiByteStr, len);
  std::u16string out;
  try {
    MultiByteToWide(CodePage, bytes, out);
    if ((dwFlags & MB_ERR_INVALID_CHARS) != 0 &&
        HadInvalidBytes(CodePage == CP_ACP ? GetACP() : CodePage, bytes, out)) {
      return 0;
    }
  } catch (const rtl::EConvertError&) {
    return 0;
  }
  if (out.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const auto n = static_cast<int32_t>(out.size());
  // The size query must be answered before the comparison below, which would turn it into a
  // failure.
  if (cchWideChar == 0) return n;
  if (n > cchWideChar) return 0;
  std::memcpy(lpWideCharStr, out.data(), out.size() * sizeof(char16_t));
  return n;
}

int32_t WideCharToMultiByte(uint32_t CodePage, uint32_t /*dwFlags*/,
                            const char16_t* lpWideCharStr, int32_t cchWideChar,
                            char* lpMultiByteStr, int32_t cbMultiByte, const char* lpDefaultChar,
                            int32_t* lpUsedDefaultChar) {
  if (lpWideCharStr == nullptr || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 ||
      (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
    return 0;
  }
  // Resolving CP_ACP first lets the check below also refuse the default parameters when the
  // current ACP is UTF-8.
  const uint32_t cp = CodePage == CP_ACP ? GetACP() : CodePage;
  const bool wants_default = lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr;
  if (cp == CP_UTF8 && wants_default) return 0;
  size_t len = 0;
  if (cchWideChar == -1) {
    while (lpWideCharStr[len] != 0) ++len;
    // The NUL is part of the text: u"ab" with -1 gives a length of 3.
    ++len;
  } else {
    len = static_cast<size_t>(cchWideChar);
  }
  const std::u16string_view text(lpWideCharStr, len);
  std::string out;
  try {
    if (wants_default) {
      const bool used =
          ConvertWithDefault(cp, text, lpDefaultChar != nullptr ? *lpDefaultChar : '?', out);
      // This is set before the size checks, so a size query reports it too.
      if (lpUsedDefaultChar != nullptr) *lpUsedDefaultChar = used ? 1 : 0;
    } else {
      WideToMultiByte(cp, text, out);
    }
  } catch (const rtl::EConvertError&) {
    return 0;
  }
  if (out.size() > static_cast<size_t>(INT32_MAX)) return 0;
  const auto n = static_cast<int32_t>(out.size());
  if (cbMultiByte == 0) return n;
  if (n > cbMultiByte) return 0;
  std::memcpy(lpMultiByteStr, out.data(), out.size());
  return n;
}

}  // namespace zuv::locale
