/*
 * Keeps a process-wide registry of classes and their published properties, and reads or writes
 * property values by name. Publish feeds it through RegisterClass and AddProperty; GetPropList and
 * GetPropInfo combine a class's own table with its ancestors' and cache the answer. The value
 * functions resolve a name through Require, then call the accessor stored in the entry, converting
 * through Variant where the kinds differ. The registry lock covers only the tables: getters and
 * setters run after it is released, so they may look up properties themselves.
 */
#include "zuvedazaro/platform/rtl/typinfo.h"

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::rtl {

namespace {

// The properties a class declares itself, in order, with an index by upper-cased name.
struct Table {
  std::vector<PPropInfo> list;
  std::unordered_map<AnsiString, std::size_t> index;
};

// The lock guards every container here. The caches merged and lookups are derived from own, so
// dropping them loses nothing.
struct Registry {
  std::mutex lock;
  std::vector<TClass> classes;
  // Entries never move: the tables hand out pointers into this deque.
  std::deque<TPropInfo> props;
  std::map<TClass, Table> own;
  // GetPropList's answers, dropped whenever a property is added.
  std::map<TClass, std::vector<PPropInfo>> merged;
  // GetPropInfo's answers by class and upper-cased name (null for a name the class lacks),
  // dropped whenever a property is added.
  std::unordered_map<TClass, std::unordered_map<AnsiString, PPropInfo>> lookups;
};

Registry& Reg() {
  // Built on the first call, because Publish also runs from static initialisers, whose order
  // across source files is not fixed.
  static Registry r;
  return r;
}

// TComponent publishes its name; the component writer stores it in the header instead.
const bool componentPublished =
    (Publish<TComponent>().String("Name", &TComponent::Name, &TComponent::SetName, false), true);

// A null instance is reported with the same error as an unknown name, so callers can use the
// result without a test.
PPropInfo Require(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Instance != nullptr ? GetPropInfo(Instance->ClassType(), PropName) : nullptr;
  if (p == nullptr) throw EPropertyError("Unknown property: " + AnsiString(PropName));
  return p;
}

[[noreturn]] void NotOfKind(PPropInfo p) {
  throw EPropertyConvertError("Invalid property type: " + p->Name);
}

}  // namespace

void RegisterClass(TClass Class) {
  Registry& r = Reg();
  std::lock_guard g(r.lock);
  for (TClass c : r.classes) {
    // Duplicates are recognised by class pointer, not by name; this is what lets several Publish
    // chains for one class register it repeatedly.
    if (c == Class) return;
  }
  r.classes.push_back(Class);
}

TClass GetClass(std::string_view ClassName) {
  Registry& r = Reg();
  std::lock_guard g(r.lock);
  // The scan follows registration order, so if two classes have names that differ only in case,
  // the one registered first is found.
  for (TClass c : r.classes) {
    if (SameText(c->Name, ClassName)) return c;
  }
  return nullptr;
}

TClass FindClass(std::string_view ClassName) {
  TClass c = GetClass(ClassName);
  if (c == nullptr) throw EReadError("Class " + AnsiString(ClassName) + " not found");
  return c;
}

void detail::AddProperty(TClass Class, TPropInfo Info) {
  Registry& r = Reg();
  std::lock_guard g(r.lock);
  r.props.push_back(std::move(Info));
  PPropInfo added = &r.props.back();
  // The caches of all classes go, not just this one's, because descendants of Class see the new
  // property too.
  r.merged.clear();
  r.lookups.clear();
  Table& table = r.own[Class];
  auto [it, fresh] = table.index.try_emplace(UpperCase(added->Name), table.list.size());
  if (fresh) {
    table.list.push_back(added);
  } else {
    // The new entry takes the old one's position in the list. The old entry stays in props, so
    // pointers already handed out to it remain valid.
    table.list[it->second] = added;
  }
}

std::vector<PPropInfo> GetPropList(TClass Class) {
  std::vector<TClass> chain;
  // Collected from Class up to the root, then walked backwards below, which puts the ancestors'
  // properties first.
  for (TClass c = Class; c != nullptr; c = c->Parent) chain.push_back(c);
  std::vector<PPropInfo> list;
  std::unordered_map<AnsiString, std::size_t> at;
  Registry& r = Reg();
  std::lock_guard g(r.lock);
  // The caller gets a copy, so an AddProperty that clears the cache later does not disturb a list
  // still in use.
  if (auto cached = r.merged.find(Class); cached != r.merged.end()) return cached->second;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    auto found = r.own.find(*it);
    if (found == r.own.end()) continue;
    const bool first = list.empty();
    for (PPropInfo p : found->second.list) {
      if (first) {
        list.push_back(p);  // one class's own names are already unique
        continue;
      }
      // The name index is built only when a second class in the chain contributes properties. For
      // example, if the ancestor publishes Name and the descendant publishes Width and then NAME,
      // the index starts as NAME at 0, Width is appended at 1, and the descendant's NAME replaces
      // slot 0.
      if (at.empty()) {
        for (std::size_t i = 0; i < list.size(); ++i) at.emplace(UpperCase(list[i]->Name), i);
      }
      auto [pos, fresh] = at.try_emplace(UpperCase(p->Name), list.size());
      if (fresh) {
        list.push_back(p);
      } else {
        list[pos->second] = p;
      }
    }
  }
  r.merged.emplace(Class, list);
  return list;
}

