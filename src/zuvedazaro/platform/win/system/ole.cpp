/*
 * Keeps the process's table of object factories and forwards late-bound calls to the objects they
 * make. CreateOleObject looks a factory up by upper-cased ProgID, runs it and wraps the result in
 * an OleVariant, whose Call and Get pass the member name to the object's Invoke. Failures found
 * here leave through OleError as exceptions, so callers get no error code back. One mutex guards
 * the table.
 */
#include "zuvedazaro/platform/win/system/ole.h"

#include <mutex>
#include <unordered_map>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/win/system/sqlservers.h"

namespace zuv::win {

namespace {

struct Providers {
  std::mutex Lock;
  std::unordered_map<std::string, OleFactory> Factories;  // keyed by the upper-case ProgID
};

// The table, with the built-in providers in it from the start.
Providers& TheProviders() {
  // Built once, on first use, and never freed, so code running during static destruction can still
  // reach the table and its lock.
  static Providers* providers = [] {
    auto* made = new Providers();
    made->Factories["SQLDMO.APPLICATION"] = SqlServerListFactory();
    return made;
  }();
  return *providers;
}


}  // namespace

std::string OleErrorText(HRESULT Code) {
  switch (Code) {
    case CO_E_NOTINITIALIZED: return "CoInitialize has not been called.";
    case CO_E_CLASSSTRING: return "Invalid class string";
    case DISP_E_UNKNOWNNAME: return "Unknown name.";
    case DISP_E_BADPARAMCOUNT: return "Invalid number of parameters.";
    case DISP_E_BADINDEX: return "Invalid index.";
    case E_FAIL: return "Unspecified error";
    default: {
      static const char* hex = "0123456789ABCDEF";
      std::string text = "OLE error ";
      for (int shift = 28; shift >= 0; shift -= 4) {
        // The unsigned cast keeps the sign bit from spreading in the shift. Digits go from the
        // highest down, always eight of them: 0x80004002 ends as "80004002".
        text += hex[(static_cast<uint32_t>(Code) >> shift) & 0xF];
      }
      return text;
    }
  }
}

void OleError(HRESULT Code) { throw rtl::EOleSysError(OleErrorText(Code)); }

const rtl::Variant& OleVariant::Value() const {
  if (object_) throw rtl::EVariantTypeCastError("Could not convert variant of type (Dispatch)");
  return value_;
}

OleVariant OleVariant::Call(std::string_view Method, const std::vector<rtl::Variant>& Args) const {
  if (!object_) OleError(DISP_E_UNKNOWNNAME);
  return object_->Invoke(Method, TInvokeKind::Method, Args);
}

OleVariant OleVariant::Get(std::string_view Property) const {
  if (!object_) OleError(DISP_E_UNKNOWNNAME);
  return object_->Invoke(Property, TInvokeKind::PropertyGet, {});
}

void RegisterOleProvider(std::string_view ProgId, OleFactory Factory) {
  Providers& p = TheProviders();
  std::lock_guard<std::mutex> guard(p.Lock);
  std::string key = rtl::UpperCase(ProgId);
  if (Factory) {
    p.Factories[std::move(key)] = std::move(Factory);
  } else {
    p.Factories.erase(key);
  }
}

OleVariant CreateOleObject(std::string_view ProgId) {
  if (!IsCoInitialized()) OleError(CO_E_NOTINITIALIZED);
  OleFactory factory;
  {
    Providers& p = TheProviders();
    std::lock_guard<std::mutex> guard(p.Lock);
    const auto it = p.Factories.find(rtl::UpperCase(ProgId));
    // The factory is copied so that it can run after the lock is released; one that itself
    // registers a provider or creates an object would otherwise block on this mutex.
    if (it != p.Factories.end()) factory = it->second;
  }
  if (!factory) OleError(CO_E_CLASSSTRING);
  std::shared_ptr<IDispatchObject> object = factory();
  if (!object) OleError(E_FAIL);
  return OleVariant(std::move(object));
}


}  // namespace zuv::win
