#include "zuvedazaro/platform/rtl/floattext.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext_host.h"

namespace zuv::rtl {
namespace {

constexpr int32_t kMaxPrecision = 18;
// Digits taken before the final rounding: the 18 digits of an extended value, as the platform
// sees it, so 9.995 (stored a hair below) still rounds to 10.00. Rounding 18 digits again to 17
// stays within half a unit of a double, so 17-digit double text still reads back exactly.
constexpr int32_t kScratchDigits = kMaxPrecision;

// |Value| = 0.D[0]D[1]...D[Count-1] x 10^Exponent; Count 0 is zero. No trailing zero digits.
struct Decimal {
  char D[kScratchDigits + 2];
  int32_t Count = 0;
  int32_t Exponent = 0;
  bool Negative = false;
};

void StripZeros(Decimal& d) {
  while (d.Count > 0 && d.D[d.Count - 1] == '0') --d.Count;
  if (d.Count == 0) d.Exponent = 0;
}

// The first kScratchDigits significant digits of a finite value, correctly rounded. Callers round
// to the precision with RoundDigits, so that every format rounds halves away from zero.
Decimal ToDecimal(Extended Value) {
  constexpr int32_t Precision = kScratchDigits;
  Decimal d;
  d.Negative = std::signbit(Value);
  if (Value == 0) return d;
  char buf[64];
  const Extended mag = std::fabs(Value);
  // A value that a double holds exactly gets the same digits from the much faster double path.
  const double asDouble = static_cast<double>(mag);
  auto res =
      static_cast<Extended>(asDouble) == mag
          ? std::to_chars(buf, buf + sizeof buf, asDouble, std::chars_format::scientific,
                          Precision - 1)
          : std::to_chars(buf, buf + sizeof buf, mag, std::chars_format::scientific, Precision - 1);
  // buf holds "d[.ddd]e[+-]xx".
  const char* p = buf;
  const char* end = res.ptr;
  while (p < end && *p != 'e') {
    if (*p != '.') d.D[d.Count++] = *p;
    ++p;
  }
  int32_t exp10 = 0;
  ++p;
  bool neg = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  std::from_chars(p, end, exp10);
  d.Exponent = (neg ? -exp10 : exp10) + 1;
  StripZeros(d);
  return d;
}

// Keeps the first Keep digits, rounding half away from zero; Keep <= 0 may round to zero.
void RoundDigits(Decimal& d, int32_t keep) {
  if (keep >= d.Count) return;
  if (keep < 0) {
    d.Count = 0;
    d.Exponent = 0;
    return;
  }
  bool up = d.D[keep] >= '5';
  d.Count = keep;
  if (up) {
    int32_t i = keep - 1;
    while (i >= 0 && d.D[i] == '9') d.D[i--] = '0';
    if (i >= 0) {
      ++d.D[i];
    } else {
      // Every kept digit carried (or none was kept): the value becomes 10^Exponent.
      d.D[0] = '1';
      d.Count = 1;
      ++d.Exponent;
    }
  }
  StripZeros(d);
}

void AppendExponent(AnsiString& out, int32_t Exp, bool AlwaysSign, int32_t MinDigits) {
  out += 'E';
  if (Exp < 0) {
    out += '-';
  } else if (AlwaysSign) {
    out += '+';
  }
  char buf[16];
  auto res = std::to_chars(buf, buf + sizeof buf, Exp < 0 ? -Exp : Exp);
  int32_t len = static_cast<int32_t>(res.ptr - buf);
  if (len < MinDigits) out.append(static_cast<size_t>(MinDigits - len), '0');
  out.append(buf, res.ptr);
}

// Scientific text of d (sign excluded); Total > 0 pads the digits to that many.
void AppendScientific(AnsiString& out, const Decimal& d, int32_t Total, bool AlwaysSign,
                      int32_t MinExpDigits, const TFormatSettings& fs) {
  int32_t shown = std::max(d.Count, Total);
  out += d.Count > 0 ? d.D[0] : '0';
  if (shown > 1) {
    out += fs.DecimalSeparator;
    for (int32_t i = 1; i < shown; ++i) out += i < d.Count ? d.D[i] : '0';
  }
  AppendExponent(out, d.Count > 0 ? d.Exponent - 1 : 0, AlwaysSign, MinExpDigits);
}

// Fixed-point text of d (sign excluded), already rounded to Decimals.
void AppendFixed(AnsiString& out, const Decimal& d, int32_t Decimals, bool Group,
                 const TFormatSettings& fs) {
  if (d.Exponent <= 0) {
    out += '0';
  } else {
    const bool sep = Group && fs.ThousandSeparator != '\0';
    for (int32_t i = 0; i < d.Exponent; ++i) {
      if (sep && i > 0 && (d.Exponent - i) % 3 == 0) out += fs.ThousandSeparator;
      out += i < d.Count ? d.D[i] : '0';
    }
  }
  if (Decimals > 0) {
    out += fs.DecimalSeparator;
    for (int32_t i = 0; i < Decimals; ++i) {
      int32_t pos = d.Exponent + i;
      out += pos >= 0 && pos < d.Count ? d.D[pos] : '0';
    }
  }
}

AnsiString General(Extended Value, int32_t Precision, int32_t ExpDigits,
                   const TFormatSettings& fs) {
  Decimal d = ToDecimal(Value);
  RoundDigits(d, Precision);
  AnsiString out;
  if (d.Count == 0) return "0";
  if (d.Negative) out += '-';
  if (d.Exponent > Precision || d.Exponent < -4) {
    AppendScientific(out, d, 0, false, ExpDigits, fs);
  } else {
    int32_t decimals = std::max(d.Count - d.Exponent, 0);
    AppendFixed(out, d, decimals, false, fs);
  }
  return out;
}

// Layouts of currency text: '$' stands for CurrencyString, '1' for the number, '-' the sign.
constexpr const char* kPosCurrency[] = {"$1", "1$", "$ 1", "1 $"};
constexpr const char* kNegCurrency[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                        "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                        "$ -1", "1- $", "($ 1)", "(1 $)"};

AnsiString Currency(const Decimal& d, int32_t Decimals, const TFormatSettings& fs) {
  AnsiString number;
  AppendFixed(number, d, Decimals, true, fs);
  const bool neg = d.Negative && d.Count > 0;
  // Layout numbers out of range act as 0.
  const char* layout = neg ? kNegCurrency[fs.NegCurrFormat < 16 ? fs.NegCurrFormat : 0]
                           : kPosCurrency[fs.CurrencyFormat < 4 ? fs.CurrencyFormat : 0];
  AnsiString out;
  for (const char* p = layout; *p; ++p) {
    switch (*p) {
      case '$':
        out += fs.CurrencyString;
        break;
      case '1':
        out += number;
        break;
      default:
        out += *p;
    }
  }
  return out;
}

// Checks the number grammar and copies the text with '.' as separator into Out, which has room
// for S.size() + 1 bytes, NUL-ended. Returns false for anything that is not a number.
bool Normalise(std::string_view S, char Sep, char* Out) {
  size_t b = 0, e = S.size();
  while (b < e && S[b] == ' ') ++b;
  while (e > b && S[e - 1] == ' ') --e;
  char* o = Out;
  size_t i = b;
  if (i < e && (S[i] == '+' || S[i] == '-')) *o++ = S[i++];
  size_t digits = 0;
  bool point = false;
  for (; i < e; ++i) {
    char c = S[i];
    if (c >= '0' && c <= '9') {
      *o++ = c;
      ++digits;
    } else if (c == Sep && !point) {
      *o++ = '.';
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < e && (S[i] == 'e' || S[i] == 'E')) {
    *o++ = 'e';
    ++i;
    if (i < e && (S[i] == '+' || S[i] == '-')) *o++ = S[i++];
    size_t expDigits = 0;
    for (; i < e && S[i] >= '0' && S[i] <= '9'; ++i, ++expDigits) *o++ = S[i];
    if (expDigits == 0) return false;
  }
  *o = '\0';
  return i == e;
}

template <class T>
bool ReadNormalised(const char* Text, T& Value) noexcept {
  if constexpr (std::is_same_v<T, double>) {
    // from_chars is exact and fast; it reports underflow as out of range, which CStrToDouble below
    // turns into the nearest value.
    const char* begin = *Text == '+' ? Text + 1 : Text;
    double v;
    auto res = std::from_chars(begin, begin + std::strlen(begin), v);
    if (res.ec == std::errc()) {
      Value = v;
      return true;
    }
  }
  errno = 0;
  T v;
  if constexpr (std::is_same_v<T, double>) {
    v = CStrToDouble(Text);
  } else {
    v = CStrToLongDouble(Text);
  }
  if (errno == ERANGE && std::isinf(v)) return false;
  Value = v;
  return true;
}

template <class T>
bool TryRead(std::string_view S, T& Value, const TFormatSettings& fs) noexcept {
  char small[128];
  if (S.size() < sizeof small) {
    return Normalise(S, fs.DecimalSeparator, small) && ReadNormalised(small, Value);
  }
  try {
    std::string big(S.size() + 1, '\0');
    return Normalise(S, fs.DecimalSeparator, big.data()) && ReadNormalised(big.data(), Value);
  } catch (...) {  // no memory for the copy of a long text
    return false;
  }
}

}  // namespace

AnsiString FloatToStrF(Extended Value, TFloatFormat Format, int32_t Precision, int32_t Digits,
                       const TFormatSettings& Settings) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";
  Precision = std::clamp(Precision, 1, kMaxPrecision);
  switch (Format) {
    case ffExponent: {
      Decimal d = ToDecimal(Value);
      RoundDigits(d, Precision);
      AnsiString out;
      if (d.Negative && d.Count > 0) out += '-';
      AppendScientific(out, d, Precision, true, std::clamp(Digits, 0, 4), Settings);
      return out;
    }
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      Digits = std::clamp(Digits, 0, kMaxPrecision);
      Decimal d = ToDecimal(Value);
      if (d.Exponent > Precision) return General(Value, Precision, std::min(Digits, 4), Settings);
      // One rounding to whichever comes first, the precision or the decimals.
      RoundDigits(d, std::min(Precision, d.Exponent + Digits));
      if (Format == ffCurrency) return Currency(d, Digits, Settings);
      AnsiString out;
      if (d.Negative && d.Count > 0) out += '-';
      AppendFixed(out, d, Digits, Format == ffNumber, Settings);
      return out;
    }
    case ffGeneral:
    default:
      return General(Value, Precision, std::clamp(Digits, 0, 4), Settings);
  }
}

AnsiString FloatToStrF(Extended Value, TFloatFormat Format, int32_t Precision, int32_t Digits) {
  return FloatToStrF(Value, Format, Precision, Digits, FormatSettings());
}

AnsiString FloatToStr(Extended Value, const TFormatSettings& Settings) {
  return FloatToStrF(Value, ffGeneral, 15, 0, Settings);
}

AnsiString FloatToStr(Extended Value) { return FloatToStr(Value, FormatSettings()); }

bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& Settings) noexcept {
  return TryRead(S, Value, Settings);
}
bool TryStrToFloat(std::string_view S, Extended& Value, const TFormatSettings& Settings) noexcept {
  return TryRead(S, Value, Settings);
}
bool TryStrToFloat(std::string_view S, double& Value) noexcept {
  return TryRead(S, Value, FormatSettings());
}
bool TryStrToFloat(std::string_view S, Extended& Value) noexcept {
  return TryRead(S, Value, FormatSettings());
}

Extended StrToFloat(std::string_view S, const TFormatSettings& Settings) {
  Extended v = 0;
  if (!TryRead(S, v, Settings)) {
    throw EConvertError("'" + AnsiString(S) + "' is not a valid floating point value");
  }
  return v;
}
Extended StrToFloat(std::string_view S) { return StrToFloat(S, FormatSettings()); }

Extended StrToFloatDef(std::string_view S, Extended Default,
                       const TFormatSettings& Settings) noexcept {
  Extended v = Default;
  return TryRead(S, v, Settings) ? v : Default;
}
Extended StrToFloatDef(std::string_view S, Extended Default) noexcept {
  return StrToFloatDef(S, Default, FormatSettings());
}

}  // namespace zuv::rtl
