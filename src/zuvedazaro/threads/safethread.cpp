/*
 * Runs a worker's body behind a running flag and an exception barrier, and ends it from Shutdown
 * or the destructor, which share one once_flag so that only one of them does the work.
 */
#include "zuvedazaro/threads/safethread.h"

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/threads/log.h"

namespace zuv::kelClasses {

TSafeThread::TSafeThread(bool CreateSuspended) : rtl::TThread(CreateSuspended) {}

TSafeThread::~TSafeThread() {
  std::call_once(shutdown_, [this] {
    Terminate();
    if (Started()) {
      Resume();
      WaitFor();
    }
  });
}

void TSafeThread::Shutdown() {
  // If a step throws, call_once leaves the flag unset, and a later call runs the whole sequence
  // again. SafeDestroy follows WaitFor so that it never races the body.
  std::call_once(shutdown_, [this] {
    Terminate();
    Resume();
    WaitFor();
    SafeDestroy();
  });
}

void TSafeThread::Execute() {
  struct RunningFlag {
    std::atomic<bool>& Flag;
    explicit RunningFlag(std::atomic<bool>& F) : Flag(F) { Flag.store(true); }
    ~RunningFlag() { Flag.store(false); }
  } running(running_);
  try {
    SafeExecute();
  } catch (const rtl::Exception& e) {
    DoThreadError(e.Message());
  }
}

void TSafeThread::DoThreadError(const rtl::AnsiString& Msg) {
  kelLog::MsgOut(u"Thread Error: " + locale::MultiByteToWide(locale::CP_ACP, Msg));
}

void TManualInterfacedObject::BeforeDestruction() {
  if (RefCount() != 0) throw rtl::Exception("RefCount is nonzero");
  rtl::TInterfacedObject::BeforeDestruction();
}

}  // namespace zuv::kelClasses
