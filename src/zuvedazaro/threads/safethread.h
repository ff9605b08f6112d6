// Unit kelClasses: TSafeThread, a worker thread whose body never lets an error escape, and
// TManualInterfacedObject, an interfaced object that its owner frees.
//
// Destruction order. C++ destroys the derived part of an object before its base, and a virtual
// call made from a base destructor no longer reaches the derived class, so the order "stop the
// worker, then the most derived SafeDestroy, then the rest" cannot live in ~TSafeThread alone.
// Shutdown() carries it out (once; later calls do nothing), and BeforeDestruction calls it, so
// Free() is always right. The rule for every descendant: its destructor calls Shutdown() first,
// before any of its members go. The library's own descendants do so.
#pragma once

#include <atomic>
#include <mutex>

#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/rtl/threads.h"
#include "zuvedazaro/platform/rtl/types.h"

namespace zuv::kelClasses {

class TSafeThread : public rtl::TThread {
  ZUV_CLASS(TSafeThread, rtl::TThread)

 public:
  explicit TSafeThread(bool CreateSuspended);
  // For a descendant that broke the rule above: stops and joins a started worker, but never
  // starts one that did not run (its body is gone), and SafeDestroy no longer reaches it.
  ~TSafeThread() override;

  // Terminate; Resume (so that a suspended or never-started thread runs and sees the flag);
  // WaitFor; then SafeDestroy of the most derived class. Runs once; must not be called from
  // the worker thread itself.
  void Shutdown();
  void BeforeDestruction() override { Shutdown(); }

  // True while the body runs and the thread is not suspended.
  bool GetRunning() const noexcept { return running_.load() && !Suspended(); }
  bool Running() const noexcept { return GetRunning(); }

 protected:
  // Sets Running, runs SafeExecute, and hands an rtl::Exception that escapes it to
  // DoThreadError; Running is false again however the body ends. Other errors pass on to
  // TThread, which keeps them in FatalException().
  void Execute() override;
  // The body; it checks Terminated() and returns soon after it is set.
  virtual void SafeExecute() = 0;
  // Releases what the thread holds; called once, after the body has ended.
  virtual void SafeDestroy() {}
  // Sends "Thread Error: " and Msg to the trace output. Runs on the worker thread.
  virtual void DoThreadError(const rtl::AnsiString& Msg);

 private:
  std::atomic<bool> running_{false};
  std::once_flag shutdown_;
};

// An interfaced object whose last _Release leaves it alive: its owner frees it. Freeing it
// (Free) while references are held raises rtl::Exception "RefCount is nonzero" and leaves it
// alive.
class TManualInterfacedObject : public rtl::TInterfacedObject {
  ZUV_CLASS(TManualInterfacedObject, rtl::TInterfacedObject)

 public:
  int32_t _Release() override { return DecrementRefCount(); }
  void BeforeDestruction() override;
};

}  // namespace zuv::kelClasses
