/*
 * Tests the quick sorts for integer arrays, callback-driven ranges and string lists. QuickSortObj
 * is given only indexes and two callbacks, so Record wraps an array in callbacks that log their
 * calls, and the log is held against a fixed sequence or against ReferenceSortObj, a plain
 * recursive version. Integer results are held against std::sort. The depth tests feed orders that
 * spoil the middle pivot, partly on a thread with a small stack. The string list tests share a
 * fixture that saves the locale and code page and puts them back.
 */
#include "zuvedazaro/data/sorting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "data/sort_support.h"
#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/lcid.h"
#include "zuvedazaro/platform/rtl/classes.h"

namespace zuv::kelfunction {
namespace {

using Call = std::tuple<char, int32_t, int32_t>;  // 'c'ompare or e'x'change, A, B

// The sort exactly as the algorithm reads: plain recursion, left part first.
void ReferenceSortObj(int32_t L, int32_t R, const TCompareObj& Compare,
                      const TExchangeObj& Exchange, bool Descending) {
  // Both bounds are inclusive. P is an index, not a copied value, because the callbacks are the
  // only access to the data; for 0..2 it starts at 1.
  int32_t I = L, J = R, P = (L + R) / 2;
  while (J >= I) {
    if (Descending) {
      while (Compare(I, P) > 0 && I < R) ++I;
      while (Compare(J, P) < 0 && J > L) --J;
    } else {
      while (Compare(I, P) < 0 && I < R) ++I;
      while (Compare(J, P) > 0 && J > L) --J;
    }
    // The scans may already have crossed, and then nothing is exchanged. Equal indexes still
    // enter, so that both move on and the loop can end.
    if (I <= J) {
      if (I != J) {
        // An exchange that touches the pivot carries it to the other index, so P has to follow.
        // With {3, 1, 2}, P = 1 and the pair (0, 1), P becomes 0, which is where the value 1
        // lands.
        if (I == P) {
          P = J;
        } else if (J == P) {
          P = I;
        }
        Exchange(I, J);
      }
      ++I;
      --J;
    }
  }
  // The loop ends with J below I, so the two remaining ranges do not overlap. A side with fewer
  // than two elements gets no call.
  if (J > L) ReferenceSortObj(L, J, Compare, Exchange, Descending);
  if (I < R) ReferenceSortObj(I, R, Compare, Exchange, Descending);
}

// Sorts Values with Sort, recording every callback.
template <class SortFn>
std::vector<Call> Record(std::vector<int32_t>& Values, bool Descending, SortFn Sort) {
  std::vector<Call> calls;
  // The upper bound is the last index, so an empty vector would pass 0 and -1, a range without
  // elements.
  Sort(
      0, static_cast<int32_t>(Values.size()) - 1,
      [&](int32_t A, int32_t B) {
        calls.emplace_back('c', A, B);
        const int32_t a = Values[static_cast<std::size_t>(A)];
        const int32_t b = Values[static_cast<std::size_t>(B)];
        // Comparing instead of subtracting keeps the sign right for values so far apart that their
        // difference would overflow.
        return a < b ? -1 : (a > b ? 1 : 0);
      },
      [&](int32_t A, int32_t B) {
        calls.emplace_back('x', A, B);
        std::swap(Values[static_cast<std::size_t>(A)], Values[static_cast<std::size_t>(B)]);
      },
      Descending);
  return calls;
}

TEST(QuickSortTest, SortsIntegerArrays) {
  // The last case holds both ends of the int32_t range. The smallest value is written as a
  // subtraction because 2147483648 does not fit a 32-bit int.
  const std::vector<std::vector<int32_t>> cases = {
      {}, {7}, {5, 3, 8, 1}, {4, 4, 4, 4}, {2, 1}, {-1, 2147483647, -2147483647 - 1, 0}};
  for (std::vector<int32_t> v : cases) {
    std::vector<int32_t> want = v;
    std::sort(want.begin(), want.end());
    QuickSort(v);
    EXPECT_EQ(v, want);
  }
  std::mt19937 rng(7);
  for (int n : {3, 17, 1000, 100000}) {
    std::vector<int32_t> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = static_cast<int32_t>(rng() % 50);  // many duplicates
    std::vector<int32_t> want = v;
    std::sort(want.begin(), want.end());
    QuickSort(v);
    EXPECT_EQ(v, want) << n;
  }
}

TEST(QuickSortObjTest, FixedCallSequence) {
  std::vector<int32_t> v = {3, 1, 2};
  // In 0..2 the pivot is the 1 at index 1. The right scan passes the 2 and stops on the pivot, so
  // 0 and 1 are exchanged, giving {1, 3, 2}. That leaves 1..2 with the 3 as pivot, and exchanging
  // it with the 2 finishes the sort.
  const std::vector<Call> want = {{'c', 0, 1}, {'c', 2, 1}, {'c', 1, 1}, {'x', 0, 1},
                                  {'c', 1, 1}, {'c', 2, 1}, {'x', 1, 2}};
  EXPECT_EQ(Record(v, false, QuickSortObj), want);
  EXPECT_EQ(v, (std::vector<int32_t>{1, 2, 3}));

  // With a single element each scan compares it with itself once, and equal indexes are not
  // exchanged.
  const std::vector<Call> single = {{'c', 4, 4}, {'c', 4, 4}};
  std::vector<Call> calls;
  QuickSortObj(
      4, 4, [&](int32_t A, int32_t B) { calls.emplace_back('c', A, B); return 0; },
      [&](int32_t A, int32_t B) { calls.emplace_back('x', A, B); }, false);
  EXPECT_EQ(calls, single);

  // With L above R there is no element to look at, so neither callback may run.
  calls.clear();
  QuickSortObj(
      3, 2, [&](int32_t A, int32_t B) { calls.emplace_back('c', A, B); return 0; },
      [&](int32_t A, int32_t B) { calls.emplace_back('x', A, B); }, false);
  EXPECT_TRUE(calls.empty());
}

TEST(QuickSortObjTest, DescendingOrder) {
  std::vector<int32_t> v = {1, 3, 2};
  Record(v, true, QuickSortObj);
  EXPECT_EQ(v, (std::vector<int32_t>{3, 2, 1}));
}

// Recursing into the smaller part first changes only the order in which the ranges are
// visited: every range sees the same comparisons and exchanges as in the plain recursion.
TEST(QuickSortObjTest, SameCallsAsThePlainRecursion) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 40);
    std::vector<int32_t> input(static_cast<std::size_t>(n));
    // Odd rounds draw from 0..4, which makes equal keys frequent; even rounds draw from 0..99.
    for (auto& x : input) x = static_cast<int32_t>(rng() % (round % 2 ? 5 : 100));
    for (bool descending : {false, true}) {
      std::vector<int32_t> ours = input, ref = input;
      std::vector<Call> a = Record(ours, descending, QuickSortObj);
      std::vector<Call> b = Record(ref, descending, ReferenceSortObj);
      EXPECT_EQ(ours, ref);
      // The ranges may be visited in a different order, so the logs are compared as sorted copies.
      // This still catches a call that is missing, extra or made with other indexes.
      std::vector<Call> sa = a, sb = b;
      std::sort(sa.begin(), sa.end());
      std::sort(sb.begin(), sb.end());
      ASSERT_EQ(sa, sb) << "round " << round;
      for (const Call& c : a) {
        if (std::get<0>(c) == 'x') {
          EXPECT_NE(std::get<1>(c), std::get<2>(c));
        }
      }
    }
  }
}

