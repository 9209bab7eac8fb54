#pragma once
// The program's UTF-16 text at the Qt boundary; both sides are UTF-16, so
// nothing is converted.
#include <QString>

#include <string>
#include <string_view>

namespace lentiva {

inline QString ToQString(std::u16string_view Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), qsizetype(Text.size()));
}

inline std::u16string FromQString(const QString& Text) {
  return std::u16string(reinterpret_cast<const char16_t*>(Text.utf16()), size_t(Text.size()));
}

} // namespace lentiva
