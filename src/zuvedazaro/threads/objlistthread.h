// Unit kelClasses: TObjListOpThread, a worker thread over a queue of objects, and
// TStreamListToFile, which writes the queued streams one after another into one file.
//
// Producers on any thread hand objects over with AddObject (the thread then owns them); the
// worker takes them in arrival order, announces each through OnBeforeProcessObj, processes it
// with ProcessObject and frees it. WaitForFinished lets the worker drain the queue and end.
// The events run on the worker thread. Deleting (or freeing) either class while its worker is
// busy is safe: the destructor stops and joins the worker before anything goes, and the
// objects still queued are freed unprocessed. A descendant follows the rule of TSafeThread:
// its destructor calls Shutdown() first.
//
// Cost: adding and taking an object are O(1) (a double-ended queue in arrival order, and a set
// of the queued objects for the duplicate check), so a queue of n objects costs O(n) however far
// the producers run ahead. The worker sleeps while the queue is empty and wakes as soon as an
// object or WaitForFinished arrives; the waiter wakes as soon as the worker ends.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/threads/safethread.h"

namespace zuv::kelClasses {

using TProcessObjEvent =
    std::function<void(rtl::TObject* Sender, rtl::TObject* Obj, int32_t Index, int32_t LeftCount)>;

class TObjListOpThread : public TSafeThread {
  ZUV_CLASS(TObjListOpThread, TSafeThread)

 public:
  // The thread is created suspended: it runs from the first AddObject or WaitForFinished.
  TObjListOpThread();
  ~TObjListOpThread() override;

  // Queues Obj (an object already queued is not queued twice) and resumes a suspended
  // thread. Callable from any thread; Obj belongs to the thread from now on. Objects added
  // after the worker ended are freed at destruction, unprocessed.
  void AddObject(rtl::TObject* Obj);
  // Lets the worker end once the queue is empty and waits for that, returning as soon as the
  // worker ends; when ProcessMessages is true it lets the calling thread's window messages
  // through at least every 50 milliseconds meanwhile.
  // True when every object was processed and the worker ended normally; false when it was
  // terminated or failed.
  bool WaitForFinished(bool ProcessMessages);
  // Number of objects queued and not yet taken by the worker.
  int32_t QueuedCount() const;

  // The worker drained the queue and ended (TThread::Finished() tells that the thread ended at
  // all). Error: the body ended with an error.
  bool Finished() const noexcept { return finished_.load(); }
  bool Error() const noexcept { return error_.load(); }
  int32_t PollInterval() const noexcept { return poll_interval_; }

  const rtl::TNotifyEvent& OnBeforeFinish() const noexcept { return on_before_finish_; }
  void SetOnBeforeFinish(rtl::TNotifyEvent Event) { on_before_finish_ = std::move(Event); }
  const TProcessObjEvent& OnBeforeProcessObj() const noexcept { return on_before_process_; }
  void SetOnBeforeProcessObj(TProcessObjEvent Event) { on_before_process_ = std::move(Event); }

 protected:
  void SafeExecute() override;
  // Frees the objects still queued (first to last, under the queue's lock) and the queue.
  void SafeDestroy() override;
  // The inherited report, then the Error flag.
  void DoThreadError(const rtl::AnsiString& Msg) override;
  // Called on the worker for each object; Index is the number processed before it, LeftCount
  // the number still queued after it was taken. Empty here.
  virtual void ProcessObject(rtl::TObject* Obj, int32_t Index, int32_t LeftCount);
  // Calls OnBeforeFinish when assigned.
  virtual void DoBeforeFinish();
  // Calls OnBeforeProcessObj when assigned.
  virtual void DoBeforeProcessObj(rtl::TObject* Obj, int32_t Index, int32_t LeftCount);
  // The queue's lock, for a descendant that needs several steps under it (LockList holds the
  // worker off the queue; the lock is re-entrant, so AddObject works meanwhile). The queued
  // objects themselves are kept beside it, not in its list.
  rtl::TThreadList* Queue() const noexcept { return queue_; }

 private:
  // Takes the first queued object (null when the queue is empty) and the count left.
  rtl::TObject* TakeFirst(int32_t& LeftCount);
  // Wakes the worker from its wait for objects.
  void WakeWorker();
  // Wakes WaitForFinished: the worker has ended, one way or another.
  void WorkerEnded();

  int32_t processed_ = 0;
  std::atomic<bool> finished_{false};
  std::atomic<bool> error_{false};
  rtl::TNotifyEvent on_before_finish_;
  TProcessObjEvent on_before_process_;
  rtl::TThreadList* queue_;
  std::deque<rtl::TObject*> items_;            // under queue_'s lock, in arrival order
  // The same objects, for the duplicate check: a set of pointers in one open-addressing
  // table (linear probing, deletion by shifting back), so adding and taking allocate nothing
  // once it has grown.
  class ObjectSet {
   public:
    bool Insert(rtl::TObject* Obj);  // false when Obj is there already
    void Erase(rtl::TObject* Obj);
    void Clear() noexcept;

   private:
    size_t Home(rtl::TObject* Obj) const noexcept;
    void Grow();
    std::vector<rtl::TObject*> slots_;  // null: empty
    size_t count_ = 0;
  };
  ObjectSet queued_;
  std::atomic<bool> finish_when_empty_{false};
  int32_t poll_interval_ = 50;
  std::mutex signal_lock_;
  std::condition_variable worker_wake_;
  std::condition_variable waiter_wake_;
  bool wake_ = false;
  bool ended_ = false;
};

// Writes the queued streams (the objects queued must be TStream descendants) into FileName:
// the first one replaces any existing file (a read-only one too), each is copied whole from
// its start, and the file is closed when the worker finishes or the object is destroyed. The
// result is the plain concatenation of the streams in queue order. An object that is not a
// stream fails like a stream that cannot be read. Small streams are gathered in a buffer and
// written in large pieces; the buffer reaches the file before any error is raised, when the
// worker finishes and when the object is destroyed, so the file holds exactly what it would
// hold if every stream were written at once.
class TStreamListToFile : public TObjListOpThread {
  ZUV_CLASS(TStreamListToFile, TObjListOpThread)

 public:
  TStreamListToFile() = default;
  ~TStreamListToFile() override;

  // Set it before the first stream is processed.
  const rtl::AnsiString& FileName() const noexcept { return file_name_; }
  void SetFileName(const rtl::AnsiString& Value) { file_name_ = Value; }

 protected:
  void SafeDestroy() override;
  void ProcessObject(rtl::TObject* Obj, int32_t Index, int32_t LeftCount) override;
  void DoBeforeFinish() override;

 private:
  // Writes the buffer at the file's end and empties it.
  void FlushBuffer();
  // Flushes (when Flush) and frees the file stream.
  void CloseFile(bool Flush);

  rtl::TFileStream* file_ = nullptr;
  rtl::AnsiString file_name_;
  std::string buffer_;
};

}  // namespace zuv::kelClasses
