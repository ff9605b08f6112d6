// Late-bound automation objects: CreateOleObject makes an object by its programmatic
// identifier from a registry of providers in the process, and OleVariant calls its members by
// name, as a dispatch variant does. An application plugs in its own providers with
// RegisterOleProvider (and may replace or remove the built-in ones). The SQL server list
// provider ("SQLDMO.Application", sqlservers.h) is there from the start.
//
// Component-library initialisation is that of com.h (the main thread counts as initialised).
// CreateOleObject on any other thread without CoInitialize raises EOleSysError
// "CoInitialize has not been called." (0x800401F0); an unknown identifier raises
// "Invalid class string" (0x800401F3).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zuvedazaro/platform/rtl/variant.h"
#include "zuvedazaro/platform/win/files/files_system.h"
#include "zuvedazaro/platform/win/shell/com.h"

namespace zuv::win {

inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000B);

enum class TInvokeKind : uint8_t { Method, PropertyGet };

class OleVariant;

// An automation object. Invoke answers a member by name (providers compare names without
// regard to ASCII case) and raises EOleSysError for an unknown member or wrong arguments.
class IDispatchObject {
 public:
  virtual ~IDispatchObject() = default;
  virtual OleVariant Invoke(std::string_view Name, TInvokeKind Kind,
                            const std::vector<rtl::Variant>& Args) = 0;
};

// A variant that holds either a plain value or an automation object.
class OleVariant {
 public:
  OleVariant() = default;
  OleVariant(rtl::Variant Value) : value_(std::move(Value)) {}  // NOLINT: a value is a variant
  explicit OleVariant(std::shared_ptr<IDispatchObject> Object) : object_(std::move(Object)) {}

  bool IsObject() const noexcept { return object_ != nullptr; }
  // The plain value; raises EVariantTypeCastError for an object.
  const rtl::Variant& Value() const;
  const std::shared_ptr<IDispatchObject>& Object() const noexcept { return object_; }

  // Late-bound calls on the object; EOleSysError when this holds no object.
  OleVariant Call(std::string_view Method, const std::vector<rtl::Variant>& Args = {}) const;
  OleVariant Get(std::string_view Property) const;

 private:
  rtl::Variant value_;
  std::shared_ptr<IDispatchObject> object_;
};

using OleFactory = std::function<std::shared_ptr<IDispatchObject>()>;

// Makes ProgId (without regard to ASCII case) create objects through Factory; an empty
// Factory removes it.
void RegisterOleProvider(std::string_view ProgId, OleFactory Factory);
// A new object of ProgId as a dispatch variant; raises EOleSysError (see above).
OleVariant CreateOleObject(std::string_view ProgId);


// The text of an automation error code, as EOleSysError messages carry it.
std::string OleErrorText(HRESULT Code);
// Raises EOleSysError with OleErrorText(Code).
[[noreturn]] void OleError(HRESULT Code);

}  // namespace zuv::win
