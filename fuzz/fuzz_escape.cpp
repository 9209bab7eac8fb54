// The log's escaped form on arbitrary text (the bytes read as UTF-16 code
// units): un-escaping any text is safe, escaping leaves no tab or line break,
// and un-escaping gives back exactly what was escaped, in both forms.
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/uLog.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::u16string text(Size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(Data[2 * i] | (Data[2 * i + 1] << 8));
  (void)RemoveEscape(text);
  for (const bool strict : {false, true}) {
    const std::u16string escaped = AddEscape(text, strict);
    if (escaped.find_first_of(u"\t\r\n") != std::u16string::npos) __builtin_trap();
    if (RemoveEscape(escaped) != text) __builtin_trap();
  }
  return 0;
}
