#include "util/uTextFilter.h"

#include <algorithm>
#include <array>

#include "platform/uLocaleCase.h"
#include "util/uStrings.h"

namespace lentiva {

namespace {

struct TFold {
  char16_t From;
  char16_t To;
};

// The upper half of Windows-1250 by Unicode character, each with what the
// folding table makes of its code-page position. The five unassigned
// positions (0x81, 0x83, 0x88, 0x90, 0x98) have no character. Sorted by From.
constexpr std::array<TFold, 123> FoldTable = {{
    {0x00A0, u' '},   // no-break space
    {0x00A4, u'o'},   // currency sign
    {0x00A6, u'|'},   // broken bar
    {0x00A7, 0x0015}, // section sign
    {0x00A8, u' '},   // diaeresis
    {0x00A9, u'c'},   // circled C
    {0x00AB, u'<'},   // double left-pointing angle quotation mark
    {0x00AC, u'-'},   // not sign
    {0x00AD, u'-'},   // soft hyphen
    {0x00AE, u'R'},   // circled R
    {0x00B0, u'~'},   // degree sign
    {0x00B1, u'+'},   // plus-minus sign
    {0x00B4, u'\''},  // acute accent
    {0x00B5, u'u'},   // micro sign
    {0x00B6, 0x0014}, // pilcrow
    {0x00B7, u'.'},   // middle dot
    {0x00B8, u' '},   // cedilla
    {0x00BB, u'>'},   // double right-pointing angle quotation mark
    {0x00C1, u'A'},   {0x00C2, u'A'}, {0x00C4, u'A'}, {0x00C7, u'C'}, {0x00C9, u'E'},
    {0x00CB, u'E'},   {0x00CD, u'I'}, {0x00CE, u'I'}, {0x00D3, u'O'}, {0x00D4, u'O'},
    {0x00D6, u'O'},   {0x00D7, u'x'},                                 // multiplication sign
    {0x00DA, u'U'},   {0x00DC, u'U'}, {0x00DD, u'Y'}, {0x00DF, u'b'}, // sharp s
    {0x00E1, u'a'},   {0x00E2, u'a'}, {0x00E4, u'a'}, {0x00E7, u'c'}, {0x00E9, u'e'},
    {0x00EB, u'e'},   {0x00ED, u'i'}, {0x00EE, u'i'}, {0x00F3, u'o'}, {0x00F4, u'o'},
    {0x00F6, u'o'},   {0x00F7, u'/'}, // division sign
    {0x00FA, u'u'},   {0x00FC, u'u'}, {0x00FD, u'y'}, {0x0102, u'A'}, {0x0103, u'a'},
    {0x0104, u'A'},   {0x0105, u'a'}, {0x0106, u'C'}, {0x0107, u'c'}, {0x010C, u'C'},
    {0x010D, u'c'},   {0x010E, u'D'}, {0x010F, u'd'}, {0x0110, u'D'}, {0x0111, u'd'},
    {0x0118, u'E'},   {0x0119, u'e'}, {0x011A, u'E'}, {0x011B, u'e'}, {0x0139, u'L'},
    {0x013A, u'l'},   {0x013D, u'L'}, {0x013E, u'l'}, {0x0141, u'L'}, {0x0142, u'l'},
    {0x0143, u'N'},   {0x0144, u'n'}, {0x0147, u'N'}, {0x0148, u'n'}, {0x0150, u'O'},
    {0x0151, u'o'},   {0x0154, u'R'}, {0x0155, u'r'}, {0x0158, u'R'}, {0x0159, u'r'},
    {0x015A, u'S'},   {0x015B, u's'}, {0x015E, u'S'}, {0x015F, u's'}, {0x0160, u'S'},
    {0x0161, u's'},   {0x0162, u'T'}, {0x0163, u't'}, {0x0164, u'T'}, {0x0165, u't'},
    {0x016E, u'U'},   {0x016F, u'u'}, {0x0170, u'U'}, {0x0171, u'u'}, {0x0179, u'Z'},
    {0x017A, u'z'},   {0x017B, u'Z'}, {0x017C, u'z'}, {0x017D, u'Z'}, {0x017E, u'z'},
    {0x02C7, u' '},  // caron
    {0x02D8, u' '},  // breve
    {0x02D9, u' '},  // dot above
    {0x02DB, u' '},  // ogonek
    {0x02DD, u' '},  // double acute accent
    {0x2013, u'-'},  // en dash
    {0x2014, u'-'},  // em dash
    {0x2018, u'\''}, // left single quotation mark
    {0x2019, u'\''}, // right single quotation mark
    {0x201A, u'\''}, // single low quotation mark
    {0x201C, u'"'},  // left double quotation mark
    {0x201D, u'"'},  // right double quotation mark
    {0x201E, u'"'},  // double low quotation mark
    {0x2020, u'+'},  // dagger
    {0x2021, u'+'},  // double dagger
    {0x2022, u'.'},  // bullet
    {0x2026, u'.'},  // ellipsis
    {0x2030, u'%'},  // per mille sign
    {0x2039, u'<'},  // single left-pointing angle quotation mark
    {0x203A, u'>'},  // single right-pointing angle quotation mark
    {0x20AC, u'E'},  // euro sign
    {0x2122, u't'},  // trade mark sign
}};

constexpr bool Sorted() {
  for (size_t i = 1; i < FoldTable.size(); ++i)
    if (FoldTable[i - 1].From >= FoldTable[i].From) return false;
  return true;
}
static_assert(Sorted(), "the folding table is searched by halving");

} // namespace

char16_t FoldDiacritic(char16_t C) {
  if (C < 0xA0) return C;
  const auto it = std::lower_bound(FoldTable.begin(), FoldTable.end(), C,
                                   [](const TFold& F, char16_t V) { return F.From < V; });
  return it != FoldTable.end() && it->From == C ? it->To : C;
}

std::u16string FoldDiacritics(std::u16string_view Text) {
  std::u16string r(Text);
  for (char16_t& c : r) c = FoldDiacritic(c);
  return r;
}

TTextFilter::TTextFilter() {
  Clear();
}

template <typename T> void TTextFilter::Set(T& Field, const T& Value) {
  if (Field == Value) return;
  Field = Value;
  FPreparedValid = false;
  if (OnUpdate) OnUpdate(*this);
}

void TTextFilter::SetPattern(const std::u16string& Value) {
  Set(FPattern, Value);
}
void TTextFilter::SetIgnoreCaseSensitive(bool Value) {
  Set(FIgnoreCaseSensitive, Value);
}
void TTextFilter::SetIgnoreDiacriticMarks(bool Value) {
  Set(FIgnoreDiacriticMarks, Value);
}
void TTextFilter::SetWholeWords(bool Value) {
  Set(FWholeWords, Value);
}
void TTextFilter::SetIntelligentMode(bool Value) {
  Set(FIntelligentMode, Value);
}

void TTextFilter::Clear() {
  FPattern.clear();
  FIgnoreCaseSensitive = true;
  FIgnoreDiacriticMarks = true;
  FWholeWords = false;
  FIntelligentMode = true;
  FPreparedValid = false;
  if (OnUpdate) OnUpdate(*this);
}

std::u16string TTextFilter::PrepareText(const std::u16string& Text) const {
  std::u16string r = FIgnoreDiacriticMarks ? FoldDiacritics(Text) : Text;
  if (FIgnoreCaseSensitive) r = UpperCaseUser(r);
  return r;
}

const std::u16string& TTextFilter::PreparedPattern() const {
  if (!FPreparedValid) {
    FPrepared = PrepareText(FPattern);
    FPreparedValid = true;
  }
  return FPrepared;
}

bool TTextFilter::Accept(const std::u16string& Text) const {
  const std::u16string& p = PreparedPattern();
  const std::u16string t = PrepareText(Text);
  if (!FIntelligentMode) return !p.empty() && StartStr(p, t);
  if (p.size() == 1) return !t.empty() && t[0] == p[0];
  if (t.find(p) != std::u16string::npos) return true;
  // Each pattern word must begin the text's word at the same place.
  int32_t i = 1, j = 1;
  while (i <= int32_t(p.size())) {
    const std::u16string w = ReadToChar(p, i, u' ');
    const std::u16string v = ReadToChar(t, j, u' ');
    if (!StartStr(w, v)) return false;
  }
  return true;
}

} // namespace lentiva
