// The program-wide objects of the platform (Application, Screen): one instance of T per
// program, made on first use and never freed, since any thread may reach it while the program
// shuts down. `Application->ProcessMessages()` reads as on the platform.
#pragma once

namespace zuv::vcl {

template <class T>
struct TGlobal {
  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }
  static T* Get() {
    static T* const instance = new T();
    return instance;
  }
};

}  // namespace zuv::vcl
