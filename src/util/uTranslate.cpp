#include "util/uTranslate.h"

namespace lentiva {

// A set hook wins even over an installed translator; with neither present, Text returns unchanged.
std::u16string TranslateText(const std::u16string& Text) {
  if (UtilPorts.TranslateHook) return UtilPorts.TranslateHook(Text);
  return UtilPorts.AppTranslator ? UtilPorts.AppTranslator->Translate(Text) : Text;
}

} // namespace lentiva
