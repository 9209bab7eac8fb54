#include "util/uTranslate.h"

namespace lentiva {

TTranslatePort* AppTranslator = nullptr;
TTranslateHook TranslateHook = nullptr;

std::u16string TranslateText(const std::u16string& Text) {
  if (TranslateHook) return TranslateHook(Text);
  return AppTranslator ? AppTranslator->Translate(Text) : Text;
}

} // namespace lentiva
