#include "zuvedazaro/threads/objlistthread.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/platform/win/files/fileops.h"
#include "zuvedazaro/platform/win/files/files.h"

namespace zuv::kelClasses {

namespace {

// Holds a TThreadList's lock for one scope.
class QueueLock {
 public:
  explicit QueueLock(rtl::TThreadList* Queue) : queue_(Queue), list_(Queue->LockList()) {}
  ~QueueLock() { queue_->UnlockList(); }
  QueueLock(const QueueLock&) = delete;
  QueueLock& operator=(const QueueLock&) = delete;
  rtl::TList* operator->() const noexcept { return list_; }

 private:
  rtl::TThreadList* queue_;
  rtl::TList* list_;
};

// Objects queued before AddObject wakes a waiting worker.
constexpr size_t kWakeBatch = 64;

}  // namespace

size_t TObjListOpThread::ObjectSet::Home(rtl::TObject* Obj) const noexcept {
  const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Obj)) *
                     0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h >> 17) & (slots_.size() - 1);
}

void TObjListOpThread::ObjectSet::Grow() {
  std::vector<rtl::TObject*> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 64 : old.size() * 2, nullptr);
  for (rtl::TObject* obj : old) {
    if (obj == nullptr) continue;
    size_t i = Home(obj);
    while (slots_[i] != nullptr) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = obj;
  }
}

bool TObjListOpThread::ObjectSet::Insert(rtl::TObject* Obj) {
  if ((count_ + 1) * 2 > slots_.size()) Grow();
  const size_t mask = slots_.size() - 1;
  size_t i = Home(Obj);
  for (; slots_[i] != nullptr; i = (i + 1) & mask) {
    if (slots_[i] == Obj) return false;
  }
  slots_[i] = Obj;
  ++count_;
  return true;
}

void TObjListOpThread::ObjectSet::Erase(rtl::TObject* Obj) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  size_t i = Home(Obj);
  for (; slots_[i] != Obj; i = (i + 1) & mask) {
    if (slots_[i] == nullptr) return;
  }
  // Shift back the entries after the hole whose probe would otherwise pass over it.
  for (size_t j = (i + 1) & mask; slots_[j] != nullptr; j = (j + 1) & mask) {
    const size_t home = Home(slots_[j]);
    const bool reaches = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (reaches) {
      slots_[i] = slots_[j];
      i = j;
    }
  }
  slots_[i] = nullptr;
  --count_;
}

void TObjListOpThread::ObjectSet::Clear() noexcept {
  std::fill(slots_.begin(), slots_.end(), nullptr);
  count_ = 0;
}

TObjListOpThread::TObjListOpThread() : TSafeThread(true), queue_(new rtl::TThreadList()) {}

TObjListOpThread::~TObjListOpThread() { Shutdown(); }

void TObjListOpThread::AddObject(rtl::TObject* Obj) {
  size_t queued = 0;
  {
    QueueLock list(queue_);
    if (queued_.Insert(Obj)) items_.push_back(Obj);
    queued = items_.size();
  }
  // The worker is woken once a batch has gathered; fewer objects wait at most one poll
  // interval, as a polling worker would let them. Waking it for every object would cost a
  // switch between the threads per object while the producer runs.
  if (queued == kWakeBatch) WakeWorker();
  if (Suspended()) Resume();
}

int32_t TObjListOpThread::QueuedCount() const {
  QueueLock list(queue_);
  return static_cast<int32_t>(items_.size());
}

void TObjListOpThread::WakeWorker() {
  {
    std::lock_guard guard(signal_lock_);
    wake_ = true;
  }
  worker_wake_.notify_one();
}

void TObjListOpThread::WorkerEnded() {
  {
    std::lock_guard guard(signal_lock_);
    ended_ = true;
  }
  waiter_wake_.notify_all();
}

bool TObjListOpThread::WaitForFinished(bool ProcessMessages) {
  finish_when_empty_.store(true);
  if (Suspended()) Resume();
  WakeWorker();
  // The thread's own end counts too: a body that died of an error outside the platform's
  // exception classes sets none of the flags and signals nothing, so the wait also looks again
  // every 50 milliseconds.
  while (!finished_.load() && !Terminated() && !error_.load() && !rtl::TThread::Finished()) {
    if (ProcessMessages) vcl::Application->ProcessMessages();
    std::unique_lock lock(signal_lock_);
    waiter_wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return ended_; });
  }
  return finished_.load();
}

rtl::TObject* TObjListOpThread::TakeFirst(int32_t& LeftCount) {
  QueueLock list(queue_);
  if (items_.empty()) return nullptr;
  rtl::TObject* obj = items_.front();
  items_.pop_front();
  queued_.Erase(obj);
  LeftCount = static_cast<int32_t>(items_.size());
  return obj;
}

