// Published-property type information. C++ has no reflection, so a class declares its
// published properties once with Publish<C>() (name, kind, the details of the kind and a
// getter and setter); descendants inherit them, ancestors' properties first. Component
// streaming and the control helpers read them here, and RegisterClass/FindClass let the
// component reader create classes by name. The tables are kept in a registry keyed by TClass,
// so no class has to change to be described.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/object.h"
#include "zuvedazaro/platform/rtl/types.h"
#include "zuvedazaro/platform/rtl/variant.h"

namespace zuv::rtl {

enum TTypeKind : uint8_t {
  tkUnknown,
  tkInteger,
  tkChar,
  tkEnumeration,
  tkFloat,
  tkString,
  tkSet,
  tkClass,
  tkMethod,
  tkWChar,
  tkLString,
  tkWString,
  tkVariant,
  tkArray,
  tkRecord,
  tkInterface,
  tkInt64,
  tkDynArray
};
enum TOrdType : uint8_t { otSByte, otUByte, otSWord, otUWord, otSLong, otULong };
enum TFloatType : uint8_t { ftSingle, ftDouble, ftExtended, ftComp, ftCurr };

// A property path or value that does not fit the property ("Invalid property value").
ZUV_DECLARE_EXCEPTION(EPropertyError, Exception);
// A property value of a kind that cannot become (or come from) a variant.
ZUV_DECLARE_EXCEPTION(EPropertyConvertError, Exception);

using TBytes = std::vector<uint8_t>;

// One published property. Only the accessors of its kind are set: ordinals (tkInteger,
// tkEnumeration with Booleans, tkSet as a bit mask, tkInt64) use GetOrd/SetOrd, tkFloat
// GetFloat/SetFloat, tkLString GetStr/SetStr, tkWString GetWStr/SetWStr, tkClass GetObj/SetObj
// (SetObj may be empty: an owned sub-object is changed through its own properties), tkMethod
// GetMethod/SetMethod (the event's std::function in a std::any) and tkDynArray (binary data)
// GetBytes/SetBytes.
struct TPropInfo {
  AnsiString Name;
  TTypeKind Kind = tkUnknown;
  TOrdType OrdType = otSLong;
  TFloatType FloatType = ftExtended;
  bool IsBoolean = false;
  bool IsDateTime = false;
  // Enumerations: the names by ordinal; sets: the names of the element enumeration.
  std::vector<AnsiString> Names;
  TClass PropClass = nullptr;
  // A value equal to Default is not written; without one an ordinal is always written.
  std::optional<int64_t> Default;
  bool Stored = true;

  std::function<int64_t(TObject*)> GetOrd;
  std::function<void(TObject*, int64_t)> SetOrd;
  std::function<Extended(TObject*)> GetFloat;
  std::function<void(TObject*, Extended)> SetFloat;
  std::function<AnsiString(TObject*)> GetStr;
  std::function<void(TObject*, const AnsiString&)> SetStr;
  std::function<WideString(TObject*)> GetWStr;
  std::function<void(TObject*, const WideString&)> SetWStr;
  std::function<TObject*(TObject*)> GetObj;
  std::function<void(TObject*, TObject*)> SetObj;
  std::function<std::any(TObject*)> GetMethod;
  std::function<void(TObject*, const std::any&)> SetMethod;
  std::function<TBytes(TObject*)> GetBytes;
  std::function<void(TObject*, const TBytes&)> SetBytes;

