/*
 * Keeps the process-wide format settings and hexadecimal prefix, stores the tagged arguments of
 * Format, and expands format strings over them. Format makes a Formatter whose Run copies literal
 * text and calls Directive at each '%'. Directive parses index, width and precision, has Convert
 * append the argument's text, then pads what was appended. They share one read position and one
 * argument index, so '*' arguments are taken in the order written, before the value itself.
 */
#include "zuvedazaro/platform/rtl/format.h"

#include <charconv>
#include <cstring>
#include <optional>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext.h"

namespace zuv::rtl {

TFormatSettings& FormatSettings() {
  static TFormatSettings settings = DefaultFormatSettings();
  return settings;
}

void SetFormatSettings(const TFormatSettings& Settings) { FormatSettings() = Settings; }

namespace {

AnsiString& HexPrefix() {
  static AnsiString prefix = "$";
  return prefix;
}

char AsciiByte(char16_t Unit) noexcept { return Unit < 128 ? static_cast<char>(Unit) : '?'; }

}  // namespace

const AnsiString& HexDisplayPrefix() { return HexPrefix(); }
void SetHexDisplayPrefix(std::string_view Prefix) { HexPrefix() = Prefix; }

// ---- TVarRec ----

TVarRec::TVarRec(char16_t Value) noexcept : type_(vtWideChar), char_(AsciiByte(Value)) {}

TVarRec::TVarRec(AnsiString&& Value) noexcept
    : type_(vtAnsiString), owns_(true), own_(std::move(Value)) {
  // Set here rather than in the initialiser list: own_ is declared after str_, so it is not yet
  // built when str_ is initialised.
  str_ = own_;
}

TVarRec::TVarRec(const WideString& Value) : type_(vtWideString), owns_(true) {
  own_.resize(Value.size());
  for (size_t i = 0; i < Value.size(); ++i) own_[i] = AsciiByte(Value[i]);
  str_ = own_;
}

void TVarRec::CopyFrom(const TVarRec& Other) {
  type_ = Other.type_;
  owns_ = Other.owns_;
  // Copies the union as raw bytes, whichever member is in use; ext_ is at least as large as the
  // others.
  std::memcpy(static_cast<void*>(&int_), static_cast<const void*>(&Other.int_), sizeof(ext_));
  if (owns_) {
    own_ = Other.own_;
    str_ = own_;
  } else {
    str_ = Other.str_;
  }
}

TVarRec::TVarRec(const TVarRec& Other) { CopyFrom(Other); }

TVarRec::TVarRec(TVarRec&& Other) noexcept
    : type_(Other.type_), owns_(Other.owns_), str_(Other.str_), own_(std::move(Other.own_)) {
  std::memcpy(static_cast<void*>(&int_), static_cast<const void*>(&Other.int_), sizeof(ext_));
  if (owns_) str_ = own_;  // a short string moved within its own buffer
}

TVarRec& TVarRec::operator=(const TVarRec& Other) {
  if (this != &Other) CopyFrom(Other);
  return *this;
}

TVarRec& TVarRec::operator=(TVarRec&& Other) noexcept {
  if (this != &Other) {
    type_ = Other.type_;
    owns_ = Other.owns_;
    std::memcpy(static_cast<void*>(&int_), static_cast<const void*>(&Other.int_), sizeof(ext_));
    own_ = std::move(Other.own_);
    str_ = owns_ ? std::string_view(own_) : Other.str_;
  }
  return *this;
}

// A character or owned text is viewed inside this object, so the result must not outlive it;
// borrowed text lasts as long as its owner.
std::string_view TVarRec::AsString() const noexcept {
  switch (type_) {
    case vtChar:
    case vtWideChar:
      return std::string_view(&char_, 1);
    case vtPChar:
      return ptr_ ? std::string_view(static_cast<const char*>(ptr_)) : std::string_view();
    case vtAnsiString:
    case vtWideString:
      return str_;
    default:
      return {};
  }
}

// ---- Format ----

namespace {

// Widths and precisions above this are refused: a format string from outside must not be able
// to demand gigabytes of padding.
constexpr int64_t kMaxWidth = 1 << 20;

// Msg must contain "%s", because replace throws std::out_of_range when find returns npos. Fmt is
// inserted once, so a "%s" inside it stays as text.
[[noreturn]] void Fail(const char* Msg, const AnsiString& Fmt) {
  AnsiString m = Msg;
  size_t at = m.find("%s");
  m.replace(at, 2, Fmt);
  throw EConvertError(std::move(m));
}

// Unsigned magnitude text of an integer argument; Base 10 or 16 (upper-case digits).
void AppendUnsigned(AnsiString& out, uint64_t Value, int Base) {
  // Room for the longest text, the 20 decimal digits of 2^64 - 1, so to_chars cannot run out of
  // space.
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, Base);
  if (Base == 16) {
    for (char* c = buf; c < res.ptr; ++c) {
      if (*c >= 'a') *c = static_cast<char>(*c - 'a' + 'A');
    }
  }
  out.append(buf, res.ptr);
}

// Refers to the caller's format, arguments and settings without copying them. Run uses up p_, so
// one object serves one run.
class Formatter {
 public:
  Formatter(const AnsiString& Fmt, const std::vector<TVarRec>& Args, const TFormatSettings& Fs)
      : fmt_(Fmt), args_(Args), fs_(Fs), p_(Fmt.data()), end_(Fmt.data() + Fmt.size()) {}

