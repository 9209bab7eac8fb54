/*
 * Translates the program's English texts into a chosen language from pairs read out of a CSV file
 * named after that language in the languages folder. The language comes from the locale
 * environment variables, mapped through the ISO code table to an English name, unless the Options
 * section's Language key names another; the dictionary registers with AppSettings so that key is
 * read at construction and stored at unregistering. The pairs are read on the first Translate,
 * ranked by translation length, and indexed by their upper-cased English text. Translate replaces
 * whole-word matches in rank order and remembers its results for IsTranslation. A language file
 * that cannot be used switches translation off, and texts come back as given.
 */
#include "framework/uDictionary.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "framework/uFiles.h"
#include "platform/uLocaleCase.h"
#include "platform/uUnicode.h"
#include "util/uCSVFile.h"
#include "util/uCharTable.h"
#include "util/uLogger.h"
#include "util/uMessages.h"

namespace lentiva {

// Cleared by the destructor of the dictionary it points to.
TDictionary* AppDictionary = nullptr;

namespace {

const std::u16string OptionsSection = u"Options";
const std::u16string LanguageKey = u"Language";
// Names the language that has no file: LanguageName gives it for any negative index, and a system
// language of this name means no translation by default.
const std::u16string EnglishName = u"English";
// Results remembered for IsTranslation; far more than a program's texts.
constexpr size_t MaxResults = 16384;

struct TLanguageCode {
  const char* Code;
  const char16_t* Name;
};

// ISO 639-1 codes with their English names, by code.
constexpr TLanguageCode LanguageCodes[] = {
    {"af", u"Afrikaans"},     {"am", u"Amharic"},    {"ar", u"Arabic"},    {"az", u"Azerbaijani"},
    {"be", u"Belarusian"},    {"bg", u"Bulgarian"},  {"bn", u"Bengali"},   {"bs", u"Bosnian"},
    {"ca", u"Catalan"},       {"cs", u"Czech"},      {"cy", u"Welsh"},     {"da", u"Danish"},
    {"de", u"German"},        {"el", u"Greek"},      {"en", u"English"},   {"eo", u"Esperanto"},
    {"es", u"Spanish"},       {"et", u"Estonian"},   {"eu", u"Basque"},    {"fa", u"Persian"},
    {"fi", u"Finnish"},       {"fo", u"Faroese"},    {"fr", u"French"},    {"fy", u"Frisian"},
    {"ga", u"Irish"},         {"gd", u"Gaelic"},     {"gl", u"Galician"},  {"gu", u"Gujarati"},
    {"he", u"Hebrew"},        {"hi", u"Hindi"},      {"hr", u"Croatian"},  {"hu", u"Hungarian"},
    {"hy", u"Armenian"},      {"id", u"Indonesian"}, {"is", u"Icelandic"}, {"it", u"Italian"},
    {"ja", u"Japanese"},      {"ka", u"Georgian"},   {"kk", u"Kazakh"},    {"km", u"Khmer"},
    {"kn", u"Kannada"},       {"ko", u"Korean"},     {"ky", u"Kyrgyz"},    {"la", u"Latin"},
    {"lb", u"Luxembourgish"}, {"lt", u"Lithuanian"}, {"lv", u"Latvian"},   {"mk", u"Macedonian"},
    {"ml", u"Malayalam"},     {"mn", u"Mongolian"},  {"mr", u"Marathi"},   {"ms", u"Malay"},
    {"mt", u"Maltese"},       {"nb", u"Norwegian"},  {"ne", u"Nepali"},    {"nl", u"Dutch"},
    {"nn", u"Norwegian"},     {"no", u"Norwegian"},  {"pa", u"Punjabi"},   {"pl", u"Polish"},
    {"pt", u"Portuguese"},    {"ro", u"Romanian"},   {"ru", u"Russian"},   {"sk", u"Slovak"},
    {"sl", u"Slovenian"},     {"sq", u"Albanian"},   {"sr", u"Serbian"},   {"sv", u"Swedish"},
    {"sw", u"Swahili"},       {"ta", u"Tamil"},      {"te", u"Telugu"},    {"th", u"Thai"},
    {"tk", u"Turkmen"},       {"tr", u"Turkish"},    {"uk", u"Ukrainian"}, {"ur", u"Urdu"},
    {"uz", u"Uzbek"},         {"vi", u"Vietnamese"}, {"zh", u"Chinese"},
};

// Every character from 128 up counts as a letter; below that, only what the standard character
// table classes as a letter does.
bool IsWordCharacter(char16_t C) {
  return C >= 128 || CharClass(StdCharTable, C) == ctLetter;
}

// Anything below a blank but the tab: what a text file never holds.
bool HasControlCharacters(const std::u16string& Text) {
  for (char16_t c : Text)
    if (c < u' ' && c != u'\t') return true;
  return false;
}

} // namespace

// Drops each single "&" and turns "&&" into one "&", so "&File && Edit" gives "File & Edit"; a
// lone "&" at the end is dropped too.
std::u16string RemoveAcceleratorMarks(const std::u16string& Text) {
  std::u16string r;
  r.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] != u'&') {
      r += Text[i];
    } else if (i + 1 < Text.size() && Text[i + 1] == u'&') {
      r += u'&';
      ++i;
    }
  }
  return r;
}