TEST(QuickSortObjTest, ComparisonsAlwaysAgainstTheFollowedPivot) {
  // The pivot's value must stay the same through one partition although it moves.
  std::vector<int32_t> v = {5, 9, 1, 7, 3, 8, 2, 6, 4, 0};
  std::vector<int32_t> pivotValues;
  QuickSortObj(
      0, 9,
      [&](int32_t A, int32_t B) {
        pivotValues.push_back(v[static_cast<std::size_t>(B)]);
        // The values are 0..9, so the difference cannot overflow.
        return v[static_cast<std::size_t>(A)] - v[static_cast<std::size_t>(B)];
      },
      [&](int32_t A, int32_t B) {
        std::swap(v[static_cast<std::size_t>(A)], v[static_cast<std::size_t>(B)]);
      },
      false);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  // The first partition of 0..9 compares against the element first at position 4 (value 3).
  ASSERT_GE(pivotValues.size(), 4u);
  // These calls are (0, 4), (9, 4), (1, 4) and (8, 4). The 5 and the 0 at the ends are exchanged
  // after the second one, which leaves the pivot where it is.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(pivotValues[i], 3);
}

TEST(QuickSortDepthTest, WorstOrderForTheMiddlePivotNeedsLittleStack) {
  // A plain recursion would need thousands of frames on these inputs; the thread's stack of
  // 128 KiB holds only a few hundred of them.
  constexpr std::size_t kStack = 128 * 1024;
  const int32_t n = 8000;
  const std::vector<int32_t> killer = test::MiddlePivotKiller(n);

  int64_t comparisons = 0;
  std::vector<int32_t> counted = killer;
  QuickSortObj(
      0, n - 1,
      [&](int32_t A, int32_t B) {
        ++comparisons;
        return counted[static_cast<std::size_t>(A)] - counted[static_cast<std::size_t>(B)];
      },
      [&](int32_t A, int32_t B) {
        std::swap(counted[static_cast<std::size_t>(A)], counted[static_cast<std::size_t>(B)]);
      },
      false);
  // Every pass peels off one element: the comparisons grow with n squared.
  EXPECT_GT(comparisons, int64_t{n} * n / 4);

  // Each run starts from a new copy of the killer order, since a sorted array would no longer be a
  // hard input.
  std::vector<int32_t> ints = killer;
  test::RunWithStack(kStack, [&] { QuickSort(ints); });
  EXPECT_TRUE(std::is_sorted(ints.begin(), ints.end()));

  std::vector<int32_t> objs = killer;
  test::RunWithStack(kStack, [&] {
    QuickSortObj(
        0, n - 1,
        [&](int32_t A, int32_t B) {
          return objs[static_cast<std::size_t>(A)] - objs[static_cast<std::size_t>(B)];
        },
        [&](int32_t A, int32_t B) {
          std::swap(objs[static_cast<std::size_t>(A)], objs[static_cast<std::size_t>(B)]);
        },
        false);
  });
  EXPECT_TRUE(std::is_sorted(objs.begin(), objs.end()));
}

