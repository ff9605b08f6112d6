/*
 * Stateless conversions, mostly thin layers over the run-time library's parsers and formatters.
 * The lenient readers rewrite their input into a form those parsers accept and fall back to a
 * default or zero, while the colour operations first pass through Resolved so that they work on
 * actual colour values. CompareVersion and MyFormat do their own scanning, each consuming its text
 * from left to right.
 */
#include "zuvedazaro/text/conversions.h"

#include <cmath>

#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/format.h"
#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/syscolors.h"
#include "zuvedazaro/system/localeinfo.h"

namespace zuv::kelfunction {

using rtl::AnsiString;
using rtl::Extended;
using rtl::TColor;

bool IsInt(std::string_view S) noexcept {
  int32_t v = 0;
  return rtl::TryStrToInt(S, v);
}

bool IsInteger(std::string_view S) noexcept { return IsInt(S); }

bool IsFloat(std::string_view S) noexcept {
  Extended v = 0;
  return rtl::TryStrToFloat(S, v);
}

// The type of v selects the TryStrToFloat overload: double here, Extended in IsFloat.
bool IsNumeric(std::string_view S) noexcept {
  double v = 0;
  return rtl::TryStrToFloat(S, v);
}

bool IsDate(std::string_view S) noexcept {
  rtl::TDateTime v = 0;
  return rtl::TryStrToDateTime(S, v);
}

bool IsInternetIP(std::string_view S) noexcept {
  for (std::string_view prefix : {"192.168", "10.", "172.", "127.0.0.1", "x.x.x.x"}) {
    if (S.starts_with(prefix)) return false;
  }
  return true;
}

// The locale's own reading is tried first; the second path serves text with a "." that the locale
// rejects. With a comma locale, "3.25" has 2 digits after the dot, becomes "325" and then 325 /
// 100 = 3.25. Digits that overflow 32 bits once joined give Default.
Extended StrToFloatDefEx(std::string_view S, Extended Default) noexcept {
  Extended v = 0;
  if (rtl::TryStrToFloat(S, v)) return v;
  const size_t dot = S.find('.');
  if (dot == std::string_view::npos) return Default;
  const auto digits = static_cast<int>(S.size() - dot - 1);
  AnsiString rest(S);
  rest.erase(dot, 1);
  int32_t n = 0;
  if (!rtl::TryStrToInt(rest, n)) return Default;
  return static_cast<Extended>(n) / std::pow(10.0L, digits);
}

Extended StrToFloatDef2(std::string_view S, std::string_view Sep, Extended Default) noexcept {
  // The function is noexcept, so an exception from building the strings has to be turned into
  // Default here.
  try {
    const AnsiString local = GetDecimalSeparator();
    AnsiString text(S);
    if (Sep != local) text = rtl::StringReplace(S, Sep, local, rtl::rfReplaceAll);
    return rtl::StrToFloatDef(text, Default);
  } catch (const std::exception&) {
    return Default;
  }
}

// The "$" put in front makes the integer parser read hexadecimal. Text that brings its own prefix
// becomes "$$ff", which does not parse and gives 0.
int32_t HextoInt(std::string_view S) noexcept {
  AnsiString text = "$";
  text.append(S);
  return rtl::StrToIntDef(text, 0);
}

AnsiString RoundToStr(double X) { return rtl::IntToStr(rtl::Round(X)); }

AnsiString ColorToHex(TColor Color) {
  return rtl::HexDisplayPrefix() + rtl::IntToHex(static_cast<int32_t>(Color), 8);
}

TColor Hex2Color(std::string_view S) noexcept {
  try {
    AnsiString text = "$";
    // A TColor keeps red in its lowest byte, so the pairs are joined in reverse: "FF8000" becomes
    // "$0080FF".
    for (const int32_t from : {5, 3, 1}) text += rtl::Copy(S, from, 2);
    return rtl::StrToIntDef(text, 0);
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {
uint32_t Resolved(TColor C) noexcept { return static_cast<uint32_t>(win::ColorToRGB(C)); }
}  // namespace

TColor RGBNot(TColor Color) noexcept {
  // Inverting also sets the top byte, which the mask clears again: 0x0000FF becomes 0xFFFF00.
  return static_cast<TColor>(~Resolved(Color) & 0xFFFFFFu);
}

TColor RGBOr(TColor A, TColor B) noexcept { return static_cast<TColor>(Resolved(A) | Resolved(B)); }

TColor RGBXOr(TColor A, TColor B) noexcept {
  return static_cast<TColor>(Resolved(A) ^ (Resolved(B) & 0xFFFFFFu));
}

uint32_t Color2ARGB(TColor Color, uint8_t Alpha) noexcept {
  // Red and blue trade places between the two layouts: 0x0000FF, pure red, with Alpha 255 becomes
  // 0xFFFF0000.
  const uint32_t c = Resolved(Color);
  const uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  return (static_cast<uint32_t>(Alpha) << 24) | (red << 16) | (green << 8) | blue;
}

AnsiString FormatSecond(int32_t Secs) {
  // For 3661 the fields are 1, 61 % 60 = 1 and 1, giving "01:01:01".
  return rtl::Format("%.2d:%.2d:%.2d", {Secs / 3600, Secs / 60 % 60, Secs % 60});
}

AnsiString MonthAbbr(int32_t Month) {
  static constexpr const char* kNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (Month < 1 || Month > 12) return {};
  return kNames[Month - 1];
}

int32_t CompareVersion(std::string_view V1, std::string_view V2) noexcept {
  // The versions are short strings: only their first 255 bytes count.
  V1 = V1.substr(0, 255);
  V2 = V2.substr(0, 255);
  auto next = [](std::string_view& V) {
    const size_t dot = V.find('.');
    const std::string_view part = V.substr(0, dot);
    V = dot == std::string_view::npos ? std::string_view() : V.substr(dot + 1);
    return rtl::StrToIntDef(part, 0);
  };
  // The first differing part decides, compared as a number: "1.10" is above "1.9" because 10 > 9.
  // A fifth part is not looked at.
  for (int i = 0; i < 4; ++i) {
    const int32_t a = next(V1);
    const int32_t b = next(V2);
    if (a != b) return a > b ? 1 : -1;
  }
  return 0;
}

namespace {

AnsiString FloatText(const rtl::Variant& V) { return rtl::FloatToStr(V.AsDouble()); }

// The text for placeholder letter L and argument V; false when the placeholder stays.
bool Fill(char L, const rtl::Variant& V, AnsiString& Out) {
  switch (L) {
    case 's':
      Out = V.AsString();
      return true;
    case 'd':
      Out = rtl::IntToStr(V.AsInteger());
      return true;
    case 'f':
      Out = FloatText(V);
      return true;
    case 'v':
      // The string test comes first so that text holding digits is still quoted rather than
      // printed as a number.
      if (rtl::VarIsStr(V)) {
        Out = rtl::QuotedStr(V.AsString());
      } else if (rtl::VarIsOrdinal(V)) {
        Out = rtl::IntToStr(V.AsInt64());
      } else if (rtl::VarIsFloat(V)) {
        Out = FloatText(V);
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

}  // namespace

AnsiString MyFormat(std::string_view Fmt, const std::vector<rtl::Variant>& Args) {
  AnsiString out;
  out.reserve(Fmt.size());
  size_t index = 0;
  AnsiString text;
  for (size_t i = 0; i < Fmt.size();) {
    if (Fmt[i] != '%') {
      out += Fmt[i++];
      continue;
    }
    // The index advances even when the "%" is kept, so a literal percent sign uses up an argument:
    // in "100% %d" the "%d" takes Args[1], not Args[0].
    const size_t arg = index++;
    // The bounds are tested before Fill runs, so neither the next character nor the argument is
    // read past its end.
    if (i + 1 < Fmt.size() && arg < Args.size() && Fill(Fmt[i + 1], Args[arg], text)) {
      out += text;
      i += 2;
    } else {
      // Only the "%" itself is copied and the next character is scanned afresh, so in "%%d" the
      // second "%" is a placeholder of its own, with the next argument.
      out += '%';
      ++i;
    }
  }
  return out;
}

}  // namespace zuv::kelfunction
