/*
 * Exercises the pointer lists, the owning object list, the locked list and assignment between
 * persistent objects, checking results, error messages and who frees what. Plain lists hold bare
 * pointers, so P turns small integers into items, and the sort callbacks cast them back instead of
 * dereferencing them. Tracked and NotifyingList write to logs, so the tests can compare the order
 * of frees and notifications as well as the final contents.
 */
#include "zuvedazaro/platform/rtl/classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "data/sort_support.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "support/raises.h"

namespace zuv::rtl {
namespace {

using test::MessageOf;

void* P(intptr_t V) { return reinterpret_cast<void*>(V); }

// Records its destruction in a shared log, so the order of frees can be checked.
class Tracked : public TObject {
 public:
  // The log is borrowed and is written by the destructor, so it must outlive the object; the tests
  // declare it before the lists and objects that use it.
  Tracked(std::vector<int>* Log, int Id) : log_(Log), id_(Id) {}
  ~Tracked() override { log_->push_back(id_); }

 private:
  std::vector<int>* log_;
  int id_;
};

// A list that records its notifications.
class NotifyingList : public TList {
 public:
  std::vector<std::pair<void*, TListNotification>> events;

 protected:
  void Notify(void* Ptr, TListNotification Action) override { events.emplace_back(Ptr, Action); }
};

TEST(Persistent, AssignWithoutSupportRaisesWithBothClassNames) {
  TPersistent a;
  TStringList b;
  // The source is named first and the target second, and a null source appears as "nil".
  EXPECT_EQ(MessageOf<EConvertError>([&] { b.Assign(&a); }),
            "Cannot assign a TPersistent to a TStringList");
  EXPECT_EQ(MessageOf<EConvertError>([&] { a.Assign(&b); }),
            "Cannot assign a TStringList to a TPersistent");
  EXPECT_EQ(MessageOf<EConvertError>([&] { a.Assign(nullptr); }),
            "Cannot assign a nil to a TPersistent");
}

TEST(List, IndexErrorsCarryTheIndex) {
  TList list;
  list.Add(P(1));
  list.Add(P(2));
  // With two items the valid indexes are 0 and 1, but Insert also accepts 2, the end, so 3 is the
  // first it refuses. Exchange(9, 7) has two bad indexes and reports the first. A capacity of 1 is
  // refused because it is below the count.
  struct Case {
    std::function<void()> call;
    const char* want;
  } cases[] = {
      {[&] { list.Get(2); }, "List index out of bounds (2)"},
      {[&] { list.Get(-1); }, "List index out of bounds (-1)"},
      {[&] { list.Put(5, nullptr); }, "List index out of bounds (5)"},
      {[&] { list.Insert(3, nullptr); }, "List index out of bounds (3)"},
      {[&] { list.Delete(2); }, "List index out of bounds (2)"},
      {[&] { list.Exchange(0, 7); }, "List index out of bounds (7)"},
      {[&] { list.Exchange(9, 7); }, "List index out of bounds (9)"},
      {[&] { list.Move(0, 2); }, "List index out of bounds (2)"},
      {[&] { list.SetCount(-1); }, "List count out of bounds (-1)"},
      {[&] { list.SetCapacity(1); }, "List capacity out of bounds (1)"},
  };
  for (const Case& c : cases) EXPECT_EQ(MessageOf<EListError>(c.call), c.want);
  // The refused calls must leave the list as it was.
  EXPECT_EQ(list.Count(), 2);
  TList empty;
  EXPECT_EQ(MessageOf<EListError>([&] { empty.First(); }), "List index out of bounds (0)");
  // Last asks for index Count - 1, which is -1 in an empty list.
  EXPECT_EQ(MessageOf<EListError>([&] { empty.Last(); }), "List index out of bounds (-1)");
}

TEST(List, EditingOperationsKeepOrder) {
  TList list;
  for (intptr_t i = 1; i <= 4; ++i) list.Add(P(i));
  list.Insert(0, P(9));             // 9 1 2 3 4
  list.Insert(list.Count(), P(8));  // 9 1 2 3 4 8
  list.Move(0, 3);                  // 1 2 3 9 4 8
  list.Exchange(0, 5);              // 8 2 3 9 4 1
  // Remove returns the index the item had, or -1 when the item isn't there.
  EXPECT_EQ(list.Remove(P(3)), 2);  // 8 2 9 4 1
  EXPECT_EQ(list.Remove(P(77)), -1);
  EXPECT_EQ(list.Extract(P(9)), P(9));  // 8 2 4 1
  EXPECT_EQ(list.Extract(P(9)), nullptr);
  std::vector<void*> got(list.List(), list.List() + list.Count());
  EXPECT_EQ(got, (std::vector<void*>{P(8), P(2), P(4), P(1)}));
  // The count grows from 4 to 6 and the new slots hold null. Put then fills slot 4, so Pack has
  // one null to drop and five items stay.
  list.SetCount(6);
  EXPECT_EQ(list.Items(5), nullptr);
  list.Put(4, P(5));
  list.Pack();
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.Last(), P(5));
  list.Sort([](void* a, void* b) {
    auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
    // Comparing instead of subtracting keeps the sign right, since a pointer-sized difference may
    // not fit the int result.
    return x < y ? -1 : x > y ? 1 : 0;
  });
  got.assign(list.List(), list.List() + list.Count());
  EXPECT_EQ(got, (std::vector<void*>{P(1), P(2), P(4), P(5), P(8)}));
}

TEST(List, NotificationsForAddDeleteExtractAndPut) {
  NotifyingList list;
  list.Add(P(1));
  list.Add(nullptr);  // no notification for null
  // The slot held null, so only the new item is notified and there is no deletion event.
  list.Put(1, P(2));
  list.Put(1, P(2));  // same item: nothing
  // Extract reports lnExtracted in place of lnDeleted, which lets an owning list tell the two
  // apart.
  list.Extract(P(1));
  list.Add(P(3));
  list.Clear();  // last first
  using E = std::pair<void*, TListNotification>;
  EXPECT_EQ(list.events, (std::vector<E>{{P(1), lnAdded},
                                         {P(2), lnAdded},
                                         {P(1), lnExtracted},
                                         {P(3), lnAdded},
                                         {P(3), lnDeleted},
                                         {P(2), lnDeleted}}));
  // Clear gives up the storage as well as the items.
  EXPECT_EQ(list.Capacity(), 0);
}

TEST(List, SortMatchesAReferenceOrderOnManyShapes) {
  for (int n : {0, 1, 2, 3, 10, 257}) {
    for (int shape = 0; shape < 4; ++shape) {
      TList list;
      std::vector<intptr_t> want;
      for (int i = 0; i < n; ++i) {
        // Shape 0 rises, shape 1 falls, shape 2 repeats at most 13 values (0, 2, 4, 6 and so on,
        // then 1), and shape 3 is all fives. Runs of equal items are where a partition loop can
        // overrun or stop making progress.
        intptr_t v = shape == 0 ? i : shape == 1 ? n - i : shape == 2 ? (i * 7919) % 13 : 5;
        list.Add(P(v));
        want.push_back(v);
      }
      std::sort(want.begin(), want.end());
      list.Sort([](void* a, void* b) {
        auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
        return x < y ? -1 : x > y ? 1 : 0;
      });
      std::vector<intptr_t> got;
      for (int i = 0; i < list.Count(); ++i) got.push_back(reinterpret_cast<intptr_t>(list.Get(i)));
      EXPECT_EQ(got, want) << n << " " << shape;
    }
  }
}

// The order that drives a middle-pivot sort to one element a pass would need thousands of
// levels of plain recursion; both list sorts must finish it on a 128 KiB stack.
TEST(List, WorstOrderSortsNeedLittleStack) {
  const int32_t n = 8000;
  // The sequence arranges the numbers 0 to 7999, so after sorting, item i must equal i.
  const std::vector<int32_t> killer = test::MiddlePivotKiller(n);
  TList list;
  TStringList strings;
  char key[16];
  for (int32_t v : killer) {
    list.Add(P(v));
    // Padding to six digits makes text order equal number order; without it "10" would sort before
    // "9".
    std::snprintf(key, sizeof key, "%06d", v);
    strings.Add(key);
  }
  // Only the sorts run on the small stack; filling and checking the lists stay outside it.
  test::RunWithStack(128 * 1024, [&] {
    list.Sort([](void* a, void* b) {
      auto x = reinterpret_cast<intptr_t>(a), y = reinterpret_cast<intptr_t>(b);
      return x < y ? -1 : x > y ? 1 : 0;
    });
    // This callback receives the list and two indexes, not the strings themselves.
    strings.CustomSort([](TStringList* L, int32_t A, int32_t B) {
      return L->Strings(A).compare(L->Strings(B));
    });
  });
  for (int32_t i = 0; i < n; ++i) {
    ASSERT_EQ(reinterpret_cast<intptr_t>(list.Get(i)), i);
    std::snprintf(key, sizeof key, "%06d", i);
    ASSERT_EQ(strings.Strings(i), key);
  }
}

TEST(ObjectList, FreesOwnedObjectsOnDeleteRemoveClearAndDestruction) {
  std::vector<int> log;
  {
    // The inner scope ends the list's life while the log still exists, so the frees made by its
    // destructor can be checked.
    TObjectList list;
    for (int i = 1; i <= 6; ++i) list.Add(new Tracked(&log, i));
    list.Add(nullptr);
    list.Delete(0);                                    // frees 1
    EXPECT_EQ(list.Remove(list.Items(0)), 0);          // frees 2
    // The list holds 3 4 5 6 and null here, so the null is found at index 4.
    EXPECT_EQ(list.Remove(nullptr), 4);                // null: nothing to free
    list.Exchange(0, 1);                               // frees nothing
    // The exchange left 4 in front. Extract hands ownership to the caller, so the test must delete
    // the object itself.
    TObject* extracted = list.Extract(list.Items(0));  // 4 comes out alive
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
    delete extracted;  // 4
    list.Clear();      // 3 5 6 are left: freed last first
    EXPECT_EQ(log, (std::vector<int>{1, 2, 4, 6, 5, 3}));
    list.Add(new Tracked(&log, 7));
    list.Insert(0, new Tracked(&log, 8));
  }  // destruction frees 7 then 8
  EXPECT_EQ(log, (std::vector<int>{1, 2, 4, 6, 5, 3, 7, 8}));
}

TEST(ObjectList, NotOwningFreesNothingAndPutFreesTheReplaced) {
  std::vector<int> log;
  // This object lives on the stack, so a list that tried to free it would be an error; false makes
  // the list leave its items alone.
  Tracked keep(&log, 1);
  {
    TObjectList list(false);
    list.Add(&keep);
    list.Delete(0);
  }
  EXPECT_TRUE(log.empty());
  TObjectList owning;
  owning.Add(new Tracked(&log, 2));
  // Replacing an item frees the old one at once. Object 3 stays in the list until the list itself
  // is destroyed.
  owning.SetItems(0, new Tracked(&log, 3));
  EXPECT_EQ(log, (std::vector<int>{2}));
  EXPECT_EQ(MessageOf<EListError>([&] { owning.Delete(1); }), "List index out of bounds (1)");
}

TEST(ThreadList, IgnoresDuplicatesByDefaultAndLocksRecursively) {
  TThreadList list;
  list.Add(P(1));
  list.Add(P(1));
  list.SetDuplicates(dupAccept);
  list.Add(P(2));
  list.Add(P(2));
  list.SetDuplicates(dupError);
  // The first add of 0x1f succeeds and stays in the list; the second raises, with the pointer
  // shown in hexadecimal.
  EXPECT_EQ(MessageOf<EListError>([&] {
              list.Add(P(0x1f));
              list.Add(P(0x1f));
            }),
            "List does not allow duplicates ($01f)");
  TList* inner = list.LockList();
  TList* again = list.LockList();  // the same thread may lock twice
  EXPECT_EQ(inner, again);
  // The items are 1, 2, 2 and 0x1f: the second 1 was ignored and the second 0x1f refused.
  EXPECT_EQ(inner->Count(), 4);
  // Remove takes out one of the two equal items, so the count drops by one.
  list.Remove(P(2));  // also under the held lock
  EXPECT_EQ(inner->Count(), 3);
  // Two locks need two unlocks; after just one, other threads would still be shut out.
  list.UnlockList();
  list.UnlockList();
  list.Clear();
  // LockList leaves the lock held after the expression, so the unlock that follows is required.
  EXPECT_EQ(list.LockList()->Count(), 0);
  list.UnlockList();
}

TEST(ThreadList, ConcurrentAddsLoseNothing) {
  TThreadList list;
  list.SetDuplicates(dupAccept);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&list, t] {
      // Thread 0 adds 1 to 500, thread 1 adds 1001 to 1500 and so on. No value is null or
      // repeated, so a total below 2000 means an add was lost.
      for (intptr_t i = 0; i < 500; ++i) list.Add(P(t * 1000 + i + 1));
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(list.LockList()->Count(), 2000);
  list.UnlockList();
}

}  // namespace
}  // namespace zuv::rtl
