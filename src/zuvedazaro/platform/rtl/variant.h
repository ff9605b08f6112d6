// The platform's tagged value: empty, null, the integer kinds, Boolean, the floating kinds,
// currency, date, byte and wide strings, and arrays (of variants or of plain elements, byte
// arrays kept as contiguous bytes). Conversions follow the platform's variant rules and raise
// EVariantTypeCastError when a value cannot become the asked kind; == is variant equality,
// which converts between kinds before comparing (a null equals only null).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::rtl {

using TVarType = uint16_t;

inline constexpr TVarType varEmpty = 0x0000;
inline constexpr TVarType varNull = 0x0001;
inline constexpr TVarType varSmallint = 0x0002;
inline constexpr TVarType varInteger = 0x0003;
inline constexpr TVarType varSingle = 0x0004;
inline constexpr TVarType varDouble = 0x0005;
inline constexpr TVarType varCurrency = 0x0006;
inline constexpr TVarType varDate = 0x0007;
inline constexpr TVarType varOleStr = 0x0008;
inline constexpr TVarType varBoolean = 0x000B;
inline constexpr TVarType varVariant = 0x000C;
inline constexpr TVarType varShortInt = 0x0010;
inline constexpr TVarType varByte = 0x0011;
inline constexpr TVarType varWord = 0x0012;
inline constexpr TVarType varLongWord = 0x0013;
inline constexpr TVarType varInt64 = 0x0014;
inline constexpr TVarType varString = 0x0100;
inline constexpr TVarType varTypeMask = 0x0FFF;
inline constexpr TVarType varArray = 0x2000;

class Variant {
 public:
  Variant() noexcept = default;  // empty
  Variant(bool Value) noexcept : vt_(varBoolean), i_(Value ? 1 : 0) {}
  Variant(int8_t Value) noexcept : vt_(varShortInt), i_(Value) {}
  Variant(uint8_t Value) noexcept : vt_(varByte), i_(Value) {}
  Variant(int16_t Value) noexcept : vt_(varSmallint), i_(Value) {}
  Variant(uint16_t Value) noexcept : vt_(varWord), i_(Value) {}
  Variant(int32_t Value) noexcept : vt_(varInteger), i_(Value) {}
  Variant(uint32_t Value) noexcept : vt_(varLongWord), i_(Value) {}
  Variant(long Value) noexcept : vt_(varInt64), i_(Value) {}
  Variant(long long Value) noexcept : vt_(varInt64), i_(Value) {}
  Variant(float Value) noexcept : vt_(varSingle), d_(Value) {}
  Variant(double Value) noexcept : vt_(varDouble), d_(Value) {}
  // Extended values become double variants, as on the platform.
  Variant(long double Value) noexcept : vt_(varDouble), d_(static_cast<double>(Value)) {}
  Variant(const char* Value) : vt_(varString), s_(Value != nullptr ? Value : "") {}
  Variant(AnsiString Value) noexcept : vt_(varString), s_(std::move(Value)) {}
  Variant(const char16_t* Value) : vt_(varOleStr), w_(Value != nullptr ? Value : u"") {}
  Variant(WideString Value) noexcept : vt_(varOleStr), w_(std::move(Value)) {}

  static Variant Empty() noexcept { return Variant(); }
  static Variant Null() noexcept;
  // TDateTime is a double, so date variants have a named constructor.
  static Variant FromDate(TDateTime Value) noexcept;
  // A currency variant holds Value with four decimals (scaled by 10000, rounded to even).
  static Variant FromCurrency(double Value);

  Variant(const Variant& Other);
  Variant(Variant&& Other) noexcept;
  Variant& operator=(const Variant& Other);
  Variant& operator=(Variant&& Other) noexcept;
  ~Variant();

  // The kind; arrays answer varArray | element kind.
  TVarType VarType() const noexcept { return vt_; }
  bool IsEmpty() const noexcept { return vt_ == varEmpty; }
  bool IsNull() const noexcept { return vt_ == varNull; }
  bool IsArray() const noexcept { return (vt_ & varArray) != 0; }