// Takes the part before the first "_", ".", "@" or "-" in lower case, so "de_DE.UTF-8" gives "de"
// and so German; an unknown code gives the empty string, which matches no language file.
std::u16string LanguageNameOfLocale(const std::string& Locale) {
  if (Locale.empty() || Locale == "C" || Locale == "POSIX" || Locale.rfind("C.", 0) == 0)
    return EnglishName;
  std::string code;
  for (char c : Locale) {
    if (c == '_' || c == '.' || c == '@' || c == '-') break;
    code += char(c >= 'A' && c <= 'Z' ? c + 32 : c);
  }
  for (const TLanguageCode& l : LanguageCodes)
    if (code == l.Code) return l.Name;
  return u"";
}

// The first non-empty variable of LC_ALL, LC_MESSAGES and LANG decides, in that order; with none
// set the system counts as English.
std::u16string SystemLanguageName() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (v && *v) return LanguageNameOfLocale(v);
  }
  return LanguageNameOfLocale("");
}

// Each CSV file in the languages folder adds one available language, named by its file name
// without the extension. Registering reads the language at once; without settings it is read from
// the system alone.
TDictionary::TDictionary() {
  if (DirectoryExistsEx(Folders.LanguagesDir)) {
    std::vector<std::u16string> files;
    ReadDir(files, Folders.LanguagesDir, true, false, false, true, {u"csv"});
    for (const std::u16string& f : files) AvailableLanguages.push_back(DelFileExt(f));
  }
  FRegistered = AppSettings != nullptr;
  if (AppSettings)
    AppSettings->RegisterRW(this, [this](bool Save) { RWLanguage(Save); });
  else
    RWLanguage(false);
}

// Unregistering stores the current language before the global pointers to this object are cleared.
TDictionary::~TDictionary() {
  UnregisterSettings();
  if (AppDictionary == this) AppDictionary = nullptr;
  if (UtilPorts.AppTranslator == this) UtilPorts.AppTranslator = nullptr;
}

void TDictionary::UnregisterSettings() {
  if (!FRegistered) return;
  // Cleared before unregistering, so a second call, such as the destructor's after an explicit
  // one, does nothing.
  FRegistered = false;
  if (AppSettings) AppSettings->UnregisterRW(this);
}

// Compares in upper case, so "german" finds "German.csv"; the first match wins and none gives -1.
int32_t TDictionary::FindLanguage(const std::u16string& Name) const {
  const std::u16string upper = UpperCaseUser(Name);
  for (int32_t i = 0; i < AvailableLanguageCount(); ++i)
    if (UpperCaseUser(AvailableLanguages[size_t(i)]) == upper) return i;
  return -1;
}

std::u16string TDictionary::LanguageName(int32_t Index) const {
  if (Index < 0) return EnglishName;
  if (Index >= AvailableLanguageCount()) return u"Unknown";
  return AvailableLanguages[size_t(Index)];
}

// Saving writes the current language's name, "English" for -1. Reading sets DefaultLanguageIndex
// to -1 for an English system, to the system language's index when its file exists, and otherwise
// to -2. The stored key then overrides the system name; a name without a file, "English" included,
// gives LanguageIndex -1. With LANG=de_DE, German.csv at index 0 and no key, both indexes become
// 0.
void TDictionary::RWLanguage(bool Save) {
  if (Save) {
    if (!AppSettings) return;
    AppSettings->WriteString(OptionsSection, LanguageKey, LanguageName(LanguageIndex));
    return;
  }
  const std::u16string system = SystemLanguageName();
  if (system == EnglishName)
    DefaultLanguageIndex = -1;
  else {
    const int32_t i = system.empty() ? -1 : FindLanguage(system);
    DefaultLanguageIndex = i >= 0 ? i : -2;
  }
  std::u16string chosen = system;
  if (AppSettings) AppSettings->RWString(OptionsSection, LanguageKey, chosen, false);
  LanguageIndex = FindLanguage(chosen);
  if (OnLanguageChanged) OnLanguageChanged();
}

