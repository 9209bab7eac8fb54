#include "util/uData.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace lentiva;

namespace {

// Counts live instances so ownership faults show as a wrong count (and as a
// leak or double free under the sanitizer run).
struct Tracked : TObject {
  static inline int Live = 0;
  int Id;
  explicit Tracked(int I) : Id(I) { ++Live; }
  ~Tracked() override { --Live; }
  std::u16string ToString() const override { return u"T" + std::u16string(1, char16_t('0' + Id)); }
};

struct Rec20 {
  char Bytes[20];
};

} // namespace

TEST(TData, StrideAndGrowth) {
  TData d;
  d.SetItemSize(sizeof(Rec20));
  EXPECT_EQ(d.ItemMemSize(), 32u);
  EXPECT_EQ(d.ItemSh(), 5u);
  d.Add();
  EXPECT_EQ(d.Allocated(), 8);
  for (int i = 0; i < 8; ++i) d.Add();
  EXPECT_EQ(d.Count(), 9);
  EXPECT_EQ(d.Allocated(), 16);
  d.SetCount(3);
  EXPECT_EQ(d.Allocated(), 16);
  d.SetCount(0);
  EXPECT_EQ(d.Allocated(), 0);
  EXPECT_EQ(d.Data, nullptr);
}

TEST(TData, InsertBeyondEndAndZeroFill) {
  TData d;
  d.SetItemSize(4);
  int32_t* p = static_cast<int32_t*>(d.Insert(5));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(d.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(*static_cast<int32_t*>(d.Get(i)), 0);
  EXPECT_EQ(d.Insert(-1), nullptr);
  TData variable;
  variable.SetItemSize(0);
  EXPECT_EQ(variable.Add(), nullptr);
}

TEST(TData, InsertDeleteMoveItems) {
  TData d;
  d.SetItemSize(4);
  for (int32_t v : {1, 2, 4}) *static_cast<int32_t*>(d.Add()) = v;
  *static_cast<int32_t*>(d.Insert(2)) = 3;
  d.Delete(0);
  d.Delete(7); // outside: nothing
  EXPECT_EQ(d.ToString(), u"ItemSize: 4, ItemCount: 3, Items: 2,3,4");
  d.Swap(0, 2);
  int32_t v = 9;
  d.Replace(1, &v);
  d.Replace(5, &v);
  EXPECT_EQ(d.ToString(), u"ItemSize: 4, ItemCount: 3, Items: 4,9,2");
}

TEST(TData, EmptyListEdges) {
  TData d;
  d.DeleteLast();
  EXPECT_EQ(d.GetAndDeleteFirst(), nullptr);
  EXPECT_EQ(d.GetLast(), nullptr);
  EXPECT_EQ(d.First(), nullptr);
  EXPECT_TRUE(d.IsEmpty());
  TData ints;
  ints.SetItemSize(4);
  *static_cast<int32_t*>(ints.Add()) = 1;
  *static_cast<int32_t*>(ints.Add()) = -2;
  EXPECT_EQ(ints.ToString(), u"ItemSize: 4, ItemCount: 2, Items: 1,-2");
  TData recs;
  recs.SetItemSize(20);
  recs.Add();
  EXPECT_EQ(recs.ToString(), u"ItemSize: 20, ItemCount: 1");
  TData var;
  var.SetItemSize(0);
  EXPECT_EQ(var.ToString(), u"ItemSize: VariableSize, ItemCount: 0");
}

TEST(TData, OwnsObjects) {
  Tracked::Live = 0;
  {
    TData d;
    for (int i = 0; i < 5; ++i) d.Add(new Tracked(i));
    EXPECT_EQ(d.ToString(), u"ItemSize: 8, ItemCount: 5, Items: T0,T1,T2,T3,T4");
    // Taking out or overwriting frees nothing.
    TObject* first = d.GetAndDeleteFirst();
    EXPECT_EQ(Tracked::Live, 5);
    delete first;
    TObject* second = d.GetObject(0);
    d.ReplaceObject(0, nullptr);
    delete second;
    TObject* third = d.GetObject(1);
    d.Delete(1);
    EXPECT_EQ(Tracked::Live, 3);
    delete third;
    EXPECT_EQ(Tracked::Live, 2);
    d.Clear();
    EXPECT_EQ(Tracked::Live, 0);
    d.Add(new Tracked(7));
  }
  EXPECT_EQ(Tracked::Live, 0);
}

TEST(TData, ChangingItemSizeFreesOwnedObjectsAndDropsOwnership) {
  Tracked::Live = 0;
  TData d;
  d.Add(new Tracked(1));
  d.SetItemSize(16);
  EXPECT_EQ(Tracked::Live, 0);
  EXPECT_FALSE(d.OwnsObjects());
  EXPECT_EQ(d.Count(), 0);
}

TEST(TData, IterationSharesOnePosition) {
  TData d;
  d.SetItemSize(4);
  for (int32_t v : {5, 6, 7}) *static_cast<int32_t*>(d.Add()) = v;
  int sum = 0;
  for (void* p = d.GetFirst(); p; d.Next(p)) sum += *static_cast<int32_t*>(p);
  EXPECT_EQ(sum, 18);
  EXPECT_EQ(d.Index(), 3);
}
