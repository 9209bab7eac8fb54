/*
 * Builds the twelve signed figures of a heap reading from the allocator's mallinfo2 figures and
 * the RssAnon line of /proc/self/status, in the row order of HeapRows. It also shifts readings
 * through a three-column history. ReadHeapStatus gathers the raw figures and HeapReading derives
 * the rows, so HeapReading can also be fed figures directly.
 */
#include "sysinfo/uMemStatus.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>

#include "platform/uSystem.h"

namespace lentiva {

// Row i captions and explains element i of each THeapReading, so this order must match the order
// HeapReading fills.
const THeapRow HeapRows[HeapRowCount] = {
    {u"LabelAllocMemCount", u"AllocMemCount [1]",
     u"Number of memory blocks the program has allocated and not freed. The system's allocator "
     u"keeps no such count, so this row stays 0."},
    {u"LabelAllocMemSize", u"AllocMemSize",
     u"Bytes in the memory blocks the program has allocated and not freed, the large blocks "
     u"mapped on their own included."},
    {u"LabelTotalAddrSpace", u"TotalAddrSpace",
     u"Address space the heap holds: all the allocator has obtained from the system."},
    {u"LabelTotalUncommited", u"TotalUncommitted",
     u"Part of the heap's address space without physical memory behind it."},
    {u"LabelTotalCommited", u"TotalCommitted",
     u"Part of the heap's address space in physical memory, as far as the process's resident "
     u"anonymous memory tells."},
    {u"LabelTotalAllocated", u"TotalAllocated", u"Bytes the program has allocated and still uses."},
    {u"LabelTotalFree", u"TotalFree",
     u"Free bytes in the heap's address space, ready for new blocks."},
    {u"LabelFreeSmall", u"FreeSmall", u"Free bytes in small blocks kept for quick reuse."},
    {u"LabelFreeBig", u"FreeBig", u"Free bytes in the larger free blocks."},
    {u"LabelUnused", u"Unused",
     u"Bytes at the top of the heap never handed out, which the allocator can give back to the "
     u"system."},
    {u"LabelOverhead", u"Overhead",
     u"Bytes of the heap that are neither in use nor free: the allocator's bookkeeping outside "
     u"its blocks (the headers inside the blocks count as in use)."},
    {u"LabelHeapErrorCode", u"HeapErrorCode [?]",
     u"The heap manager's status code. The system's allocator reports none (it ends the program "
     u"on a damaged heap), so this row stays 0."}};

namespace {

int64_t Signed(uint64_t V) {
  // Figures above INT64_MAX are clamped so they never turn negative in the signed reading.
  return int64_t(std::min<uint64_t>(V, uint64_t(INT64_MAX)));
}

uint64_t Minus(uint64_t A, uint64_t B) {
  // Stops at zero instead of wrapping when B is larger.
  return A > B ? A - B : 0;
}

} // namespace

THeapReading HeapReading(const TAllocatorFigures& A, uint64_t RssAnon) {
  // Large mapped blocks lie outside the arena but count both as space and as allocated. For
  // example, Arena 1000, HBlkHd 200, UOrdBlks 600, FOrdBlks 350 and RssAnon 900 give space 1200,
  // allocated 800, committed 900, uncommitted 300 and overhead 1200 - 1150 = 50.
  const uint64_t space = A.Arena + A.HBlkHd;
  const uint64_t allocated = A.UOrdBlks + A.HBlkHd;
  // Capping at space keeps space - committed from wrapping when anonymous memory exceeds the heap.
  const uint64_t committed = std::min(RssAnon, space);
  return THeapReading{0,
                      Signed(allocated),
                      Signed(space),
                      Signed(space - committed),
                      Signed(committed),
                      Signed(allocated),
                      Signed(A.FOrdBlks),
                      Signed(A.FSmBlks),
                      Signed(Minus(A.FOrdBlks, A.FSmBlks)),
                      Signed(A.KeepCost),
                      Signed(Minus(space, allocated + A.FOrdBlks)),
                      0};
}

bool ParseRssAnon(const std::string& Status, uint64_t& Bytes) {
  static const char Key[] = "\nRssAnon:";
  // The leading newline lets the key match on the first line too. The key's offset in the prefixed
  // text equals the offset of "RssAnon:" in Status, so sizeof Key - 2 = 8 lands just past the
  // colon.
  const size_t at = ("\n" + Status).find(Key);
  if (at == std::string::npos) return false;
  const char* p = Status.c_str() + at + sizeof Key - 2;
  char* end = nullptr;
  // strtoull skips the spaces before the number; the figure is in kB.
  const unsigned long long kib = std::strtoull(p, &end, 10);
  if (end == p) return false;
  Bytes = uint64_t(kib) * 1024;
  return true;
}

THeapReading ReadHeapStatus() {
  const struct mallinfo2 m = mallinfo2();
  TAllocatorFigures a;
  a.Arena = m.arena;
  a.HBlkHd = m.hblkhd;
  a.UOrdBlks = m.uordblks;
  a.FOrdBlks = m.fordblks;
  a.FSmBlks = m.fsmblks;
  a.KeepCost = m.keepcost;
  std::string status;
  uint64_t rss = 0;
  // Without a readable line rss is 0, so nothing shows as committed.
  if (!ReadSystemFile("/proc/self/status", status) || !ParseRssAnon(status, rss)) rss = 0;
  return HeapReading(a, rss);
}

void THeapHistory::Add(const THeapReading& Reading) {
  // The oldest column is overwritten first, so every reading moves before its slot is reused.
  FValues[2] = FValues[1];
  FValues[1] = FValues[0];
  FValues[0] = Reading;
}

} // namespace lentiva
