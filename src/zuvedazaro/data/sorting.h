// Quick sort in three forms: over an array of integers, over any indexed collection reached
// through a compare and an exchange callback, and over a string list in the user's locale
// order ignoring case. All sort in place on the caller's thread and are not stable. The
// partition is Hoare's scheme with the middle element as pivot; each pass recurses into the
// smaller part and loops on the larger, so the stack stays shallow on any input.
//
// Cost: the integer sort switches a range to a heap sort once its chain of partitions grows
// past about twice log2(n), so it is O(n log n) on every input (organ-pipe and adversarial
// orders included) and its result, a fully sorted array, is the same. The callback and list
// sorts keep the exact sequence of Compare and Exchange calls of the plain recursion, which
// their callers can observe: O(n log n) on typical input, but O(n^2) calls in the worst case
// (inputs built against the middle pivot), with the stack still O(log n).
#pragma once

#include <cstdint>
#include <vector>

#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/object.h"

namespace zuv::kelfunction {

// TCompareObj and TExchangeObj (frame/types.h) as the sorts call them: Compare always gets the
// current pivot position as B, sometimes with A equal to B (it must answer 0 then); Exchange
// is never called with A equal to B.

// Sorts all of A ascending in O(n log n) at worst. An empty array is left alone and no element
// is read.
void QuickSort(std::vector<int32_t>& A);

// Sorts the positions L..R (inclusive) of the caller's collection through the callbacks,
// ascending or descending. R below L calls nothing. The pivot is a position that follows its
// element as Exchange moves it. Exceptions from the callbacks pass through, leaving the
// collection partly sorted.
void QuickSortObj(int32_t L, int32_t R, const TCompareObj& Compare, const TExchangeObj& Exchange,
                  bool Descending);

// Sorts a string list (not owned) in ascending order of the user's locale, ignoring case,
// moving each item's object with its string.
class TQuickStringSort : public rtl::TObject {
  ZUV_CLASS(TQuickStringSort, rtl::TObject)

 public:
  TQuickStringSort() = default;
  explicit TQuickStringSort(rtl::TStrings* AList) : List(AList) {}

  // 0 when A equals B (nothing is fetched); else fetches string B, then string A, and compares
  // A with B as wide strings in the user's locale, ignoring case.
  int32_t CompareString(int32_t A, int32_t B);
  // Exchanges items A and B through the list's own Exchange.
  void ExhangeString(int32_t A, int32_t B);
  // QuickSortObj over 0..Count-1 with the two methods above, ascending.
  void Sort();

  rtl::TStrings* List = nullptr;

 private:
  // Conversion buffers reused by CompareString, which the sort calls O(n log n) times.
  rtl::WideString wide_a_;
  rtl::WideString wide_b_;
};

// Sorts List through a TQuickStringSort: ascending, case-insensitive, in the user's locale.
void QuickSortList(rtl::TStrings* List);

}  // namespace zuv::kelfunction