  bool Writable() const noexcept {
    return SetOrd || SetFloat || SetStr || SetWStr || SetObj || SetMethod || SetBytes;
  }
};
using PPropInfo = const TPropInfo*;

// Makes Class known to FindClass by its name (idempotent). Publish registers its class.
void RegisterClass(TClass Class);
// The registered class of that name (ignoring ASCII case), or null.
TClass GetClass(std::string_view ClassName);
// As GetClass; raises EReadError "Class NAME not found" when there is none.
TClass FindClass(std::string_view ClassName);

// The published properties of Class and its ancestors, ancestors' first; a property that a
// descendant publishes again keeps its place and takes the descendant's entry. The pointers
// stay valid for the life of the program.
std::vector<PPropInfo> GetPropList(TClass Class);
// The property named PropName (ignoring ASCII case), or null.
PPropInfo GetPropInfo(TClass Class, std::string_view PropName);
bool IsPublishedProp(const TObject* Instance, std::string_view PropName);

// Value access by name; the instance must have the property (else EPropertyError "Unknown
// property: NAME"). As variants: integers, Booleans, floats (dates as dates), strings, wide
// strings and binary data (a byte array); enumerations and sets as their names when
// PreferStrings is set ("[a,b]" for sets), as numbers otherwise. Classes and methods raise
// EPropertyConvertError. SetPropValue converts the variant to the property's kind (an
// enumeration or set from its names or a number) and raises EPropertyError for a name that is
// not one of them.
Variant GetPropValue(TObject* Instance, std::string_view PropName, bool PreferStrings = true);
void SetPropValue(TObject* Instance, std::string_view PropName, const Variant& Value);
Variant GetPropValue(TObject* Instance, PPropInfo PropInfo, bool PreferStrings = true);
void SetPropValue(TObject* Instance, PPropInfo PropInfo, const Variant& Value);

int64_t GetOrdProp(TObject* Instance, std::string_view PropName);
void SetOrdProp(TObject* Instance, std::string_view PropName, int64_t Value);
Extended GetFloatProp(TObject* Instance, std::string_view PropName);
void SetFloatProp(TObject* Instance, std::string_view PropName, Extended Value);
AnsiString GetStrProp(TObject* Instance, std::string_view PropName);
void SetStrProp(TObject* Instance, std::string_view PropName, const AnsiString& Value);
WideString GetWideStrProp(TObject* Instance, std::string_view PropName);
void SetWideStrProp(TObject* Instance, std::string_view PropName, const WideString& Value);
TObject* GetObjectProp(TObject* Instance, std::string_view PropName);
void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value);
std::any GetMethodProp(TObject* Instance, std::string_view PropName);
// Value holds the event's std::function type (or is empty to clear it); another type raises
// EPropertyConvertError.
void SetMethodProp(TObject* Instance, std::string_view PropName, const std::any& Value);

// The name of ordinal Value of an enumeration property ("" outside its names), and the
// ordinal of Name (-1 when it is none of them, ignoring ASCII case).
AnsiString GetEnumName(PPropInfo PropInfo, int64_t Value);
int64_t GetEnumValue(PPropInfo PropInfo, std::string_view Name);
// "[a,b]" for a set property's bit mask, and back (raising EPropertyError for unknown names).
AnsiString SetToString(PPropInfo PropInfo, int64_t Value, bool Brackets = true);
int64_t StringToSet(PPropInfo PropInfo, std::string_view Value);

namespace detail {
// Appends Info to the table of Class (replacing an earlier entry of the same name).
void AddProperty(TClass Class, TPropInfo Info);
}  // namespace detail

// Declares the published properties of C, in order; each call adds one. Getters and setters
// are anything std::invoke takes with a C& (member function pointers, lambdas):
//
//   static const bool published = (rtl::Publish<TSample>()
//       .Integer("Width", &TSample::Width, &TSample::SetWidth, rtl::otSLong, 0)
//       .String("Caption", &TSample::Caption, &TSample::SetCaption), true);
template <class C>
class Publish {
 public:
  Publish() { RegisterClass(C::StaticClass()); }

