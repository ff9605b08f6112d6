// Threads and locks of the run-time library: TThread with the platform's suspend and resume
// semantics over std::thread, the re-entrant TCriticalSection, and Sleep.
//
// A thread created suspended does not run until Resume (or Start). A thread created running
// starts once it is fully constructed: a body started from the base constructor would run
// before the descendant's constructor (a virtual call into a class not yet built), so the
// start waits for AfterConstruction(), which the most derived constructor calls last, or for
// the first Resume, Start or WaitFor. Suspend is cooperative,
// since POSIX has no safe way to stop another thread at an arbitrary point: the flag is set at
// once (Suspended() is true), and the body pauses the next time it asks Terminated() or calls
// Suspend itself, until Resume.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/object.h"

namespace zuv::rtl {

// Blocks the calling thread for at least Milliseconds; 0 yields the processor.
void Sleep(uint32_t Milliseconds);

// The host id of the calling thread (the kernel's thread id, unique among live threads of the
// system).
uint32_t CurrentThreadId() noexcept;

// A lock that the thread holding it may take again; each Enter needs one Leave.
class TCriticalSection : public TObject {
  ZUV_CLASS(TCriticalSection, TObject)

 public:
  void Enter() { lock_.lock(); }
  void Leave() { lock_.unlock(); }
  void Acquire() { Enter(); }
  void Release() { Leave(); }
  // Takes the lock when it is free (or already ours); false at once otherwise.
  bool TryEnter() { return lock_.try_lock(); }
  // The standard lockable names, for std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }
  bool try_lock() { return TryEnter(); }

 private:
  std::recursive_mutex lock_;
};

// The platform's thread. Execute runs on a thread of its own; errors of any kind that leave it
// are caught there and kept in FatalException(). The object must outlive the body: the
// destructor terminates, resumes and waits, but by then a descendant's members are gone, so a
// descendant with state stops the thread in its own destructor (Terminate, then WaitFor).
class TThread : public TObject {
  ZUV_CLASS(TThread, TObject)

 public:
  explicit TThread(bool CreateSuspended);
  // Stops a started thread (terminate, resume, join). A thread that never started is not
  // started here: its descendant's part, Execute included, is already gone.
  ~TThread() override;

  // Starts a thread created running that has not started yet; nothing otherwise.
  void AfterConstruction() override;

  // Starts a thread that was created suspended and never ran, or lifts a Suspend. Nothing when
  // the thread is neither.
  void Resume();
  void Start() { Resume(); }
  // Cooperative suspension (see the header's paragraph); called on the thread itself it blocks
  // until Resume.
  void Suspend();
  bool Suspended() const noexcept { return suspended_.load(); }
  // Sets the flag that Execute polls.
  void Terminate() noexcept { terminated_.store(true); }
  // Blocks until Execute has returned and gives ReturnValue; starts a thread created running
  // that has not started yet. Never call it from the thread itself, nor on a suspended thread
  // nobody resumes.
  int32_t WaitFor();
  // True once Execute has returned (DoTerminate included).
  bool Finished() const noexcept { return finished_.load(); }
  // True once the thread was started (at creation, or by the first Resume).
  bool Started() const noexcept { return started_.load(); }
  uint32_t ThreadID() const noexcept { return thread_id_.load(); }
  int32_t ReturnValue() const noexcept { return return_value_.load(); }
  // Runs on the worker thread after Execute; no Synchronize here.
  const TNotifyEvent& OnTerminate() const noexcept { return on_terminate_; }
  void SetOnTerminate(TNotifyEvent Event) { on_terminate_ = std::move(Event); }
  // What escaped Execute (or DoTerminate), null when nothing did.
  std::exception_ptr FatalException() const;

 protected:
  virtual void Execute() = 0;
  // Calls OnTerminate when assigned.
  virtual void DoTerminate();
  // Also the point where a cooperative Suspend takes effect on the worker thread.
  bool Terminated();
  void SetReturnValue(int32_t Value) noexcept { return_value_.store(Value); }

 private:
  void Run();
  // Starts the worker; mutex_ is held.
  void StartLocked();
  bool OnWorker() const noexcept;
  void PauseWhileSuspended(std::unique_lock<std::mutex>& Lock);

  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable cond_;
  std::atomic<bool> suspended_;
  std::atomic<bool> started_{false};
  std::atomic<bool> start_pending_{false};  // created running, not started yet
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::atomic<uint32_t> thread_id_{0};
  std::atomic<int32_t> return_value_{0};
  std::exception_ptr fatal_;
  TNotifyEvent on_terminate_;
};

}  // namespace zuv::rtl
