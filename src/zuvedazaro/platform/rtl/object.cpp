#include "zuvedazaro/platform/rtl/object.h"

namespace zuv::rtl {

TClass TObject::StaticClass() noexcept {
  static const TClassInfo info{"TObject", nullptr, sizeof(TObject), &detail::CreateDefault<TObject>,
                               nullptr};
  return &info;
}

TClass TObject::ClassType() const noexcept { return StaticClass(); }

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