  AnsiString Run() {
    AnsiString out;
    out.reserve(fmt_.size() + args_.size() * 8);
    while (p_ < end_) {
      const char* pct = static_cast<const char*>(std::memchr(p_, '%', end_ - p_));
      if (!pct) {
        out.append(p_, end_);
        break;
      }
      out.append(p_, pct);
      p_ = pct + 1;
      Directive(out);
    }
    return out;
  }

 private:
  [[noreturn]] void Bad() const { Fail(SInvalidFormat, fmt_); }

  const TVarRec& NextArg() {
    if (next_ >= args_.size()) Fail(SArgumentMissing, fmt_);
    return args_[next_++];
  }

  // Digits or '*' (an integer argument, which may be negative); nothing when neither is there.
  std::optional<int64_t> Number() {
    if (p_ < end_ && *p_ == '*') {
      ++p_;
      const TVarRec& a = NextArg();
      // AsInt64 would wrap a vtUInt64 value to a negative number, so that kind is refused.
      if (!a.IsInteger() || a.VType() == vtUInt64) Bad();
      int64_t v = a.AsInt64();
      if (v > kMaxWidth || v < -kMaxWidth) Bad();
      return v;
    }
    if (p_ >= end_ || *p_ < '0' || *p_ > '9') return std::nullopt;
    int64_t v = 0;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
      v = v * 10 + (*p_++ - '0');
      // Tested after each digit, so v is at most 1048576 before the next multiplication and cannot
      // overflow.
      if (v > kMaxWidth) Bad();
    }
    return v;
  }

  void Directive(AnsiString& out) {
    if (p_ >= end_) Bad();
    if (*p_ == '%') {
      out += '%';
      ++p_;
      return;
    }
    bool left = false;
    // This number may be an index or a width; only a following ':' tells. In "%1:-8.3f" it is 1
    // and becomes the index, then '-' sets left and the second Number reads the width 8.
    std::optional<int64_t> n = Number();
    if (n && p_ < end_ && *p_ == ':') {
      if (*n < 0) Bad();
      next_ = static_cast<size_t>(*n);
      ++p_;
      n.reset();
    }
    if (!n) {
      if (p_ < end_ && *p_ == '-') {
        left = true;
        ++p_;
      }
      n = Number();
    }
    int64_t width = n.value_or(0);
    if (width < 0) {
      left = true;
      width = -width;
    }
    std::optional<int64_t> prec;
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      prec = Number().value_or(0);
      if (*prec < 0) prec.reset();
    }
    if (p_ >= end_) Bad();
    const char type = static_cast<char>(*p_++ | 0x20);

