/*
 * Tests a worker thread that takes objects from a queue, processes them one by one and frees them.
 * TRecorder turns the callbacks, the processing and the end of the work into text lines in a
 * Record, and TItem adds a line when it is freed, so a test can compare the whole sequence across
 * threads. The usual path is to add objects, call WaitForFinished and read the record. Where the
 * order or the count left matters, the queue is locked while it is filled. The Record is declared
 * before the worker because the worker and its items write to it until they are destroyed.
 */
#include "zuvedazaro/threads/objlistthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/childprocess.h"
#include "threads/tracecapture.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/win/window/window.h"

namespace {

using zuv::kelClasses::TObjListOpThread;
using zuv::rtl::TObject;
using zuv::test::WaitUntil;

// What happened, in order, on any thread.
struct Record {
  std::mutex Lock;
  std::vector<std::string> Events;
  void Note(const std::string& E) {
    std::lock_guard guard(Lock);
    Events.push_back(E);
  }
  std::vector<std::string> Get() {
    // Returns a copy made under the lock, so the caller can go through it while the worker goes on
    // noting events.
    std::lock_guard guard(Lock);
    return Events;
  }
};

class TItem : public TObject {
 public:
  TItem(Record& R, std::string Name) : record_(R), name_(std::move(Name)) {}
  ~TItem() override { record_.Note("free " + name_); }
  const std::string& Name() const { return name_; }

 private:
  Record& record_;
  std::string name_;
};

enum class Work { Note, Fail, BusyUntilTerminated };

// The descendant's rule: Shutdown() first in the destructor.
class TRecorder : public TObjListOpThread {
 public:
  // The handlers are set here, while the thread is still suspended, so the worker cannot meet an
  // object before they are in place.
  TRecorder(Record& R, Work W = Work::Note) : record_(R), work_(W) {
    SetOnBeforeProcessObj([this](TObject* Sender, TObject* Obj, int32_t Index, int32_t Left) {
      record_.Note("before " + static_cast<TItem*>(Obj)->Name() + " " + std::to_string(Index) +
                   " " + std::to_string(Left) + (Sender == this ? "" : " (other sender)"));
    });
    SetOnBeforeFinish([this](TObject* Sender) {
      record_.Note(Sender == this ? "finish" : "finish (other sender)");
    });
  }
  // Stops the worker while record_, work_ and this class's ProcessObject still exist. Left to the
  // base destructor, the worker could call into a part of the object that is already destroyed.
  ~TRecorder() override { Shutdown(); }

  // The lock is re-entrant, so the thread that holds the queue can still call AddObject while the
  // worker is kept out. Each call needs a ReleaseQueue from the same thread.
  void HoldQueue() { Queue()->LockList(); }
  void ReleaseQueue() { Queue()->UnlockList(); }

 protected:
  void ProcessObject(TObject* Obj, int32_t Index, int32_t LeftCount) override {
    // The reference stays valid through this method because the item is freed only after
    // ProcessObject has returned or thrown.
    const std::string& name = static_cast<TItem*>(Obj)->Name();
    record_.Note("process " + name + " " + std::to_string(Index) + " " + std::to_string(LeftCount));
    if (work_ == Work::Fail && name == "bad") throw zuv::rtl::Exception("cannot do " + name);
    if (work_ == Work::BusyUntilTerminated) {
      while (!Terminated()) zuv::rtl::Sleep(1);
    }
  }

