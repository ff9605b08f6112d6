/*
 * Tests a thread base class that catches errors from its body and is stopped before it is
 * destroyed, and an interfaced object that is freed by hand and not by its last release. TWorker
 * runs one of four bodies and writes what happened into a Journal that outlives it, so the results
 * can be read after the thread object is gone. Its destructor calls Shutdown, which ends the body
 * and then runs SafeDestroy once. The later tests follow a reference count through single calls, a
 * refused Free and four parallel threads.
 */
#include "zuvedazaro/threads/safethread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/raises.h"
#include "support/childprocess.h"
#include "threads/tracecapture.h"
#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using zuv::kelClasses::TManualInterfacedObject;
using zuv::kelClasses::TSafeThread;
using zuv::test::WaitUntil;

// What a worker did, kept outside it so that it can be read after the thread object is gone.
struct Journal {
  // The fields are atomic because the worker writes them while the test's thread may be reading.
  std::atomic<int> Bodies{0};
  std::atomic<int> SafeDestroys{0};
  std::atomic<bool> SawTerminated{false};
  std::atomic<bool> BodyEnded{false};
  std::atomic<bool> PastThrow{false};
  // SafeDestroy ran after the body had ended, and the descendant's own member was still there.
  std::atomic<bool> DestroyedInOrder{false};
};

enum class Body { Loop, ThrowRtl, ThrowOther, Nothing };

// A descendant written by the rule of its base: the destructor calls Shutdown() first.
class TWorker : public TSafeThread {
 public:
  TWorker(bool Suspended, Body What, Journal& J)
      : TSafeThread(Suspended), what_(What), journal_(J), member_{1, 2, 3} {
    // Comes last, when what_, journal_ and member_ are set, so a body that starts from here finds
    // them ready.
    AfterConstruction();
  }
  ~TWorker() override { Shutdown(); }

 protected:
  void SafeExecute() override {
    ++journal_.Bodies;
    // The destructor of this local sets the flag on each way out of the body, including the two
    // throws, which skip the line after the switch.
    struct End {
      Journal& J;
      ~End() { J.BodyEnded = true; }
    } end{journal_};
    switch (what_) {
      case Body::Loop:
        while (!Terminated()) zuv::rtl::Sleep(1);
        journal_.SawTerminated = true;
        break;
      case Body::ThrowRtl:
        throw zuv::rtl::EConvertError("x");
      case Body::ThrowOther:
        throw std::runtime_error("not ours");
      case Body::Nothing:
        // Keeps the state at the moment the body runs. For a thread destroyed before it was ever
        // started, it must already be true.
        journal_.SawTerminated = Terminated();
        break;
    }
    journal_.PastThrow = true;
  }
  void SafeDestroy() override {
    ++journal_.SafeDestroys;
    // The vector still has its three elements only if SafeDestroy runs before the members of
    // TWorker are destroyed.
    journal_.DestroyedInOrder = journal_.BodyEnded.load() && member_.size() == 3;
  }

 private:
  Body what_;
  Journal& journal_;
  std::vector<int> member_;
};

TEST(SafeThread, AnErrorInTheBodyBecomesATraceText) {
  zuv::test::TraceCapture trace;
  Journal j;
  {
    TWorker w(false, Body::ThrowRtl, j);
    w.WaitFor();
    EXPECT_FALSE(w.Running());
    EXPECT_FALSE(j.PastThrow.load());  // the rest of the body did not run
    // The error was turned into a trace text on the way, so nothing is left for the thread to keep
    // as its fatal exception.
    EXPECT_EQ(w.FatalException(), nullptr);
  }
  EXPECT_EQ(trace.WaitFor(1), std::vector<std::u16string>{u"Thread Error: x"});
  EXPECT_EQ(j.SafeDestroys.load(), 1);
}

TEST(SafeThread, OtherErrorsPassToTheThreadButRunningEnds) {
  zuv::test::TraceCapture trace;
  Journal j;
  TWorker w(false, Body::ThrowOther, j);
  w.WaitFor();
  EXPECT_FALSE(w.Running());
  // std::runtime_error is not one of the library's own exceptions, so it is kept here and gives no
  // trace text.
  EXPECT_NE(w.FatalException(), nullptr);
  EXPECT_TRUE(trace.Texts().empty());
}

