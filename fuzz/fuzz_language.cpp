// A language file from arbitrary bytes, through translation: the program's
// own kind of texts and the file's English texts are translated. A text
// grows by at most the longest translation for each of its characters (each
// part is translated once), and translating never stops the program.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "util/uCSVFile.h"

using namespace lentiva;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string folder = fuzz::Folder() + "Languages/";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::u16string file = fuzz::WriteInput("Languages/Fuzz.csv", Data, Size);
  const std::u16string savedDir = Folders.LanguagesDir;
  Folders.LanguagesDir = FromUtf8(folder);

  std::vector<std::u16string> texts{u"&Run",
                                    u"Run",
                                    u"Close Program",
                                    u"Freeze Limit...",
                                    u"Value %1 out of range 1..1048576",
                                    u"",
                                    u"a/Run b_Run Run2 Run",
                                    u"\u00e9t\u00e9 \u20ac & &&"};
  size_t longest = 1;
  {
    TCSVFile csv(2);
    if (csv.Open(file))
      while (!csv.Eof()) {
        const TArrayOfString fields = csv.ReadLine();
        if (fields.size() < 2) continue;
        if (texts.size() < 200) texts.push_back(fields[0] + u" " + fields[0] + u"," + fields[1]);
        longest = std::max(longest, fields[1].size());
      }
  }
  {
    TDictionary dictionary;
    dictionary.ChooseLanguage(0);
    for (const std::u16string& text : texts) {
      const std::u16string result = dictionary.Translate(text);
      if (result.size() > text.size() * longest) __builtin_trap();
    }
  }
  Folders.LanguagesDir = savedDir;
  fuzz::Forget();
  return 0;
}
