/*
 * Checks a locked, owning object list through its public operations. Each test passes objects to
 * the list and reads the shared freed_ record to see which were freed and in what order. The
 * contents are looked at through the inner list that LockList returns, and each such look is
 * paired with an UnlockList. Further tests check that a failed call leaves the lock free, that one
 * thread may take the lock twice, and that parallel adds and deletes keep the count right.
 */
#include "zuvedazaro/threads/objectlist.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "zuvedazaro/platform/rtl/exceptions.h"

namespace {

using zuv::kelClasses::TThreadObjectList;
using zuv::rtl::TObject;

// Objects that write their name into a shared record when they are freed.
class TNoted : public TObject {
 public:
  TNoted(std::vector<std::string>& Freed, std::string Name)
      : freed_(Freed), name_(std::move(Name)) {}
  ~TNoted() override { freed_.push_back(name_); }

 private:
  std::vector<std::string>& freed_;
  std::string name_;
};

// True when another thread can take the list's lock at once (nobody holds it).
bool LockIsFree(TThreadObjectList& List) {
  // The attempt needs its own thread: the lock is re-entrant, so the calling thread would get it
  // even while holding it itself.
  std::atomic<bool> took{false};
  std::thread t([&] {
    List.LockList();
    took = true;
    List.UnlockList();
  });
  t.join();
  return took.load();
}

class ThreadObjectList : public ::testing::Test {
 protected:
  TNoted* Make(const std::string& Name) { return new TNoted(freed_, Name); }
  std::vector<std::string> freed_;
};

TEST_F(ThreadObjectList, DeleteAndRemoveFreeOnlyWhatTheyTake) {
  TThreadObjectList list;
  TNoted* a = Make("a");
  list.Add(a);
  list.Delete(0);
  EXPECT_EQ(freed_, std::vector<std::string>{"a"});
  EXPECT_EQ(list.LockList()->Count(), 0);
  list.UnlockList();

  TNoted* b = Make("b");
  TNoted stranger(freed_, "stranger");
  list.Add(b);
  // Remove must compare pointers and free nothing on a miss. stranger lives on the stack, so
  // freeing it here would be an error, and its own note comes only at the end of the test.
  list.Remove(&stranger);  // not in the list: nothing happens
  EXPECT_EQ(freed_.size(), 1u);
  list.Remove(b);
  EXPECT_EQ(freed_, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ThreadObjectList, InsertExchangeAndClearLastFirst) {
  TThreadObjectList list;
  list.Add(Make("x"));
  list.Insert(0, Make("w"));
  list.Add(nullptr);  // nil is allowed
  list.Add(Make("z"));
  // The list is w, x, nil, z before this and w, x, z, nil after it. Clear then goes from the end:
  // nil leaves no note, and z, x, w follow.
  list.Exchange(2, 3);
  auto* inner = list.LockList();
  ASSERT_EQ(inner->Count(), 4);
  EXPECT_EQ(inner->Items(3), nullptr);
  list.UnlockList();
  EXPECT_TRUE(freed_.empty());
  list.Clear();
  EXPECT_EQ(freed_, (std::vector<std::string>{"z", "x", "w"}));
}

TEST_F(ThreadObjectList, IndexErrorsLeaveTheListAndReleaseTheLock) {
  TThreadObjectList list;
  list.Add(Make("only"));
  // With one object, Insert accepts index 0 or 1, while Delete and Exchange accept only 0, so each
  // of these three calls is just out of range.
  EXPECT_THROW(list.Insert(2, nullptr), zuv::rtl::EListError);
  EXPECT_THROW(list.Delete(1), zuv::rtl::EListError);
  EXPECT_THROW(list.Exchange(0, -1), zuv::rtl::EListError);
  EXPECT_TRUE(LockIsFree(list));
  EXPECT_EQ(list.LockList()->Count(), 1);
  list.UnlockList();
  EXPECT_TRUE(freed_.empty());
}

TEST_F(ThreadObjectList, FreeingTheListFreesEveryObjectOnce) {
  {
    TThreadObjectList list;
    for (const char* n : {"1", "2", "3"}) list.Add(Make(n));
  }
  EXPECT_EQ(freed_, (std::vector<std::string>{"3", "2", "1"}));
}

TEST_F(ThreadObjectList, TheLockIsReentrant) {
  TThreadObjectList list;
  list.LockList();
  list.LockList();
  list.Add(Make("inside"));  // the holder may use the list's own operations
  list.UnlockList();
  // One level is still held: another thread waits for the last UnlockList.
  std::atomic<bool> took{false};
  std::thread other([&] {
    list.LockList();
    took = true;
    list.UnlockList();
  });
  // Gives the other thread time to reach LockList. It must still be blocked there, since only one
  // of the two levels has been released.
  zuv::rtl::Sleep(30);
  EXPECT_FALSE(took.load());
  list.UnlockList();
  other.join();
  EXPECT_TRUE(took.load());
}

TEST(ThreadObjectListConcurrency, OperationsFromManyThreadsAreSerialised) {
  TThreadObjectList list;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        list.Add(new TObject());
        // Each thread has added two objects for each one it deletes, so index 0 exists whatever
        // the others do. A thread leaves 2000 - 1000 = 1000 objects, and four threads leave 4000.
        if (i % 2 == 1) list.Delete(0);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(list.LockList()->Count(), 4000);
  list.UnlockList();
}

// A list class of the application's own.
class TMarkedList : public zuv::rtl::TObjectList {
  ZUV_CLASS(TMarkedList, zuv::rtl::TObjectList)
};

TEST(ThreadObjectListClass, MakesTheGivenListClassOwningAndRefusesOthers) {
  TThreadObjectList list(zuv::rtl::ClassOf<TMarkedList>());
  auto* inner = list.LockList();
  EXPECT_EQ(inner->ClassName(), "TMarkedList");
  EXPECT_TRUE(inner->OwnsObjects());
  list.UnlockList();
  // The constructor itself throws, so there is no list to unlock or free afterwards.
  EXPECT_THROW(TThreadObjectList(zuv::rtl::ClassOf<zuv::rtl::TList>()), zuv::rtl::EListError);
}

}  // namespace
