#pragma once
// Upper case by the user's locale: the character classes of the environment's
// LC_CTYPE (LC_ALL, LC_CTYPE or LANG, as the C library resolves them), so a
// Turkish user gets the dotted capital I. A locale that knows no letters beyond
// ASCII (C, POSIX, or a missing one) is taken as C.UTF-8.
//
// Every UTF-16 unit maps to one unit (a surrogate pair to a pair), so
// positions found in the upper-case text hold in the original: a character
// whose capital would change the length (ß) keeps its own form.
#include <string>
#include <string_view>

namespace lentiva {

std::u16string UpperCaseUser(std::u16string_view Text);
char16_t UpperCharUser(char16_t C);

} // namespace lentiva
