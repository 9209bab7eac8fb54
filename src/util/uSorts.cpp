/*
 * Sorts an array of TIndex together with a parallel key array, or by a compare routine, and
 * searches sorted int32 arrays. Key sorts move Keys and Index in step. Unstable requests go to a
 * depth-limited quicksort that falls back to heap sort. Stable ones use insertion sort up to
 * InsertionLimit items and a merge sort with temporary arrays above that. Compare-based sorts,
 * locale string order among them, use a top-down merge sort whose buffer each thread keeps between
 * calls, and Reverse is applied afterwards by reversing the result.
 */
#include "util/uSorts.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "util/uGrowth.h"

namespace lentiva {

namespace {

// Up to this many items, a stable key sort uses insertion sort alone and allocates no merge
// temporaries.
constexpr int32_t InsertionLimit = 71;
// After a compare sort of more items than this, the thread's kept buffer is freed rather than
// held.
constexpr size_t KeptBufferLimit = 0x40000;

template <class K> void SwapItems(TIndex* Index, K* Keys, int32_t A, int32_t B) {
  std::swap(Keys[A], Keys[B]);
  std::swap(Index[A], Index[B]);
}

// Each item moves left past every item with a strictly greater key.
template <class K> void InsertionSort(TIndex* Index, K* Keys, int32_t Lo, int32_t Hi) {
  for (int32_t i = Lo + 1; i <= Hi; ++i) {
    const K key = Keys[i];
    const TIndex index = Index[i];
    int32_t j = i - 1;
    // The strict "<" stops at an equal key, so equal keys keep their order and the sort is stable.
    while (j >= Lo && key < Keys[j]) {
      Keys[j + 1] = Keys[j];
      Index[j + 1] = Index[j];
      --j;
    }
    Keys[j + 1] = key;
    Index[j + 1] = index;
  }
}

// Merge sort by halving; the right element goes first only when strictly
// smaller. Short ranges use the insertion sort: a stable sort's result is the
// same whichever stable method orders the pieces.
template <class K>
void MergeSort(TIndex* Index, K* Keys, int32_t Lo, int32_t Hi, TIndex* IndexTmp, K* KeyTmp) {
  // Ranges of up to 24 items are finished by insertion sort.
  if (Hi - Lo < 24) {
    InsertionSort(Index, Keys, Lo, Hi);
    return;
  }
  const int32_t mid = Lo + (Hi - Lo) / 2;
  MergeSort(Index, Keys, Lo, mid, IndexTmp, KeyTmp);
  MergeSort(Index, Keys, mid + 1, Hi, IndexTmp, KeyTmp);
  if (!(Keys[mid + 1] < Keys[mid])) return; // already in order
  const int32_t leftCount = mid - Lo + 1;
  // Only the left half is copied out. The write position out never passes r, so each right item is
  // read in place before it can be overwritten.
  std::copy(Keys + Lo, Keys + mid + 1, KeyTmp);
  std::copy(Index + Lo, Index + mid + 1, IndexTmp);
  int32_t l = 0, r = mid + 1, out = Lo;
  while (l < leftCount && r <= Hi) {
    if (Keys[r] < KeyTmp[l]) {
      Keys[out] = Keys[r];
      Index[out++] = Index[r++];
    } else {
      Keys[out] = KeyTmp[l];
      Index[out++] = IndexTmp[l++];
    }
  }
  // Any right items left over are already in their final places.
  while (l < leftCount) {
    Keys[out] = KeyTmp[l];
    Index[out++] = IndexTmp[l++];
  }
}

// Heap sort of [Lo, Hi]: the quicksort's way out when its pivots keep failing
// (an organ-pipe order defeats the middle pivot), so no input costs n^2.
template <class K> void HeapSort(TIndex* Index, K* Keys, int32_t Lo, int32_t Hi) {
  TIndex* index = Index + Lo;
  K* keys = Keys + Lo;
  const int32_t n = Hi - Lo + 1;
  auto siftDown = [&](int32_t Root, int32_t End) {
    for (;;) {
      int32_t child = 2 * Root + 1;
      if (child >= End) return;
      // Max-heap sift: the larger child rises, and a tie favours the left child.
      if (child + 1 < End && keys[child] < keys[child + 1]) ++child;
      if (!(keys[Root] < keys[child])) return;
      SwapItems(index, keys, Root, child);
      Root = child;
    }
  };
  // Builds the heap from the last parent down. Each later pass swaps the largest key to the end
  // and shrinks the heap by one.
  for (int32_t i = n / 2 - 1; i >= 0; --i) siftDown(i, n);
  for (int32_t end = n - 1; end > 0; --end) {
    SwapItems(index, keys, 0, end);
    siftDown(0, end);
  }
}

template <class K> void QuickSort(TIndex* Index, K* Keys, int32_t Lo, int32_t Hi, int Depth) {
  // Recurses into the smaller part and loops on the larger, so the stack stays
  // logarithmic whatever the keys.
  while (Lo < Hi) {
    // The budget starts at 2 * BitsNeeded(Count) + 8, for example 28 for 1000 items, and each pass
    // over a range spends one.
    if (--Depth < 0) {
      HeapSort(Index, Keys, Lo, Hi);
      return;
    }
    const int32_t n = Hi - Lo + 1;
    if (n == 2) {
      if (Keys[Hi] < Keys[Lo]) SwapItems(Index, Keys, Lo, Hi);
      return;
    }
    if (n == 3) {
      const int32_t m = Lo + 1;
      if (Keys[Hi] < Keys[Lo]) SwapItems(Index, Keys, Lo, Hi);
      if (Keys[m] < Keys[Lo])
        SwapItems(Index, Keys, Lo, m);
      else if (Keys[Hi] < Keys[m])
        SwapItems(Index, Keys, m, Hi);
      return;
    }
    // The middle key is copied, so swaps during the partition cannot change the pivot.
    const K pivot = Keys[Lo + (Hi - Lo) / 2];
    int32_t i = Lo, j = Hi;
    for (;;) {
      while (Keys[i] < pivot) ++i;
      while (pivot < Keys[j]) --j;
      if (j < i) break;
      // Both scans stop at keys equal to the pivot, which keeps them inside [Lo, Hi]. A pair is
      // swapped only when its keys are out of order.
      if (Keys[j] < Keys[i]) SwapItems(Index, Keys, i, j);
      ++i;
      --j;
      if (j < i) break;
    }
    // Afterwards [Lo, j] holds keys not above the pivot and [i, Hi] keys not below it. The smaller
    // side is sorted by recursion and the loop continues on the larger one.
    if (j - Lo < Hi - i) {
      if (Lo < j) QuickSort(Index, Keys, Lo, j, Depth);
      Lo = i;
    } else {
      if (i < Hi) QuickSort(Index, Keys, i, Hi, Depth);
      Hi = j;
    }
  }
}

template <class K> void ReverseBoth(TIndex* Index, K* Keys, int32_t N) {
  std::reverse(Index, Index + N);
  std::reverse(Keys, Keys + N);
}

template <class K> void SortKeys(bool Stable, bool Reverse, TIndex* Index, int32_t Count, K* Keys) {
  if (Count <= 0) return;
  if (Count > 1) {
    if (!Stable) {
      QuickSort(Index, Keys, 0, Count - 1, 2 * BitsNeeded(uint32_t(Count)) + 8);
    } else if (Count <= InsertionLimit) {
      InsertionSort(Index, Keys, 0, Count - 1);
    } else {
      // The temporaries need room only for a left half, but they are sized to Count + 1.
      std::vector<TIndex> indexTmp(size_t(Count) + 1);
      std::vector<K> keyTmp(size_t(Count) + 1);
      MergeSort(Index, Keys, 0, Count - 1, indexTmp.data(), keyTmp.data());
    }
  }
  // Reversing after a stable sort also puts equal keys in reverse of their original order.
  if (Reverse) ReverseBoth(Index, Keys, Count);
}

// The comparison sort's merge buffer, one per thread; a compare routine that
// sorts again gets a buffer of its own.
struct TMergeBuffer {
  std::vector<TIndex> Items;
  bool InUse = false;
};
// thread_local, so sorts on different threads never share a buffer.
thread_local TMergeBuffer MergeBuffer;

void MergeByCompare(TIndex* Index, int32_t Lo, int32_t Hi, const TCompare& Compare, TIndex* Tmp) {
  if (Lo >= Hi) return;
  const int32_t mid = Lo + (Hi - Lo) / 2;
  MergeByCompare(Index, Lo, mid, Compare, Tmp);
  MergeByCompare(Index, mid + 1, Hi, Compare, Tmp);
  if (Compare(Index[mid], Index[mid + 1]) <= 0) return; // already in order
  const int32_t leftCount = mid - Lo + 1;
  std::copy(Index + Lo, Index + mid + 1, Tmp);
  int32_t l = 0, r = mid + 1, out = Lo;
  // A tie takes the left item, which keeps the order stable before any reversal.
  while (l < leftCount && r <= Hi)
    Index[out++] = Compare(Tmp[l], Index[r]) > 0 ? Index[r++] : Tmp[l++];
  while (l < leftCount) Index[out++] = Tmp[l++];
}

// The collation of the user's locale, read on first use.
locale_t CollationLocale() {
  // The empty locale name takes LC_COLLATE from the environment; if that fails, the C locale is
  // used. The locale is created once and kept for the whole run.
  static const locale_t locale = [] {
    locale_t l = newlocale(LC_COLLATE_MASK, "", locale_t(0));
    return l ? l : newlocale(LC_ALL_MASK, "C", locale_t(0));
  }();
  return locale;
}

std::wstring ToWide(const std::u16string& S) {
  std::wstring w;
  w.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i) {
    char32_t c = S[i];
    // Joins a UTF-16 surrogate pair into one code point, and an unpaired surrogate becomes U+FFFD.
    // Example: D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < S.size() && S[i + 1] >= 0xDC00 && S[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (S[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    w += wchar_t(c);
  }
  return w;
}

} // namespace