TEST(SafeThread, DestroyingANeverStartedThreadRunsItsBodyOnceAndReturns) {
  Journal j;
  delete new TWorker(true, Body::Nothing, j);
  EXPECT_EQ(j.Bodies.load(), 1);
  EXPECT_TRUE(j.SawTerminated.load());
  EXPECT_EQ(j.SafeDestroys.load(), 1);
  EXPECT_TRUE(j.DestroyedInOrder.load());
}

TEST(SafeThread, EveryWayOfDestroyingStopsFirstAndCallsSafeDestroyOnce) {
  for (int way = 0; way < 3; ++way) {
    Journal j;
    auto* w = new TWorker(false, Body::Loop, j);
    // Waits for the body to be under way, so that each of the three ways has to stop a thread that
    // is really looping.
    ASSERT_TRUE(WaitUntil([&] { return w->Running(); }));
    switch (way) {
      case 0:
        delete w;
        break;
      case 1:
        w->Free();
        break;
      case 2:
        w->Shutdown();
        EXPECT_TRUE(w->Finished());
        w->Shutdown();  // a second call does nothing
        delete w;
        break;
    }
    // The journal is read after w is gone, and the number of the way is added to a failure message
    // to tell the rounds apart.
    EXPECT_TRUE(j.SawTerminated.load()) << way;
    EXPECT_EQ(j.SafeDestroys.load(), 1) << way;
    EXPECT_TRUE(j.DestroyedInOrder.load()) << way;
  }
}

TEST(SafeThread, ASuspendedThreadIsNotRunning) {
  Journal j;
  TWorker w(false, Body::Loop, j);
  ASSERT_TRUE(WaitUntil([&] { return w.Running(); }));
  w.Suspend();
  EXPECT_FALSE(w.GetRunning());  // the body is still in progress
  EXPECT_FALSE(j.BodyEnded.load());
  // The body loops until it is terminated, so the thread must run again before the destructor of w
  // can bring it to an end.
  w.Resume();
  EXPECT_TRUE(w.GetRunning());
}

// A descendant that forgot Shutdown in its destructor and never ran: deleting it must not start
// a body whose object is already gone.
class TForgetful : public TSafeThread {
 public:
  TForgetful() : TSafeThread(true) {}

 protected:
  void SafeExecute() override {}
};

TEST(SafeThread, ADescendantWithoutShutdownThatNeverRanIsDeletedSafely) {
  delete new TForgetful();
  SUCCEED();
}

// ---------------------------------------------------------------------------------------

TEST(ManualInterfacedObject, LastReleaseKeepsItAlive) {
  auto* obj = new TManualInterfacedObject();
  EXPECT_EQ(obj->_AddRef(), 1);
  EXPECT_EQ(obj->_Release(), 0);
  EXPECT_EQ(obj->RefCount(), 0);
  obj->Free();  // alive until now, and freeing at 0 succeeds
}

TEST(ManualInterfacedObject, FreeingWhileReferencedFailsAndKeepsIt) {
  auto* obj = new TManualInterfacedObject();
  void* itf = nullptr;
  // A successful QueryInterface adds a reference for the caller, which takes the count from 0 to 1
  // and must be given back through _Release.
  ASSERT_EQ(obj->QueryInterface(zuv::rtl::IID_IInterface, &itf), zuv::rtl::S_OK);
  EXPECT_EQ(obj->RefCount(), 1);
  EXPECT_EQ(zuv::test::MessageOf<zuv::rtl::Exception>([&] { obj->Free(); }), "RefCount is nonzero");
  EXPECT_EQ(obj->RefCount(), 1);  // still there
  static_cast<zuv::rtl::IInterface*>(itf)->_Release();
  obj->Free();
}

TEST(ManualInterfacedObject, CountsAtomically) {
  TManualInterfacedObject obj;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 10000; ++i) {
        obj._AddRef();
        obj._Release();
        // Each round adds two references and drops one, so a thread leaves 10000 and four threads
        // leave 40000. A lost update would change the total.
        obj._AddRef();
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(obj.RefCount(), 40000);
  // Brings the count back to 0 before obj goes out of scope, as an object must not be destroyed
  // while it is referenced.
  for (int i = 0; i < 40000; ++i) obj._Release();
}

}  // namespace
