#include "util/uTypes.h"

#include <cstdio>
#include <typeinfo>

#include "platform/uUnicode.h"

namespace lentiva {

const char16_t* const MessageLevelNames[MessageLevelCount] = {
    u"Confirmation", u"Debug", u"Information", u"Warning", u"Error", u"Fatal Error", u"None"};

std::u16string TObject::ToString() const {
  // The class name stands for an object that has no text of its own.
  return FromUtf8(typeid(*this).name());
}

} // namespace lentiva