void SortS4(bool Stable, bool Reverse, TIndex* Index, int32_t Count, int32_t* Keys) {
  SortKeys(Stable, Reverse, Index, Count, Keys);
}

void SortU4(bool Stable, bool Reverse, TIndex* Index, int32_t Count, uint32_t* Keys) {
  SortKeys(Stable, Reverse, Index, Count, Keys);
}

void SortByCompare(TIndex* Index, int32_t Count, const TCompare& Compare, bool Reverse) {
  if (Count < 2) return;
  TMergeBuffer& shared = MergeBuffer;
  std::vector<TIndex> own;
  // A compare routine that sorts again on this thread finds InUse set and gets a fresh local
  // buffer, so it cannot overwrite the outer sort's data.
  std::vector<TIndex>& buffer = shared.InUse ? own : shared.Items;
  const bool usesShared = !shared.InUse;
  if (buffer.size() < size_t(Count) + 1) buffer.resize(size_t(Count) + 1);
  shared.InUse = true;
  // Its destructor clears InUse even when Compare throws, and frees a kept buffer that has grown
  // past KeptBufferLimit.
  struct TRelease {
    TMergeBuffer& Shared;
    bool UsesShared;
    size_t Count;
    ~TRelease() {
      if (!UsesShared) return;
      Shared.InUse = false;
      if (Count > KeptBufferLimit) std::vector<TIndex>().swap(Shared.Items);
    }
  } release{shared, usesShared, size_t(Count)};
  MergeByCompare(Index, 0, Count - 1, Compare, buffer.data());
  if (Reverse) std::reverse(Index, Index + Count);
}

