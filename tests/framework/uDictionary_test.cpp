#include "framework/uDictionary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "framework/uDIniFile.h"
#include "support/FilesTestEnv.h"
#include "support/Restore.h"

namespace lentiva {
namespace {

using test::U16;
using test::U8;

// Sets the locale's variables for one test and puts them back afterwards.
class TLocaleEnv {
public:
  TLocaleEnv() {
    for (const char* n : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(n);
  }
  static void Set(const char* Name, const char* Value) { setenv(Name, Value, 1); }

private:
  test::TRestoreEnv FAll{"LC_ALL"}, FMessages{"LC_MESSAGES"}, FLang{"LANG"};
};

class DictionaryTest : public test::TPathsTest {
protected:
  TLocaleEnv Locale;
  std::unique_ptr<TDictionary> Dict;

  void SetUp() override {
    TPathsTest::SetUp();
    TLocaleEnv::Set("LANG", "C");
  }
  void TearDown() override {
    Dict.reset();
    CloseSettings();
    TPathsTest::TearDown();
  }
  void WriteLanguage(const std::string& Name, const std::string& Bytes) {
    std::filesystem::create_directories(U8(Folders.LanguagesDir));
    test::WriteFileBytes(U8(Folders.LanguagesDir) + Name + ".csv", Bytes);
  }
  void OpenSettings() { AppSettings = new TDIniFile(Folders.SettingsFileName); }
  // Writes the settings as the program's end does.
  void CloseSettings() {
    if (!AppSettings) return;
    AppSettings->Save();
    delete AppSettings;
    AppSettings = nullptr;
  }
  // A dictionary with only this language, chosen.
  void Only(const std::string& Pairs) {
    WriteLanguage("Test", Pairs);
    Dict = std::make_unique<TDictionary>();
    Dict->ChooseLanguage(0);
  }
};

TEST_F(DictionaryTest, ReplacesWholeWordsOnly) {
  Only("Close,fermer\n");
  const struct {
    const char16_t* Line;
    const char16_t* Result;
  } cases[] = {
      {u"Close Program", u"Fermer Program"}, // a capital at the start stays one
      {u"close", u"fermer"},
      {u"CLOSE", u"Fermer"},
      {u"Enclosed", u"Enclosed"},
      {u"/Close", u"/Close"},
      {u"Close_up", u"Close_up"}, // "_" is a letter here
      {u"Closeé", u"Closeé"},     // a neighbour beyond ASCII is taken as a letter
      {u"a close, b (close) c-close.", u"a fermer, b (fermer) c-fermer."},
      {u"close2close", u"fermer2fermer"},
      {u"&Close Program", u"Fermer Program"}, // accelerator marks go
      {u"Save && Close", u"Save & fermer"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dict->Translate(c.Line), c.Result) << U8(c.Line);
}

TEST_F(DictionaryTest, LongestTranslationIsAppliedFirst) {
  Only("Close;Schließen\n"
       "\"Close Program\";\"Programm beenden\"\n"
       "Run,Ausführen\n"
       "Run Fast\tSchnell\n");
  EXPECT_EQ(Dict->Translate(u"Close Program"), u"Programm beenden");
  EXPECT_EQ(Dict->Translate(u"Close"), u"Schließen");
  // The order goes by the translation's length, not the English text's.
  EXPECT_EQ(Dict->Translate(u"Run Fast"), u"Ausführen Fast");
  EXPECT_EQ(Dict->EntryCount(), 4);
}

// A translation is never translated again: a pair whose translation holds
// its own English text grew the text with every copy of the pair ("Run now
// now now"), and a file of such copies held the start-up for minutes.
TEST_F(DictionaryTest, EachPartOfATextIsTranslatedOnce) {
  Only("Run,Run now\nRun,Run now\nRun,Run now\n"
       "Close,Close window\nwindow,fen\u00eatre\n");
  const struct {
    const char16_t* Line;
    const char16_t* Result;
  } cases[] = {
      {u"Run", u"Run now"},
      {u"&Run the window", u"Run now the fen\u00eatre"},
      {u"Close", u"Close window"},
      {u"Close the window", u"Close window the fen\u00eatre"},
  };
  for (const auto& c : cases) EXPECT_EQ(Dict->Translate(c.Line), c.Result) << ToUtf8(c.Line);

  std::string copies;
  while (copies.size() < 1000000) copies += "Run,Run now\n";
  Only(copies);
  EXPECT_EQ(Dict->Translate(u"Run, Run!"), u"Run now, Run now!");
}

// Far more pairs than any language has: refused with a message, the texts
// stay English.
TEST_F(DictionaryTest, AFileLargerThanAnyLanguageIsRefused) {
  std::string pairs;
  for (int i = 0; pairs.size() <= size_t(MaxLanguageFileSize); ++i)
    pairs += "Word" + std::to_string(i) + ",Wort" + std::to_string(i) + "\n";
  Only("Close,Schlie\u00dfen\n" + pairs);
  EXPECT_EQ(Dict->Translate(u"&Close"), u"&Close");
  EXPECT_FALSE(Dict->Translating());
  EXPECT_TRUE(MessageShown(u"Test.csv' is larger than", mlWarning));
  EXPECT_EQ(MessageCount(), 1u);

  // Just below the size, every pair is there.
  pairs.resize(pairs.rfind('\n', size_t(MaxLanguageFileSize) - 100) + 1);
  Only("Close,Schlie\u00dfen\n" + pairs);
  EXPECT_EQ(Dict->Translate(u"&Close Word7"), u"Schlie\u00dfen Wort7");
}

TEST_F(DictionaryTest, EnglishAndNoDictionaryLeaveTextsAlone) {
  Only("Close,fermer\n");
  Dict->ChooseLanguage(-1);
  EXPECT_FALSE(Dict->Translating());
  EXPECT_EQ(Dict->Translate(u"&Close Program"), u"&Close Program");
  EXPECT_EQ(Dict->LanguageName(-1), u"English");
  EXPECT_EQ(Dict->LanguageName(5), u"Unknown");
  ASSERT_EQ(AppDictionary, nullptr);
  EXPECT_EQ(TranslateText(u"&Close"), u"&Close");
  AppDictionary = Dict.get();
  UtilPorts.AppTranslator = Dict.get();
  Dict->ChooseLanguage(0);
  EXPECT_EQ(TranslateText(u"&Close"), u"Fermer");
  AppDictionary = nullptr;
  UtilPorts.AppTranslator = nullptr;
}

TEST_F(DictionaryTest, PairsWithoutTextOrTranslationAreSkipped) {
  // An empty translation would make the word vanish from every text.
  Only("Close\n,Empty\n\"Open\";\"\"\n# Remark,ignored\nSave,sichern\n");
  EXPECT_EQ(Dict->Translate(u"Close Open Save"), u"Close Open sichern");
  EXPECT_EQ(Dict->EntryCount(), 1);
}

TEST_F(DictionaryTest, RemembersItsResults) {
  Only("Close,Schließen\n");
  EXPECT_FALSE(Dict->IsTranslation(u"Schließen"));
  Dict->Translate(u"&Close");
  EXPECT_TRUE(Dict->IsTranslation(u"Schließen"));
  EXPECT_FALSE(Dict->IsTranslation(u"Close"));
}

TEST_F(DictionaryTest, DamagedFileIsReportedAndLeavesEnglish) {
  // UTF-16 without a byte-order mark reads as text full of NULs.
  Only(std::string("C\0l\0o\0s\0e\0,\0f\0e\0r\0m\0e\0r\0\n\0", 26));
  EXPECT_EQ(Dict->Translate(u"&Close"), u"&Close");
  EXPECT_FALSE(Dict->Translating());
  EXPECT_EQ(Dict->LanguageIndex, 0); // the choice is kept for a repaired file
  EXPECT_TRUE(MessageShown(u"Test.csv' is damaged", mlWarning));
  // Reported once, not at every translation.
  const size_t shown = MessageCount();
  Dict->Translate(u"Close");
  EXPECT_EQ(MessageCount(), shown);
}

TEST_F(DictionaryTest, VanishedFileIsReportedAndLeavesEnglish) {
  Only("Close,fermer\n");
  std::filesystem::remove(U8(Folders.LanguagesDir) + "Test.csv");
  EXPECT_EQ(Dict->Translate(u"&Close"), u"&Close");
  EXPECT_TRUE(MessageShown(u"Test.csv' cannot be read", mlWarning));
}

TEST_F(DictionaryTest, LanguagesAreTheFilesOfTheFolder) {
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->AvailableLanguageCount(), 0); // no folder: English only
  Dict.reset();
  WriteLanguage("German", "");
  WriteLanguage("Czech", "");
  test::WriteFileBytes(U8(Folders.LanguagesDir) + "ReadMe.txt", "");
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->AvailableLanguages, (std::vector<std::u16string>{u"Czech", u"German"}));
}

TEST(LanguageNames, FromLocale) {
  const struct {
    const char* Locale;
    const char16_t* Name;
  } cases[] = {{"de_DE.UTF-8", u"German"}, {"fr", u"French"},
               {"cs_CZ@euro", u"Czech"},   {"pt_BR.utf8", u"Portuguese"},
               {"C", u"English"},          {"C.UTF-8", u"English"},
               {"POSIX", u"English"},      {"", u"English"},
               {"en_GB", u"English"},      {"xx_YY", u""}};
  for (const auto& c : cases) EXPECT_EQ(LanguageNameOfLocale(c.Locale), c.Name) << c.Locale;

  TLocaleEnv env;
  TLocaleEnv::Set("LANG", "de_DE.UTF-8");
  EXPECT_EQ(SystemLanguageName(), u"German");
  TLocaleEnv::Set("LC_MESSAGES", "cs_CZ.UTF-8");
  EXPECT_EQ(SystemLanguageName(), u"Czech");
  TLocaleEnv::Set("LC_ALL", "fr_FR.UTF-8");
  EXPECT_EQ(SystemLanguageName(), u"French");
}

TEST_F(DictionaryTest, FirstStartTakesTheLocaleLanguageAndStoresIt) {
  WriteLanguage("French", "Close,fermer\nDefault,défaut\n");
  WriteLanguage("German", "Close,schließen\n");
  TLocaleEnv::Set("LANG", "fr_FR.UTF-8");
  OpenSettings();
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->DefaultLanguageIndex, 0);
  EXPECT_EQ(Dict->LanguageIndex, 0);
  EXPECT_EQ(Dict->Translate(u"Close"), u"Fermer");
  Dict.reset(); // unregistering stores the language
  EXPECT_EQ(AppSettings->ReadString(u"Options", u"Language", u""), u"French");
}

TEST_F(DictionaryTest, StoredChoiceWinsAtTheNextStart) {
  WriteLanguage("French", "Close,fermer\n");
  WriteLanguage("German", "Close,schließen\n");
  TLocaleEnv::Set("LANG", "fr_FR.UTF-8");
  OpenSettings();
  Dict = std::make_unique<TDictionary>();
  Dict->ChooseLanguage(1);
  Dict.reset();
  CloseSettings();

  OpenSettings();
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->LanguageIndex, 1);
  EXPECT_EQ(Dict->DefaultLanguageIndex, 0);
  EXPECT_EQ(Dict->Translate(u"Close"), u"Schließen");
  Dict->ChooseLanguage(-1);
  Dict.reset();
  CloseSettings();

