#pragma once
// Sorting an index array by keys. Index[k] names the item with the k-th key
// afterwards; the key array is sorted along with it.
#include <cstdint>
#include <functional>
#include <string>

namespace lentiva {

using TIndex = int32_t;
// Positive when item A goes after item B.
using TCompare = std::function<int32_t(TIndex A, TIndex B)>;

// Sorts Keys ascending and moves Index with them, then reverses both when
// Reverse. Stable sorts keep equal keys in their order (insertion sort up to
// 71 items, merge sort above); the unstable one is a quicksort.
void SortS4(bool Stable, bool Reverse, TIndex* Index, int32_t Count, int32_t* Keys);
void SortU4(bool Stable, bool Reverse, TIndex* Index, int32_t Count, uint32_t* Keys);
// Stable merge sort of Index by Compare, then reversed when Reverse. Merges
// through a buffer kept between calls (per thread) unless a sort needed more
// than 262,144 entries.
void SortByCompare(TIndex* Index, int32_t Count, const TCompare& Compare, bool Reverse);
// Interpolation search of Value in the sorted Values[Lo..Hi]. Found: Lo and Hi
// give the position, or with FindAll the first and last positions holding
// Value. Not found: Lo is where Value would be inserted and Hi is Lo - 1.
bool FindS4(const int32_t* Values, int32_t& Lo, int32_t& Hi, bool FindAll, int32_t Value);
// SortByCompare with the user's locale collation of the strings (-1, 0, 1).
void SortStrings(TIndex* Index, const std::u16string* Strings, int32_t Count, bool Reverse);
// The entries the calling thread's merge buffer holds now.
size_t MergeBufferCapacity();

} // namespace lentiva