void TDictionary::ChooseLanguage(int32_t Index) {
  // Any index outside the available languages selects English.
  LanguageIndex = Index < 0 || Index >= AvailableLanguageCount() ? -1 : Index;
  if (OnLanguageChanged) OnLanguageChanged();
}

bool TDictionary::ValidLanguage() const {
  return LanguageIndex >= 0 && LanguageIndex < AvailableLanguageCount();
}

bool TDictionary::Translating() const {
  return ValidLanguage() && !FFailed;
}

bool TDictionary::ReadPairs(const std::u16string& FileName) {
  // The failure is in place before it is reported, so that the message's own
  // texts already come out English.
  const auto fail = [this](const std::u16string& Text, const TParams& Params) {
    // Entries are cleared so that a failed file leaves no pairs behind, and Translate returns
    // every text unchanged.
    Entries.clear();
    FFailed = true;
    Loaded = loYes;
    Warning(Text, Params);
    return false;
  };
  // Far beyond any language's texts; reading and trying more would only
  // hold the start-up.
  struct stat st;
  // When stat fails, the size check is skipped and opening the file decides instead.
  if (stat(SysPath(FileName).c_str(), &st) == 0 && st.st_size > MaxLanguageFileSize)
    return fail(u"The language file %1 is larger than %2 and is not read. The program's texts "
                u"stay in English.",
                {FileName, BytesToText(MaxLanguageFileSize, ofDisplay)});
  TCSVFile csv(2);
  if (!csv.Open(FileName))
    return fail(u"The language file %1 cannot be read. The program's texts stay in English.",
                {FileName});
  int32_t skipped = 0;
  while (!csv.Eof()) {
    const TArrayOfString fields = csv.ReadLine();
    // Lines with fewer than two fields are skipped without being counted.
    if (fields.size() < 2) continue;
    // Accelerator marks are removed from the English side only, matching Translate, which removes
    // them from the text before it searches.
    const std::u16string en = RemoveAcceleratorMarks(fields[0]);
    // A control character on either side rejects the whole file, not just the entry.
    if (HasControlCharacters(en) || HasControlCharacters(fields[1]))
      return fail(
          u"The language file %1 is damaged at entry %2. The program's texts stay in English.",
          {FileName, IntToText(csv.LineIndex(), ofDisplay)});
    // Empty texts are skipped and counted, so that the log gets one line per file rather than one
    // per entry.
    if (en.empty() || fields[1].empty()) {
      ++skipped;
      continue;
    }
    Entries.push_back({en, fields[1]});
  }
  if (skipped > 0)
    LogAdd(u"Language file " + FileName + u": " + IntToText(skipped, ofDisplay) +
               u" entries without text or translation skipped.",
           mlWarning);
  return true;
}

void TDictionary::Load() {
  Loaded = loProcess;
  Entries.clear();
  FFailed = false;
  const std::u16string file = Folders.LanguagesDir + LanguageName(LanguageIndex) + u".csv";
  // Its result is not needed here: on failure Entries is empty, n is 0 and FFailed stays set.
  ReadPairs(file);
  // Longest translation first.
  const int32_t n = EntryCount();
  AIndex.resize(size_t(n));
  AValue.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    AIndex[size_t(i)] = i;
    AValue[size_t(i)] = uint32_t(Entries[size_t(i)].Other.size());
  }
  if (n > 0) SortU4(false, true, AIndex.data(), n, AValue.data());
  FUpperEn.clear();
  FRanks.clear();
  FLongestEn = 0;
  for (const TDictEntry& e : Entries) FUpperEn.push_back(UpperCaseUser(e.En));
  // Ranks are positions in the sorted order, pushed in ascending order. FRanks maps each
  // upper-cased English text to every rank that holds it, and FLongestEn bounds the substring
  // lengths that Candidates tries.
  for (int32_t rank = 0; rank < n; ++rank) {
    const std::u16string& en = FUpperEn[size_t(AIndex[size_t(rank)])];
    FRanks[en].push_back(rank);
    FLongestEn = std::max(FLongestEn, en.size());
  }
  if (IsLogged(mlDebug))
    LogAdd(IntToText(n, ofDisplay) + u" translations read from " + file + u".", mlDebug);
  Loaded = loYes;
}

