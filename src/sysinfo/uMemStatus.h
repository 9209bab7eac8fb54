#pragma once
// The program's own heap in twelve figures, the rows of the Memory Status
// window, and the three readings that window keeps (the newest and the two
// before it).
//
// The figures come from glibc's allocator (mallinfo2) and, for the resident
// part, from the process's own /proc/self/status. glibc keeps no count of
// the blocks in use and reports no error code (it ends the process on heap
// corruption), so those two rows stay 0; their hints say so. The figures
// are 64-bit: a heap beyond 2 GiB would not fit the 32-bit values the
// window was first designed with.
#include <array>
#include <cstdint>
#include <string>

namespace lentiva {

constexpr int HeapRowCount = 12;
using THeapReading = std::array<int64_t, HeapRowCount>;

// Per row: the caption label's name, its caption and its hint.
struct THeapRow {
  const char16_t* LabelName;
  const char16_t* Caption;
  const char16_t* Hint;
};
extern const THeapRow HeapRows[HeapRowCount];

// What the allocator reports, in bytes (the fields of mallinfo2 used here).
struct TAllocatorFigures {
  uint64_t Arena = 0;    // obtained from the system by moving the heap's end
  uint64_t HBlkHd = 0;   // in blocks mapped one by one (large blocks)
  uint64_t UOrdBlks = 0; // in blocks in use
  uint64_t FOrdBlks = 0; // in free blocks
  uint64_t FSmBlks = 0;  // in free small (fast-bin) blocks
  uint64_t KeepCost = 0; // at the top of the heap, never handed out
};

// The twelve figures from the allocator's figures and the process's
// resident anonymous memory (bytes).
THeapReading HeapReading(const TAllocatorFigures& A, uint64_t RssAnon);
// The resident anonymous memory from the text of /proc/self/status; false
// when the line is missing.
bool ParseRssAnon(const std::string& Status, uint64_t& Bytes);
// The figures of this process now.
THeapReading ReadHeapStatus();

// The three columns: 0 the newest reading, 1 the one before, 2 the oldest.
// Columns not yet filled hold 0.
class THeapHistory {
public:
  static constexpr int ColumnCount = 3;
  // Moves the older readings one column right and stores Reading in column 0.
  void Add(const THeapReading& Reading);
  int64_t Value(int Row, int Column) const { return FValues[Column][Row]; }
  // Whether an older column's figure differs from the one left of it.
  bool Changed(int Row, int Column) const {
    return Column > 0 && FValues[Column][Row] != FValues[Column - 1][Row];
  }

private:
  THeapReading FValues[ColumnCount] = {};
};

} // namespace lentiva
