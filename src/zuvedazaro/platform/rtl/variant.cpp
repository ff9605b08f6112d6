/*
 * Implements the conversions, equality and array storage behind a value that carries its kind as a
 * tag. The tag decides which storage counts: integer kinds, Booleans and currency use the integer
 * side of a union, floats and dates the double side, text one of two string members, and arrays a
 * separately allocated block. VarAsType builds on the As... methods, adding range checks and the
 * new tag, while VarArrayPut and VarArrayCreate use it to bring elements to the array's kind.
 * Array functions first reach the block through VariantAccess, which rejects a variant that is not
 * an array, and then check dimensions or indexes before touching elements.
 */
#include "zuvedazaro/platform/rtl/variant.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/rtl/math.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {

// Elements live either as Variants (varVariant arrays and typed arrays of non-byte kinds)
// or as plain bytes (varByte arrays), so a byte array can be locked to contiguous memory.
struct Variant::ArrayData {
  // Selects the container in use: Bytes for varByte, Items for the other kinds. Both are flat,
  // with the last dimension varying fastest.
  TVarType ElementType = varVariant;
  std::vector<int32_t> Low;    // per dimension
  std::vector<int32_t> Count;  // per dimension
  std::vector<Variant> Items;
  std::vector<uint8_t> Bytes;
};

// Gives the free functions below access to Variant's private members. It must stay outside the
// unnamed namespace, because Variant befriends zuv::rtl::VariantAccess by that name.
struct VariantAccess {
  static const Variant::ArrayData& Array(const Variant& V) {
    if (!V.IsArray() || !V.arr_) throw EVariantError("Variant is not an array");
    return *V.arr_;
  }
  static Variant::ArrayData& Array(Variant& V) {
    // Reuses the const check. Casting the const away is valid because the caller passed a mutable
    // Variant.
    return const_cast<Variant::ArrayData&>(Array(static_cast<const Variant&>(V)));
  }
  static Variant MakeArray(std::unique_ptr<Variant::ArrayData> Data) {
    Variant v;
    // The tag combines the array flag with the element kind, so a byte array gets 0x2000 | 0x0011
    // = 0x2011. It is read from Data before the pointer is moved away.
    v.vt_ = static_cast<TVarType>(varArray | Data->ElementType);
    v.arr_ = std::move(Data);
    return v;
  }
  // These accessors read a member without looking at the tag, so the caller must already know the
  // kind.
  static int64_t Int(const Variant& V) { return V.i_; }
  static double Dbl(const Variant& V) { return V.d_; }
  static const AnsiString& Str(const Variant& V) { return V.s_; }
  static const WideString& Wide(const Variant& V) { return V.w_; }
};

namespace {

constexpr int64_t kCurrencyScale = 10000;

// Being noreturn lets the conversion methods end in this call without a return value after it.
[[noreturn]] void CastError(TVarType From, TVarType To) {
  throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeName(From) +
                              ") into type (" + VarTypeName(To) + ")");
}

