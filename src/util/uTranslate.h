#pragma once
// The translation of the program's texts as every folder sees it: only the
// interface lives here, below every other folder; the dictionary
// (framework/uDictionary) is installed as AppTranslator when it is created.
#include <string>

#include "util/uPorts.h"

namespace lentiva {

class TTranslatePort {
public:
  virtual ~TTranslatePort() = default;
  // The text in the chosen language (the text itself when nothing applies).
  virtual std::u16string Translate(const std::u16string& Line) = 0;
};

// The program's translator is UtilPorts.AppTranslator (util/uPorts).

// The text in the chosen language, or the text itself while no translator
// exists or it has no entry for it.
std::u16string TranslateText(const std::u16string& Text);

// UtilPorts.TranslateHook replaces the translator while set (tests).

} // namespace lentiva
