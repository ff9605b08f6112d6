// The quick sort that the platform's lists share (TList, TStringList and list classes built the
// same way): a Hoare partition of the positions L..R around the item in the middle, which the
// sort follows when an exchange moves it.
#pragma once

#include <cstdint>

namespace zuv::rtl {

// Sorts the positions L..R (inclusive; nothing happens when R <= L). Compare(I, P) compares the
// item at I with the pivot item at P (negative, zero, positive); Exchange(I, J) swaps two items.
// Each range gets the comparisons and exchanges of the classic two-recursion form, but only the
// smaller part is sorted by recursion and the larger by the loop, so the depth stays below
// log2(R - L + 1) whatever the order of the items.
template <class CompareFn, class ExchangeFn>
void ListQuickSort(int32_t L, int32_t R, CompareFn&& Compare, ExchangeFn&& Exchange) {
  while (L < R) {
    int32_t i = L;
    int32_t j = R;
    int32_t p = static_cast<int32_t>((static_cast<uint32_t>(L) + static_cast<uint32_t>(R)) >> 1);
    do {
      while (Compare(i, p) < 0) ++i;
      while (Compare(j, p) > 0) --j;
      if (i <= j) {
        Exchange(i, j);
        if (p == i) {
          p = j;
        } else if (p == j) {
          p = i;
        }
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - L <= R - i) {
      ListQuickSort(L, j, Compare, Exchange);
      L = i;
    } else {
      ListQuickSort(i, R, Compare, Exchange);
      R = j;
    }
  }
}

}  // namespace zuv::rtl