// Boolean and currency also live in i_ but are excluded, since their stored number is not their
// integer value. Array tags fail too, because the array flag makes them differ from the plain
// kinds.
bool IsIntegerKind(TVarType T) noexcept {
  switch (T) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
    case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsStringKind(TVarType T) noexcept { return T == varString || T == varOleStr; }

// The text of a string variant as bytes in the ANSI code page.
AnsiString TextOf(const Variant& V) {
  if (V.VarType() == varOleStr) {
    return locale::WideToMultiByte(locale::CP_ACP, VariantAccess::Wide(V));
  }
  return VariantAccess::Str(V);
}

bool TryTextToInt64(const AnsiString& S, int64_t& Value) {
  // Integer text is tried first so that large values keep their exact digits. Only text refused
  // here is read as a float and rounded.
  if (TryStrToInt64(S, Value)) return true;
  Extended x = 0;
  if (!TryStrToFloat(S, x)) return false;
  // Written as a negated range test so that a NaN, which fails both comparisons, is refused as
  // well. The upper bound is exclusive because 2^63 itself does not fit in int64_t.
  if (!(x >= -9223372036854775808.0L && x < 9223372036854775808.0L)) return false;
  Value = Round(x);
  return true;
}

bool TryTextToDouble(const AnsiString& S, double& Value) {
  if (TryStrToFloat(S, Value)) return true;
  int64_t i = 0;
  // Text the float reader refuses gets a second chance as an integer.
  if (!TryStrToInt64(S, i)) return false;
  Value = static_cast<double>(i);
  return true;
}

bool TryTextToBool(const AnsiString& S, bool& Value) {
  if (SameText(S, "True")) {
    Value = true;
  } else if (SameText(S, "False")) {
    Value = false;
  } else {
    // Text other than the two words must be a number: "0" gives false and "2" gives true.
    double d = 0;
    if (!TryTextToDouble(S, d)) return false;
    Value = d != 0;
  }
  return true;
}

// The flat position of the element at Indices; EVariantError when one is out of bounds.
void CheckedArrayElement(const Variant::ArrayData& A, const std::vector<int32_t>& Indices,
                         std::size_t& Flat) {
  if (Indices.size() != A.Count.size()) throw EVariantError("Wrong number of array indexes");
  std::size_t flat = 0;
  for (std::size_t d = 0; d < Indices.size(); ++d) {
    // Subtracts in 64 bits, since an index far from a negative low bound could overflow int32_t.
    // In a dimension of count 0 no offset passes the next test.
    const int64_t off = static_cast<int64_t>(Indices[d]) - A.Low[d];
    if (off < 0 || off >= A.Count[d]) throw EVariantError("Variant array index out of bounds");
    // Multiplies what is accumulated by this dimension's count, then adds the offset. With counts
    // 2 and 3 and low bounds 0, indexes {1, 2} give 1, then 1 * 3 + 2 = 5, the last of six
    // elements.
    flat = flat * static_cast<std::size_t>(A.Count[d]) + static_cast<std::size_t>(off);
  }
  Flat = flat;
}

// Dimensions are numbered from 1, so callers index Low and Count with Dim - 1 after this check.
void CheckDim(const Variant::ArrayData& A, int32_t Dim) {
  if (Dim < 1 || Dim > static_cast<int32_t>(A.Count.size())) {
    throw EVariantError("Variant array dimension out of range");
  }
}

}  // namespace

Variant Variant::Null() noexcept {
  Variant v;
  v.vt_ = varNull;
  return v;
}

Variant Variant::FromDate(TDateTime Value) noexcept {
  // The double constructor stores the day count in d_ and tags it varDouble; only the tag then
  // needs changing.
  Variant v(Value);
  v.vt_ = varDate;
  return v;
}

Variant Variant::FromCurrency(double Value) {
  const Extended scaled = static_cast<Extended>(Value) * kCurrencyScale;
  // Checks the scaled value, not the original, because that is what must fit in i_. NaN fails the
  // test too.
  if (!(scaled >= -9.2233720368547758e18L && scaled < 9.2233720368547758e18L)) {
    throw EVariantTypeCastError("Currency value out of range");
  }
  Variant v;
  v.vt_ = varCurrency;
  // Holds ten-thousandths: 2.5 is stored as 25000.
  v.i_ = Round(scaled);
  return v;
}

Variant::Variant(const Variant& Other) : vt_(Other.vt_), s_(Other.s_), w_(Other.w_) {
  // Copies the union through i_, which carries the bits of a double value as well.
  i_ = Other.i_;
  // Copies the whole element block, so a later VarArrayPut on one variant does not show in the
  // other.
  if (Other.arr_) arr_ = std::make_shared<ArrayData>(*Other.arr_);
}

Variant::Variant(Variant&& Other) noexcept
    : vt_(Other.vt_), s_(std::move(Other.s_)), w_(std::move(Other.w_)), arr_(std::move(Other.arr_)) {
  i_ = Other.i_;
  // The source becomes empty; keeping an array tag after its block has moved away would leave tag
  // and storage in disagreement.
  Other.vt_ = varEmpty;
  Other.i_ = 0;
}

Variant& Variant::operator=(const Variant& Other) {
  if (this != &Other) {
    // Copies before changing the target. If the copy throws, the target keeps its value, and Other
    // may even be an element of this variant's own array, which is released only after the copy
    // exists.
    Variant copy(Other);
    *this = std::move(copy);
  }
  return *this;
}

