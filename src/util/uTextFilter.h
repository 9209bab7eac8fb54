#pragma once
// TTextFilter: whether a text matches a typed pattern, forgiving letter case,
// diacritic marks and, in the intelligent mode, abbreviated words ("t i m p"
// finds "this is my pen").
//
// Diacritic folding. The folding table is defined on the upper half of the
// Windows-1250 code page (Central European). The program's text is Unicode,
// so the table is applied from Unicode: each character that Windows-1250
// holds in its upper half (0x80..0xFF) is replaced by what the table gives
// for its code-page position; every other character, ASCII included, passes
// unchanged. So the Central European letters fold exactly as the table says
// (Š, Ś, Ş to S; Č, Ć, Ç to C; ů, ú, ű, ü to u; ß to b ...), together with
// the code page's signs (quotation marks to ' and ", dashes to -, € to E,
// and so on), while letters the code page lacks (à, ñ, ø, Cyrillic, Greek)
// stay as they are rather than being turned into "?".
//
// Case folding upper-cases by the user's locale, after the diacritic folding.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "util/uTypes.h"

namespace lentiva {

// The diacritic folding alone.
std::u16string FoldDiacritics(std::u16string_view Text);
char16_t FoldDiacritic(char16_t C);

class TTextFilter : public TObject {
public:
  TTextFilter();

  const std::u16string& Pattern() const { return FPattern; }
  void SetPattern(const std::u16string& Value);
  bool IgnoreCaseSensitive() const { return FIgnoreCaseSensitive; }
  void SetIgnoreCaseSensitive(bool Value);
  bool IgnoreDiacriticMarks() const { return FIgnoreDiacriticMarks; }
  void SetIgnoreDiacriticMarks(bool Value);
  // Kept and shown; matching does not use it.
  bool WholeWords() const { return FWholeWords; }
  void SetWholeWords(bool Value);
  bool IntelligentMode() const { return FIntelligentMode; }
  void SetIntelligentMode(bool Value);

  // Called with the filter after every change that altered a value.
  std::function<void(TTextFilter& Sender)> OnUpdate;

  // Empty pattern, ignore case, ignore diacritic marks, no whole words,
  // intelligent mode; then OnUpdate once.
  void Clear();
  bool IsEmpty() const { return FPattern.empty(); }
  // Without the intelligent mode: the text begins with the pattern (an empty
  // pattern matches nothing). With it: a one-character pattern must be the
  // text's first character; a longer one may occur anywhere, or each of its
  // blank-separated words must begin the text's word at the same place
  // (an empty pattern word skips a text word).
  bool Accept(const std::u16string& Text) const;
  // The normalisation applied to pattern and text before comparing.
  virtual std::u16string PrepareText(const std::u16string& Text) const;

private:
  std::u16string FPattern;
  bool FIgnoreCaseSensitive = true;
  bool FIgnoreDiacriticMarks = true;
  bool FWholeWords = false;
  bool FIntelligentMode = true;
  // The pattern as PrepareText gives it, made again after each change.
  mutable std::u16string FPrepared;
  mutable bool FPreparedValid = false;

  template <typename T> void Set(T& Field, const T& Value);
  const std::u16string& PreparedPattern() const;
};

} // namespace lentiva
