#include "sysinfo/uMemStatus.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lentiva;

TEST(MemStatus, AllocatorFiguresFillTheRows) {
  TAllocatorFigures a;
  a.Arena = 1000;
  a.HBlkHd = 500;
  a.UOrdBlks = 700;
  a.FOrdBlks = 300;
  a.FSmBlks = 40;
  a.KeepCost = 120;
  const THeapReading r = HeapReading(a, 900);
  const THeapReading expected = {
      0,   1200, 1500, 600, 900, 1200, // count, size, space, parts, allocated
      300, 40,   260,  120, 0,   0};   // free, small, big, unused, ...
  EXPECT_EQ(r, expected);
  // The resident part never exceeds the heap's space.
  const THeapReading big = HeapReading(a, 1 << 30);
  EXPECT_EQ(big[4], 1500);
  EXPECT_EQ(big[3], 0);
}

TEST(MemStatus, ResidentAnonymousMemoryFromTheStatusFile) {
  uint64_t bytes = 0;
  EXPECT_TRUE(
      ParseRssAnon("Name:\tx\nVmRSS:\t  9 kB\nRssAnon:\t    152 kB\nRssFile:\t 3 kB\n", bytes));
  EXPECT_EQ(bytes, 152u * 1024);
  EXPECT_TRUE(ParseRssAnon("RssAnon: 1 kB\n", bytes));
  EXPECT_EQ(bytes, 1024u);
  EXPECT_FALSE(ParseRssAnon("VmRSS:\t 9 kB\nXRssAnon: 5 kB\n", bytes));
  EXPECT_FALSE(ParseRssAnon("RssAnon:\tkB\n", bytes));
}

TEST(MemStatus, HistoryKeepsThreeReadingsAndMarksChanges) {
  THeapHistory h;
  THeapReading first{}, second{};
  first[1] = 100;
  second[1] = 150; // row 1 changed, the others not
  h.Add(first);
  h.Add(second);
  EXPECT_EQ(h.Value(1, 0), 150);
  EXPECT_EQ(h.Value(1, 1), 100);
  EXPECT_EQ(h.Value(1, 2), 0); // not yet filled
  EXPECT_TRUE(h.Changed(1, 1));
  EXPECT_TRUE(h.Changed(1, 2));
  EXPECT_FALSE(h.Changed(1, 0)); // the newest column is never marked
  EXPECT_FALSE(h.Changed(2, 1));
  h.Add(second);
  EXPECT_FALSE(h.Changed(1, 1));
  EXPECT_TRUE(h.Changed(1, 2));
  EXPECT_EQ(h.Value(1, 2), 100);
}

#if !defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator stands in for glibc's, which then reports nothing.
TEST(MemStatus, ALargeBlockShowsInTheFigures) {
  const THeapReading before = ReadHeapStatus();
  constexpr size_t Size = 16 << 20;
  auto block = std::make_unique<char[]>(Size);
  block[Size - 1] = 1;
  const THeapReading during = ReadHeapStatus();
  EXPECT_GE(during[1] - before[1], int64_t(Size));
  EXPECT_GE(during[2], during[1]);
  EXPECT_EQ(during[2], during[3] + during[4]);
  block.reset();
  EXPECT_LT(ReadHeapStatus()[1], during[1]);
}
#endif