Variant& Variant::operator=(Variant&& Other) noexcept {
  if (this != &Other) {
    vt_ = Other.vt_;
    i_ = Other.i_;
    s_ = std::move(Other.s_);
    w_ = std::move(Other.w_);
    arr_ = std::move(Other.arr_);
    Other.vt_ = varEmpty;
    Other.i_ = 0;
  }
  return *this;
}

Variant::~Variant() = default;

// Null and array tags match no case and are no integer kind, so they end in the CastError at the
// bottom.
int64_t Variant::AsInt64() const {
  switch (vt_) {
    case varEmpty:
      return 0;
    case varBoolean:
      // True is stored as 1 but converts to -1.
      return i_ != 0 ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      // Rejects NaN and values beyond the 64-bit range before Round sees them.
      if (!(d_ >= -9223372036854775808.0 && d_ < 9223372036854775808.0)) {
        CastError(vt_, varInt64);
      }
      return Round(d_);
    case varCurrency: {
      // Round the four decimals away, halves to even.
      return Round(static_cast<Extended>(i_) / kCurrencyScale);
    }
    case varString:
    case varOleStr: {
      int64_t v = 0;
      if (!TryTextToInt64(TextOf(*this), v)) CastError(vt_, varInt64);
      return v;
    }
    default:
      if (IsIntegerKind(vt_)) return i_;
      CastError(vt_, varInt64);
  }
}

int32_t Variant::AsInteger() const {
  if (vt_ == varNull || IsArray()) CastError(vt_, varInteger);
  int64_t v = 0;
  try {
    v = AsInt64();
  } catch (const EVariantTypeCastError&) {
    // Raises the error again so that the message names Integer, the kind the caller asked for, and
    // not Int64.
    CastError(vt_, varInteger);
  }
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    CastError(vt_, varInteger);
  }
  return static_cast<int32_t>(v);
}

// Accepts the same kinds as AsInt64 and likewise leaves null and arrays to the final CastError.
double Variant::AsDouble() const {
  switch (vt_) {
    case varEmpty:
      return 0;
    case varBoolean:
      return i_ != 0 ? -1 : 0;
    case varSingle:
    case varDouble:
    case varDate:
      return d_;
    case varCurrency:
      return static_cast<double>(static_cast<Extended>(i_) / kCurrencyScale);
    case varString:
    case varOleStr: {
      double v = 0;
      if (!TryTextToDouble(TextOf(*this), v)) CastError(vt_, varDouble);
      return v;
    }
    default:
      if (IsIntegerKind(vt_)) return static_cast<double>(i_);
      CastError(vt_, varDouble);
  }
}

TDateTime Variant::AsDate() const {
  try {
    // Numeric reading comes first, so text that is a plain number is taken as a day count. Date
    // and time text is tried only after that fails.
    return AsDouble();
  } catch (const EVariantTypeCastError&) {
    TDateTime date = 0;
    if ((vt_ == varString || vt_ == varOleStr) && TryStrToDateTime(AsString(), date)) return date;
    CastError(vt_, varDate);
  }
}

AnsiString Variant::AsString() const {
  switch (vt_) {
    case varEmpty:
    case varNull:
      return AnsiString();
    case varBoolean:
      return i_ != 0 ? "True" : "False";
    case varSingle:
      // d_ holds the float widened to double, which exposes digits beyond single precision. Seven
      // digits hide them, so a single 0.1 does not print as 0.10000000149.
      return FloatToStrF(static_cast<float>(d_), ffGeneral, 7, 0);
    case varDouble:
      return FloatToStr(d_);
    case varCurrency:
      return FloatToStr(static_cast<Extended>(i_) / kCurrencyScale);
    case varDate:
      return DateTimeToStr(d_);
    case varString:
      return s_;
    case varOleStr:
      return TextOf(*this);
    default:
      if (IsIntegerKind(vt_)) return IntToStr(i_);
      CastError(vt_, varString);
  }
}

WideString Variant::AsWideString() const {
  // Returns wide text directly; a detour through AsString would lose characters the ANSI code page
  // lacks.
  if (vt_ == varOleStr) return w_;
  return locale::MultiByteToWide(locale::CP_ACP, AsString());
}

