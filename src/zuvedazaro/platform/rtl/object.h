// The root object and class references: every platform and unit class derives from TObject
// and declares its class record with ZUV_CLASS, so that ClassName, ClassParent,
// InheritsFrom and creation through a class reference work as on the platform.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace zuv::rtl {

class TObject;
class TComponent;

// Per-class metadata. Parent is null only for TObject.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
  std::size_t InstanceSize;
  // Creates an instance with the class's parameterless constructor; returns null when the
  // class has none (or is abstract).
  TObject* (*Create)();
  // The virtual constructor of component classes (Create(Owner)); returns null for a class
  // without a constructor taking an owner. Null itself only for TObject.
  TObject* (*CreateComponent)(TComponent* Owner);
};
using TClass = const TClassInfo*;

namespace detail {
template <class T>
TObject* CreateDefault() {
  if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>) {
    return new T();
  } else {
    return nullptr;
  }
}
template <class T>
TObject* CreateWithOwner(TComponent* Owner) {
  if constexpr (std::is_constructible_v<T, TComponent*> && !std::is_abstract_v<T>) {
    return new T(Owner);
  } else {
    (void)Owner;
    return nullptr;
  }
}
}  // namespace detail

namespace detail {
// The one record of a class for the whole process. On Windows every module (the library's DLL,
// a program) has its own copy of an inline function's statics, so each would see its own
// record of the same class and InheritsFrom would fail across them; the first record made under
// a class's Key (its type name) stands for the class in every module. The Linux linker already
// joins those copies into one. (So on Windows two classes of the same name in unnamed
// namespaces of two files of one program would share a record: give such classes other names.)
TClass CanonicalClass(const char* Key, TClass Local) noexcept;
}  // namespace detail

// Declares the class record of Name, whose parent class is Parent. Put it first in the class
// body; it leaves the access at private.
#ifdef _WIN32
#define ZUV_CLASS_RECORD(Name, info)                                              \
  static const ::zuv::rtl::TClass record =                                        \
      ::zuv::rtl::detail::CanonicalClass(typeid(Name).name(), &info);             \
  return record;
#else
#define ZUV_CLASS_RECORD(Name, info) return &info;
#endif
#define ZUV_CLASS(Name, Parent)                                                           \
 public:                                                                                  \
  static ::zuv::rtl::TClass StaticClass() noexcept {                                      \
    static const ::zuv::rtl::TClassInfo info{#Name, Parent::StaticClass(), sizeof(Name),  \
                                             &::zuv::rtl::detail::CreateDefault<Name>,    \
                                             &::zuv::rtl::detail::CreateWithOwner<Name>}; \
    ZUV_CLASS_RECORD(Name, info)                                                          \
  }                                                                                       \
  ::zuv::rtl::TClass ClassType() const noexcept override { return StaticClass(); }        \
                                                                                          \
 private:

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static TClass StaticClass() noexcept;
  // The class of the most derived class that declared ZUV_CLASS.
  virtual TClass ClassType() const noexcept;
  std::string ClassName() const { return ClassType()->Name; }
  TClass ClassParent() const noexcept { return ClassType()->Parent; }
  std::size_t InstanceSize() const noexcept { return ClassType()->InstanceSize; }
  bool InheritsFrom(TClass Class) const noexcept;

  // The step after the whole constructor chain. C++ calls nothing there by itself, so a class
  // that needs it (a thread created running) has its most derived constructor call it as the
  // last statement.
  virtual void AfterConstruction() {}
  // Runs before Free deletes the object; may throw, and then the object stays alive.
  virtual void BeforeDestruction() {}
  // BeforeDestruction, then delete. A plain delete skips BeforeDestruction.
  void Free();
};

// True when Class is Ancestor or descends from it. A null Class inherits from nothing.
bool ClassInheritsFrom(TClass Class, TClass Ancestor) noexcept;

template <class T>
TClass ClassOf() noexcept {
  return T::StaticClass();
}

// The `is` test of the platform: Obj is non-null and its class descends from T.
template <class T>
bool Is(const TObject* Obj) noexcept {
  return Obj != nullptr && Obj->InheritsFrom(T::StaticClass());
}

// Frees Obj (nothing when it is null).
void Free(TObject* Obj);

// Sets Obj to null, then frees the object it pointed to.
template <class T>
void FreeAndNil(T*& Obj) {
  T* p = Obj;
  Obj = nullptr;
  Free(p);
}

}  // namespace zuv::rtl
