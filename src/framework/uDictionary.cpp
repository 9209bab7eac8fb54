#include "framework/uDictionary.h"

namespace lentiva {

TTranslateHook TranslateHook = nullptr;

std::u16string TranslateText(const std::u16string& Text) {
  return TranslateHook ? TranslateHook(Text) : Text;
}

} // namespace lentiva
