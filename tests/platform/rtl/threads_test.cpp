/*
 * Exercises worker threads, a re-entrant lock, reference-counted objects and per-thread objects,
 * using real threads. The TThread descendants report progress through atomics that the test thread
 * reads while the body runs. Their destructors wait for a started body before the members it uses
 * are gone. WaitUntil is used for things that must happen, and a plain Sleep gives time for things
 * that must not.
 */
#include "zuvedazaro/platform/rtl/threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "support/childprocess.h"
#include "zuvedazaro/platform/rtl/interfaces.h"
#include "zuvedazaro/platform/rtl/threadslot.h"

namespace {

using namespace zuv::rtl;
using zuv::test::WaitUntil;

// Counts the turns of its body until terminated; the test drives it from outside.
class LoopThread : public TThread {
 public:
  // Turns and Started are initialized before this constructor body runs, so the thread may start
  // from here.
  explicit LoopThread(bool Suspended) : TThread(Suspended) { AfterConstruction(); }
  ~LoopThread() override {
    // Terminate comes before Resume so that a body held in suspension wakes to a set flag and
    // leaves its loop. The wait must happen in this destructor, because Execute uses Turns and
    // Started, which are destroyed right after it.
    Terminate();
    Resume();
    if (ThreadID() != 0 || !Suspended()) WaitFor();
  }
  std::atomic<int> Turns{0};
  std::atomic<bool> Started{false};

 protected:
  void Execute() override {
    Started = true;
    // Terminated is also the point where a suspended body pauses, so it has to be called on every
    // turn.
    while (!Terminated()) {
      ++Turns;
      Sleep(1);
    }
    SetReturnValue(42);
  }
};

TEST(TThread, CreatedSuspendedRunsOnlyAfterResume) {
  LoopThread t(true);
  // Gives a body that was started by mistake the time to show itself.
  Sleep(20);
  EXPECT_FALSE(t.Started);
  EXPECT_TRUE(t.Suspended());
  t.Resume();
  EXPECT_FALSE(t.Suspended());
  ASSERT_TRUE(WaitUntil([&] { return t.Started.load(); }));
  t.Terminate();
  EXPECT_EQ(t.WaitFor(), 42);
  EXPECT_TRUE(t.Finished());
  EXPECT_NE(t.ThreadID(), 0u);
}

// A body started from the base constructor would run before the descendant's constructor:
// a pure virtual call, or members read before they exist. The start waits for the end of
// construction, however long the descendant's constructor takes.
class SlowlyBuilt : public TThread {
 public:
  explicit SlowlyBuilt(bool CallAfterConstruction) : TThread(false) {
    Sleep(20);
    // Written after the delay, so a body started too early would store 0 in Seen instead of 7.
    value_ = 7;
    if (CallAfterConstruction) AfterConstruction();
  }
  ~SlowlyBuilt() override {
    Terminate();
    // WaitFor starts a thread that has not been started yet, so without this check destroying an
    // unused object would run its body.
    if (Started()) WaitFor();
  }
  std::atomic<int> Seen{0};

 protected:
  void Execute() override { Seen = value_; }

 private:
  int value_ = 0;
};

TEST(TThread, CreatedRunningStartsOnceConstructed) {
  {
    SlowlyBuilt t(true);
    EXPECT_TRUE(t.Started());
    EXPECT_FALSE(t.Suspended());
    t.WaitFor();
    EXPECT_EQ(t.Seen.load(), 7);
  }
  {
    // Without AfterConstruction the first WaitFor starts it.
    SlowlyBuilt t(false);
    EXPECT_FALSE(t.Started());
    t.WaitFor();
    EXPECT_EQ(t.Seen.load(), 7);
  }
  // Never started: destroying it runs nothing.
  delete new SlowlyBuilt(false);
}

TEST(TThread, SuspendPausesTheBodyAtItsNextTerminatedCheck) {
  LoopThread t(false);
  ASSERT_TRUE(WaitUntil([&] { return t.Turns.load() > 2; }));
  t.Suspend();
  EXPECT_TRUE(t.Suspended());
  Sleep(10);  // the body reaches its check and stops there
  // Read only after the pause has settled, since the body may finish a turn after Suspend returns.
  const int paused = t.Turns.load();
  Sleep(30);
  EXPECT_EQ(t.Turns.load(), paused);
  t.Resume();
  ASSERT_TRUE(WaitUntil([&] { return t.Turns.load() > paused; }));
}

TEST(TThread, DestroyingANeverStartedThreadReturnsAtOnce) {
  auto* t = new LoopThread(true);
  delete t;  // must neither hang nor run the body
  SUCCEED();
}

class Throwing : public TThread {
 public:
  explicit Throwing(bool Std) : TThread(true), std_(Std) {}
  // No Terminate is needed, because Execute ends at once by throwing.
  ~Throwing() override { WaitFor(); }

 protected:
  void Execute() override {
    if (std_) throw std::runtime_error("boom");
    // An int has no common base with std::exception, so a handler for std::exception alone would
    // let it escape the worker.
    throw 7;
  }

