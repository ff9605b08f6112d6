// The text conversions that read outside text: date and time text, dotted versions, colour and
// hexadecimal text, the lenient number reading, MyFormat templates, pinyin initials, the
// Chinese mapping in GBK and UTF-8 and the similarity ratio. None may crash; the mapping keeps
// the byte length, versions compare antisymmetrically, a date that reads formats again, and the
// bit-parallel common-subsequence length equals the plain table's.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/locale/lcmap.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/text/chinese.h"
#include "zuvedazaro/text/conversions.h"

namespace {

void Check(bool Ok) {
  if (!Ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  using namespace zuv;
  if (Size > 4096) return 0;
  static const bool ready = [] {
    locale::SetUserDefaultLCID(2052);
    return true;
  }();
  (void)ready;
  const std::string s(reinterpret_cast<const char*>(Data), Size);

  // Dates: whatever reads lies in the calendar and formats again.
  rtl::TDateTime v = 0;
  if (rtl::TryStrToDateTime(s, v, rtl::InvariantFormatSettings())) {
    Check(std::isfinite(v) && v >= rtl::MinDateTime && v < rtl::MaxDateTime + 1);
    (void)rtl::FormatDateTime("c", v, rtl::InvariantFormatSettings());
  }

  // Versions: split the input in two at its first NUL (or its middle).
  const size_t cut = s.find('\0') != std::string::npos ? s.find('\0') : s.size() / 2;
  const std::string_view a(s.data(), cut);
  const std::string_view b = std::string_view(s).substr(std::min(cut + 1, s.size()));
  const int32_t ab = kelfunction::CompareVersion(a, b);
  Check(ab >= -1 && ab <= 1 && kelfunction::CompareVersion(b, a) == -ab);
  Check(kelfunction::CompareVersion(a, a) == 0);

  (void)kelfunction::Hex2Color(s);
  (void)kelfunction::HextoInt(s);
  (void)kelfunction::StrToFloatDefEx(s, 0);
  (void)kelfunction::StrToFloatDef2(s, ",", 0);
  (void)kelfunction::IsDate(s);
  try {
    (void)kelfunction::MyFormat(s, {rtl::Variant(rtl::AnsiString("x'%s")), rtl::Variant(3),
                                    rtl::Variant(2.5), rtl::Variant::Null(), rtl::Variant(true)});
  } catch (const rtl::EVariantError&) {
  }

  const std::string py = kelfunction::GetPYStr(s);
  Check(py.size() <= s.size());

  for (uint32_t cp : {936u, 65001u}) {
    locale::SetACP(cp);
    Check(kelfunction::Simplified2Traditional(s).size() == s.size());
    Check(kelfunction::Traditional2Simplified(s).size() == s.size());
  }

  // Similarity on the two halves read as UTF-16 code units.
  std::u16string wa, wb;
  for (size_t i = 0; i + 1 < a.size(); i += 2) {
    wa += static_cast<char16_t>(static_cast<uint8_t>(a[i]) | static_cast<uint8_t>(a[i + 1]) << 8);
  }
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    wb += static_cast<char16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
  }
  Check(kelfunction::CommonSubsequenceLength(wa, wb) ==
        kelfunction::CommonSubsequenceLengthTable(wa, wb));
  const double rate = kelfunction::SameCharRate(wa, wb);
  Check(rate >= 0.0 && rate <= 1.0);
  return 0;
}
