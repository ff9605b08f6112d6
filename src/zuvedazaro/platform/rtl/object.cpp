#include "zuvedazaro/platform/rtl/object.h"

#include <mutex>
#include <string>
#include <unordered_map>

namespace zuv::rtl {

TClass TObject::StaticClass() noexcept {
  static const TClassInfo info{"TObject", nullptr, sizeof(TObject), &detail::CreateDefault<TObject>,
                               nullptr};
  return &info;
}

TClass TObject::ClassType() const noexcept { return StaticClass(); }

TClass detail::CanonicalClass(const char* Key, TClass Local) noexcept {
  // Never destroyed: classes are looked up while static objects of any module go.
  static std::mutex& lock = *new std::mutex;
  static auto& records = *new std::unordered_map<std::string, TClass>;
  try {
    std::lock_guard guard(lock);
    return records.emplace(Key, Local).first->second;
  } catch (...) {  // no memory for the entry: this module's record
    return Local;
  }
}

bool ClassInheritsFrom(TClass Class, TClass Ancestor) noexcept {
  for (TClass c = Class; c != nullptr; c = c->Parent) {
    if (c == Ancestor) return true;
  }
  return false;
}

bool TObject::InheritsFrom(TClass Class) const noexcept {
  return ClassInheritsFrom(ClassType(), Class);
}

void TObject::Free() {
  BeforeDestruction();
  delete this;
}

void Free(TObject* Obj) {
  if (Obj != nullptr) Obj->Free();
}

}  // namespace zuv::rtl
