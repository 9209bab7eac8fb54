/*
 * Tests THashTable, which keeps fixed-size values in a slot chosen by key modulo capacity, without
 * probing. A later key on the same slot hides the earlier one, key 0 marks an unused slot, zero
 * capacity stores nothing, and after Clear no further Add is found.
 */
#include "util/uHashTable.h"

#include <gtest/gtest.h>

using namespace lentiva;

TEST(THashTable, DirectMappedSlotsWithoutProbing) {
  THashTable t(10, sizeof(int64_t));
  const int64_t a = 111, b = 222;
  t.Add(3, &a);
  t.Add(13, &b);
  EXPECT_EQ(t.Find(3), nullptr);
  ASSERT_NE(t.Find(13), nullptr);
  EXPECT_EQ(*static_cast<int64_t*>(t.Find(13)), 222);
  EXPECT_EQ(t.FindNext(), nullptr);
  EXPECT_EQ(t.Count(), 2);
  // Count includes both adds even though one was displaced: 2 / 10 = 0.2.
  EXPECT_DOUBLE_EQ(double(t.LoadFactor()), 0.2);
  EXPECT_EQ(t.GetUsedKeyIndexes(), TArrayOfKey{3});
  EXPECT_EQ(t.Get(10), nullptr);
  EXPECT_NE(t.Get(3), nullptr);
}

TEST(THashTable, ZeroCapacity) {
  THashTable t(0, 4);
  const int32_t v = 1;
  t.Add(5, &v);
  EXPECT_EQ(t.Find(5), nullptr);
  EXPECT_DOUBLE_EQ(double(t.LoadFactor()), 1.0);
}

TEST(THashTable, KeyZeroIsNeverFoundAndClearLeavesASafeTable) {
  THashTable t(8, 4);
  EXPECT_EQ(t.Find(0), nullptr); // slot 0 is unused, not a stored key 0
  EXPECT_TRUE(t.GetUsedKeyIndexes().empty());
  t.Add(9, nullptr); // no data: the value is zero-filled
  ASSERT_NE(t.Find(9), nullptr);
  EXPECT_EQ(*static_cast<int32_t*>(t.Find(9)), 0);
  t.Clear();
  EXPECT_EQ(t.Count(), 0);
  const int32_t v = 3;
  t.Add(9, &v);
  EXPECT_EQ(t.Find(9), nullptr);
  EXPECT_EQ(t.Get(1), nullptr);
}