  // Integer conversion: empty 0, Boolean True -1, floats rounded (halves to even), strings read
  // as integers or floats. Null, arrays, text that is no number and values outside the range
  // raise EVariantTypeCastError.
  int32_t AsInteger() const;
  int64_t AsInt64() const;
  // Float conversion: empty 0, Boolean True -1, dates their day count, strings read with the
  // decimal separator of the format settings.
  double AsDouble() const;
  // Text: empty and null give "", Booleans "True"/"False", integers decimal, floats as
  // FloatToStr (singles with 7 digits), dates as DateTimeToStr (the format settings' short date
  // and long time, the time left out at midnight); wide strings are converted to the ANSI code
  // page.
  AnsiString AsString() const;
  WideString AsWideString() const;
  // Empty False; numbers True when not 0; text "True"/"False" (any case) or a number.
  bool AsBoolean() const;
  // The date value (days since 1899-12-30) of a date or number, or of text that is a number or
  // a date and time as StrToDateTime reads it with the format settings.
  TDateTime AsDate() const;

  // Variant equality: null equals only null; empty equals 0, "" and False; a string against a
  // number compares as numbers (text that is no number raises EVariantTypeCastError); arrays
  // raise EVariantError.
  friend bool operator==(const Variant& A, const Variant& B);

  // The storage of array elements; defined and used only inside the platform.
  struct ArrayData;

 private:
  friend struct VariantAccess;

  TVarType vt_ = varEmpty;
  union {
    int64_t i_ = 0;
    double d_;
  };
  AnsiString s_;
  WideString w_;
  std::shared_ptr<ArrayData> arr_;  // never shared: copies copy the elements
};

// The value converted to the kind VarType (a plain kind, not an array); raises
// EVariantTypeCastError when it cannot be.
Variant VarAsType(const Variant& V, TVarType VarType);
bool VarIsArray(const Variant& V) noexcept;
bool VarIsEmpty(const Variant& V) noexcept;
bool VarIsNull(const Variant& V) noexcept;
// The kind tests of the platform: an integer kind or Boolean; single, double or currency;
// a byte or wide string.
bool VarIsOrdinal(const Variant& V) noexcept;
bool VarIsFloat(const Variant& V) noexcept;
bool VarIsStr(const Variant& V) noexcept;

// A new array. Bounds holds a low/high pair per dimension; ElementType is varVariant, varByte
// or another plain kind (elements are converted to it when stored). Every element starts
// empty (0 for typed arrays). A pair with high < low - 1 or an odd count raises EVariantError.
Variant VarArrayCreate(const std::vector<int32_t>& Bounds, TVarType ElementType);
// A one-dimensional variant array 0..Count-1 holding Values.
Variant VarArrayOf(const std::vector<Variant>& Values);
// The following raise EVariantError for a variant that is not an array or a dimension
// outside 1..DimCount; element access outside the bounds raises EVariantError too.
int32_t VarArrayDimCount(const Variant& V);
int32_t VarArrayLowBound(const Variant& V, int32_t Dim);
int32_t VarArrayHighBound(const Variant& V, int32_t Dim);
Variant VarArrayGet(const Variant& V, const std::vector<int32_t>& Indices);
void VarArrayPut(Variant& V, const Variant& Value, const std::vector<int32_t>& Indices);
// The elements as one contiguous block (bytes for a byte array, Variant objects for a variant
// array), valid until the array is resized or destroyed. Unlock is there for callers that
// pair the two calls; the block never moves while the variant lives.
void* VarArrayLock(Variant& V);
void VarArrayUnlock(Variant& V);

// The platform's name of a kind, as used in conversion messages ("Integer", "String").
AnsiString VarTypeName(TVarType VarType);

}  // namespace zuv::rtl
