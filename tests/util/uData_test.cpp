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
  std::u16string ToString() const override { return {u'T', char16_t(u'0' + Id)}; }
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

TEST(TData, GrowthKeepsItemsAndClearsNewRoom) {
  TData d;
  d.SetItemSize(12); // stride 16
  for (int32_t i = 0; i < 1000; ++i) *static_cast<int32_t*>(d.Insert(i / 2)) = i;
  EXPECT_EQ(d.Count(), 1000);
  EXPECT_EQ(d.Allocated(), 1024);
  // Inserting at i / 2 each time gives the odd values ascending, then the even ones descending.
  const std::pair<int32_t, int32_t> at[] = {{0, 1}, {499, 999}, {500, 998}, {999, 0}};
  for (auto [index, value] : at) EXPECT_EQ(*static_cast<int32_t*>(d.Get(index)), value);
  d.SetCount(1025);
  const auto* bytes = static_cast<const unsigned char*>(d.Get(1024));
  for (uint32_t b = 0; b < d.ItemMemSize(); ++b) EXPECT_EQ(bytes[b], 0);
  EXPECT_EQ(d.Allocated(), 2048);
  d.Clear();
  EXPECT_EQ(d.Data, nullptr);
  EXPECT_EQ(d.Allocated(), 0);
  EXPECT_EQ(d.ItemSize(), 12u); // Clear keeps the item size
}

TEST(TData, EmptyObjectListText) {
  TData d;
  EXPECT_EQ(d.ToString(), u"ItemSize: 8, ItemCount: 0, Items: ");
  void* p = d.GetFirst();
  EXPECT_EQ(p, nullptr);
  d.Next(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(d.Next(), nullptr);
}

TEST(TData, OwningListNeverFreesAReferenceItGaveUp) {
  Tracked::Live = 0;
  {
    // Without zero-filling, the gaps of an owning list are still cleared, so
    // destroying it frees only real objects.
    TData d(false);
    d.Insert(3, new Tracked(3));
    EXPECT_EQ(d.Count(), 4);
    EXPECT_EQ(d.GetObject(0), nullptr);
    // A deleted last item the caller freed must not come back when the room is reused.
    TObject* last = d.GetObject(3);
    d.DeleteLast();
    delete last;
    d.SetCount(4);
    EXPECT_EQ(d.GetObject(3), nullptr);
    // Delete moves the later items down; the vacated last slot holds no copy.
    d.Add(new Tracked(5));
    d.Add(new Tracked(6));
    TObject* five = d.GetObject(4);
    d.Delete(4);
    delete five;
    d.SetCount(6);
    EXPECT_EQ(d.GetObject(5), nullptr);
    EXPECT_EQ(Tracked::Live, 1);
  }
  EXPECT_EQ(Tracked::Live, 0);
}

TEST(TData, AddPointerAndReleaseOnEmptying) {
  TData d;
  d.SetItemSize(sizeof(void*));
  int target = 0;
  void* item = d.Add(&target);
  void* stored = nullptr;
  std::memcpy(&stored, item, sizeof(stored));
  EXPECT_EQ(stored, &target);
  d.DeleteFirst();
  EXPECT_EQ(d.Allocated(), 0); // the last item gone releases the block
  EXPECT_EQ(d.Insert(INT32_MAX), nullptr);
}
