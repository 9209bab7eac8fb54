/*
 * Small text helpers built on 1-based positions, the way the texts being read number them. Any
 * position is clamped into the text instead of raising an error. The readers (ReadToChar,
 * ReadToNewLine, ReadInt64) move Pos past whatever they consumed, so a caller can chain calls on
 * the same text with one Pos variable. The remaining routines are pure transforms or lookups that
 * return a new string or a single character.
 */
#include "util/uStrings.h"

#include "util/uCharTable.h"

namespace lentiva {

namespace {

// Pos as a 0-based index clamped to 0..size.
size_t StartIndex(std::u16string_view Text, int32_t Pos) {
  // Pos 0 or below maps to the start. A Pos past the end maps to size, so substr yields empty; for
  // example "abc" with Pos 5 gives 4 > 3, so index 3.
  if (Pos < 1) return 0;
  return size_t(Pos - 1) > Text.size() ? Text.size() : size_t(Pos - 1);
}

bool IsTrimmed(char16_t C) {
  return C == 0 || C == 9 || C == 10 || C == 11 || C == 13 || C == u' ';
}

bool IsDigit(char16_t C) {
  return C >= u'0' && C <= u'9';
}

} // namespace

std::u16string ReadToChar(std::u16string_view Text, int32_t& Pos, char16_t C) {
  const size_t start = StartIndex(Text, Pos);
  size_t end = Text.find(C, start);
  if (end == std::u16string_view::npos) end = Text.size();
  // end is the 0-based index of C, so C sits at 1-based position end + 1 and the next read starts
  // at end + 2. Example: "ab,cd" from Pos 1 returns "ab" and sets Pos 4 ('c'). When C is absent,
  // end = size and Pos becomes size + 2.
  Pos = int32_t(end) + 2;
  return std::u16string(Text.substr(start, end - start));
}

std::u16string ReadToNewLine(std::u16string_view Text, int32_t& Pos) {
  const size_t start = StartIndex(Text, Pos);
  size_t end = Text.find_first_of(u"\r\n", start);
  if (end == std::u16string_view::npos) {
    Pos = int32_t(Text.size()) + 1;
    return std::u16string(Text.substr(start));
  }
  size_t next = end + 1;
  // A CR LF pair is consumed as one break. A lone CR or a lone LF is one break each, so LF CR
  // counts as two breaks.
  if (Text[end] == u'\r' && next < Text.size() && Text[next] == u'\n') ++next;
  Pos = int32_t(next) + 1;
  return std::u16string(Text.substr(start, end - start));
}

int64_t ReadInt64(std::u16string_view Text, int32_t& Pos) {
  size_t i = StartIndex(Text, Pos);
  while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t')) ++i;
  bool negative = false;
  for (; i < Text.size() && (Text[i] == u'+' || Text[i] == u'-'); ++i)
    if (Text[i] == u'-') negative = !negative;
  // The magnitude may reach 2^63 for the most negative value; beyond that it saturates.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  uint64_t magnitude = 0;
  for (; i < Text.size() && IsDigit(Text[i]); ++i) {
    const uint64_t d = Text[i] - u'0';
    // This stops before magnitude * 10 + d can pass limit and pins the value at limit instead.
    // Once pinned, every later digit keeps it there, because limit > (limit - d) / 10.
    magnitude = magnitude > (limit - d) / 10 ? limit : magnitude * 10 + d;
  }
  Pos = int32_t(i) + 1;
  // The negation is done in unsigned arithmetic. A magnitude of 2^63 therefore wraps to the bit
  // pattern of INT64_MIN rather than overflowing a signed value.
  return negative ? int64_t(0 - magnitude) : int64_t(magnitude);
}

bool StartStr(std::u16string_view Prefix, std::u16string_view Text) {
  return Text.substr(0, Prefix.size()) == Prefix;
}

int32_t PosDirected(std::u16string_view Sub, std::u16string_view Text, int32_t From, int32_t To) {
  // An empty Sub, or one longer than Text, never matches and returns 0 without scanning.
  if (Sub.empty() || Sub.size() > Text.size()) return 0;
  // last is the final 1-based start at which Sub still fits. For example, Text of 5 and Sub of 2
  // give 4.
  const int32_t last = int32_t(Text.size() - Sub.size()) + 1;
  auto clamp = [last](int32_t P) { return P < 1 ? 1 : (P > last ? last : P); };
  From = clamp(From);
  To = clamp(To);
  const int32_t step = From <= To ? 1 : -1;
  // From and To lie in the same clamped range and step always moves toward To, so the loop ends at
  // To at the latest.
  for (int32_t p = From;; p += step) {
    if (Text.substr(size_t(p - 1), Sub.size()) == Sub) return p;
    if (p == To) return 0;
  }
}

std::u16string DelChars(std::u16string_view Text, char16_t C) {
  std::u16string s;
  s.reserve(Text.size());
  for (char16_t c : Text)
    if (c != C) s += c;
  return s;
}

std::u16string AddQuotes(std::u16string_view Text) {
  std::u16string s;
  s.reserve(Text.size() + 2);
  s += u'"';
  s += Text;
  s += u'"';
  return s;
}

std::u16string RemoveQuotes(std::u16string_view Text) {
  if (!Text.empty() && Text.front() == u'"') Text.remove_prefix(1);
  if (!Text.empty() && Text.back() == u'"') Text.remove_suffix(1);
  return std::u16string(Text);
}

std::u16string TrimBlanks(std::u16string_view Text) {
  while (!Text.empty() && IsTrimmed(Text.front())) Text.remove_prefix(1);
  while (!Text.empty() && IsTrimmed(Text.back())) Text.remove_suffix(1);
  return std::u16string(Text);
}

std::u16string DelTrailingDigits(std::u16string_view Text) {
  const size_t size = Text.size();
  while (!Text.empty() && IsDigit(Text.back())) Text.remove_suffix(1);
  // The underscore goes only when digits were removed: "a_12" becomes "a", but "a_" stays as it
  // is.
  if (Text.size() < size && !Text.empty() && Text.back() == u'_') Text.remove_suffix(1);
  return std::u16string(Text);
}

char16_t FirstChar(std::u16string_view Text) {
  return Text.empty() ? 0 : Text.front();
}

char16_t LastChar(std::u16string_view Text) {
  return Text.empty() ? 0 : Text.back();
}

char16_t CharAt(std::u16string_view Text, int32_t Pos) {
  return Pos >= 1 && size_t(Pos) <= Text.size() ? Text[size_t(Pos - 1)] : 0;
}

std::u16string AddPathDelimiter(std::u16string_view Path) {
  std::u16string s(Path);
  if (!s.empty() && s.back() != PathDelimiter) s += PathDelimiter;
  return s;
}

std::u16string ValidIdentifier(std::u16string_view Text) {
  std::u16string s;
  s.reserve(Text.size() + 1);
  for (char16_t c : Text) {
    const TCharType t = CharClass(StdCharTable, c);
    if (t == ctLetter || t == ctNumber) s += c;
  }
  // For example, "3d" becomes "N3d", "#" becomes "N", and "x1" stays "x1".
  if (s.empty() || CharClass(StdCharTable, s.front()) != ctLetter) s.insert(s.begin(), u'N');
  return s;
}

uint32_t StringHash(std::u16string_view Text) {
  uint32_t h = 0;
  // Unsigned arithmetic wraps modulo 2^32, so long texts never overflow.
  for (char16_t c : Text) h = h * 31u + c;
  return h;
}

} // namespace lentiva