size_t MergeBufferCapacity() {
  // The size of this thread's kept merge buffer, which stays allocated between sorts.
  return MergeBuffer.Items.size();
}

bool FindS4(const int32_t* Values, int32_t& Lo, int32_t& Hi, bool FindAll, int32_t Value) {
  int32_t l = Lo, h = Hi;
  auto notFound = [&](int32_t At) {
    Lo = At;
    Hi = At - 1;
    return false;
  };
  // On failure, Lo becomes the insertion point and Hi becomes Lo - 1, an empty range.
  if (h < l) return notFound(l);
  for (;;) {
    int32_t m;
    // Equal end values would divide by zero, so the middle of the range is probed instead.
    if (Values[l] == Values[h]) {
      m = l + (h - l) / 2;
    } else {
      // Interpolation search: the probe is placed in proportion between Values[l] and Values[h],
      // computed in 128 bits so that the product cannot overflow, then clamped into [l, h].
      // Example: for 10, 20, 30, 40 over 0..3, searching 30 gives 0 + 20 * 3 / 30 = 2.
      const int64_t probe = int64_t(l) + int64_t((__int128(Value) - Values[l]) * (h - l) /
                                                 (int64_t(Values[h]) - Values[l]));
      m = int32_t(std::clamp<int64_t>(probe, l, h));
    }
    if (Values[m] < Value) {
      l = m + 1;
      if (h < l) return notFound(l);
    } else if (Values[m] > Value) {
      h = m - 1;
      if (h < l) return notFound(m);
    } else {
      if (!FindAll) {
        Lo = Hi = m;
        return true;
      }
      // With FindAll, binary searches widen the hit to the first and last equal value within the
      // current [l, h].
      Lo = int32_t(std::lower_bound(Values + l, Values + m + 1, Value) - Values);
      Hi = int32_t(std::upper_bound(Values + m, Values + h + 1, Value) - Values) - 1;
      return true;
    }
  }
}

void SortStrings(TIndex* Index, const std::u16string* Strings, int32_t Count, bool Reverse) {
  if (Count < 2) return;
  // Items are named by Index, so the wide copies are made for the names it holds.
  TIndex top = 0;
  for (int32_t i = 0; i < Count; ++i) top = std::max(top, Index[i]);
  // Sized by the largest index, so that the comparison looks up each string directly by its index.
  std::vector<std::wstring> wide(size_t(top) + 1);
  for (int32_t i = 0; i < Count; ++i) wide[size_t(Index[i])] = ToWide(Strings[Index[i]]);
  const locale_t locale = CollationLocale();
  SortByCompare(
      Index, Count,
      [&](TIndex A, TIndex B) {
        // wcscoll_l orders the strings by the locale's collation; its result is reduced to -1, 0
        // or 1.
        const int c = wcscoll_l(wide[size_t(A)].c_str(), wide[size_t(B)].c_str(), locale);
        return int32_t(c < 0 ? -1 : (c > 0 ? 1 : 0));
      },
      Reverse);
}

} // namespace lentiva