bool Variant::AsBoolean() const {
  switch (vt_) {
    case varEmpty:
      return false;
    case varSingle:
    case varDouble:
    case varDate:
      return d_ != 0;
    case varString:
    case varOleStr: {
      bool b = false;
      if (!TryTextToBool(TextOf(*this), b)) CastError(vt_, varBoolean);
      return b;
    }
    default:
      // Currency can be tested unscaled, because the scaled integer is 0 exactly when the amount
      // is 0.
      if (vt_ == varBoolean || vt_ == varCurrency || IsIntegerKind(vt_)) return i_ != 0;
      CastError(vt_, varBoolean);
  }
}

// The order of the tests matters: each special pairing must be settled before the numeric
// comparisons at the end. Arrays are refused first, so even an array against null raises.
bool operator==(const Variant& A, const Variant& B) {
  const TVarType ta = A.VarType();
  const TVarType tb = B.VarType();
  if (A.IsArray() || B.IsArray()) throw EVariantError("Invalid variant operation");
  if (ta == varNull || tb == varNull) return ta == tb;
  if (ta == varEmpty && tb == varEmpty) return true;
  if (IsStringKind(ta) && IsStringKind(tb)) {
    // Two wide strings are compared without conversion, so characters missing from the ANSI code
    // page still count. A mixed pair is compared as ANSI text.
    if (ta == varOleStr && tb == varOleStr) return VariantAccess::Wide(A) == VariantAccess::Wide(B);
    return TextOf(A) == TextOf(B);
  }
  // An empty value against a string compares as the empty string.
  if ((ta == varEmpty && IsStringKind(tb)) || (tb == varEmpty && IsStringKind(ta))) {
    return A.AsString() == B.AsString();
  }
  if (ta == varBoolean && tb == varBoolean) return A.AsBoolean() == B.AsBoolean();
  // Boolean against text compares truth values, since "True" could not be read as a number.
  // Boolean against a number falls through to the numeric rules, where True equals -1 but not 1.
  if ((ta == varBoolean && IsStringKind(tb)) || (tb == varBoolean && IsStringKind(ta))) {
    return A.AsBoolean() == B.AsBoolean();
  }
  // Pairs of these kinds compare as 64-bit integers. As doubles, 9007199254740992 and
  // 9007199254740993 would look equal, since doubles cannot hold every integer above 2^53.
  const bool exactA = ta == varEmpty || ta == varBoolean || IsIntegerKind(ta);
  const bool exactB = tb == varEmpty || tb == varBoolean || IsIntegerKind(tb);
  if (exactA && exactB) return A.AsInt64() == B.AsInt64();
  return A.AsDouble() == B.AsDouble();
}