  // English stored wins over the locale's French; a name matches in any case.
  OpenSettings();
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->LanguageIndex, -1);
  AppSettings->WriteString(u"Options", u"Language", u"gERMAN");
  int changes = 0;
  Dict->OnLanguageChanged = [&] { ++changes; };
  Dict->RWLanguage(false);
  EXPECT_EQ(Dict->LanguageIndex, 1);
  EXPECT_EQ(changes, 1);
  // A language whose file is gone reads as English.
  AppSettings->WriteString(u"Options", u"Language", u"Klingon");
  Dict->RWLanguage(false);
  EXPECT_EQ(Dict->LanguageIndex, -1);
}

TEST_F(DictionaryTest, EnglishLocaleMakesEnglishTheDefault) {
  WriteLanguage("German", "Close,schließen\n");
  TLocaleEnv::Set("LANG", "en_US.UTF-8");
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->DefaultLanguageIndex, -1);
  EXPECT_EQ(Dict->LanguageIndex, -1);
  Dict.reset();
  TLocaleEnv::Set("LANG", "ja_JP.UTF-8");
  Dict = std::make_unique<TDictionary>();
  EXPECT_EQ(Dict->DefaultLanguageIndex, -2);
  EXPECT_EQ(Dict->LanguageIndex, -1);
}

