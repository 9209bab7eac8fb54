#pragma once
// The base of objects that mirror one file and read or write all of it.
#include <string>

#include "util/uTypes.h"

namespace lentiva {

class TRWFile : public TObject {
public:
  TRWFile() = default;
  // Sets FileName; true. Call it from the most derived class's constructor
  // (never from a base's), so that the re-read reaches that class.
  bool Open(const std::u16string& FileName);
  const std::u16string& FileName() const { return FFileName; }
  // A different name is stored and the object re-reads itself from it.
  void SetFileName(const std::u16string& Value);
  // Reads (Save false) or writes (Save true) the whole file.
  virtual void RWAll(bool Save) = 0;

protected:
  std::u16string FFileName;
};

} // namespace lentiva
