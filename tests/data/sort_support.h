// Inputs that defeat a middle-pivot quick sort, and a runner with a small stack, shared by the
// sort tests.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <numeric>
#include <stdexcept>
#include <utility>
#include <vector>

namespace zuv::test {

// A permutation of 0..N-1 on which every partition of a Hoare sort with the pivot at
// (L + R) div 2 finds the largest element of its range in the middle, so each pass peels off
// one element and a plain recursion gets N levels deep. Built by playing the sort backwards:
// the element that ends up in the middle of 0..R is given the value R.
inline std::vector<int32_t> MiddlePivotKiller(int32_t N) {
  std::vector<int32_t> slot(static_cast<std::size_t>(N));  // original position now at i
  std::iota(slot.begin(), slot.end(), 0);
  std::vector<int32_t> value(static_cast<std::size_t>(N), 0);
  for (int32_t r = N - 1; r >= 1; --r) {
    const int32_t m = r / 2;
    value[static_cast<std::size_t>(slot[static_cast<std::size_t>(m)])] = r;
    std::swap(slot[static_cast<std::size_t>(m)], slot[static_cast<std::size_t>(r)]);
  }
  if (N > 0) value[static_cast<std::size_t>(slot[0])] = 0;
  return value;
}

// Runs Fn on a thread with a stack of StackBytes and rethrows what it threw. A recursion
// whose depth grows with the input overflows such a stack at a few thousand levels.
inline void RunWithStack(std::size_t StackBytes, const std::function<void()>& Fn) {
  struct Job {
    const std::function<void()>* Fn;
    std::exception_ptr Error;
  } job{&Fn, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, StackBytes);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* p) -> void* {
        auto* j = static_cast<Job*>(p);
        try {
          (*j->Fn)();
        } catch (...) {
          j->Error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
  if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace zuv::test
