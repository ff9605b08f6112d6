// The program-wide objects of the platform (Application, Screen): one instance of T per
// program, made on first use and never freed, since any thread may reach it while the program
// shuts down. `Application->ProcessMessages()` reads as on the platform.
#pragma once

namespace zuv::vcl {

// Get is defined once, in the library, for each T (ZUV_VCL_GLOBAL_INSTANCE in the .cpp of T): a
// function-local static of an inline function would be one per module in a Windows DLL build
// (the library's and each program's own copy).
template <class T>
struct TGlobal {
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }
  static T* Get();
};

// Defines TGlobal<T>::Get (in the library's .cpp of T, inside namespace zuv::vcl).
#define ZUV_VCL_GLOBAL_INSTANCE(T)          \
  template <>                               \
  T* TGlobal<T>::Get() {                    \
    static T* const instance = new T();     \
    return instance;                        \
  }

}  // namespace zuv::vcl