  template <class G, class S>
  Publish& Integer(const char* Name, G Get, S Set, TOrdType Ord = otSLong,
                   std::optional<int64_t> Default = std::nullopt) {
    TPropInfo p = Base(Name, tkInteger);
    p.OrdType = Ord;
    p.Default = Default;
    Ordinal(p, Get, Set);
    return Add(std::move(p));
  }
  template <class G, class S>
  Publish& Int64(const char* Name, G Get, S Set) {
    TPropInfo p = Base(Name, tkInt64);
    Ordinal(p, Get, Set);
    return Add(std::move(p));
  }
  template <class G, class S>
  Publish& Boolean(const char* Name, G Get, S Set, std::optional<bool> Default = std::nullopt) {
    TPropInfo p = Base(Name, tkEnumeration);
    p.OrdType = otUByte;
    p.IsBoolean = true;
    p.Names = {"False", "True"};
    if (Default) p.Default = *Default ? 1 : 0;
    p.GetOrd = [Get](TObject* o) -> int64_t { return std::invoke(Get, Self(o)) ? 1 : 0; };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetOrd = [Set](TObject* o, int64_t v) { std::invoke(Set, Self(o), v != 0); };
    }
    return Add(std::move(p));
  }
  // An enumeration whose ordinals 0.. are named by Names.
  template <class G, class S>
  Publish& Enumeration(const char* Name, G Get, S Set, std::vector<AnsiString> Names,
                       std::optional<int64_t> Default = std::nullopt) {
    TPropInfo p = Base(Name, tkEnumeration);
    p.OrdType = otUByte;
    p.Names = std::move(Names);
    p.Default = Default;
    Ordinal(p, Get, Set);
    return Add(std::move(p));
  }
  // A set held as a bit mask: bit N is the element named Names[N] (at most 32 of them).
  template <class G, class S>
  Publish& Set(const char* Name, G Get, S Set, std::vector<AnsiString> Names) {
    TPropInfo p = Base(Name, tkSet);
    p.OrdType = otULong;
    p.Names = std::move(Names);
    p.Default = 0;
    Ordinal(p, Get, Set);
    return Add(std::move(p));
  }
  template <class G, class S>
  Publish& Float(const char* Name, G Get, S Set, TFloatType Type = ftDouble,
                 bool IsDateTime = false) {
    TPropInfo p = Base(Name, tkFloat);
    p.FloatType = Type;
    p.IsDateTime = IsDateTime;
    p.GetFloat = [Get](TObject* o) { return static_cast<Extended>(std::invoke(Get, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetFloat = [Set](TObject* o, Extended v) { InvokeSet(Set, o, v); };
    }
    return Add(std::move(p));
  }
  template <class G, class S>
  Publish& String(const char* Name, G Get, S Set, bool Stored = true) {
    TPropInfo p = Base(Name, tkLString);
    p.Stored = Stored;
    p.GetStr = [Get](TObject* o) { return AnsiString(std::invoke(Get, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetStr = [Set](TObject* o, const AnsiString& v) { std::invoke(Set, Self(o), v); };
    }
    return Add(std::move(p));
  }
  template <class G, class S>
  Publish& WideString(const char* Name, G Get, S Set) {
    TPropInfo p = Base(Name, tkWString);
    p.GetWStr = [Get](TObject* o) { return rtl::WideString(std::invoke(Get, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetWStr = [Set](TObject* o, const rtl::WideString& v) { std::invoke(Set, Self(o), v); };
    }
    return Add(std::move(p));
  }
  // A class-typed property. An owned sub-object (a TPersistent, a TStrings, a TCollection)
  // usually has no setter (pass nullptr); a reference to another component has one.
  template <class G, class S>
  Publish& Object(const char* Name, TClass Class, G Get, S Set) {
    TPropInfo p = Base(Name, tkClass);
    p.PropClass = Class;
    p.GetObj = [Get](TObject* o) -> TObject* { return std::invoke(Get, Self(o)); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetObj = [Set](TObject* o, TObject* v) { InvokeSet(Set, o, v); };
    }
    return Add(std::move(p));
  }
  // An event whose handler type is Fn (a std::function).
  template <class Fn, class G, class S>
  Publish& Event(const char* Name, G Get, S Set) {
    TPropInfo p = Base(Name, tkMethod);
    p.GetMethod = [Get](TObject* o) { return std::any(Fn(std::invoke(Get, Self(o)))); };
    p.SetMethod = [Set](TObject* o, const std::any& v) {
      if (!v.has_value()) {
        std::invoke(Set, Self(o), Fn());
      } else if (const Fn* f = std::any_cast<Fn>(&v)) {
        std::invoke(Set, Self(o), *f);
      } else {
        throw EPropertyConvertError("Invalid event handler type");
      }
    };
    return Add(std::move(p));
  }
  // Binary data (TBytes); empty data is not written.
  template <class G, class S>
  Publish& Binary(const char* Name, G Get, S Set) {
    TPropInfo p = Base(Name, tkDynArray);
    p.GetBytes = [Get](TObject* o) { return TBytes(std::invoke(Get, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetBytes = [Set](TObject* o, const TBytes& v) { std::invoke(Set, Self(o), v); };
    }
    return Add(std::move(p));
  }

 private:
  static C& Self(TObject* o) { return *static_cast<C*>(o); }
  static TPropInfo Base(const char* Name, TTypeKind Kind) {
    TPropInfo p;
    p.Name = Name;
    p.Kind = Kind;
    return p;
  }
  // Calls Set with the value converted to the setter's parameter type.
  template <class S, class V>
  static void InvokeSet(S Set, TObject* o, V v) {
    if constexpr (std::is_member_function_pointer_v<S>) {
      SetVia(Set, Self(o), v);
    } else {
      std::invoke(Set, Self(o), v);
    }
  }
  template <class R, class K, class A, class V>
  static void SetVia(R (K::*Set)(A), C& c, V v) {
    (c.*Set)(static_cast<std::decay_t<A>>(v));
  }
  template <class R, class K, class A, class V>
  static void SetVia(R (K::*Set)(A) noexcept, C& c, V v) {
    (c.*Set)(static_cast<std::decay_t<A>>(v));
  }
  template <class G, class S>
  static void Ordinal(TPropInfo& p, G Get, S Set) {
    p.GetOrd = [Get](TObject* o) { return static_cast<int64_t>(std::invoke(Get, Self(o))); };
    if constexpr (!std::is_null_pointer_v<S>) {
      p.SetOrd = [Set](TObject* o, int64_t v) { InvokeSet(Set, o, v); };
    }
  }
  Publish& Add(TPropInfo p) {
    detail::AddProperty(C::StaticClass(), std::move(p));
    return *this;
  }
};

}  // namespace zuv::rtl
