/*
 * Keeps keys and values in two parallel TData blocks of FCapacity slots: 4 bytes per key and
 * ValueSize bytes per value, so slot i of one belongs to slot i of the other. Add and Find both go
 * to the single slot that Slot(Key) gives. Find compares the stored key and returns that slot's
 * value memory.
 */
#include "util/uHashTable.h"

#include <cstring>

namespace lentiva {

// Negative arguments are clamped to 0. With capacity 0, Add only counts and Find returns null.
THashTable::THashTable(int32_t InitialCapacity, int32_t ValueSize)
    : FCapacity(InitialCapacity < 0 ? 0 : InitialCapacity), FKeys(true), FValues(true) {
  FKeys.SetItemSize(4);
  FValues.SetItemSize(uint32_t(ValueSize < 0 ? 0 : ValueSize));
  FKeys.SetCount(FCapacity);
  FValues.SetCount(FCapacity);
}

THashTable::~THashTable() {
  Clear();
}

void THashTable::Add(uint32_t Key, const void* Data) {
  ++FCount;
  if (FCapacity <= 0) return;
  const int32_t slot = Slot(Key);
  void* key = FKeys.Get(slot);
  void* value = FValues.Get(slot);
  if (!key) return; // storage released by Clear
  std::memcpy(key, &Key, 4);
  if (value) {
    // A null Data stores a value of all zero bytes.
    if (Data)
      std::memcpy(value, Data, FValues.ItemSize());
    else
      std::memset(value, 0, FValues.ItemSize());
  }
}

void* THashTable::Find(uint32_t Key) {
  if (FCapacity <= 0) return nullptr;
  FFindIndex = Slot(Key);
  const void* key = FKeys.Get(FFindIndex);
  // Key 0 marks an unused slot, so it is never found.
  if (!key || Key == 0) return nullptr;
  uint32_t stored;
  std::memcpy(&stored, key, 4);
  // Example: with capacity 10, keys 3 and 13 share slot 3. After 13 is added, Find(3) reads 13
  // there and returns null.
  return stored == Key ? FValues.Get(FFindIndex) : nullptr;
}

void* THashTable::FindNext() {
  ++FFindIndex;
  return nullptr;
}

void* THashTable::Get(int32_t Index) const {
  if (Index < 0 || Index >= FCapacity) return nullptr;
  return FValues.Get(Index);
}

long double THashTable::LoadFactor() const {
  return FCapacity == 0 ? 1.0L : (long double)FCount / FCapacity;
}

TArrayOfKey THashTable::GetUsedKeyIndexes() const {
  TArrayOfKey used;
  for (int32_t i = 0; i < FKeys.Count(); ++i) {
    uint32_t k;
    std::memcpy(&k, FKeys.Get(i), 4);
    if (k != 0) used.push_back(uint32_t(i));
  }
  return used;
}

void THashTable::Clear() {
  FKeys.Clear();
  FValues.Clear();
  FCount = 0;
  FFindIndex = 0;
}

} // namespace lentiva