// Orders that drive the middle pivot into many bad partitions, where the integer sort hands the
// deep ranges to its heap sort: the result is still the fully sorted array.
TEST(QuickSortDepthTest, BadOrdersForThePivotSortIntegersFully) {
  const int32_t n = 200000;
  std::vector<std::pair<const char*, std::vector<int32_t>>> cases;
  std::vector<int32_t> organ(static_cast<std::size_t>(n));
  // Rises from 0 to 100000 in the middle and falls back to 1, so the values 1 to 99999 occur
  // twice.
  for (int32_t i = 0; i < n; ++i) organ[static_cast<std::size_t>(i)] = i < n / 2 ? i : n - i;
  cases.emplace_back("organ pipe", organ);
  cases.emplace_back("middle-pivot killer", test::MiddlePivotKiller(n));
  std::vector<int32_t> saw(static_cast<std::size_t>(n));
  // Each tooth of 1000 elements climbs in steps of 7 and starts one lower than the tooth before:
  // index 999 gives 6993, index 1000 gives -1.
  for (int32_t i = 0; i < n; ++i) saw[static_cast<std::size_t>(i)] = (i % 1000) * 7 - i / 1000;
  cases.emplace_back("sawtooth", saw);
  for (auto& [name, v] : cases) {
    std::vector<int32_t> want = v;
    std::sort(want.begin(), want.end());
    QuickSort(v);
    EXPECT_EQ(v, want) << name;
  }
}

// GoogleTest calls TearDown even after a failed ASSERT has left the test body, so a changed locale
// or code page does not reach later tests.
class QuickSortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_lcid_ = locale::GetUserDefaultLCID();
    saved_acp_ = locale::GetACP();
  }
  void TearDown() override {
    locale::SetUserDefaultLCID(saved_lcid_);
    locale::SetACP(saved_acp_);
  }
  uint32_t saved_lcid_ = 0;
  uint32_t saved_acp_ = 0;
};

TEST_F(QuickSortListTest, IgnoresCaseAndMovesObjects) {
  rtl::TStringList list;
  rtl::TObject a, b, c;
  list.AddObject("b", &b);
  list.AddObject("A", &a);
  list.AddObject("c", &c);
  QuickSortList(&list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Get(0), "A");
  EXPECT_EQ(list.Get(1), "b");
  EXPECT_EQ(list.Get(2), "c");
  // The object pointers must move with their strings: &a was added second and is now first.
  EXPECT_EQ(list.GetObject(0), &a);
  EXPECT_EQ(list.GetObject(1), &b);
  EXPECT_EQ(list.GetObject(2), &c);

  rtl::TStringList empty;
  QuickSortList(&empty);
  EXPECT_EQ(empty.Count(), 0);
}

TEST_F(QuickSortListTest, FollowsTheLocaleNotTheBytes) {
  ASSERT_TRUE(locale::SetACP(1252));
  ASSERT_TRUE(locale::SetUserDefaultLCID(locale::LcidFromPosixName("de_DE")));
  rtl::TStringList list;
  for (const char* s : {"Zebra", "\xC4pfel", "apfel", "Birne"}) list.Add(s);
  QuickSortList(&list);
  // Plain byte order would give Birne, Zebra, apfel, \xC4pfel. In code page 1252 the byte C4 is an
  // A with umlaut, which German order places beside the plain letter.
  EXPECT_EQ(list.Get(0), "apfel");
  EXPECT_EQ(list.Get(1), "\xC4pfel");
  EXPECT_EQ(list.Get(2), "Birne");
  EXPECT_EQ(list.Get(3), "Zebra");

  ASSERT_TRUE(locale::SetACP(936));
  ASSERT_TRUE(locale::SetUserDefaultLCID(locale::LcidFromPosixName("zh_CN")));
  // GB2312 orders its second level by radical: "chu" (D8A1) has greater bytes than "zhong"
  // (D6D0) and "guo" (B9FA), but the pinyin order puts it between them.
  rtl::TStringList zh;
  for (const char* s : {"\xD6\xD0", "\xD8\xA1", "\xB9\xFA"}) zh.Add(s);
  QuickSortList(&zh);
  // Ascending byte order would be B9FA, D6D0, D8A1; in the expected order the last of these comes
  // first.
  EXPECT_EQ(zh.Get(0), "\xD8\xA1");
  EXPECT_EQ(zh.Get(1), "\xB9\xFA");
  EXPECT_EQ(zh.Get(2), "\xD6\xD0");
}

}  // namespace
}  // namespace zuv::kelfunction
