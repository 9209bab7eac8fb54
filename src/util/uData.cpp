/*
 * Implements TData's block: item i sits at i shifted left by FItemSh, SetCount grows or frees the
 * block through GrowCapacity, and Insert and Delete move the tail with memmove. In an owning list
 * each slot holds a TObject pointer that Clear deletes, so SetCount zeroes slots it gives up or
 * newly allocates. First, GetFirst and Next share one cursor, FObjectCounter.
 */
#include "util/uData.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "util/uGrowth.h"
#include "util/uIOText.h"

namespace lentiva {

namespace {

// Finds the smallest power of two not below Size: 12 gives 4 (a stride of 16), 8 gives 3, and 0
// and 1 give 0.
uint32_t ShiftFor(uint32_t Size) {
  uint32_t s = 0;
  while ((uint64_t(1) << s) < Size) ++s;
  return s;
}

} // namespace

TData::TData(bool ClearCreated) : FClearCreated(ClearCreated) {
  // Object references are pointer-sized on this platform.
  FItemSize = sizeof(TObject*); // NOLINT(bugprone-sizeof-expression)
  FItemSh = ShiftFor(FItemSize);
  FItemMemSize = 1u << FItemSh;
}

TData::~TData() {
  Clear();
}

void TData::SetItemSize(uint32_t Value) {
  if (Value != FItemSize) {
    // Free what the list owns before ownership is dropped, so a resize never leaks.
    Clear();
    FItemSize = Value;
    FItemSh = ShiftFor(Value);
    FItemMemSize = 1u << FItemSh;
  }
  // Even the same size turns ownership off, without clearing.
  FObjects = false;
}

void TData::Clear() {
  if (FObjects) {
    for (int32_t i = 0; i < FItemCount; ++i) {
      delete *static_cast<TObject**>(ItemAt(i));
      *static_cast<TObject**>(ItemAt(i)) = nullptr;
    }
  }
  std::free(Data);
  Data = nullptr;
  FItemCount = 0;
  FItemAlloc = 0;
}

void TData::SetCount(int32_t NewCount) {
  if (NewCount < 0) NewCount = 0;
  // An owning list never keeps a reference outside its count: a slot given up
  // and later reused must not free an object a second time.
  if (FObjects && NewCount < FItemCount && NewCount > 0)
    std::memset(ItemAt(NewCount), 0, size_t(FItemCount - NewCount) << FItemSh);
  int32_t room = NewCount;
  // GrowCapacity decides whether the room changes and leaves the new room in room; a room of zero
  // frees the block.
  if (GrowCapacity(FItemAlloc, room)) {
    if (room == 0) {
      std::free(Data);
      Data = nullptr;
      FItemAlloc = 0;
    } else {
      const size_t bytes = size_t(room) << FItemSh;
      void* block = std::realloc(Data, bytes);
      // On failure realloc keeps the old block, so Data and FItemAlloc stay as they were.
      if (!block) throw std::bad_alloc();
      Data = block;
      // New room of an owning list is always cleared, so Clear never meets a
      // stray pointer in a gap that Insert left.
      if (FClearCreated || FObjects) {
        const size_t old = size_t(FItemAlloc) << FItemSh;
        std::memset(static_cast<char*>(Data) + old, 0, bytes - old);
      }
      FItemAlloc = room;
    }
  }
  FItemCount = NewCount;
}

void* TData::Insert(int32_t Index) {
  // INT32_MAX is refused because the new count, Index + 1, would overflow.
  if (FItemSize == 0 || Index < 0 || Index == INT32_MAX) return nullptr;
  const int32_t count = FItemCount;
  // An Index past the end grows the list to Index + 1: with 3 items, Insert(5) gives 6, leaving
  // slots 3 and 4 as a gap.
  SetCount((Index > count ? Index : count) + 1);
  if (Index < count)
    std::memmove(ItemAt(Index + 1), ItemAt(Index), size_t(count - Index) << FItemSh);
  if (FClearCreated) std::memset(ItemAt(Index), 0, FItemSize);
  return ItemAt(Index);
}

void TData::Insert(int32_t Index, TObject* Item) {
  if (void* p = Insert(Index)) *static_cast<TObject**>(p) = Item;
}

void* TData::Add() {
  return Insert(FItemCount);
}

void* TData::Add(void* P) {
  void* item = Add();
  if (item && FItemSize >= sizeof(void*)) std::memcpy(item, &P, sizeof(void*));
  return item;
}

void TData::Add(TObject* NewObject) {
  Insert(FItemCount, NewObject);
}

void TData::Delete(int32_t Index) {
  if (Index < 0 || Index >= FItemCount) return;
  // Delete frees no object. The tail moves down one and SetCount zeroes the stale copy in an
  // owning list: with 3 items, Delete(0) moves items 1 and 2 to slots 0 and 1 and clears slot 2.
  if (Index < FItemCount - 1)
    std::memmove(ItemAt(Index), ItemAt(Index + 1), size_t(FItemCount - 1 - Index) << FItemSh);
  SetCount(FItemCount - 1);
}

TObject* TData::GetAndDeleteFirst() {
  if (FItemCount == 0) return nullptr;
  // The object is read before Delete overwrites its slot.
  TObject* first = GetObject(0);
  Delete(0);
  return first;
}

void TData::Replace(int32_t Index, const void* Item) {
  if (Index < 0 || Index >= FItemCount) return;
  std::memcpy(ItemAt(Index), Item, FItemSize);
}

void TData::ReplaceObject(int32_t Index, TObject* Item) {
  if (Index < 0 || Index >= FItemCount) return;
  *static_cast<TObject**>(ItemAt(Index)) = Item;
}

void TData::Swap(int32_t I1, int32_t I2) {
  if (I1 < 0 || I2 < 0 || I1 >= FItemCount || I2 >= FItemCount || I1 == I2) return;
  auto* a = static_cast<unsigned char*>(ItemAt(I1));
  auto* b = static_cast<unsigned char*>(ItemAt(I2));
  for (uint32_t i = 0; i < FItemSize; ++i) {
    const unsigned char t = a[i];
    a[i] = b[i];
    b[i] = t;
  }
}

void* TData::Get(int32_t Index) const {
  if (Index < 0 || Index >= FItemCount) return nullptr;
  return ItemAt(Index);
}

TObject* TData::GetObject(int32_t Index) const {
  void* p = Get(Index);
  return p ? *static_cast<TObject**>(p) : nullptr;
}

void* TData::GetFirst() {
  FObjectCounter = 0;
  return Get(0);
}

void* TData::GetLast() const {
  return Get(FItemCount - 1);
}

// Advances the cursor that First and GetFirst reset and returns null past the end; only one walk
// can run at a time.
void TData::Next(void*& P) {
  ++FObjectCounter;
  P = Get(FObjectCounter);
}

TObject* TData::First() {
  FObjectCounter = 0;
  return GetObject(0);
}

TObject* TData::Next() {
  ++FObjectCounter;
  return GetObject(FObjectCounter);
}

std::u16string TData::ToString() const {
  std::u16string s = u"ItemSize: ";
  s += FItemSize == 0 ? std::u16string(u"VariableSize") : IOInt64Text(FItemSize);
  s += u", ItemCount: " + IOInt64Text(FItemCount);
  // Items are listed only for an owning list or for 4-byte items, which are read as int32.
  const bool ints = !FObjects && FItemSize == 4;
  if (!FObjects && !ints) return s;
  s += u", Items: ";
  for (int32_t i = 0; i < FItemCount; ++i) {
    if (i > 0) s += u",";
    if (FObjects) {
      const TObject* o = GetObject(i);
      s += o ? o->ToString() : std::u16string(u"nil");
    } else {
      int32_t v;
      std::memcpy(&v, ItemAt(i), 4);
      s += IOInt64Text(v);
    }
  }
  return s;
}

} // namespace lentiva
