// Interfaces and reference counting of the run-time library: the GUID record, the root
// interface IInterface (QueryInterface, _AddRef, _Release) and TInterfacedObject, whose
// reference count changes atomically and which frees itself when the count drops to 0.
#pragma once

#include <atomic>
#include <cstdint>

#include "zuvedazaro/platform/rtl/object.h"

namespace zuv::rtl {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  friend bool operator==(const TGUID&, const TGUID&) = default;
};

using HRESULT = int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);

// {00000000-0000-0000-C000-000000000046}, the identity of IInterface (IUnknown).
inline constexpr TGUID IID_IInterface{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

class IInterface {
 public:
  // S_OK with Obj set (and a reference added) when the object supports IID, else
  // E_NOINTERFACE with Obj null.
  virtual HRESULT QueryInterface(const TGUID& IID, void** Obj) = 0;
  // Both return the new reference count.
  virtual int32_t _AddRef() = 0;
  virtual int32_t _Release() = 0;

 protected:
  ~IInterface() = default;
};

// The count is 0 once construction is complete. _Release deletes the object when the count
// reaches 0; descendants that are freed by their owner override it.
class TInterfacedObject : public TObject, public IInterface {
  ZUV_CLASS(TInterfacedObject, TObject)

 public:
  // Answers IID_IInterface; descendants add their own interfaces.
  HRESULT QueryInterface(const TGUID& IID, void** Obj) override;
  int32_t _AddRef() override;
  int32_t _Release() override;
  int32_t RefCount() const noexcept { return ref_count_.load(); }

 protected:
  // Atomically lowers the count and returns the new value without deleting anything.
  int32_t DecrementRefCount() noexcept { return --ref_count_; }

 private:
  std::atomic<int32_t> ref_count_{0};
};

}  // namespace zuv::rtl
