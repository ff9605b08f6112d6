// Unit kelClasses: TThreadObjectList, an owning object list shared by threads. Every
// operation holds one re-entrant lock around one operation of the inner list; a caller that
// needs several steps at once holds the lock itself with LockList / UnlockList.
#pragma once

#include <cstdint>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/threads.h"

namespace zuv::kelClasses {

class TThreadObjectList : public rtl::TObject {
  ZUV_CLASS(TThreadObjectList, rtl::TObject)

 public:
  // ListClass is TObjectList or a descendant, made through its parameterless constructor (so
  // it owns its objects). Raises rtl::EListError for any other class.
  explicit TThreadObjectList(rtl::TClass ListClass = rtl::ClassOf<rtl::TObjectList>());
  // Frees the inner list, and with it every object still in it, under the lock.
  ~TThreadObjectList() override;

  // Enters the lock and returns the inner list; pair every call with UnlockList on the same
  // thread. Objects read through it stay owned by the list.
  rtl::TObjectList* LockList();
  void UnlockList();

  // Each runs under the lock; the inner list's errors (index errors, errors of freed objects)
  // reach the caller with the lock released.
  void Add(rtl::TObject* Obj);
  void Insert(int32_t Index, rtl::TObject* Obj);
  // Removes the item and frees its object.
  void Delete(int32_t Index);
  // Removes the first item equal to Obj and frees it; nothing when Obj is not in the list.
  void Remove(rtl::TObject* Obj);
  void Exchange(int32_t Index1, int32_t Index2);
  // Frees every object, last first.
  void Clear();

 private:
  rtl::TCriticalSection lock_;
  rtl::TObjectList* list_;
};

}  // namespace zuv::kelClasses