void TObjListOpThread::SafeExecute() {
  rtl::TObject* obj = nullptr;
  int32_t left = 0;
  while (!Terminated()) {
    while (!Terminated()) {
      obj = TakeFirst(left);
      if (obj != nullptr || finish_when_empty_.load()) break;
      // Woken early by AddObject and WaitForFinished; the interval bounds how late the worker
      // sees that it was terminated.
      std::unique_lock lock(signal_lock_);
      worker_wake_.wait_for(lock, std::chrono::milliseconds(poll_interval_),
                            [this] { return wake_; });
      wake_ = false;
    }
    if (Terminated()) {
      rtl::Free(obj);
      WorkerEnded();
      return;
    }
    if (finish_when_empty_.load() && obj == nullptr) obj = TakeFirst(left);
    if (finish_when_empty_.load() && obj == nullptr) break;
    struct FreeObject {
      rtl::TObject*& Obj;
      ~FreeObject() {
        rtl::TObject* p = Obj;
        Obj = nullptr;
        delete p;
      }
    } release{obj};
    if (obj != nullptr) {
      DoBeforeProcessObj(obj, processed_, left);
      ProcessObject(obj, processed_, left);
      ++processed_;
    }
  }
  if (!Terminated()) {
    DoBeforeFinish();
    finished_.store(true);
  }
  WorkerEnded();
}

void TObjListOpThread::SafeDestroy() {
  {
    QueueLock list(queue_);
    for (rtl::TObject* obj : items_) delete obj;
    items_.clear();
    queued_.Clear();
  }
  delete queue_;
  queue_ = nullptr;
  TSafeThread::SafeDestroy();
}

void TObjListOpThread::DoThreadError(const rtl::AnsiString& Msg) {
  TSafeThread::DoThreadError(Msg);
  error_.store(true);
  WorkerEnded();
}

void TObjListOpThread::ProcessObject(rtl::TObject* Obj, int32_t Index, int32_t LeftCount) {
  (void)Obj, (void)Index, (void)LeftCount;
}

void TObjListOpThread::DoBeforeFinish() {
  if (on_before_finish_) on_before_finish_(this);
}

void TObjListOpThread::DoBeforeProcessObj(rtl::TObject* Obj, int32_t Index, int32_t LeftCount) {
  if (on_before_process_) on_before_process_(this, Obj, Index, LeftCount);
}

TStreamListToFile::~TStreamListToFile() { Shutdown(); }

namespace {

// Streams are gathered up to this many bytes before they are written; a larger one is copied
// straight into the file.
constexpr size_t kBufferLimit = 256 * 1024;
// Streams are read in pieces of this size, as TStream::CopyFrom reads them, so a stream that
// fails midway leaves the same whole pieces in the file.
constexpr int64_t kReadPiece = 0xF000;

}  // namespace

void TStreamListToFile::FlushBuffer() {
  if (buffer_.empty() || file_ == nullptr) return;
  std::string pending;
  pending.swap(buffer_);  // written once, whether or not the write succeeds
  buffer_.reserve(kBufferLimit);
  file_->Seek(0, rtl::soEnd);
  file_->WriteBuffer(pending.data(), static_cast<int32_t>(pending.size()));
}

void TStreamListToFile::CloseFile(bool Flush) {
  if (Flush) {
    FlushBuffer();
  } else {
    buffer_.clear();
  }
  delete file_;
  file_ = nullptr;
}

void TStreamListToFile::SafeDestroy() {
  // What was gathered belongs in the file even now; a failure to write it has no one to
  // report to.
  try {
    FlushBuffer();
  } catch (const std::exception&) {
  }
  CloseFile(false);
  TObjListOpThread::SafeDestroy();
}

void TStreamListToFile::ProcessObject(rtl::TObject* Obj, int32_t Index, int32_t LeftCount) {
  (void)LeftCount;
  auto* stream = dynamic_cast<rtl::TStream*>(Obj);
  if (stream == nullptr) {
    FlushBuffer();
    throw rtl::EStreamError("TStreamListToFile: a queued object is not a stream");
  }
  if (Index == 0) {
    if (win::FileExistsWin(file_name_)) {
      win::SetFileAttributesA(file_name_.c_str(), win::FILE_ATTRIBUTE_NORMAL);
      win::DeleteFileA(file_name_.c_str());
    }
    CloseFile(true);
    file_ = new rtl::TFileStream(file_name_, rtl::fmCreate);
    buffer_.reserve(kBufferLimit);
  }
  if (file_ == nullptr) throw rtl::EStreamError("TStreamListToFile: the file is not open");
  stream->SetPosition(0);
  int64_t size = stream->Size();
  if (size <= 0) return;
  if (static_cast<uint64_t>(size) >= kBufferLimit) {
    FlushBuffer();
    file_->Seek(0, rtl::soEnd);
    file_->CopyFrom(stream, size);
    return;
  }
  if (buffer_.size() + static_cast<size_t>(size) > kBufferLimit) FlushBuffer();
  try {
    while (size > 0) {
      const int64_t n = std::min(size, kReadPiece);
      const size_t old = buffer_.size();
      buffer_.resize(old + static_cast<size_t>(n));
      try {
        stream->ReadBuffer(buffer_.data() + old, static_cast<int32_t>(n));
      } catch (...) {
        buffer_.resize(old);
        throw;
      }
      size -= n;
    }
  } catch (...) {
    FlushBuffer();
    throw;
  }
}

void TStreamListToFile::DoBeforeFinish() {
  CloseFile(true);
  TObjListOpThread::DoBeforeFinish();
}

}  // namespace zuv::kelClasses
