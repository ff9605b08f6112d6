// Setting and removing environment variables in tests, the same way on both systems (POSIX
// setenv/unsetenv; on Windows _putenv_s, which changes the C run-time's copy, read by getenv,
// and the system's, which child processes inherit). ScopedEnv puts the old value back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace zuv::test {

// Sets Name to Value (an empty Value sets it empty on Linux, removes it on Windows, where an
// empty variable does not exist).
inline void SetEnv(const char* Name, const std::string& Value) {
#ifdef _WIN32
  ::_putenv_s(Name, Value.c_str());
#else
  ::setenv(Name, Value.c_str(), 1);
#endif
}

// Removes Name from the environment.
inline void UnsetEnv(const char* Name) {
#ifdef _WIN32
  ::_putenv_s(Name, "");
#else
  ::unsetenv(Name);
#endif
}

// Sets Name to Value (nullopt: removes it) for the scope, then restores what was there.
class ScopedEnv {
 public:
  ScopedEnv(const char* Name, std::optional<std::string> Value) : name_(Name) {
    if (const char* old = std::getenv(Name)) old_ = old;
    if (Value) {
      SetEnv(Name, *Value);
    } else {
      UnsetEnv(Name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      SetEnv(name_.c_str(), *old_);
    } else {
      UnsetEnv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace zuv::test
