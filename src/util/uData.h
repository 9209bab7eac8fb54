#pragma once
// TData: a growable array of fixed-size items in one block, or an owning list
// of objects. Items are padded to a power-of-two stride, so an item's address
// is a shift and an add; the room doubles, so appends are amortised constant.
#include <cstdint>
#include <string>

#include "util/uTypes.h"

namespace lentiva {

class TData : public TObject {
public:
  // An owning object list; ClearCreated zero-fills new item storage.
  explicit TData(bool ClearCreated = true);
  ~TData() override;
  TData(const TData&) = delete;
  TData& operator=(const TData&) = delete;

  void* Data = nullptr; // the item block; null when nothing is allocated

  uint32_t ItemSize() const { return FItemSize; }
  // Turns ownership off (always); a different size also clears the list.
  void SetItemSize(uint32_t Value);
  uint32_t ItemSh() const { return FItemSh; }
  uint32_t ItemMemSize() const { return FItemMemSize; }
  int32_t Index() const { return FObjectCounter; }
  int32_t Count() const { return FItemCount; }
  int32_t Allocated() const { return FItemAlloc; }
  bool OwnsObjects() const { return FObjects; }

  // Frees the held objects of an owning list, then the block.
  void Clear();
  void SetCount(int32_t NewCount);

  // Opens a gap at Index; null when items have no size or Index is negative.
  void* Insert(int32_t Index);
  void Insert(int32_t Index, TObject* Item);
  void* Add();
  // Adds an item holding the pointer value P in its first bytes.
  void* Add(void* P);
  void Add(TObject* NewObject);
  void Delete(int32_t Index);
  void DeleteFirst() { Delete(0); }
  void DeleteLast() { Delete(FItemCount - 1); }
  // Removes the first object from the list without freeing it; null when empty.
  TObject* GetAndDeleteFirst();
  void Replace(int32_t Index, const void* Item);
  // Stores a reference, freeing nothing.
  void ReplaceObject(int32_t Index, TObject* Item);
  void Swap(int32_t I1, int32_t I2);

  void* Get(int32_t Index) const;
  TObject* GetObject(int32_t Index) const;
  void* GetFirst();
  void* GetLast() const;
  void Next(void*& P);
  TObject* First();
  TObject* Next();
  bool IsEmpty() const { return FItemCount == 0; }
  std::u16string ToString() const override;

private:
  void* ItemAt(int32_t Index) const {
    return static_cast<char*>(Data) + (size_t(Index) << FItemSh);
  }

  bool FClearCreated;
  bool FObjects = true;
  uint32_t FItemSize = 0;
  uint32_t FItemSh = 0;
  uint32_t FItemMemSize = 0;
  int32_t FItemCount = 0;
  int32_t FItemAlloc = 0;
  int32_t FObjectCounter = 0;
};

} // namespace lentiva
