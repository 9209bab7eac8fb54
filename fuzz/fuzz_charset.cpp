// A file's byte-order mark and text from arbitrary bytes: the mark found
// directly and by the file class agree, decoding valid UTF-8 loses nothing,
// and reading the file line by line in both widths and as a whole is safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "util/uFile.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string_view bytes(reinterpret_cast<const char*>(Data), Size);
  int markLength;
  const TFileCharset charset = CharsetOfMark(bytes, fcAnsi, markLength);
  if (size_t(markLength) > Size) __builtin_trap();
  const std::string_view body = bytes.substr(size_t(markLength));
  std::u16string text;
  const bool decoded = DecodeText(body, charset, text);
  if (decoded && charset == fcUTF8 && ToUtf8(text) != body) __builtin_trap();
  const bool decodable =
      charset == fcAnsi || charset == fcUTF16LE || (charset == fcUTF8 && IsValidUtf8(body));
  if (decoded != decodable) __builtin_trap();

  const std::u16string name = fuzz::WriteInput("text.txt", Data, Size);
  {
    TFile f;
    if (!f.Open(name, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN)) __builtin_trap();
    if (f.Charset() != charset || f.FileSize() != int64_t(body.size())) __builtin_trap();
    std::u16string line;
    for (size_t n = 0; !f.Eof() && f.Readln(line); ++n)
      if (n > Size) __builtin_trap();
    f.Close();
  }
  {
    TFile f;
    if (!f.Open(name, fmReadOnly, FILE_FLAG_SEQUENTIAL_SCAN)) __builtin_trap();
    std::string line;
    for (size_t n = 0; !f.Eof() && f.Readln(line); ++n)
      if (n > Size) __builtin_trap();
    f.Close();
  }
  std::u16string whole;
  if (ReadStringFromFile(name, whole) != decoded || whole != text) __builtin_trap();
  fuzz::Forget();
  return 0;
}
