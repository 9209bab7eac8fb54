#pragma once
// Translation of the program's texts into the chosen language.
#include <string>

namespace lentiva {

// The text in the chosen language, or the text itself while no dictionary
// exists or it has no entry for it.
std::u16string TranslateText(const std::u16string& Text);

// Installed by the dictionary when it is created; null means no dictionary.
using TTranslateHook = std::u16string (*)(const std::u16string& Text);
extern TTranslateHook TranslateHook;

} // namespace lentiva