PPropInfo GetPropInfo(TClass Class, std::string_view PropName) {
  AnsiString key = UpperCase(PropName);
  Registry& r = Reg();
  std::lock_guard g(r.lock);
  auto& known = r.lookups[Class];
  if (auto cached = known.find(key); cached != known.end()) return cached->second;
  PPropInfo result = nullptr;
  // The walk goes from Class towards the root and stops at the first hit, so a descendant's entry
  // hides an ancestor's, in agreement with GetPropList.
  for (TClass c = Class; c != nullptr && result == nullptr; c = c->Parent) {
    auto found = r.own.find(c);
    if (found == r.own.end()) continue;
    auto hit = found->second.index.find(key);
    if (hit != found->second.index.end()) result = found->second.list[hit->second];
  }
  // Bounded by the names asked of the class; a flood of distinct unknown names is not kept.
  if (result != nullptr || known.size() < 256) known.emplace(std::move(key), result);
  return result;
}

bool IsPublishedProp(const TObject* Instance, std::string_view PropName) {
  return Instance != nullptr && GetPropInfo(Instance->ClassType(), PropName) != nullptr;
}

AnsiString GetEnumName(PPropInfo PropInfo, int64_t Value) {
  if (Value < 0 || Value >= static_cast<int64_t>(PropInfo->Names.size())) return AnsiString();
  return PropInfo->Names[static_cast<std::size_t>(Value)];
}

int64_t GetEnumValue(PPropInfo PropInfo, std::string_view Name) {
  for (std::size_t i = 0; i < PropInfo->Names.size(); ++i) {
    if (SameText(PropInfo->Names[i], Name)) return static_cast<int64_t>(i);
  }
  return -1;
}

AnsiString SetToString(PPropInfo PropInfo, int64_t Value, bool Brackets) {
  AnsiString s;
  // Bit i selects Names[i], and bits without a name are left out. With the names a, b, c, the
  // value 5 has bits 0 and 2 set and gives "[a,c]".
  for (std::size_t i = 0; i < PropInfo->Names.size() && i < 32; ++i) {
    if ((static_cast<uint64_t>(Value) >> i & 1u) == 0) continue;
    if (!s.empty()) s += ',';
    s += PropInfo->Names[i];
  }
  return Brackets ? "[" + s + "]" : s;
}

// The inverse of SetToString. Either bracket may be absent, blanks around names are ignored and
// empty elements are skipped, so "[]" gives 0. With the names a, b, c, the text "[a, c]" gives 1 |
// 4 = 5.
int64_t StringToSet(PPropInfo PropInfo, std::string_view Value) {
  AnsiString text = Trim(Value);
  if (!text.empty() && text.front() == '[') text.erase(0, 1);
  if (!text.empty() && text.back() == ']') text.pop_back();
  int64_t bits = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    // The last element has no comma after it, so it ends at the text's size; start then becomes
    // size + 1, which ends the loop.
    if (comma == AnsiString::npos) comma = text.size();
    const AnsiString name = Trim(std::string_view(text).substr(start, comma - start));
    if (!name.empty()) {
      const int64_t bit = GetEnumValue(PropInfo, name);
      if (bit < 0 || bit >= 32) throw EPropertyError("Invalid property element: " + name);
      bits |= int64_t{1} << bit;
    }
    start = comma + 1;
  }
  return bits;
}

