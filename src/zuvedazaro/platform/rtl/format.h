// Number and text formatting settings and the platform's Format: a printf-like formatter over
// a list of tagged arguments (TVarRec) with the directive syntax
// %[index:][-][width][.prec]type, type one of d u e f g n m p s x (either case), and %%.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

// Separators, date/time patterns and currency layout used by number and date text.
struct TFormatSettings {
  char DecimalSeparator = '.';
  // '\0' means no grouping.
  char ThousandSeparator = ',';
  char TimeSeparator = ':';
  char DateSeparator = '/';
  char ListSeparator = ',';
  AnsiString ShortDateFormat = "M/d/yyyy";
  AnsiString LongDateFormat = "dddd, MMMM d, yyyy";
  AnsiString ShortTimeFormat = "h:mm AMPM";
  AnsiString LongTimeFormat = "h:mm:ss AMPM";
  AnsiString TimeAMString = "AM";
  AnsiString TimePMString = "PM";
  AnsiString CurrencyString = "$";
  // Positive layout 0..3: "$1", "1$", "$ 1", "1 $"; other values act as 0 (as for NegCurrFormat).
  uint8_t CurrencyFormat = 0;
  // Negative layout 0..15: "($1)", "-$1", "$-1", "$1-", "(1$)", "-1$", "1-$", "1$-", "-1 $",
  // "-$ 1", "1 $-", "$ 1-", "$ -1", "1- $", "($ 1)", "(1 $)".
  uint8_t NegCurrFormat = 0;
  uint8_t CurrencyDecimals = 2;
  uint16_t TwoDigitYearCenturyWindow = 50;
  std::array<AnsiString, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<AnsiString, 12> LongMonthNames{"January",   "February", "March",    "April",
                                            "May",       "June",     "July",     "August",
                                            "September", "October",  "November", "December"};
  // Sunday first, as the platform numbers days.
  std::array<AnsiString, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<AnsiString, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                         "Thursday", "Friday", "Saturday"};
};

// The invariant (English) settings: what a default-constructed TFormatSettings holds.
TFormatSettings InvariantFormatSettings();
// The settings of a locale (an LCID, or LOCALE_USER_DEFAULT): separators, date and time
// formats, AM/PM strings, currency and month and day names from its locale data, in the
// format letters of FormatDateTime. A value that does not fit keeps the invariant one.
TFormatSettings FormatSettingsOfLocale(uint32_t Lcid);
// The settings the process starts with: FormatSettingsOfLocale of the user default locale.
TFormatSettings DefaultFormatSettings();

// The process-wide settings, made from DefaultFormatSettings() on first use. Not synchronised:
// change them at start-up or in tests, not while other threads format.
TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& Settings);

// Prefix written before hexadecimal numbers by the text helpers ("$" by default). Process-wide
// and not synchronised, like FormatSettings().
const AnsiString& HexDisplayPrefix();
void SetHexDisplayPrefix(std::string_view Prefix);

// Messages of Format's errors; %s is the whole format string.
inline constexpr const char* SInvalidFormat = "Format '%s' invalid or incompatible with argument";
inline constexpr const char* SArgumentMissing = "No argument for format '%s'";

// Kinds of a TVarRec, numbered as the platform numbers them; vtUInt64 is an addition for
// unsigned 64-bit values above the signed range.
enum TVarRecKind : uint8_t {
  vtInteger = 0,
  vtBoolean = 1,
  vtChar = 2,
  vtExtended = 3,
  vtPointer = 5,
  vtPChar = 6,
  vtWideChar = 9,
  vtAnsiString = 11,
  vtWideString = 15,
  vtInt64 = 16,
  vtUInt64 = 18,
};

