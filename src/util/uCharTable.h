#pragma once
// Character classes for the tokenizer and the identifier helpers.
#include <array>
#include <cstdint>

namespace lentiva {

enum TCharType : uint8_t {
  ctLetter,
  ctLastLetter,
  ctBlank,
  ctReturn,
  ctDollar,
  ctIllegal,
  ctNumber,
  ctNumberPrefix,
  ctPlus,
  ctMinus,
  ctExp,
  ctMul,
  ctDiv,
  ctOpen,
  ctClose,
  ctPoint,
  ctComma,
  ctSemicolon,
  ctPercent
};

using TCharTable = std::array<TCharType, 256>;

// The standard classes: letters and "_", blanks, line ends, digits, the number
// prefixes "#" and "$", operators, brackets and separators; the rest illegal.
constexpr TCharTable MakeStdCharTable() {
  TCharTable t{};
  for (int c = 0; c < 256; ++c) {
    TCharType k = ctIllegal;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
      k = ctLetter;
    else if (c >= '0' && c <= '9')
      k = ctNumber;
    else if (c == '\t' || c == ' ')
      k = ctBlank;
    else if (c == '\n' || c == '\r')
      k = ctReturn;
    else if (c == '#' || c == '$')
      k = ctNumberPrefix;
    else if (c == '+')
      k = ctPlus;
    else if (c == '-')
      k = ctMinus;
    else if (c == '^')
      k = ctExp;
    else if (c == '*')
      k = ctMul;
    else if (c == '/')
      k = ctDiv;
    else if (c == '(')
      k = ctOpen;
    else if (c == ')')
      k = ctClose;
    else if (c == '.')
      k = ctPoint;
    else if (c == ',')
      k = ctComma;
    else if (c == ';')
      k = ctSemicolon;
    else if (c == '%')
      k = ctPercent;
    t[c] = k;
  }
  return t;
}

// Built at compile time, so it is complete before any start-up code runs.
inline constexpr TCharTable StdCharTable = MakeStdCharTable();

// The class of any UTF-16 code unit: codes above 255 are always illegal.
inline TCharType CharClass(const TCharTable& Table, char16_t C) {
  return C > 255 ? ctIllegal : Table[C];
}

} // namespace lentiva
