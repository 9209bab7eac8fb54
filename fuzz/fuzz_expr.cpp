// Arbitrary bytes, read as UTF-16 code units (pairs of bytes, low byte first),
// through the conversions every entry field and settings value uses. Any text
// must give a value or a reported error: no crash, hang or stray read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "expr/uInputFormat.h"
#include "expr/uParserMsg.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  std::u16string text(Size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(Data[2 * i] | (Data[2 * i + 1] << 8));

  TParserMessages messages;
  try {
    TextToReal(text, ifIO, &messages, -1e9L, 0, 1e9L);
  } catch (const EMathError&) {
  }
  try {
    TextToReal(text, ifDisplay, nullptr, 0, 1, 100);
  } catch (const EConvertError&) {
  } catch (const EMathError&) {
  }
  TextToMs(text, 0, 0, 4000000000u, ifIO, &messages);
  (void)messages.ToString();
  messages.Clear();

  TextToDateTime(text, ifIO);
  try {
    TextToDateTime(text, ifDisplay);
  } catch (const EConvertError&) {
  }
  return 0;
}
