#include "zuvedazaro/data/sorting.h"

#include <algorithm>

#include "zuvedazaro/platform/locale/codepage.h"
#include "zuvedazaro/platform/locale/collate.h"
#include "zuvedazaro/platform/locale/lcid.h"

namespace zuv::kelfunction {

namespace {

// The middle of L..R, rounding toward zero, without overflowing 32 bits.
inline int32_t Middle(int32_t L, int32_t R) noexcept {
  return static_cast<int32_t>((static_cast<int64_t>(L) + R) / 2);
}

// One range per loop turn: partition L..R, recurse into the smaller part, continue with the
// larger. A part is sorted only when it has two or more elements, as in the plain recursion.
// Every partition spends one unit of Depth along its chain; a range reached with none left is
// heap sorted instead, which bounds the whole sort by O(n log n). The order of integers is fully
// determined, so the switch changes only the cost.
void SortInts(int32_t* A, int32_t L, int32_t R, int32_t Depth) {
  for (;;) {
    if (Depth <= 0) {
      std::make_heap(A + L, A + R + 1);
      std::sort_heap(A + L, A + R + 1);
      return;
    }
    --Depth;
    int32_t I = L;
    int32_t J = R;
    const int32_t V = A[Middle(L, R)];
    while (J >= I) {
      while (A[I] < V && I < R) ++I;
      while (A[J] > V && J > L) --J;
      if (I <= J) {
        if (I != J) {
          const int32_t t = A[I];
          A[I] = A[J];
          A[J] = t;
        }
        ++I;
        --J;
      }
    }
    if (J - L <= R - I) {
      if (J > L) SortInts(A, L, J, Depth);
      if (I >= R) return;
      L = I;
    } else {
      if (I < R) SortInts(A, I, R, Depth);
      if (J <= L) return;
      R = J;
    }
  }
}

template <bool Descending>
void SortObj(int32_t L, int32_t R, const TCompareObj& Compare, const TExchangeObj& Exchange) {
  for (;;) {
    int32_t I = L;
    int32_t J = R;
    int32_t P = Middle(L, R);
    while (J >= I) {
      if constexpr (Descending) {
        while (Compare(I, P) > 0 && I < R) ++I;
        while (Compare(J, P) < 0 && J > L) --J;
      } else {
        while (Compare(I, P) < 0 && I < R) ++I;
        while (Compare(J, P) > 0 && J > L) --J;
      }
      if (I <= J) {
        if (I != J) {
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
    if (J - L <= R - I) {
      if (J > L) SortObj<Descending>(L, J, Compare, Exchange);
      if (I >= R) return;
      L = I;
    } else {
      if (I < R) SortObj<Descending>(I, R, Compare, Exchange);
      if (J <= L) return;
      R = J;
    }
  }
}

}  // namespace

void QuickSort(std::vector<int32_t>& A) {
  if (A.empty()) return;
  const int32_t n = static_cast<int32_t>(A.size());
  int32_t log2 = 0;
  while ((int64_t{1} << (log2 + 1)) <= n) ++log2;
  SortInts(A.data(), 0, n - 1, 2 * log2 + 2);
}

void QuickSortObj(int32_t L, int32_t R, const TCompareObj& Compare, const TExchangeObj& Exchange,
                  bool Descending) {
  if (R < L) return;
  if (Descending) {
    SortObj<true>(L, R, Compare, Exchange);
  } else {
    SortObj<false>(L, R, Compare, Exchange);
  }
}

int32_t TQuickStringSort::CompareString(int32_t A, int32_t B) {
  if (A == B) return 0;
  locale::MultiByteToWide(locale::CP_ACP, List->Get(B), wide_b_);
  locale::MultiByteToWide(locale::CP_ACP, List->Get(A), wide_a_);
  return locale::CompareStringW(locale::LOCALE_USER_DEFAULT, locale::NORM_IGNORECASE, wide_a_,
                                wide_b_) -
         locale::CSTR_EQUAL;
}

void TQuickStringSort::ExhangeString(int32_t A, int32_t B) { List->Exchange(A, B); }

void TQuickStringSort::Sort() {
  QuickSortObj(
      0, List->Count() - 1, [this](int32_t A, int32_t B) { return CompareString(A, B); },
      [this](int32_t A, int32_t B) { ExhangeString(A, B); }, false);
}

void QuickSortList(rtl::TStrings* List) {
  TQuickStringSort sorter(List);
  sorter.Sort();
}

}  // namespace zuv::kelfunction