 private:
  Record& record_;
  Work work_;
};

using Events = std::vector<std::string>;

TEST(ObjListOpThread, FinishingWithNothingQueuedCallsOnBeforeFinishOnce) {
  Record r;
  TRecorder t(r);
  EXPECT_TRUE(t.Suspended());  // created suspended
  // No call here resumes the suspended thread, so the wait itself must bring it to its end.
  EXPECT_TRUE(t.WaitForFinished(false));
  EXPECT_TRUE(t.Finished());
  EXPECT_FALSE(t.Error());
  EXPECT_EQ(r.Get(), Events{"finish"});
  EXPECT_EQ(t.PollInterval(), 50);
}

TEST(ObjListOpThread, ObjectsQueuedTogetherAreAnnouncedWithIndexAndCountLeft) {
  Record r;
  TRecorder t(r);
  t.HoldQueue();  // the worker cannot take anything until all three are queued
  auto* a = new TItem(r, "a");
  t.AddObject(a);
  t.AddObject(new TItem(r, "b"));
  t.AddObject(a);  // already queued: not queued twice
  t.AddObject(new TItem(r, "c"));
  t.ReleaseQueue();
  EXPECT_TRUE(t.WaitForFinished(false));
  // The index counts the objects taken so far, and the second number is how many remain queued
  // after this one was taken. With three queued, a gets 0 2, b gets 1 1 and c gets 2 0.
  EXPECT_EQ(r.Get(),
            (Events{"before a 0 2", "process a 0 2", "free a", "before b 1 1", "process b 1 1",
                    "free b", "before c 2 0", "process c 2 0", "free c", "finish"}));
}

TEST(ObjListOpThread, TheWorkerPollsForObjectsAddedLater) {
  Record r;
  TRecorder t(r);
  t.AddObject(new TItem(r, "first"));
  // Three events, before, process and free, mean that the first object is completely done and the
  // queue is empty.
  ASSERT_TRUE(WaitUntil([&] { return r.Get().size() == 3; }));
  // At a poll interval of 50 ms, this covers about two rounds that find nothing. The worker must
  // neither finish on them nor restart its index, so the second object gets index 1.
  zuv::rtl::Sleep(120);  // a few empty polls
  t.AddObject(new TItem(r, "second"));
  EXPECT_TRUE(t.WaitForFinished(false));
  EXPECT_EQ(r.Get(), (Events{"before first 0 0", "process first 0 0", "free first",
                             "before second 1 0", "process second 1 0", "free second", "finish"}));
}

// Two producers racing the worker, across the batches that wake it: every object is processed
// once, each producer's objects in the order it added them, and a re-added object that is
// still queued is dropped.
TEST(ObjListOpThread, ManyObjectsFromTwoProducersArriveOnceInOrder) {
  Record r;
  TRecorder t(r);
  constexpr int kEach = 300;
  t.HoldQueue();
  auto* held = new TItem(r, "held");
  t.AddObject(held);
  t.AddObject(held);
  EXPECT_EQ(t.QueuedCount(), 1);
  t.ReleaseQueue();
  auto produce = [&](char Who) {
    for (int i = 0; i < kEach; ++i) {
      std::string name(1, Who);
      name += std::to_string(i);
      t.AddObject(new TItem(r, name));
      // Pauses at i = 0, 97, 194 and 291, so that the worker can empty the queue and go idle
      // between bursts.
      if (i % 97 == 0) zuv::rtl::Sleep(2);
    }
  };
  std::thread p1(produce, 'x'), p2(produce, 'y');
  p1.join();
  p2.join();
  EXPECT_TRUE(t.WaitForFinished(false));
  EXPECT_EQ(t.QueuedCount(), 0);
  // The events of x and y may mix in any way, so each producer has its own counter, and only the
  // order within one producer is checked.
  int next_x = 0, next_y = 0, processed = 0;
  for (const std::string& e : r.Get()) {
    if (e.rfind("process ", 0) != 0) continue;
    ++processed;
    // The name starts after the 8 characters of the prefix and runs to the next space. In "process
    // x12 5 0" that space is at 11, so 11 - 8 = 3 characters give "x12".
    const std::string name = e.substr(8, e.find(' ', 8) - 8);
    if (name[0] == 'x') {
      EXPECT_EQ(name.substr(1), std::to_string(next_x++));
    } else if (name[0] == 'y') {
      EXPECT_EQ(name.substr(1), std::to_string(next_y++));
    }
  }
  // 300 objects from each producer and the held one make 601. A held object queued twice would
  // give 602.
  EXPECT_EQ(processed, 2 * kEach + 1);
  EXPECT_EQ(next_x, kEach);
  EXPECT_EQ(next_y, kEach);
}

// The duplicate check over a large queue that the worker empties meanwhile: every object that
// is still queued is refused a second time, and each is processed once.
TEST(ObjListOpThread, ManyDuplicatesAreRefusedWhileQueued) {
  Record r;
  TRecorder t(r);
  std::vector<TItem*> items;
  t.HoldQueue();
  for (int i = 0; i < 2000; ++i) {
    std::string name = "d";
    name += std::to_string(i);
    items.push_back(new TItem(r, name));
    t.AddObject(items.back());
    // The index i / 2 is never above i, so the object already exists, and the held queue still
    // contains it. At i = 6, for example, items[3] is offered again.
    if (i % 3 == 0) t.AddObject(items[static_cast<size_t>(i / 2)]);
  }
  // These pointers may be used only while the queue is held. Once it is released, the worker frees
  // the items, and the vector keeps dangling addresses.
  for (int i = 0; i < 2000; i += 7) t.AddObject(items[static_cast<size_t>(i)]);
  EXPECT_EQ(t.QueuedCount(), 2000);
  t.ReleaseQueue();
  EXPECT_TRUE(t.WaitForFinished(false));
  int processed = 0;
  for (const std::string& e : r.Get()) processed += e.rfind("process ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(processed, 2000);
}

TEST(ObjListOpThread, AnErrorStopsTheWorkAndQueuedObjectsAreFreedAtDestruction) {
  zuv::test::TraceCapture trace;
  Record r;
  {
    // The inner scope destroys the worker before the full record is compared, because "never" is
    // freed only by that destruction.
    TRecorder t(r, Work::Fail);
    t.HoldQueue();
    t.AddObject(new TItem(r, "good"));
    t.AddObject(new TItem(r, "bad"));
    t.AddObject(new TItem(r, "never"));
    t.ReleaseQueue();
    EXPECT_FALSE(t.WaitForFinished(false));
    EXPECT_TRUE(t.Error());
    EXPECT_FALSE(t.Finished());
    EXPECT_EQ(r.Get().back(), "free bad");  // the failing object is freed at once
  }
  // After the error there is no "finish" line, and "never" has no before or process line: it is
  // freed without being worked on.
  EXPECT_EQ(r.Get(), (Events{"before good 0 2", "process good 0 2", "free good", "before bad 1 1",
                             "process bad 1 1", "free bad", "free never"}));
  EXPECT_EQ(trace.WaitFor(1), std::vector<std::u16string>{u"Thread Error: cannot do bad"});
}

TEST(ObjListOpThread, DeletingABusyWorkerFreesTheRestUnprocessed) {
  Record r;
  auto* t = new TRecorder(r, Work::BusyUntilTerminated);
  t->AddObject(new TItem(r, "busy"));
  // Two events mean that the item was announced and its processing has begun. The third, its free,
  // cannot come until the thread is told to terminate, so x and y are surely still queued at the
  // delete.
  ASSERT_TRUE(WaitUntil([&] { return r.Get().size() == 2; }));  // inside ProcessObject
  t->AddObject(new TItem(r, "x"));
  t->AddObject(new TItem(r, "y"));
  delete t;
  EXPECT_EQ(r.Get(),
            (Events{"before busy 0 0", "process busy 0 0", "free busy", "free x", "free y"}));
}

TEST(ObjListOpThread, ObjectsAddedAfterTheEndAreOnlyFreed) {
  Record r;
  {
    TRecorder t(r);
    EXPECT_TRUE(t.WaitForFinished(false));
    t.AddObject(new TItem(r, "late"));
    // A second wait returns at once with the same result. The late object stays in the queue until
    // the destructor frees it, which is why the record is compared after the scope.
    EXPECT_TRUE(t.WaitForFinished(false));  // still finished; nothing more is processed
  }
  EXPECT_EQ(r.Get(), (Events{"finish", "free late"}));
}

// A window of the waiting thread that the worker sends to: the wait only ends when the waiter
// lets its messages through.
zuv::win::LRESULT AnswerProc(zuv::win::HWND H, zuv::win::UINT Msg, zuv::win::WPARAM W,
                             zuv::win::LPARAM L) {
  // The value 99 can reach the sender only if this procedure ran, since it is the reply to
  // WM_USER.
  if (Msg == zuv::win::WM_USER) return 99;
  return zuv::win::DefWindowProcA(H, Msg, W, L);
}

TEST(ObjListOpThread, WaitingWithMessagesLetsTheWorkerTalkToTheWaiter) {
  namespace win = zuv::win;
  win::WNDCLASSA wc;
  wc.lpfnWndProc = &AnswerProc;
  wc.lpszClassName = "ZuvObjListWaiter";
  ASSERT_NE(win::RegisterClassA(&wc), 0);
  const win::HWND h =
      win::CreateWindowExA(0, "ZuvObjListWaiter", "", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  ASSERT_NE(h, 0);
  Record r;
  std::atomic<win::LRESULT> answer{0};
  {
    TRecorder t(r);
    // This replaces the handler that TRecorder set in its constructor, so no "before" line is
    // noted in this test.
    t.SetOnBeforeProcessObj([&](TObject*, TObject*, int32_t, int32_t) {
      // The window belongs to the test's thread, so the worker blocks here until that thread
      // handles the message. If the waiter did not let messages in, each would wait for the other.
      answer = win::SendMessageA(h, win::WM_USER, 0, 0);
    });
    t.AddObject(new TItem(r, "talk"));
    EXPECT_TRUE(t.WaitForFinished(true));
  }
  EXPECT_EQ(answer.load(), 99);
  // The worker is already destroyed at the end of the scope above, so no message can still be on
  // its way to this window.
  win::DestroyWindow(h);
}

TEST(ObjListOpThread, TheConstructorIsReachableThroughTheClass) {
  for (zuv::rtl::TClass cls : {zuv::rtl::ClassOf<TObjListOpThread>(),
                               zuv::rtl::ClassOf<zuv::kelClasses::TStreamListToFile>()}) {
    // The object is made from a class value known only at run time, so ClassType must give back
    // that class and not a common base.
    TObject* obj = cls->Create();
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->ClassType(), cls);
    // The cast holds because both classes in the loop are TObjListOpThread or derive from it. The
    // stream writer has no file name here, which does no harm as nothing is queued.
    EXPECT_TRUE(static_cast<TObjListOpThread*>(obj)->WaitForFinished(false));
    obj->Free();
  }
}

}  // namespace