Variant GetPropValue(TObject* Instance, PPropInfo p, bool PreferStrings) {
  switch (p->Kind) {
    case tkInteger:
      // Unsigned 32-bit properties keep their sign-free value: 4294967295 would otherwise come out
      // as -1.
      if (p->OrdType == otULong) return Variant(static_cast<uint32_t>(p->GetOrd(Instance)));
      return Variant(static_cast<int32_t>(p->GetOrd(Instance)));
    case tkInt64:
      return Variant(static_cast<long long>(p->GetOrd(Instance)));
    case tkEnumeration:
      // Tested before PreferStrings, so a Boolean stays a Boolean variant and never turns into
      // "True" or "False" here.
      if (p->IsBoolean) return Variant(p->GetOrd(Instance) != 0);
      if (PreferStrings) return Variant(GetEnumName(p, p->GetOrd(Instance)));
      return Variant(static_cast<int32_t>(p->GetOrd(Instance)));
    case tkSet:
      if (PreferStrings) return Variant(SetToString(p, p->GetOrd(Instance)));
      // The mask is narrowed to a signed 32-bit number, so a set containing element 31 comes out
      // negative with its low 32 bits unchanged.
      return Variant(static_cast<int32_t>(p->GetOrd(Instance)));
    case tkFloat:
      // The date flag takes precedence over FloatType, so a date property gives a date variant
      // whatever its float type is.
      if (p->IsDateTime) return Variant::FromDate(static_cast<double>(p->GetFloat(Instance)));
      if (p->FloatType == ftCurr) {
        return Variant::FromCurrency(static_cast<double>(p->GetFloat(Instance)));
      }
      return Variant(static_cast<double>(p->GetFloat(Instance)));
    case tkLString:
      return Variant(p->GetStr(Instance));
    case tkWString:
      return Variant(p->GetWStr(Instance));
    case tkDynArray: {
      const TBytes bytes = p->GetBytes(Instance);
      // The upper bound is inclusive: three bytes give 0..2, and empty data gives 0..-1, for which
      // the copy is skipped.
      Variant v = VarArrayCreate({0, static_cast<int32_t>(bytes.size()) - 1}, varByte);
      if (!bytes.empty()) {
        std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(VarArrayLock(v)));
        VarArrayUnlock(v);
      }
      return v;
    }
    default:
      NotOfKind(p);
  }
}

void SetPropValue(TObject* Instance, PPropInfo p, const Variant& Value) {
  // Checked before any conversion, so a read-only property raises this error whatever the value
  // is.
  if (!p->Writable()) throw EPropertyError("Property " + p->Name + " is read-only");
  switch (p->Kind) {
    case tkInteger:
    case tkInt64:
      p->SetOrd(Instance, Value.AsInt64());
      return;
    case tkEnumeration:
      if (p->IsBoolean) {
        p->SetOrd(Instance, Value.AsBoolean() ? 1 : 0);
      } else if (Value.VarType() == varString || Value.VarType() == varOleStr) {
        // A string has to match one of the names; digits such as "2" are not taken as an ordinal.
        // Variants of other types go to the numeric branch below.
        const int64_t v = GetEnumValue(p, Value.AsString());
        if (v < 0) throw EPropertyError("Invalid property value: " + Value.AsString());
        p->SetOrd(Instance, v);
      } else {
        p->SetOrd(Instance, Value.AsInt64());
      }
      return;
    case tkSet:
      if (Value.VarType() == varString || Value.VarType() == varOleStr) {
        p->SetOrd(Instance, StringToSet(p, Value.AsString()));
      } else {
        p->SetOrd(Instance, Value.AsInt64());
      }
      return;
    case tkFloat:
      p->SetFloat(Instance, Value.VarType() == varDate ? Value.AsDate() : Value.AsDouble());
      return;
    case tkLString:
      p->SetStr(Instance, Value.AsString());
      return;
    case tkWString:
      p->SetWStr(Instance, Value.AsWideString());
      return;
    case tkDynArray: {
      if (!VarIsArray(Value)) throw EVariantError("Variant is not an array");
      // The array may start at any index, and its elements are stored from 0: bounds 1..3 give 3 -
      // 1 + 1 = 3 bytes. An upper bound below the lower one gives empty data.
      const int32_t lo = VarArrayLowBound(Value, 1);
      const int32_t hi = VarArrayHighBound(Value, 1);
      TBytes bytes;
      bytes.reserve(static_cast<std::size_t>(hi >= lo ? hi - lo + 1 : 0));
      for (int32_t i = lo; i <= hi; ++i) {
        bytes.push_back(static_cast<uint8_t>(VarArrayGet(Value, {i}).AsInteger()));
      }
      p->SetBytes(Instance, bytes);
      return;
    }
    default:
      NotOfKind(p);
  }
}

