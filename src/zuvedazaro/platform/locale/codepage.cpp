/*
 * Converts text between byte code pages and UTF-16 and keeps the process-wide default code page. A
 * conversion first turns CP_ACP into a real number, then tries a plain ASCII copy, and only then
 * does heavier work. Decoding uses a shared table for single-byte pages; other decoding, and
 * encoding of non-ASCII text, goes through an ICU converter owned by the calling thread. The
 * default lives in one atomic, filled on first use from the environment or the host and replaced
 * by SetACP. Locale names are mapped to code pages by character set first and by language second.
 */
#include "zuvedazaro/platform/locale/codepage.h"

#include <unicode/ucnv.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/locale/codepage_host.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/threadslot.h"

namespace zuv::locale {
namespace {

// 0 until first use, so the environment is read lazily.
std::atomic<uint32_t> g_acp{0};

// ICU names of the code pages that are not simply "windows-N".
std::string ConverterName(uint32_t CodePage) {
  switch (CodePage) {
    case CP_UTF8:
      return "UTF-8";
    case 20127:
      return "US-ASCII";
    case 54936:
      return "GB18030";
    case 20866:
      return "KOI8-R";
    case 21866:
      return "KOI8-U";
    case 51932:
      return "EUC-JP";
    case 51949:
      return "EUC-KR";
    default:
      break;
  }
  // The last digits select the part: 28591 gives ISO-8859-1 and 28605 gives ISO-8859-15.
  if (CodePage >= 28591 && CodePage <= 28605) {
    return "ISO-8859-" + std::to_string(CodePage - 28590);
  }
  return "windows-" + std::to_string(CodePage);
}

struct ConverterCloser {
  void operator()(UConverter* c) const noexcept { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

UConverter* OpenConverter(uint32_t CodePage) {
  // 0 must be resolved to a real page before this call. The two UTF-16 pages are refused, so
  // converting with them raises EConvertError in ThreadConverter.
  if (CodePage == 0 || CodePage == 1200 || CodePage == 1201) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* c = ucnv_open(ConverterName(CodePage).c_str(), &status);
  if (U_FAILURE(status) || c == nullptr) {
    status = U_ZERO_ERROR;
    // Second attempt, for pages ICU does not know under the first name; a null result means that
    // neither name worked.
    c = ucnv_open(("ibm-" + std::to_string(CodePage)).c_str(), &status);
    if (U_FAILURE(status)) return nullptr;
  }
  // What the code page cannot hold becomes '?', as the platform's conversion does.
  status = U_ZERO_ERROR;
  ucnv_setSubstChars(c, "?", 1, &status);
  return c;
}

// ICU converters keep conversion state, so each thread has its own; opening one after the
// first is cheap because ICU shares the mapping tables.
struct ConverterSlot {
  uint32_t code_page;
  ConverterPtr conv;
};
using ThreadConverters = std::vector<ConverterSlot>;

// Returns a converter that stays owned by this thread's cache, so callers must neither close it
// nor pass it to another thread. The pointer survives growth of the vector, because only the
// owning ConverterSlot moves. A failed open is not cached and is tried again on the next call.
UConverter* ThreadConverter(uint32_t CodePage) {
  // Closed when the thread ends; never destroyed itself (threads end during the exit too).
  static rtl::ThreadOwned<ThreadConverters>& converters = *new rtl::ThreadOwned<ThreadConverters>;
  ThreadConverters& cache = converters.Get();
  for (ConverterSlot& s : cache) {
    if (s.code_page == CodePage) return s.conv.get();
  }
  UConverter* c = OpenConverter(CodePage);
  if (c == nullptr) {
    throw rtl::EConvertError("No character conversion for code page " + std::to_string(CodePage));
  }
  cache.push_back(ConverterSlot{CodePage, ConverterPtr(c)});
  return c;
}

// Single-byte code pages decode through a 256-entry table, built once from the converter:
// a table lookup is much cheaper than a converter call on the comparison hot path.
struct ByteTable {
  uint32_t code_page;
  // When false, map holds no decoding and must not be read; the caller goes to the converter
  // instead.
  bool single_byte;
  char16_t map[256];
};

const ByteTable& TableOf(uint32_t CodePage) {
  // Remembers this thread's latest table, so repeated conversions in one code page skip the mutex.
  // The pointer cannot dangle: tables are never removed, and each is a separate heap object that
  // stays put when the vector grows.
  thread_local const ByteTable* last = nullptr;
  if (last != nullptr && last->code_page == CodePage) return *last;
  // Never destroyed, like the collators: late static destructors may still convert.
  static std::mutex& lock = *new std::mutex;
  static std::vector<std::unique_ptr<ByteTable>>& tables =
      *new std::vector<std::unique_ptr<ByteTable>>;
  std::lock_guard guard(lock);
  for (const auto& t : tables) {
    if (t->code_page == CodePage) return *(last = t.get());
  }
  // Throws for an unknown page before anything is stored, and the guard releases the mutex on the
  // way out.
  UConverter* c = ThreadConverter(CodePage);
  auto t = std::make_unique<ByteTable>();
  t->code_page = CodePage;
  t->single_byte = ucnv_getMaxCharSize(c) == 1;
  for (int b = 0; t->single_byte && b < 256; ++b) {
    char byte = static_cast<char>(b);
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(c);
    int32_t n = ucnv_toUChars(c, out, 4, &byte, 1, &status);
    // A byte that fails alone or does not give exactly one UTF-16 unit decodes to U+FFFD, so a
    // lookup yields one unit per byte.
    t->map[b] = (U_SUCCESS(status) && n == 1) ? out[0] : u'\uFFFD';
  }
  tables.push_back(std::move(t));
  return *(last = tables.back().get());
}

uint32_t Resolve(uint32_t CodePage) noexcept { return CodePage == CP_ACP ? GetACP() : CodePage; }

bool IsAscii(std::string_view S) noexcept {
  for (char ch : S) {
    if (static_cast<unsigned char>(ch) >= 0x80) return false;
  }
  return true;
}

bool IsAscii(std::u16string_view S) noexcept {
  for (char16_t ch : S) {
    if (ch >= 0x80) return false;
  }
  return true;
}

std::string Upper(std::string_view S) { return rtl::UpperCase(S); }

// Drops case, '-' and '_' before comparing, so "utf-8" and "UTF_8" both become "UTF8" and give
// 65001. Names outside the table may still carry a number: "windows-1251" becomes "WINDOWS1251",
// and the digits after the seven letters are used if a converter exists. 0 means unknown and lets
// the caller fall back to the language.
uint32_t CodePageOfCharset(std::string_view Charset) {
  std::string cs;
  for (char ch : Upper(Charset)) {
    if (ch != '-' && ch != '_') cs += ch;
  }
  struct Entry {
    const char* name;
    uint32_t cp;
  };
  static constexpr Entry kTable[] = {
      {"UTF8", 65001},     {"GBK", 936},        {"GB2312", 936},    {"EUCCN", 936},
      {"CP936", 936},      {"GB18030", 54936},  {"BIG5", 950},      {"BIG5HKSCS", 950},
      {"CP950", 950},      {"SJIS", 932},       {"SHIFTJIS", 932},  {"CP932", 932},
      {"EUCJP", 932},      {"EUCKR", 949},      {"CP949", 949},     {"ISO88591", 1252},
      {"ISO885915", 1252}, {"ISO88592", 1250},  {"ISO88595", 1251}, {"KOI8R", 1251},
      {"KOI8U", 1251},     {"ISO88597", 1253},  {"ISO88599", 1254}, {"ISO88598", 1255},
      {"ISO88596", 1256},  {"ISO885913", 1257}, {"TIS620", 874},    {"ANSIX3.41968", 1252},
      {"USASCII", 1252},
  };
  for (const Entry& e : kTable) {
    if (cs == e.name) return e.cp;
  }
  if (cs.starts_with("CP") || cs.starts_with("WINDOWS")) {
    int32_t n = 0;
    // The n > 0 test also keeps 0 from IsValidCodePage, which would resolve it through GetACP,
    // possibly while GetACP is still working out its first value.
    if (rtl::TryStrToInt(cs.substr(cs.starts_with("CP") ? 2 : 7), n) && n > 0 &&
        IsValidCodePage(static_cast<uint32_t>(n))) {
      return static_cast<uint32_t>(n);
    }
  }
  return 0;
}

}  // namespace

// Treats a variable that is set but empty as unset. The result points into the environment, so it
// is not to be freed and may go stale when the variable changes.
const char* EnvValue(const char* Name) {
  const char* v = std::getenv(Name);
  return (v != nullptr && *v != '\0') ? v : nullptr;
}

bool IsValidCodePage(uint32_t CodePage) {
  // Opens a converter of its own and closes it again, leaving the thread's cache untouched.
  UConverter* c = OpenConverter(Resolve(CodePage));
  if (c == nullptr) return false;
  ucnv_close(c);
  return true;
}

bool IsAsciiCompatible(uint32_t CodePage) noexcept {
  CodePage = Resolve(CodePage);
  // UTF-16 and the EBCDIC pages (37, 500, 875, 1026, 1140-1149, 20xxx EBCDIC) are not.
  return !(CodePage == 1200 || CodePage == 1201 || CodePage == 37 || CodePage == 500 ||
           CodePage == 875 || CodePage == 1026 || (CodePage >= 1140 && CodePage <= 1149) ||
           (CodePage >= 20273 && CodePage <= 20871 && CodePage != 20866));
}

uint32_t CodePageOfPosixLocale(std::string_view Name) {
  if (Name.empty() || Name == "C" || Name == "POSIX") return 1252;
  size_t dot = Name.find('.');
  if (dot != std::string_view::npos) {
    std::string_view charset = Name.substr(dot + 1);
    // Cuts off a modifier: "de_DE.ISO-8859-15@euro" leaves "ISO-8859-15", which gives 1252.
    // Without '@', find returns npos and the whole rest is kept.
    charset = charset.substr(0, charset.find('@'));
    uint32_t cp = CodePageOfCharset(charset);
    if (cp != 0) return cp;
    // Reached only with an unrecognised character set; "C.UTF-8" has already returned 65001 above.
    if (Name.starts_with("C.") || Name.starts_with("POSIX.")) return 1252;
  }
  uint32_t lcid = LcidFromPosixName(Name);
  return lcid == 0 ? 1252 : AnsiCodePageOfLocale(lcid);
}

uint32_t AcpFromEnvironment() {
  if (const char* v = EnvValue("ZUV_ACP")) {
    int32_t n = 0;
    // A value that is not a number, not positive or without a converter is ignored, and the host
    // decides.
    if (rtl::TryStrToInt(v, n) && n > 0 && IsValidCodePage(static_cast<uint32_t>(n))) {
      return static_cast<uint32_t>(n);
    }
  }
  return HostAnsiCodePage();
}

uint32_t GetACP() noexcept {
  uint32_t cp = g_acp.load(std::memory_order_acquire);
  if (cp != 0) return cp;
  try {
    cp = AcpFromEnvironment();
  } catch (...) {
    // The function is noexcept, so a failure while reading the environment must end here; 1252 is
    // then stored like any other result.
    cp = 1252;
  }
  uint32_t expected = 0;
  // If another thread's first call or a SetACP stored a value meanwhile, the exchange fails and
  // loads that value into expected. Returning it keeps callers in agreement and does not overwrite
  // an explicit choice.
  if (!g_acp.compare_exchange_strong(expected, cp, std::memory_order_acq_rel)) return expected;
  return cp;
}

bool SetACP(uint32_t CodePage) {
  // 0 is replaced before the check, because IsValidCodePage would take it as the current page and
  // 0 would then be stored.
  if (CodePage == 0) CodePage = AcpFromEnvironment();
  if (!IsValidCodePage(CodePage)) return false;
  g_acp.store(CodePage, std::memory_order_release);
  return true;
}

void MultiByteToWide(uint32_t CodePage, std::string_view Bytes, rtl::WideString& Out) {
  // Resolved once, so a SetACP on another thread cannot change the page halfway through this call.
  CodePage = Resolve(CodePage);
  Out.clear();
  // Empty input returns before the page is looked up, so it does not raise even for an unknown
  // page.
  if (Bytes.empty()) return;
  // Looked up first, so that an unknown code page fails for ASCII text too.
  const ByteTable& table = TableOf(CodePage);
  if (IsAsciiCompatible(CodePage) && IsAscii(Bytes)) {
    // Widening char by char is right only below 0x80; where char is signed, a higher byte would be
    // sign-extended into a wrong unit.
    Out.assign(Bytes.begin(), Bytes.end());
    return;
  }
  if (table.single_byte) {
    Out.resize(Bytes.size());
    for (size_t i = 0; i < Bytes.size(); ++i) {
      Out[i] = table.map[static_cast<unsigned char>(Bytes[i])];
    }
    return;
  }
  UConverter* c = ThreadConverter(CodePage);
  // No supported code page yields more UTF-16 units than bytes; the retry covers the rest.
  Out.resize(Bytes.size() + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetToUnicode(c);
    int32_t n = ucnv_toUChars(c, Out.data(), static_cast<int32_t>(Out.size()), Bytes.data(),
                              static_cast<int32_t>(Bytes.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      // On overflow ICU reports the full length needed, so the next pass has room for it and the
      // terminator.
      Out.resize(static_cast<size_t>(n) + 1);
      continue;
    }
    if (U_FAILURE(status)) {
      Out.clear();
      throw rtl::EConvertError("Character conversion from code page " + std::to_string(CodePage) +
                               " failed");
    }
    Out.resize(static_cast<size_t>(n));
    return;
  }
}

void WideToMultiByte(uint32_t CodePage, std::u16string_view Text, rtl::AnsiString& Out) {
  CodePage = Resolve(CodePage);
  Out.clear();
  if (Text.empty()) return;
  // Fetched ahead of the ASCII shortcut so that an unknown page raises for ASCII text as well.
  UConverter* c = ThreadConverter(CodePage);
  if (IsAsciiCompatible(CodePage) && IsAscii(Text)) {
    Out.resize(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) Out[i] = static_cast<char>(Text[i]);
    return;
  }
  // The ICU macro adds ten characters of slack before multiplying: 3 units at 2 bytes at most give
  // (3 + 10) * 2 = 26, plus 1 for the terminator. The final resize trims Out to the bytes written.
  Out.resize(
      static_cast<size_t>(UCNV_GET_MAX_BYTES_FOR_STRING(Text.size(), ucnv_getMaxCharSize(c))) + 1);
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_resetFromUnicode(c);
    int32_t n = ucnv_fromUChars(c, Out.data(), static_cast<int32_t>(Out.size()), Text.data(),
                                static_cast<int32_t>(Text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      Out.resize(static_cast<size_t>(n) + 1);
      continue;
    }
    if (U_FAILURE(status)) {
      Out.clear();
      throw rtl::EConvertError("Character conversion to code page " + std::to_string(CodePage) +
                               " failed");
    }
    Out.resize(static_cast<size_t>(n));
    return;
  }
}

rtl::WideString MultiByteToWide(uint32_t CodePage, std::string_view Bytes) {
  rtl::WideString out;
  MultiByteToWide(CodePage, Bytes, out);
  return out;
}

rtl::AnsiString WideToMultiByte(uint32_t CodePage, std::u16string_view Text) {
  rtl::AnsiString out;
  WideToMultiByte(CodePage, Text, out);
  return out;
}

}  // namespace zuv::locale
