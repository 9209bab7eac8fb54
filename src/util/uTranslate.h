#pragma once
// The translation of the program's texts as every folder sees it: only the
// interface lives here, below every other folder; the dictionary
// (framework/uDictionary) is installed as AppTranslator when it is created.
#include <string>

namespace lentiva {

class TTranslatePort {
public:
  virtual ~TTranslatePort() = default;
  // The text in the chosen language (the text itself when nothing applies).
  virtual std::u16string Translate(const std::u16string& Line) = 0;
};

// The program's translator, used on the user-interface thread; null while
// there is none (the texts then stay English).
extern TTranslatePort* AppTranslator;

// The text in the chosen language, or the text itself while no translator
// exists or it has no entry for it.
std::u16string TranslateText(const std::u16string& Text);

// Replaces the translator for TranslateText while set (tests).
using TTranslateHook = std::u16string (*)(const std::u16string& Text);
extern TTranslateHook TranslateHook;

} // namespace lentiva
