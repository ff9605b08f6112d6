// The message of the exception of class E that a call raises, for tests of error texts.
#pragma once

#include <string>

namespace zuv::test {

// E's Message() when Fn raises E; "(no exception)" when it returns. Other exceptions pass.
template <class E, class F>
std::string MessageOf(F&& Fn) {
  try {
    Fn();
  } catch (const E& e) {
    return e.Message();
  }
  return "(no exception)";
}

}  // namespace zuv::test