Variant GetPropValue(TObject* Instance, std::string_view PropName, bool PreferStrings) {
  return GetPropValue(Instance, Require(Instance, PropName), PreferStrings);
}

void SetPropValue(TObject* Instance, std::string_view PropName, const Variant& Value) {
  SetPropValue(Instance, Require(Instance, PropName), Value);
}

namespace {
// An entry holds only the accessors of its kind, so an empty one means the property was asked for
// as the wrong kind, or has no setter. That becomes an EPropertyConvertError naming the property,
// where calling the empty std::function would throw std::bad_function_call.
template <class F>
F Accessor(PPropInfo p, const F& f) {
  if (!f) NotOfKind(p);
  return f;
}
}  // namespace

int64_t GetOrdProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  return Accessor(p, p->GetOrd)(Instance);
}
// No names or ranges are looked at here. Boolean setters receive whether Value is non-zero, and
// sets take it as their bit mask.
void SetOrdProp(TObject* Instance, std::string_view PropName, int64_t Value) {
  PPropInfo p = Require(Instance, PropName);
  Accessor(p, p->SetOrd)(Instance, Value);
}
// Returns the getter's value in full Extended precision, whereas GetPropValue narrows it to
// double.
Extended GetFloatProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  return Accessor(p, p->GetFloat)(Instance);
}
void SetFloatProp(TObject* Instance, std::string_view PropName, Extended Value) {
  PPropInfo p = Require(Instance, PropName);
  Accessor(p, p->SetFloat)(Instance, Value);
}
AnsiString GetStrProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  // A wide property is converted through a Variant, so callers can read either string kind with
  // this function; GetWideStrProp does the same in the other direction.
  if (p->Kind == tkWString) return Variant(p->GetWStr(Instance)).AsString();
  return Accessor(p, p->GetStr)(Instance);
}
void SetStrProp(TObject* Instance, std::string_view PropName, const AnsiString& Value) {
  PPropInfo p = Require(Instance, PropName);
  if (p->Kind == tkWString) return p->SetWStr(Instance, Variant(Value).AsWideString());
  Accessor(p, p->SetStr)(Instance, Value);
}
WideString GetWideStrProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  if (p->Kind == tkLString) return Variant(p->GetStr(Instance)).AsWideString();
  return Accessor(p, p->GetWStr)(Instance);
}
void SetWideStrProp(TObject* Instance, std::string_view PropName, const WideString& Value) {
  PPropInfo p = Require(Instance, PropName);
  if (p->Kind == tkLString) return p->SetStr(Instance, Variant(Value).AsString());
  Accessor(p, p->SetWStr)(Instance, Value);
}
TObject* GetObjectProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  return Accessor(p, p->GetObj)(Instance);
}
void SetObjectProp(TObject* Instance, std::string_view PropName, TObject* Value) {
  PPropInfo p = Require(Instance, PropName);
  // The class is tested before the setter is called, because a setter published through a member
  // function casts the pointer to its parameter type without a check. Null skips the test and is
  // passed on, which clears a reference.
  if (Value != nullptr && p->PropClass != nullptr && !Value->InheritsFrom(p->PropClass)) {
    throw EPropertyError("Invalid property value: " + Value->ClassName());
  }
  Accessor(p, p->SetObj)(Instance, Value);
}
// The result holds the event's exact std::function type, so it can be given to SetMethodProp for
// another event with the same handler type.
std::any GetMethodProp(TObject* Instance, std::string_view PropName) {
  PPropInfo p = Require(Instance, PropName);
  return Accessor(p, p->GetMethod)(Instance);
}
void SetMethodProp(TObject* Instance, std::string_view PropName, const std::any& Value) {
  PPropInfo p = Require(Instance, PropName);
  Accessor(p, p->SetMethod)(Instance, Value);
}

}  // namespace zuv::rtl
