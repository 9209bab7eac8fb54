/*
 * Storing a changed file name makes the object re-read itself through the virtual RWAll(false).
 */
#include "util/uRWFile.h"

namespace lentiva {

bool TRWFile::Open(const std::u16string& FileName) {
  SetFileName(FileName);
  return true;
}

void TRWFile::SetFileName(const std::u16string& Value) {
  if (Value == FFileName) return;
  FFileName = Value;
  RWAll(false);
}

} // namespace lentiva