    const size_t start = out.size();
    Convert(out, type, prec);
    const size_t len = out.size() - start;
    // Width only adds blanks; longer text is kept whole. For "%*.*f" with 8, 3 and 1.5, "1.500"
    // gets 3 blanks in front.
    if (static_cast<int64_t>(len) < width) {
      const size_t pad = static_cast<size_t>(width) - len;
      if (left) {
        out.append(pad, ' ');
      } else {
        out.insert(start, pad, ' ');
      }
    }
  }

  void Convert(AnsiString& out, char type, std::optional<int64_t> prec) {
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const TVarRec& a = NextArg();
        if (!a.IsInteger()) Bad();
        const int64_t v = a.AsInt64();
        uint64_t mag;
        bool neg = false;
        if (a.VType() == vtUInt64) {
          mag = static_cast<uint64_t>(v);
        } else if (type == 'd') {
          neg = v < 0;
          // Negated as unsigned, because the magnitude of the lowest int64_t, 2^63, does not fit
          // the signed type.
          mag = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        } else if (a.VType() == vtInteger) {
          mag = static_cast<uint32_t>(v);  // two's complement in 32 bits
        } else {
          mag = static_cast<uint64_t>(v);
        }
        if (neg) out += '-';
        const size_t digitsAt = out.size();
        AppendUnsigned(out, mag, type == 'x' ? 16 : 10);
        const int64_t digits = static_cast<int64_t>(out.size() - digitsAt);
        // digitsAt lies after the sign, so zeros go between sign and digits: -42 with "%.4d" gives
        // "-0042".
        if (prec && *prec > digits) out.insert(digitsAt, static_cast<size_t>(*prec - digits), '0');
        return;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        const TVarRec& a = NextArg();
        if (a.VType() != vtExtended) Bad();
        const Extended v = a.AsExtended();
        // Capped before narrowing; FloatToStrF clamps further to its own limit of 18. -1 marks a
        // precision that was not given, as a given one is not negative here.
        const int32_t p = prec ? static_cast<int32_t>(std::min<int64_t>(*prec, 99)) : -1;
        switch (type) {
          case 'e':
            out += FloatToStrF(v, ffExponent, p < 0 ? 15 : p, 3, fs_);
            break;
          case 'f':
            // 18 is the largest Precision FloatToStrF accepts, so prec sets the decimals alone;
            // more than 18 digits before the point switch to the general form.
            out += FloatToStrF(v, ffFixed, 18, p < 0 ? 2 : p, fs_);
            break;
          case 'g':
            out += FloatToStrF(v, ffGeneral, p < 0 ? 15 : p, 3, fs_);
            break;
          case 'n':
            out += FloatToStrF(v, ffNumber, 18, p < 0 ? 2 : p, fs_);
            break;
          default:
            out += FloatToStrF(v, ffCurrency, 18, p < 0 ? fs_.CurrencyDecimals : p, fs_);
        }
        return;
      }
      case 'p': {
        const TVarRec& a = NextArg();
        if (a.VType() != vtPointer && a.VType() != vtPChar) Bad();
        const size_t at = out.size();
        AppendUnsigned(out, reinterpret_cast<uintptr_t>(a.AsPointer()), 16);
        const size_t want = sizeof(void*) * 2;
        if (out.size() - at < want) out.insert(at, want - (out.size() - at), '0');
        return;
      }
      case 's': {
        const TVarRec& a = NextArg();
        if (!a.IsString()) Bad();
        std::string_view s = a.AsString();
        // prec counts bytes, so a cut may fall inside a multi-byte character.
        if (prec && static_cast<size_t>(*prec) < s.size())
          s = s.substr(0, static_cast<size_t>(*prec));
        out.append(s);
        return;
      }
      // Misplaced syntax ends here too: in "%5-d" the '-' after the width is taken as the type.
      default:
        Bad();
    }
  }

  const AnsiString& fmt_;
  const std::vector<TVarRec>& args_;
  const TFormatSettings& fs_;
  const char* p_;
  const char* end_;
  // Argument the next directive or '*' takes. An explicit index moves it, so "%1:s %s" uses
  // arguments 1 and 2.
  size_t next_ = 0;
};

}  // namespace

AnsiString Format(const AnsiString& Fmt, const std::vector<TVarRec>& Args,
                  const TFormatSettings& Settings) {
  return Formatter(Fmt, Args, Settings).Run();
}

AnsiString Format(const AnsiString& Fmt, const std::vector<TVarRec>& Args) {
  return Format(Fmt, Args, FormatSettings());
}

}  // namespace zuv::rtl