// The shipped translation: each pair comes out as written when its English
// text stands alone, so no pair spoils another.
TEST_F(DictionaryTest, ShippedGermanPairsDoNotSpoilEachOther) {
  Folders.LanguagesDir = U16(LENTIVA_SOURCE_DIR "/data/Languages/");
  Dict = std::make_unique<TDictionary>();
  const int32_t german = [&] {
    for (int32_t i = 0; i < Dict->AvailableLanguageCount(); ++i)
      if (Dict->AvailableLanguages[size_t(i)] == u"German") return i;
    return -1;
  }();
  ASSERT_GE(german, 0);
  Dict->ChooseLanguage(german);
  Dict->Translate(u"");
  ASSERT_TRUE(Dict->Translating());
  ASSERT_GT(Dict->EntryCount(), 50);
  const std::vector<TDictEntry> entries = Dict->Entries;
  for (const TDictEntry& e : entries) {
    std::u16string expected = e.Other;
    if (e.En[0] >= u'A' && e.En[0] <= u'Z' && expected[0] >= u'a' && expected[0] <= u'z')
      expected[0] = char16_t(expected[0] - 32);
    EXPECT_EQ(Dict->Translate(e.En), expected) << U8(e.En);
  }
  // A message with a part of its own after the translated phrase.
  EXPECT_EQ(Dict->Translate(u"This option is dangerous. Please save all your work. If program or "
                            u"Windows do not respond please wait at least freeze limit (0:05)."),
            u"Diese Einstellung ist gefährlich. Bitte sichern Sie Ihre Arbeit. Wenn Programm oder "
            u"System nicht mehr reagieren, warten Sie bitte mindestens die Einfriergrenze ab "
            u"(0:05).");
  EXPECT_EQ(Dict->Translate(u"&Freeze Limit..."), u"Einfriergrenze...");
  EXPECT_EQ(Dict->Translate(u"3 days"), u"3 Tage");
}

} // namespace
} // namespace lentiva
