#pragma once
// THashTable: a fixed-capacity, direct-mapped table from 32-bit keys to
// fixed-size values. A slot is key mod capacity; there is no probing, so a
// later key in the same slot replaces the earlier one. Key 0 marks a free slot.
#include <cstdint>
#include <vector>

#include "util/uData.h"

namespace lentiva {

using TArrayOfKey = std::vector<uint32_t>;

class THashTable : public TObject {
public:
  THashTable(int32_t InitialCapacity, int32_t ValueSize);
  ~THashTable() override;

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return FCapacity; }

  void Add(uint32_t Key, const void* Data);
  void* Find(uint32_t Key);
  void* FindNext();
  void* Get(int32_t Index) const;
  long double LoadFactor() const;
  TArrayOfKey GetUsedKeyIndexes() const;
  void Clear();

private:
  int32_t Slot(uint32_t Key) const { return int32_t(Key % uint32_t(FCapacity)); }

  int32_t FCount = 0;
  int32_t FCapacity;
  TData FKeys;
  TData FValues;
  int32_t FFindIndex = 0;
};

} // namespace lentiva
