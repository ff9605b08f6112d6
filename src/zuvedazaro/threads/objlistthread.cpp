#include "zuvedazaro/threads/objlistthread.h"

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

}  // namespace

TObjListOpThread::TObjListOpThread() : TSafeThread(true), queue_(new rtl::TThreadList()) {}

TObjListOpThread::~TObjListOpThread() { Shutdown(); }

void TObjListOpThread::AddObject(rtl::TObject* Obj) {
  queue_->Add(Obj);
  if (Suspended()) Resume();
}

bool TObjListOpThread::WaitForFinished(bool ProcessMessages) {
  finish_when_empty_.store(true);
  if (Suspended()) Resume();
  // The thread's own end counts too: a body that died of an error outside the platform's
  // exception classes sets none of the flags, and the wait would never end.
  while (!finished_.load() && !Terminated() && !error_.load() && !rtl::TThread::Finished()) {
    if (ProcessMessages) vcl::Application->ProcessMessages();
    rtl::Sleep(50);
  }
  return finished_.load();
}

rtl::TObject* TObjListOpThread::TakeFirst(int32_t& LeftCount) {
  QueueLock list(queue_);
  if (list->Count() == 0) return nullptr;
  auto* obj = static_cast<rtl::TObject*>(list->Items(0));
  list->Delete(0);
  LeftCount = list->Count();
  return obj;
}

void TObjListOpThread::SafeExecute() {
  rtl::TObject* obj = nullptr;
  int32_t left = 0;
  while (!Terminated()) {
    while (!Terminated()) {
      obj = TakeFirst(left);
      if (obj != nullptr || finish_when_empty_.load()) break;
      rtl::Sleep(static_cast<uint32_t>(poll_interval_));
    }
    if (Terminated()) {
      rtl::Free(obj);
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
}

void TObjListOpThread::SafeDestroy() {
  {
    QueueLock list(queue_);
    for (int32_t i = 0; i < list->Count(); ++i) delete static_cast<rtl::TObject*>(list->Items(i));
    list->Clear();
  }
  delete queue_;
  queue_ = nullptr;
  TSafeThread::SafeDestroy();
}

void TObjListOpThread::DoThreadError(const rtl::AnsiString& Msg) {
  TSafeThread::DoThreadError(Msg);
  error_.store(true);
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

void TStreamListToFile::CloseFile() {
  delete file_;
  file_ = nullptr;
}

void TStreamListToFile::SafeDestroy() {
  CloseFile();
  TObjListOpThread::SafeDestroy();
}

void TStreamListToFile::ProcessObject(rtl::TObject* Obj, int32_t Index, int32_t LeftCount) {
  (void)LeftCount;
  auto* stream = dynamic_cast<rtl::TStream*>(Obj);
  if (stream == nullptr) {
    throw rtl::EStreamError("TStreamListToFile: a queued object is not a stream");
  }
  if (Index == 0) {
    if (win::FileExistsWin(file_name_)) {
      win::SetFileAttributesA(file_name_.c_str(), win::FILE_ATTRIBUTE_NORMAL);
      win::DeleteFileA(file_name_.c_str());
    }
    CloseFile();
    file_ = new rtl::TFileStream(file_name_, rtl::fmCreate);
  }
  if (file_ == nullptr) throw rtl::EStreamError("TStreamListToFile: the file is not open");
  stream->SetPosition(0);
  file_->Seek(0, rtl::soEnd);
  const int64_t size = stream->Size();
  if (size > 0) file_->CopyFrom(stream, size);
}

void TStreamListToFile::DoBeforeFinish() {
  CloseFile();
  TObjListOpThread::DoBeforeFinish();
}

}  // namespace zuv::kelClasses