std::vector<int32_t> TDictionary::Candidates(const std::u16string& Line,
                                             const std::u16string& Upper) const {
  // A replaced text is never matched again, so every match lies within the
  // text as it came; and it begins where a word begins or after a replaced
  // text (whose neighbour was no letter), so a text that is no letter is
  // found by its first character.
  const size_t size = Line.size();
  // A position is an edge at either end of the text or where a non-word character sits on either
  // side of it.
  const auto edge = [&](size_t At) {
    return At == 0 || At == size || !IsWordCharacter(Line[At - 1]) || !IsWordCharacter(Line[At]);
  };
  std::vector<int32_t> ranks;
  for (size_t k = 0; k < size; ++k) {
    if (!edge(k)) continue;
    const size_t longest = std::min(FLongestEn, size - k);
    // Every substring from an edge to a later edge, up to the longest English text, is looked up.
    // For "Open file" these include "OPEN", "OPEN FILE", " " and "FILE".
    for (size_t length = 1; length <= longest; ++length) {
      if (!edge(k + length)) continue;
      const auto found = FRanks.find(Upper.substr(k, length));
      if (found != FRanks.end())
        ranks.insert(ranks.end(), found->second.begin(), found->second.end());
    }
  }
  // Sorted and deduplicated, so Translate applies each candidate pair once, longest translation
  // first.
  std::sort(ranks.begin(), ranks.end());
  ranks.erase(std::unique(ranks.begin(), ranks.end()), ranks.end());
  return ranks;
}

std::u16string TDictionary::Translate(const std::u16string& Line) {
  // With no language or a failed file, the text comes back with its accelerator marks still in it.
  if (!ValidLanguage()) return Line;
  if (Loaded == loNo) Load();
  if (FFailed) return Line;
  std::u16string line = RemoveAcceleratorMarks(Line);
  std::u16string upper = UpperCaseUser(line);
  // Which characters a translation put there: they are never matched again,
  // so that a pair whose translation holds its English text (or the same pair
  // twice) does not translate the translation.
  std::u16string replaced(line.size(), u'\0');
  for (const int32_t rank : Candidates(line, upper)) {
    const TIndex i = AIndex[size_t(rank)];
    const std::u16string& en = FUpperEn[size_t(i)];
    const std::u16string& other = Entries[size_t(i)].Other;
    size_t from = 0, k;
    while ((k = upper.find(en, from)) != std::u16string::npos) {
      const size_t end = k + en.size();
      // A match is whole when it does not follow a word character or a "/" and does not precede a
      // word character, and it holds no replaced character. So in "File/Open" the "Open" is not
      // translated, but "File" can be.
      const bool whole = (k == 0 || (!IsWordCharacter(line[k - 1]) && line[k - 1] != u'/')) &&
                         (end >= line.size() || !IsWordCharacter(line[end])) &&
                         replaced.find(u'\1', k) >= end;
      if (!whole) {
        from = k + 1;
        continue;
      }
      std::u16string with = other;
      // A text that begins with a capital keeps beginning with one.
      if (k == 0 && line[0] >= u'A' && line[0] <= u'Z' && with[0] != line[0])
        with[0] = UpperCharUser(with[0]);
      line.replace(k, en.size(), with);
      upper.replace(k, en.size(), UpperCaseUser(with));
      // The marks take the translation's length, so replaced stays aligned with line after the
      // replacement.
      replaced.replace(k, en.size(), with.size(), u'\1');
      // The search goes on after the inserted translation, so it is never searched again.
      from = k + with.size();
    }
  }
  // Every result is remembered, including texts that no pair changed. Once MaxResults texts are
  // held, new ones are not remembered, and IsTranslation gives false for them.
  if (FResults.size() < MaxResults) FResults.insert(line);
  return line;
}

void TDictionary::TranslateTexts(std::vector<std::u16string>& Texts) {
  for (std::u16string& t : Texts) t = Translate(t);
}

bool TDictionary::IsTranslation(const std::u16string& Text) const {
  return FResults.count(Text) != 0;
}

void TDictionary::MarkTranslation(const std::u16string& Text) {
  if (FResults.size() < MaxResults) FResults.insert(Text);
}

// Compares exactly and case-sensitively with the English text as stored, accelerator marks already
// removed; the first pair wins, and with no match Text comes back.
std::u16string TDictionary::TranslateWhole(const std::u16string& Text) {
  if (!Translating()) return Text;
  Translate(u""); // loads the pairs on first use
  for (const TDictEntry& e : Entries)
    if (e.En == Text) return e.Other;
  return Text;
}

} // namespace lentiva
