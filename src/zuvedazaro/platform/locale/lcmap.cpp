#include "zuvedazaro/platform/locale/lcmap.h"

#include <unicode/translit.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/leadbytes.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::locale {
namespace {

// One transform and the characters it has mapped so far. ICU transliterators are not safe for
// concurrent use, so both sit behind one lock.
class CharMap {
 public:
  explicit CharMap(const char* Id) {
    UErrorCode st = U_ZERO_ERROR;
    trans_.reset(
        icu::Transliterator::createInstance(icu::UnicodeString::fromUTF8(Id), UTRANS_FORWARD, st));
    if (U_FAILURE(st)) trans_.reset();
  }

  // The counterpart of Ch; Ch itself when the transform has none or gives several characters.
  char32_t Map(char32_t Ch) {
    std::lock_guard guard(lock_);
    auto it = cache_.find(Ch);
    if (it != cache_.end()) return it->second;
    char32_t out = Ch;
    if (trans_) {
      icu::UnicodeString s(static_cast<UChar32>(Ch));
      trans_->transliterate(s);
      if (s.countChar32() == 1) out = static_cast<char32_t>(s.char32At(0));
    }
    cache_.emplace(Ch, out);
    return out;
  }

 private:
  std::mutex lock_;
  std::unique_ptr<icu::Transliterator> trans_;
  std::unordered_map<char32_t, char32_t> cache_;
};

CharMap& MapOf(uint32_t Flags) {
  // Never destroyed: late static destructors may still map text.
  static CharMap& to_traditional = *new CharMap("Hans-Hant");
  static CharMap& to_simplified = *new CharMap("Hant-Hans");
  return Flags == LCMAP_TRADITIONAL_CHINESE ? to_traditional : to_simplified;
}

// The byte length of the character starting at S[I] in CodePage; 0 when the code page is not
// one whose characters this mapping walks.
size_t CharLength(uint32_t CodePage, std::string_view S, size_t I) {
  const auto b = static_cast<unsigned char>(S[I]);
  if (b < 0x80) return 1;
  if (CodePage == CP_UTF8) {
    const size_t want = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    // A broken sequence covers only its own bytes, so the character after it is still mapped.
    size_t n = 1;
    while (n < want && I + n < S.size() && (static_cast<unsigned char>(S[I + n]) & 0xC0) == 0x80) {
      ++n;
    }
    return n;
  }
  return std::min<size_t>(IsDBCSLeadByteEx(CodePage, b) ? 2 : 1, S.size() - I);
}

std::u16string Utf16(char32_t Ch) {
  if (Ch < 0x10000) return std::u16string(1, static_cast<char16_t>(Ch));
  Ch -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (Ch >> 10)), static_cast<char16_t>(0xDC00 + (Ch & 0x3FF))};
}

bool WalksCharacters(uint32_t CodePage) {
  return CodePage == CP_UTF8 || IsDBCSLeadByteEx(CodePage, 0x81);
}

bool IsChineseLocale(uint32_t Locale) {
  char lang[ULOC_LANG_CAPACITY] = {};
  UErrorCode st = U_ZERO_ERROR;
  uloc_getLanguage(IcuLocaleName(Locale).c_str(), lang, sizeof lang - 1, &st);
  return U_SUCCESS(st) && std::strcmp(lang, "zh") == 0;
}

}  // namespace

bool ChineseMappingActive(uint32_t Locale) {
  const uint32_t acp = GetACP();
  return acp == 936 || acp == 950 || IsChineseLocale(Locale);
}

std::string MapChinese(uint32_t Locale, uint32_t Flags, std::string_view Src) {
  if (Flags != LCMAP_SIMPLIFIED_CHINESE && Flags != LCMAP_TRADITIONAL_CHINESE) {
    throw rtl::EConvertError("Unsupported string mapping");
  }
  std::string out(Src);
  const uint32_t cp = GetACP();
  if (!WalksCharacters(cp) || !ChineseMappingActive(Locale)) return out;
  CharMap& map = MapOf(Flags);
  std::u16string wide;
  std::string bytes;
  for (size_t i = 0; i < Src.size();) {
    const size_t n = CharLength(cp, Src, i);
    if (n > 1) {
      MultiByteToWide(cp, Src.substr(i, n), wide);
      char32_t ch = 0;
      if (wide.size() == 1 && wide[0] != u'\uFFFD') {
        ch = wide[0];
      } else if (wide.size() == 2 && wide[0] >= 0xD800 && wide[0] <= 0xDBFF) {
        ch = 0x10000 + ((static_cast<char32_t>(wide[0]) - 0xD800) << 10) +
             (static_cast<char32_t>(wide[1]) - 0xDC00);
      }
      const char32_t mapped = ch != 0 ? map.Map(ch) : ch;
      if (mapped != ch) {
        WideToMultiByte(cp, Utf16(mapped), bytes);
        // '?' is what the code page writes for a character it lacks.
        if (bytes.size() == n && bytes.find('?') == std::string::npos) out.replace(i, n, bytes);
      }
    }
    i += n;
  }
  return out;
}

int32_t LCMapStringA(uint32_t Locale, uint32_t dwMapFlags, const char* lpSrcStr, int32_t cchSrc,
                     char* lpDestStr, int32_t cchDest) {
  if ((dwMapFlags != LCMAP_SIMPLIFIED_CHINESE && dwMapFlags != LCMAP_TRADITIONAL_CHINESE) ||
      lpSrcStr == nullptr || cchSrc == 0 || cchSrc < -1 || cchDest < 0 ||
      (cchDest > 0 && lpDestStr == nullptr)) {
    return 0;
  }
  const size_t len = cchSrc == -1 ? std::strlen(lpSrcStr) + 1 : static_cast<size_t>(cchSrc);
  std::string out;
  try {
    out = MapChinese(Locale, dwMapFlags, std::string_view(lpSrcStr, len));
  } catch (const std::exception&) {
    return 0;
  }
  const auto n = static_cast<int32_t>(out.size());
  if (cchDest == 0) return n;
  if (n > cchDest) return 0;
  std::memcpy(lpDestStr, out.data(), out.size());
  return n;
}

}  // namespace zuv::locale
