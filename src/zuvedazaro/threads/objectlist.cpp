/*
 * Builds an inner list from a class reference and forwards each call to it under the lock. Scoped
 * guards release the lock on return or exception, whereas LockList leaves it held until
 * UnlockList.
 */
#include "zuvedazaro/threads/objectlist.h"

#include <mutex>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace zuv::kelClasses {

namespace {

rtl::TObjectList* MakeList(rtl::TClass ListClass) {
  if (!rtl::ClassInheritsFrom(ListClass, rtl::ClassOf<rtl::TObjectList>()) ||
      ListClass->Create == nullptr) {
    throw rtl::EListError("TThreadObjectList needs TObjectList or a descendant");
  }
  // The cast is unchecked and relies on the inheritance test above.
  auto* list = static_cast<rtl::TObjectList*>(ListClass->Create());
  if (list == nullptr) throw rtl::EListError("TThreadObjectList: the list class cannot be made");
  return list;
}

}  // namespace

// When MakeList throws, construction fails and the destructor never runs, so list_ is never
// deleted unset.
TThreadObjectList::TThreadObjectList(rtl::TClass ListClass) : list_(MakeList(ListClass)) {}

TThreadObjectList::~TThreadObjectList() {
  // The guard ends with this body, before the member lock_ is destroyed.
  std::lock_guard guard(lock_);
  delete list_;
}

rtl::TObjectList* TThreadObjectList::LockList() {
  lock_.Enter();
  return list_;
}

void TThreadObjectList::UnlockList() { lock_.Leave(); }

void TThreadObjectList::Add(rtl::TObject* Obj) {
  std::lock_guard guard(lock_);
  list_->Add(Obj);
}

void TThreadObjectList::Insert(int32_t Index, rtl::TObject* Obj) {
  std::lock_guard guard(lock_);
  list_->Insert(Index, Obj);
}

void TThreadObjectList::Delete(int32_t Index) {
  std::lock_guard guard(lock_);
  list_->Delete(Index);
}

void TThreadObjectList::Remove(rtl::TObject* Obj) {
  std::lock_guard guard(lock_);
  list_->Remove(Obj);
}

void TThreadObjectList::Exchange(int32_t Index1, int32_t Index2) {
  std::lock_guard guard(lock_);
  list_->Exchange(Index1, Index2);
}

void TThreadObjectList::Clear() {
  // Objects are freed with the lock held, so a destructor that waits for another thread using this
  // list would deadlock.
  std::lock_guard guard(lock_);
  list_->Clear();
}

}  // namespace zuv::kelClasses
