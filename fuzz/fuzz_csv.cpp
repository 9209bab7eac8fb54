// The CSV reader (the dictionary's language files) on arbitrary bytes: the
// first byte chooses the number of columns and whether a header line maps
// them; every line is read to the end of the file.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "util/uCSVFile.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size == 0) return 0;
  const uint8_t mode = Data[0];
  const std::u16string name = fuzz::WriteInput("Language.csv", Data + 1, Size - 1);
  const int32_t columns = mode & 3;
  TCSVFile csv(columns);
  if (!csv.Open(name)) __builtin_trap();
  csv.AcceptRemark = mode & 4;
  if (mode & 8) csv.RemapColumns({u"En", u"Other", u"", u"#En"});
  int32_t lines = 0;
  while (!csv.Eof()) {
    const TArrayOfString fields = csv.ReadLine();
    if (columns != 0 && !(mode & 8) && fields.size() != size_t(columns)) __builtin_trap();
    if (++lines > int32_t(Size)) __builtin_trap(); // every line takes at least one byte
  }
  csv.Close();
  fuzz::Forget();
  return 0;
}
