#pragma once
// Names of enumeration values from the table kept next to each enumeration,
// for settings, logs and lists.
#include <cstdint>
#include <string>

namespace lentiva {

// The name of Value, or an empty text when it is out of the table.
template <class E, int N> std::u16string EnumName(const char16_t* const (&Names)[N], E Value) {
  const int i = int(Value);
  return i >= 0 && i < N ? std::u16string(Names[i]) : std::u16string();
}

// The value named Name (exact), or Default.
template <class E, int N>
E EnumValue(const char16_t* const (&Names)[N], const std::u16string& Name, E Default) {
  for (int i = 0; i < N; ++i)
    if (Name == Names[i]) return E(i);
  return Default;
}

} // namespace lentiva
