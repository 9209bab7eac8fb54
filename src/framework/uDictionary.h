#pragma once
// Translation of the program's texts, written in English, into the language
// the user picks: known English words and phrases inside any text are
// replaced by their translation from the language's file.
//
// Language files are "<language>.csv" in LanguagesDir; the file name without
// extension is the language's name, shown in the language menu and stored
// under "Language" in section "Options". Each line is one pair: the English
// text, a tab, "," or ";", the translation (double quotes around a field that
// holds separators). English needs no file.
//
// Without a stored choice, the language named like the user's locale is
// used: LC_ALL, LC_MESSAGES or LANG (the first that is set) gives a language
// code such as "de", whose English name ("German") is matched against the
// file names.
//
// Beyond the plain rules:
// - A pair with an empty English text or an empty translation is skipped (it
//   would make words vanish), and accelerator marks in the English text are
//   ignored, as they are in the texts being translated.
// - A language file that cannot be read, or that holds control characters
//   (binary or UTF-16 data without a byte-order mark), or that is larger than
//   MaxLanguageFileSize, is reported once and leaves every text as it is,
//   accelerators included: the program stays English, and the stored choice
//   is kept for the next start.
// - Each part of a text is translated once: what a translation put in is
//   never matched again, so a pair whose translation holds its own English
//   text ("Run" to "Run now"), or the same pair twice, cannot translate a
//   translation (or grow the text without end).
// - A text tries only the entries whose English text occurs in it (found
//   through a table by text), in the order of the rule, so translating takes
//   the same time however many pairs a file holds.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "util/uSorts.h"
#include "util/uTranslate.h"

namespace lentiva {

// A language file beyond this size is refused.
constexpr int64_t MaxLanguageFileSize = 4 * 1024 * 1024;

struct TDictEntry {
  std::u16string En;
  std::u16string Other;
};

enum TLoaded : uint8_t { loNo, loProcess, loYes };

class TDictionary : public TTranslatePort {
public:
  // Finds the languages and registers the language setting with
  // AppSettings when it exists (which reads the stored choice at once).
  TDictionary();
  ~TDictionary() override;
  TDictionary(const TDictionary&) = delete;
  TDictionary& operator=(const TDictionary&) = delete;

  // -1 English, otherwise an index into AvailableLanguages.
  int32_t LanguageIndex = 0;
  std::vector<std::u16string> AvailableLanguages;
  int32_t AvailableLanguageCount() const { return int32_t(AvailableLanguages.size()); }
  // The language of the user's locale: -1 English, -2 none of the files.
  int32_t DefaultLanguageIndex = -2;
  std::vector<TDictEntry> Entries;
  int32_t EntryCount() const { return int32_t(Entries.size()); }
  TLoaded Loaded = loNo;
  // The order in which the entries are tried, and its sort keys (the
  // translations' lengths), longest first.
  std::vector<TIndex> AIndex;
  std::vector<uint32_t> AValue;

  // The settings callback: "Language" in section "Options".
  void RWLanguage(bool Save);
  // Stores the language and leaves the settings (the framework's shutdown;
  // destroying the dictionary does it otherwise).
  void UnregisterSettings();
  // "English" for a negative index, "Unknown" beyond the list.
  std::u16string LanguageName(int32_t Index) const;
  // The language menu's choice; the pairs already loaded stay until the
  // next start.
  void ChooseLanguage(int32_t Index);
  // Whether texts are being translated: a language is chosen and its file
  // did not fail.
  bool Translating() const;
  std::u16string Translate(const std::u16string& Line) override;
  void TranslateTexts(std::vector<std::u16string>& Texts);
  // Whether Text is a result Translate has given, so that a window pass can
  // leave texts alone that a window already translated itself.
  bool IsTranslation(const std::u16string& Text) const;
  // Records Text as being in the chosen language already (composed of
  // translated parts and of parts that must stay as they are).
  void MarkTranslation(const std::u16string& Text);
  // The translation of the whole of Text when the language file has a pair
  // for exactly that text; Text itself otherwise. No word inside it is
  // replaced on its own.
  std::u16string TranslateWhole(const std::u16string& Text);

  // Called after the language index changed through reading the settings
  // or ChooseLanguage (the language menu checks its item).
  std::function<void()> OnLanguageChanged;

private:
  bool FFailed = false;
  bool FRegistered = false;
  std::unordered_set<std::u16string> FResults;
  // The entries' English texts in upper case, by entry.
  std::vector<std::u16string> FUpperEn;
  // Where each English text (upper case) stands in the order entries are
  // tried, and the longest of them.
  std::unordered_map<std::u16string, std::vector<int32_t>> FRanks;
  size_t FLongestEn = 0;

  int32_t FindLanguage(const std::u16string& Name) const;
  bool ValidLanguage() const;
  void Load();
  bool ReadPairs(const std::u16string& FileName);
  // The ranks of the entries whose English text occurs in Line, in order.
  std::vector<int32_t> Candidates(const std::u16string& Line, const std::u16string& Upper) const;
};

// The program's dictionary; also its AppTranslator (TranslateText) once installed.
extern TDictionary* AppDictionary;

// The English name of a locale's language: "de_DE.UTF-8" gives "German";
// "C", "POSIX" and an empty locale give "English"; a code without a known
// name gives the empty text.
std::u16string LanguageNameOfLocale(const std::string& Locale);
// The language of the user's messages: LC_ALL, LC_MESSAGES or LANG, the
// first that is set and not empty.
std::u16string SystemLanguageName();

// The text without accelerator marks: every "&" goes, "&&" leaves one.
std::u16string RemoveAcceleratorMarks(const std::u16string& Text);

} // namespace lentiva
