/*
 * Counts references atomically and deletes the object when the last one is released.
 */
#include "zuvedazaro/platform/rtl/interfaces.h"

namespace zuv::rtl {

HRESULT TInterfacedObject::QueryInterface(const TGUID& IID, void** Obj) {
  if (Obj == nullptr) return E_NOINTERFACE;
  if (IID == IID_IInterface) {
    *Obj = static_cast<IInterface*>(this);
    _AddRef();
    return S_OK;
  }
  *Obj = nullptr;
  return E_NOINTERFACE;
}

int32_t TInterfacedObject::_AddRef() { return ++ref_count_; }

int32_t TInterfacedObject::_Release() {
  // The test uses this returned value, since rereading the count could see another thread's
  // change.
  const int32_t count = DecrementRefCount();
  if (count == 0) delete this;
  return count;
}

}  // namespace zuv::rtl