// One argument of Format. Integers of up to 32 bits become vtInteger (unsigned ones above the
// signed range vtInt64), 64-bit ones vtInt64 (vtUInt64 above the signed range), so %u and %x
// show a negative value in the width of its type; float, double and long double become vtExtended.
// An AnsiString lvalue, a string_view or a const char* is referenced, not copied: it must
// outlive the TVarRec (true for the usual Format("%s", {Name}) call). An AnsiString rvalue is
// moved in and owned. A WideString or char16_t is converted at construction: code units
// below 128 become that byte, every other unit becomes '?'.
class TVarRec {
 public:
  template <class T>
  requires std::integral<T> &&
      (!std::same_as<T, bool>)&&(!std::same_as<T, char>)&&(!std::same_as<T, char8_t>)&&(
          !std::same_as<T, char16_t>)&&(!std::same_as<T, char32_t>)&&(!std::same_as<T, wchar_t>)
          TVarRec(T Value) noexcept {  // NOLINT(google-explicit-constructor)
    if constexpr (std::is_signed_v<T>) {
      SetInt(sizeof(T) <= 4 ? vtInteger : vtInt64, static_cast<int64_t>(Value));
    } else if (Value <= static_cast<uint64_t>(INT32_MAX)) {
      SetInt(sizeof(T) <= 4 ? vtInteger : vtInt64, static_cast<int64_t>(Value));
    } else if (static_cast<uint64_t>(Value) <= static_cast<uint64_t>(INT64_MAX)) {
      SetInt(vtInt64, static_cast<int64_t>(Value));
    } else {
      type_ = vtUInt64;
      uint_ = static_cast<uint64_t>(Value);
    }
  }
  template <class E>
  requires std::is_enum_v<E> TVarRec(E Value)
  noexcept  // NOLINT(google-explicit-constructor)
      : TVarRec(static_cast<std::underlying_type_t<E>>(Value)) {}
  TVarRec(bool Value) noexcept : type_(vtBoolean), bool_(Value) {}         // NOLINT
  TVarRec(char Value) noexcept : type_(vtChar), char_(Value) {}            // NOLINT
  TVarRec(char16_t Value) noexcept;                                        // NOLINT
  TVarRec(float Value) noexcept : type_(vtExtended), ext_(Value) {}        // NOLINT
  TVarRec(double Value) noexcept : type_(vtExtended), ext_(Value) {}       // NOLINT
  TVarRec(long double Value) noexcept : type_(vtExtended), ext_(Value) {}  // NOLINT
  // A null pointer reads as an empty string.
  TVarRec(const char* Value) noexcept : type_(vtPChar), ptr_(Value) {}             // NOLINT
  TVarRec(const AnsiString& Value) noexcept : type_(vtAnsiString), str_(Value) {}  // NOLINT
  TVarRec(AnsiString&& Value) noexcept;                                            // NOLINT
  TVarRec(std::string_view Value) noexcept : type_(vtAnsiString), str_(Value) {}   // NOLINT
  TVarRec(const WideString& Value);                                                // NOLINT
  TVarRec(const void* Value) noexcept : type_(vtPointer), ptr_(Value) {}           // NOLINT
  TVarRec(std::nullptr_t) noexcept : type_(vtPointer), ptr_(nullptr) {}            // NOLINT

  TVarRec(const TVarRec& Other);
  TVarRec(TVarRec&& Other) noexcept;
  TVarRec& operator=(const TVarRec& Other);
  TVarRec& operator=(TVarRec&& Other) noexcept;
  ~TVarRec() = default;

  TVarRecKind VType() const noexcept { return type_; }
  bool IsInteger() const noexcept {
    return type_ == vtInteger || type_ == vtInt64 || type_ == vtUInt64;
  }
  bool IsString() const noexcept {
    return type_ == vtChar || type_ == vtWideChar || type_ == vtPChar || type_ == vtAnsiString ||
           type_ == vtWideString;
  }
  // The signed value of an integer kind (vtUInt64 wraps); 0 for other kinds.
  int64_t AsInt64() const noexcept { return IsInteger() ? int_ : 0; }
  // The value of vtExtended; 0 for other kinds.
  Extended AsExtended() const noexcept { return type_ == vtExtended ? ext_ : 0; }
  bool AsBoolean() const noexcept { return type_ == vtBoolean && bool_; }
  // The pointer of vtPointer or vtPChar; nullptr for other kinds.
  const void* AsPointer() const noexcept {
    return type_ == vtPointer || type_ == vtPChar ? ptr_ : nullptr;
  }
  // The text of a string kind (a char is one byte); empty for other kinds.
  std::string_view AsString() const noexcept;

 private:
  void SetInt(TVarRecKind Kind, int64_t Value) noexcept {
    type_ = Kind;
    int_ = Value;
  }
  void CopyFrom(const TVarRec& Other);

  TVarRecKind type_ = vtInteger;
  bool owns_ = false;
  union {
    int64_t int_ = 0;
    uint64_t uint_;
    Extended ext_;
    const void* ptr_;
    bool bool_;
    char char_;
  };
  std::string_view str_;
  AnsiString own_;
};

// Fmt with each directive replaced by its argument:
//   index   0-based argument for this directive; later directives without one continue after it
//   -       left-justify within width (a negative width from * does the same)
//   width   minimum length, padded with blanks
//   prec    d u x: minimum digits, zero-padded; e g: significant digits (default 15);
//           f n m: decimals (default 2; m: CurrencyDecimals); s: maximum characters
//   *       for index, width or prec: taken from the next argument, which must be an integer;
//           a negative precision from * means none
//   d u x   integer arguments only; u and x show negatives as 32- (or 64-) bit two's complement;
//           x writes upper-case digits
//   e f g n m  float arguments only, as FloatToStrF with ffExponent, ffFixed, ffGeneral,
//           ffNumber, ffCurrency; e and g write at least 3 exponent digits ("1E020" for %g)
//   p       a pointer (or pointer to chars) as 16 upper-case hexadecimal digits
//   s       a string, a char or a pointer to chars
// A Boolean argument fits no directive. Raises EConvertError SInvalidFormat for bad syntax, an
// argument of the wrong kind, or a width or precision above 1048576 (so that a format string from
// outside cannot demand gigabytes of padding); SArgumentMissing when the arguments run out.
AnsiString Format(const AnsiString& Fmt, const std::vector<TVarRec>& Args);
AnsiString Format(const AnsiString& Fmt, const std::vector<TVarRec>& Args,
                  const TFormatSettings& Settings);

}  // namespace zuv::rtl
