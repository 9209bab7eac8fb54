// The update check's answer from arbitrary bytes, read as the check reads
// the downloaded version file: the version shown has no control character
// and is cut to its length, and versions compare as an order (each equal to
// itself, the comparison turned round gives the opposite sign).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "framework/uFiles.h"
#include "framework/uProjectInfo.h"

using namespace lentiva;

namespace {

bool IsControl(char16_t C) {
  return C < 0x20 || (C >= 0x7F && C <= 0x9F);
}

void CheckOrder(const std::u16string& A, const std::u16string& B) {
  const int ab = CompareVersion(A, B), ba = CompareVersion(B, A);
  if (ab < -1 || ab > 1 || ab != -ba) __builtin_trap();
  if (CompareVersion(A, A) != 0) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::u16string name = fuzz::WriteInput("version.txt", Data, Size);
  std::u16string text;
  if (ReadStringFromFile(name, text)) {
    const std::u16string shown = VersionFromAnswer(text);
    if (shown.size() > MaxShownVersionLength + 3) __builtin_trap();
    for (char16_t c : shown)
      if (IsControl(c)) __builtin_trap();
    CheckOrder(shown, u"1.2.47.24");
    CheckOrder(text, shown);
  }
  fuzz::Forget();
  return 0;
}
