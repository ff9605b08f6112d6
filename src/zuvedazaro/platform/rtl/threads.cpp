/*
 * Runs a thread body on a std::thread and coordinates it through one mutex, one condition variable
 * and several atomic flags. AfterConstruction, Resume and WaitFor can each reach StartLocked,
 * which launches Run; Run calls Execute and DoTerminate, then publishes the outcome under the
 * mutex. Paused workers and WaitFor callers wait on the same condition variable, so wake-ups go to
 * all of them.
 */
#include "zuvedazaro/platform/rtl/threads.h"

#include <chrono>

namespace zuv::rtl {

void Sleep(uint32_t Milliseconds) {
  if (Milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
  }
}

TThread::TThread(bool CreateSuspended)
    : suspended_(CreateSuspended), start_pending_(!CreateSuspended) {}

TThread::~TThread() {
  {
    std::lock_guard guard(mutex_);
    start_pending_.store(false);
  }
  if (started_.load()) {
    // Terminate comes before Resume, so a worker woken from its pause inside Terminated() already
    // reads true.
    Terminate();
    Resume();
    if (thread_.joinable()) thread_.join();
  }
}

void TThread::StartLocked() {
  start_pending_.store(false);
  suspended_.store(false);
  started_.store(true);
  thread_ = std::thread(&TThread::Run, this);
}

void TThread::AfterConstruction() {
  std::lock_guard guard(mutex_);
  if (start_pending_.load()) StartLocked();
}

void TThread::Resume() {
  std::lock_guard guard(mutex_);
  if (!started_.load()) {
    if (start_pending_.load() || suspended_.load()) StartLocked();
    return;
  }
  if (suspended_.exchange(false)) cond_.notify_all();
}

void TThread::Suspend() {
  std::unique_lock lock(mutex_);
  if (finished_.load()) return;
  suspended_.store(true);
  if (OnWorker()) PauseWhileSuspended(lock);
}

bool TThread::OnWorker() const noexcept {
  return started_.load() && thread_id_.load() == CurrentThreadId();
}

void TThread::PauseWhileSuspended(std::unique_lock<std::mutex>& Lock) {
  cond_.wait(Lock, [this] { return !suspended_.load(); });
}

bool TThread::Terminated() {
  // The flag is tested without the lock, so a body that polls often takes the mutex only while
  // suspended.
  if (suspended_.load() && OnWorker()) {
    std::unique_lock lock(mutex_);
    PauseWhileSuspended(lock);
  }
  return terminated_.load();
}

int32_t TThread::WaitFor() {
  std::unique_lock lock(mutex_);
  if (start_pending_.load()) StartLocked();
  cond_.wait(lock, [this] { return finished_.load(); });
  return return_value_.load();
}

std::exception_ptr TThread::FatalException() const {
  std::lock_guard guard(mutex_);
  return fatal_;
}

void TThread::DoTerminate() {
  if (on_terminate_) on_terminate_(this);
}

void TThread::Run() {
  thread_id_.store(CurrentThreadId());
  std::exception_ptr error;
  try {
    Execute();
    DoTerminate();
  } catch (...) {
    error = std::current_exception();
  }
  // Setting finished_ under the mutex keeps WaitFor from missing the wake-up between testing the
  // flag and going to sleep.
  std::lock_guard guard(mutex_);
  fatal_ = error;
  finished_.store(true);
  suspended_.store(false);
  cond_.notify_all();
}

}  // namespace zuv::rtl