 private:
  bool std_;
};

TEST(TThread, ErrorsOfAnyKindStayOnTheWorkerAndAreKept) {
  for (bool std_error : {true, false}) {
    Throwing t(std_error);
    t.Resume();
    // WaitFor returns normally even though the body threw; the error is only seen through
    // FatalException.
    t.WaitFor();
    ASSERT_TRUE(t.FatalException() != nullptr);
    if (std_error) {
      EXPECT_THROW(std::rethrow_exception(t.FatalException()), std::runtime_error);
    } else {
      EXPECT_THROW(std::rethrow_exception(t.FatalException()), int);
    }
  }
}

TEST(TThread, OnTerminateRunsAfterExecuteOnTheWorker) {
  LoopThread t(true);
  std::atomic<uint32_t> where{0};
  // Set before Resume so that the handler is in place however soon the body ends.
  t.SetOnTerminate([&](TObject* Sender) {
    EXPECT_EQ(Sender, &t);
    where = CurrentThreadId();
  });
  t.Resume();
  t.Terminate();
  t.WaitFor();
  EXPECT_EQ(where.load(), t.ThreadID());
  EXPECT_NE(where.load(), CurrentThreadId());
}

TEST(TCriticalSection, IsReentrantAndExcludesOtherThreads) {
  TCriticalSection cs;
  cs.Enter();
  cs.Enter();
  std::atomic<bool> other_got_it{false};
  // The attempt needs a second thread, because the owner would be let in again.
  std::thread other([&] { other_got_it = cs.TryEnter(); });
  other.join();
  EXPECT_FALSE(other_got_it);
  cs.Leave();
  cs.Leave();
  std::thread again([&] {
    other_got_it = cs.TryEnter();
    // The thread that entered must also leave, so the lock is given back before this thread ends.
    if (other_got_it) cs.Leave();
  });
  again.join();
  EXPECT_TRUE(other_got_it);
}

class Counted : public TInterfacedObject {
 public:
  explicit Counted(bool* Gone) : gone_(Gone) {}
  ~Counted() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST(TInterfacedObject, CountsFromZeroAndFreesItselfAtTheLastRelease) {
  bool gone = false;
  auto* obj = new Counted(&gone);
  // A new object has no reference. QueryInterface adds the first, _AddRef makes it 2, and the two
  // releases bring it to 1 and then 0. The last one deletes the object, so from there only the
  // flag may be read.
  EXPECT_EQ(obj->RefCount(), 0);
  void* intf = nullptr;
  ASSERT_EQ(obj->QueryInterface(IID_IInterface, &intf), S_OK);
  EXPECT_EQ(intf, static_cast<IInterface*>(obj));
  EXPECT_EQ(obj->_AddRef(), 2);
  EXPECT_EQ(obj->_Release(), 1);
  EXPECT_FALSE(gone);
  EXPECT_EQ(obj->_Release(), 0);
  EXPECT_TRUE(gone);
}

TEST(TInterfacedObject, UnknownInterfaceGivesNoInterfaceAndNoReference) {
  bool gone = false;
  // This object lives on the stack, so its count must not be brought back to zero by _Release,
  // which would delete it.
  Counted obj(&gone);
  // Starts non-null so that the null seen afterwards must come from the call.
  void* intf = &obj;
  EXPECT_EQ(obj.QueryInterface(TGUID{1, 2, 3, {}}, &intf), E_NOINTERFACE);
  EXPECT_EQ(intf, nullptr);
  EXPECT_EQ(obj.RefCount(), 0);
}

TEST(TInterfacedObject, CountChangesAtomically) {
  bool gone = false;
  Counted obj(&gone);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 10000; ++j) obj._AddRef();
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 10000 calls; an update lost between threads would leave the count lower.
  EXPECT_EQ(obj.RefCount(), 40000);
}

// Each thread gets its own object, made on first use and deleted when the thread ends.
struct PerThread {
  static inline std::atomic<int> Alive{0};
  static inline std::atomic<int> Made{0};
  int Uses = 0;
  PerThread() {
    ++Alive;
    ++Made;
  }
  ~PerThread() { --Alive; }
};

TEST(ThreadOwned, OneObjectPerThreadThatGoesWithTheThread) {
  // Allocated once and never deleted, so the slot outlives every thread that uses it.
  static auto& slot = *new ThreadOwned<PerThread>;
  // Made only grows, so the checks compare against its value at the start.
  const int madeBefore = PerThread::Made.load();
  std::atomic<bool> sameTwice{true};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      PerThread& first = slot.Get();
      ++first.Uses;
      // A count of 1 shows that no other thread has used this object.
      if (&slot.Get() != &first || slot.Get().Uses != 1) sameTwice = false;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(sameTwice);
  EXPECT_EQ(PerThread::Made.load() - madeBefore, 8);
  EXPECT_EQ(PerThread::Alive.load(), 0);  // all deleted at their threads' ends
  // A thread that never asks makes none.
  std::thread([] {}).join();
  EXPECT_EQ(PerThread::Made.load() - madeBefore, 8);
}

}  // namespace