// The target kind selects the conversion. Null converts only to Null, Empty and Variant; the other
// targets raise, including the string kinds, although AsString alone would give "" for null.
Variant VarAsType(const Variant& V, TVarType VarType) {
  switch (VarType) {
    case varEmpty:
      return Variant();
    case varNull:
      return Variant::Null();
    case varSmallint:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord: {
      // Inclusive limits of the integer kinds narrower than 64 bits, apart from Integer, which
      // AsInteger checks itself. Converting 300 to Byte fails here instead of wrapping to 44.
      struct Range {
        TVarType T;
        int64_t Lo, Hi;
      };
      static constexpr Range ranges[] = {{varSmallint, INT16_MIN, INT16_MAX},
                                         {varShortInt, INT8_MIN, INT8_MAX},
                                         {varByte, 0, UINT8_MAX},
                                         {varWord, 0, UINT16_MAX},
                                         {varLongWord, 0, UINT32_MAX}};
      if (V.IsNull()) CastError(V.VarType(), VarType);
      int64_t v = 0;
      try {
        v = V.AsInt64();
      } catch (const EVariantTypeCastError&) {
        CastError(V.VarType(), VarType);
      }
      for (const Range& r : ranges) {
        if (r.T != VarType) continue;
        if (v < r.Lo || v > r.Hi) CastError(V.VarType(), VarType);
      }
      // The cast picks the Variant constructor, and with it the tag of the result.
      switch (VarType) {
        case varSmallint:
          return Variant(static_cast<int16_t>(v));
        case varShortInt:
          return Variant(static_cast<int8_t>(v));
        case varByte:
          return Variant(static_cast<uint8_t>(v));
        case varWord:
          return Variant(static_cast<uint16_t>(v));
        default:
          return Variant(static_cast<uint32_t>(v));
      }
    }
    case varInteger:
      return Variant(V.AsInteger());
    case varInt64:
      if (V.IsNull()) CastError(V.VarType(), varInt64);
      return Variant(static_cast<long long>(V.AsInt64()));
    case varSingle:
      if (V.IsNull()) CastError(V.VarType(), varSingle);
      return Variant(static_cast<float>(V.AsDouble()));
    case varDouble:
      if (V.IsNull()) CastError(V.VarType(), varDouble);
      return Variant(V.AsDouble());
    case varDate:
      if (V.IsNull()) CastError(V.VarType(), varDate);
      return Variant::FromDate(V.AsDate());
    case varCurrency:
      if (V.IsNull()) CastError(V.VarType(), varCurrency);
      return Variant::FromCurrency(V.AsDouble());
    case varBoolean:
      if (V.IsNull()) CastError(V.VarType(), varBoolean);
      return Variant(V.AsBoolean());
    case varString:
      if (V.IsNull() || V.IsArray()) CastError(V.VarType(), varString);
      return Variant(V.AsString());
    case varOleStr:
      // Arrays are caught here so that the message names OleStr; AsString would name String.
      if (V.IsNull() || V.IsArray()) CastError(V.VarType(), varOleStr);
      return Variant(V.AsWideString());
    case varVariant:
      // Passes the value through unchanged, so null and arrays are accepted here.
      return V;
    default:
      CastError(V.VarType(), VarType);
  }
}

bool VarIsArray(const Variant& V) noexcept { return V.IsArray(); }
bool VarIsEmpty(const Variant& V) noexcept { return V.IsEmpty(); }
bool VarIsNull(const Variant& V) noexcept { return V.IsNull(); }

Variant VarArrayCreate(const std::vector<int32_t>& Bounds, TVarType ElementType) {
  if (Bounds.empty() || Bounds.size() % 2 != 0) {
    throw EVariantError("Variant array bounds must come in low/high pairs");
  }
  // Rejects bits outside the type mask, which includes the array flag, so an element kind cannot
  // itself be an array kind. Arrays can still nest as elements of a varVariant array.
  if ((ElementType & ~varTypeMask) != 0 || ElementType == varEmpty || ElementType == varNull) {
    throw EVariantError("Invalid variant array element type " + VarTypeName(ElementType));
  }
  auto data = std::make_unique<Variant::ArrayData>();
  data->ElementType = ElementType;
  std::size_t total = 1;
  for (std::size_t d = 0; d < Bounds.size(); d += 2) {
    // Bounds are inclusive: {1, 3} gives 3 elements. {0, -1} gives 0, a valid empty dimension,
    // while {5, 3} gives -1 and is refused.
    const int64_t count = static_cast<int64_t>(Bounds[d + 1]) - Bounds[d] + 1;
    if (count < 0) throw EVariantError("Variant array bounds out of range");
    data->Low.push_back(Bounds[d]);
    data->Count.push_back(static_cast<int32_t>(count));
    total *= static_cast<std::size_t>(count);
    // Limits the number of elements, not bytes, and tests after each dimension so that an
    // oversized product is caught before the next multiplication.
    if (total > (std::size_t{1} << 31)) throw EOutOfMemory("Variant array too large");
  }
  if (ElementType == varByte) {
    data->Bytes.assign(total, 0);
  } else {
    // Converting an empty variant yields the kind's zero value, such as 0, False or "". It also
    // raises for element kinds that VarAsType does not know.
    Variant initial = ElementType == varVariant ? Variant() : VarAsType(Variant(), ElementType);
    data->Items.assign(total, initial);
  }
  return VariantAccess::MakeArray(std::move(data));
}

bool VarIsOrdinal(const Variant& V) noexcept {
  return IsIntegerKind(V.VarType()) || V.VarType() == varBoolean;
}

