#pragma once
// Small text routines the readers and parsers lean on. Positions count from 1,
// as in the texts they read; a position outside the text is handled, never an error.
#include <cstdint>
#include <string>
#include <string_view>

namespace lentiva {

// The folder separator of native paths.
inline constexpr char16_t PathDelimiter = u'/';

// The characters from Pos up to, not including, the next C (or to the end);
// Pos moves past that C (so it ends two past the last character at the end).
std::u16string ReadToChar(std::u16string_view Text, int32_t& Pos, char16_t C);
// The characters from Pos up to the next carriage return or line feed; Pos moves
// past a CR, an LF or a CR LF pair (to one past the end when there is none).
std::u16string ReadToNewLine(std::u16string_view Text, int32_t& Pos);
// Skips blanks and tabs, then a run of "+" and "-" (each "-" flips the sign),
// then reads decimal digits; no digits give 0. A value beyond the 64-bit range
// stays at the nearest end. Pos ends after the last character read.
int64_t ReadInt64(std::u16string_view Text, int32_t& Pos);
bool StartStr(std::u16string_view Prefix, std::u16string_view Text);
// The position of Sub searching from From towards To, in either direction;
// both are clamped to 1 and to the last possible start. 0 when not found.
int32_t PosDirected(std::u16string_view Sub, std::u16string_view Text, int32_t From, int32_t To);
std::u16string DelChars(std::u16string_view Text, char16_t C);
std::u16string AddQuotes(std::u16string_view Text);
// Removes one leading and one trailing double quote where present.
std::u16string RemoveQuotes(std::u16string_view Text);
// Trims the characters 0, tab, LF, VT, CR and blank from both ends.
std::u16string TrimBlanks(std::u16string_view Text);
// Drops trailing decimal digits, and an underscore directly before them.
std::u16string DelTrailingDigits(std::u16string_view Text);
// Character 0 for an empty text or a position outside it.
char16_t FirstChar(std::u16string_view Text);
char16_t LastChar(std::u16string_view Text);
char16_t CharAt(std::u16string_view Text, int32_t Pos);
// Appends the path delimiter unless Path is empty or already ends in one.
std::u16string AddPathDelimiter(std::u16string_view Path);
// Keeps only letters and digits of the standard character table; "N" for an
// empty result and in front of a result that does not start with a letter.
std::u16string ValidIdentifier(std::u16string_view Text);
// h := h * 31 + c over the UTF-16 code units, wrapping at 32 bits.
uint32_t StringHash(std::u16string_view Text);

} // namespace lentiva