// Goes by kind, not storage: currency counts although it is held in i_, while dates do not
// although they are held in d_.
bool VarIsFloat(const Variant& V) noexcept {
  const TVarType t = V.VarType();
  return t == varSingle || t == varDouble || t == varCurrency;
}

bool VarIsStr(const Variant& V) noexcept { return IsStringKind(V.VarType()); }

Variant VarArrayOf(const std::vector<Variant>& Values) {
  // With no values the bounds are {0, -1}, which makes an empty array. The elements created here
  // are then replaced by copies of Values.
  Variant v = VarArrayCreate({0, static_cast<int32_t>(Values.size()) - 1}, varVariant);
  VariantAccess::Array(v).Items = Values;
  return v;
}

int32_t VarArrayDimCount(const Variant& V) {
  return static_cast<int32_t>(VariantAccess::Array(V).Count.size());
}

int32_t VarArrayLowBound(const Variant& V, int32_t Dim) {
  const auto& a = VariantAccess::Array(V);
  CheckDim(a, Dim);
  return a.Low[Dim - 1];
}

int32_t VarArrayHighBound(const Variant& V, int32_t Dim) {
  const auto& a = VariantAccess::Array(V);
  CheckDim(a, Dim);
  // For an empty dimension this is the low bound minus 1, so a loop from low to high does not run.
  return a.Low[Dim - 1] + a.Count[Dim - 1] - 1;
}

Variant VarArrayGet(const Variant& V, const std::vector<int32_t>& Indices) {
  const auto& a = VariantAccess::Array(V);
  std::size_t flat = 0;
  CheckedArrayElement(a, Indices, flat);
  // Bytes carry no tag of their own, so a varByte variant is built. Other elements are returned as
  // copies, nested arrays included.
  if (a.ElementType == varByte) return Variant(a.Bytes[flat]);
  return a.Items[flat];
}

void VarArrayPut(Variant& V, const Variant& Value, const std::vector<int32_t>& Indices) {
  auto& a = VariantAccess::Array(V);
  std::size_t flat = 0;
  CheckedArrayElement(a, Indices, flat);
  if (a.ElementType == varByte) {
    // VarAsType guarantees a varByte result in 0..255, which makes reading i_ and narrowing it
    // valid. A failed conversion throws before the assignment, leaving the element as it was.
    a.Bytes[flat] = static_cast<uint8_t>(VariantAccess::Int(VarAsType(Value, varByte)));
  } else {
    a.Items[flat] = a.ElementType == varVariant ? Value : VarAsType(Value, a.ElementType);
  }
}

// Only byte arrays yield raw values. An array of Integer, for example, yields Variant objects, not
// int32_t. Writes through the pointer skip the conversion in VarArrayPut, so the caller must keep
// the element kind. An empty array may give a null pointer.
void* VarArrayLock(Variant& V) {
  auto& a = VariantAccess::Array(V);
  if (a.ElementType == varByte) return a.Bytes.data();
  return a.Items.data();
}

// No lock state is kept; the call only makes a variant that is not an array raise EVariantError.
void VarArrayUnlock(Variant& V) { (void)VariantAccess::Array(V); }

AnsiString VarTypeName(TVarType VarType) {
  if ((VarType & varArray) != 0) {
    // The mask drops the array flag, so the recursion goes one level deep: 0x2011 becomes "Array
    // Byte".
    return "Array " + VarTypeName(static_cast<TVarType>(VarType & varTypeMask));
  }
  switch (VarType) {
    case varEmpty:
      return "Empty";
    case varNull:
      return "Null";
    case varSmallint:
      return "Smallint";
    case varInteger:
      return "Integer";
    case varSingle:
      return "Single";
    case varDouble:
      return "Double";
    case varCurrency:
      return "Currency";
    case varDate:
      return "Date";
    case varOleStr:
      return "OleStr";
    case varBoolean:
      return "Boolean";
    case varVariant:
      return "Variant";
    case varShortInt:
      return "ShortInt";
    case varByte:
      return "Byte";
    case varWord:
      return "Word";
    case varLongWord:
      return "LongWord";
    case varInt64:
      return "Int64";
    case varString:
      return "String";
    default:
      return "Unknown";
  }
}

}  // namespace zuv::rtl
