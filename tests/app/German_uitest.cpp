// The shipped German translation on the program's own windows: every caption
// of the main window, its menus, the value dialogs, the find dialog and the
// message dialog comes out German, and none is cut or runs into its neighbour.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include "app/uCommonForm.h"
#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "app/uMain.h"
#include "controls/uDButton.h"
#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "controls/uGColor.h"
#include "controls/uTranslateForm.h"
#include "controls/ufFind.h"
#include "engine/uBurnControl.h"
#include "framework/uCommon.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "platform/uAffinity.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "support/WindowChecks.h"
#include "toolkit/uQtText.h"
#include "util/uTextFilter.h"
#include "windows/uAbout.h"
#include "windows/uMsgDlg.h"
#include "windows/ufOptions.h"
#include "windows/ufSounds.h"
#include "windows/ufSysInfo.h"

namespace lentiva {
namespace {

struct TCaption {
  QString Where;
  QString Text;
};

using test::ExpectNothingCut;
using test::HasWord;

QString Plain(const QString& Text) {
  return test::PlainCaption(Text);
}

bool IsArrow(const QString& Text) {
  return test::IsArrowCaption(Text);
}

void AddMenu(std::vector<TCaption>& Out, QMenu* Menu, const QString& Path) {
  for (QAction* a : Menu->actions()) {
    if (a->isSeparator()) continue;
    Out.push_back({Path + "/" + a->objectName(), Plain(a->text())});
    if (a->menu()) AddMenu(Out, a->menu(), Path + "/" + a->objectName());
  }
}

// The captions a user reads, in a fixed order.
std::vector<TCaption> Captions(QWidget* Window) {
  std::vector<TCaption> out;
  if (Window->objectName() != "fMain") out.push_back({"title", Window->windowTitle()});
  int n = 0;
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    const QString where = QString::number(n++) + w->metaObject()->className() + w->objectName();
    if (auto* l = qobject_cast<QLabel*>(w)) out.push_back({where, Plain(l->text())});
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out.push_back({where, Plain(b->text())});
    if (auto* bar = qobject_cast<QMenuBar*>(w))
      for (QAction* a : bar->actions()) {
        out.push_back({where + a->objectName(), Plain(a->text())});
        if (a->menu()) AddMenu(out, a->menu(), a->objectName());
      }
  }
  return out;
}

// Every text a user reads in a window: its title, captions, list items,
// hints, menus (its own and its popups'), list columns and cells. Field
// contents are data and left out.
QStringList WindowTexts(QWidget* Window) {
  QStringList out;
  const auto menu = [&out](QWidget* M, const auto& Self) -> void {
    for (QAction* a : M->actions()) {
      if (a->isSeparator() || !a->isVisible()) continue;
      out << a->text() << a->toolTip();
      if (a->menu()) Self(a->menu(), Self);
    }
  };
  out << Window->windowTitle();
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (w->isWindow() && !qobject_cast<QMenu*>(w)) continue;
    // The colour dialog's system colours go by the names colour values are
    // written with (clBtnFace).
    if (w->objectName() == "PopupMenu1") continue;
    const bool shown = w->isVisibleTo(Window) || qobject_cast<QMenu*>(w);
    if (!shown) continue;
    // A field's hint shows its whole text: data, like the text.
    if (!qobject_cast<QMenu*>(w) && !qobject_cast<QLineEdit*>(w)) out << w->toolTip();
    if (auto* l = qobject_cast<QLabel*>(w)) out << l->text();
    if (auto* l = dynamic_cast<TDLabel*>(w)) out << ToQString(l->Caption());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) out << b->text();
    if (auto* c = qobject_cast<QComboBox*>(w))
      if (!c->isEditable())
        for (int i = 0; i < c->count(); ++i) out << c->itemText(i);
    if (auto* m = qobject_cast<QMenu*>(w)) menu(m, menu);
    if (auto* bar = qobject_cast<QMenuBar*>(w)) menu(bar, menu);
    if (auto* v = dynamic_cast<TDView*>(w)) {
      for (const TColumn& c : v->Columns()) out << ToQString(c.Caption);
      for (int32_t r = 0; r < v->RowCount() && v->OnGetData; ++r)
        for (int32_t c = 0; c < v->ColumnCount(); ++c) {
          // Values and file names are data.
          const std::u16string& caption = v->Columns()[size_t(c)].Caption;
          if (c > 0 &&
              (caption == TranslateText(u"Value") || caption == TranslateText(u"File Name")))
            continue;
          std::u16string data;
          v->OnGetData(*v, data, c, r, TRect{0, 0, 0, 0});
          out << ToQString(data);
        }
    }
  }
  return out;
}

QSet<QString> Words(const QStringList& Texts) {
  QSet<QString> words;
  static const QRegularExpression word("[A-Za-z\\x{00C0}-\\x{024F}]{2,}");
  for (const QString& t : Texts) {
    // File names, paths and addresses are data.
    for (const QString& part : Plain(t).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
      if (part.contains('/') || part.contains('@') || part.contains(".wav")) continue;
      auto it = word.globalMatch(part);
      while (it.hasNext()) words.insert(it.next().captured());
    }
  }
  return words;
}

// Names that stay in every language: the product, units, symbols and the
// sound events' names.
const QSet<QString> StayAsTheyAre = {"Lentiva", "CPU",   "OK",      "Hz",    "GHz",     "MHz",
                                     "kHz",     "KiB",   "MiB",     "GiB",   "RGB",     "BDown",
                                     "BUp",     "Id",    "Mirtola", "bytes", "clWhite", "clBtnFace",
                                     "Linux",   "EMail", "Web",     "Debug"};

class GermanTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    setenv("LANG", "de_DE.UTF-8", 1);
    Folders.LanguagesDir = FromUtf8(LENTIVA_SOURCE_DIR "/data/Languages/");
    AppSettings = new TDIniFile(FromUtf8(test::MakeTempDir("german") + "Lentiva.ini"));
    Dict = std::make_unique<TDictionary>();
    AppDictionary = Dict.get();
    UtilPorts.AppTranslator = Dict.get();
    ASSERT_EQ(Dict->LanguageName(Dict->LanguageIndex), u"German"); // the locale's default
    German = Dict->LanguageIndex;
    Dict->Translate(u"");
    for (const TDictEntry& e : Dict->Entries)
      if (e.En == e.Other) Same.insert(ToQString(e.En));
  }
  void TearDown() override {
    // The value dialogs are kept for reuse with the captions of their first
    // showing: the tests after this one want them English.
    delete GetIntDialog();
    delete GetTimeDialog();
    delete GetStrDialog();
    AppDictionary = nullptr;
    UtilPorts.AppTranslator = nullptr;
    Dict.reset();
    delete AppSettings;
    AppSettings = nullptr;
    Folders.LanguagesDir.clear();
    setenv("LANG", "C", 1);
  }
  // English and German captions side by side: each German one differs
  // unless the file keeps the word (Pause, Normal, OK).
  void ExpectGerman(const std::vector<TCaption>& English, const std::vector<TCaption>& German,
                    const char* Name) {
    ASSERT_EQ(English.size(), German.size()) << Name;
    for (size_t i = 0; i < English.size(); ++i) {
      EXPECT_EQ(English[i].Where, German[i].Where) << Name;
      const QString& e = English[i].Text;
      if (!HasWord(e) || Same.contains(e) || IsArrow(e)) continue;
      EXPECT_NE(e, German[i].Text) << Name << ": " << e.toStdString() << " is not translated";
    }
  }
  // The captions of the modal dialog Open shows, in English and in German.
  void CheckDialog(const std::function<void()>& Open, const char* Name) {
    std::vector<TCaption> english, german;
    for (int32_t language : {-1, German}) {
      Dict->ChooseLanguage(language);
      QTimer::singleShot(0, [&, language] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr) << Name;
        if (language >= 0) {
          TranslateForm(d); // done by the form base already where it is one
          german = Captions(d);
          ExpectNothingCut(d, Name);
          test::SaveScreenshot(test::Grab(*d), std::string(Name) + "_german");
        } else {
          english = Captions(d);
        }
        QTest::keyClick(d, Qt::Key_Escape);
      });
      Open();
    }
    ExpectGerman(english, german, Name);
  }

  // The English words of the window Open makes that are left in German.
  QStringList EnglishLeft(const char* Name, const std::function<QWidget*()>& Open,
                          const std::function<void(QWidget*)>& Close) {
    QSet<QString> english, german;
    for (int32_t language : {-1, German}) {
      Dict->ChooseLanguage(language);
      QWidget* w = Open();
      TranslateForm(w);
      (language < 0 ? english : german) = Words(WindowTexts(w));
      if (language >= 0) {
        // Every German caption has its room.
        w->show();
        QTest::qWait(20);
        ExpectNothingCut(w, Name);
        test::SaveScreenshot(test::Grab(*w), std::string(Name) + "_german");
      }
      Close(w);
    }
    QSet<QString> allowed = StayAsTheyAre;
    for (const TDictEntry& e : Dict->Entries) allowed.unite(Words({ToQString(e.Other)}));
    QStringList left;
    for (const QString& w : german)
      if (english.contains(w) && !allowed.contains(w)) left << w;
    left.sort();
    return left;
  }

  std::unique_ptr<TDictionary> Dict;
  int32_t German = -1;
  QSet<QString> Same;
};

// Each window of the program, walked with the German dictionary: no English
// word is left but the names that stay.
TEST_F(GermanTest, EveryWindowLeavesNoEnglishWord) {
  const auto done = [](QWidget* W) { delete W; };
  std::unique_ptr<TfMain> keep;
  const std::pair<const char*, std::function<QWidget*()>> windows[] = {
      {"main window",
       [] {
         auto* f = new TfMain;
         CreateCommonMenu(f->MainMenu1);
         return static_cast<QWidget*>(f);
       }},
      {"global options",
       [] {
         InitGlobalOptions();
         return static_cast<QWidget*>(new TfOptions(nullptr, u"Global Options",
                                                    Framework.GlobalOptions, GlobalOptionCount, 0,
                                                    nullptr, nullptr, Framework.GlobalParams));
       }},
      {"about", [] { return static_cast<QWidget*>(new TfAbout); }},
      {"statistics",
       [] {
         auto* a = new TfAbout;
         a->SetViewInfo(1);
         return static_cast<QWidget*>(a);
       }},
      {"sounds", [] { return static_cast<QWidget*>(new TfSounds); }},
      {"system info",
       [] {
         auto* w = new TfSysInfo;
         w->FillComp(&SysInfo);
         return static_cast<QWidget*>(w);
       }},
      {"colour dialog", [] { return static_cast<QWidget*>(new TfGColor(nullptr)); }},
  };
  for (const auto& [name, open] : windows) {
    const QStringList left = EnglishLeft(name, open, [&](QWidget* W) {
      if (auto* f = dynamic_cast<TfMain*>(W)) {
        f->close();
        ClearParams();
      }
      done(W);
    });
    EXPECT_TRUE(left.isEmpty()) << name << ": " << left.join(", ").toStdString();
  }
}

// Help > View Parameters: the descriptions in German, the parameter names
// and their examples as the command line reads them.
TEST_F(GermanTest, ParameterNamesStayAsTheCommandLineReadsThem) {
  AddParam(u"run", u"Slowdown processor", [](const std::u16string&) {});
  AddParam(u"Burn", u"Burn share in per cent: Burn=30", [](const std::u16string&) {});
  AddStandardParams();
  const std::u16string help = ParamsHelpText();
  for (const char16_t* kept :
       {u"\nrun\t", u"\nBurn\t", u"Burn=30", u"\nHelp\t", u"--help", u"\nExit\t", u"\nMinimized\t"})
    EXPECT_NE(help.find(kept), std::u16string::npos) << ToUtf8(kept) << "\n" << ToUtf8(help);
  EXPECT_EQ(help.find(u"Ausführen"), std::u16string::npos) << ToUtf8(help);
  EXPECT_NE(help.find(u"Beschreibung"), std::u16string::npos) << ToUtf8(help);
  EXPECT_NE(help.find(u"Belastung in Prozent: Burn=30"), std::u16string::npos) << ToUtf8(help);
  // The message dialog shows it as it is.
  EXPECT_TRUE(Dict->IsTranslation(help));
  ClearParams();
}

TEST_F(GermanTest, MainWindowAndItsMenus) {
  std::vector<TCaption> english;
  for (int32_t language : {-1, German}) {
    Dict->ChooseLanguage(language);
    auto form = std::make_unique<TfMain>();
    CreateCommonMenu(form->MainMenu1);
    // The additions' rows too: the speed, the graph and what restricts the burn.
    form->ShowSpeed1->setChecked(true);
    form->ShowSpeed1Click();
    form->ShowGraph1->setChecked(true);
    form->ShowGraph1Click();
    form->ChooseProcessors(ProcessorListText({AvailableProcessors().back()}));
    TranslateForm(form.get());
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    if (language < 0) {
      english = Captions(form.get());
    } else {
      ExpectGerman(english, Captions(form.get()), "main window");
      ExpectNothingCut(form.get(), "main window");
      EXPECT_EQ(form->ButtonRun->text(), "&Ausführen");
      EXPECT_EQ(form->File1->title(), "&Datei");
      test::SaveScreenshot(test::Grab(*form), "main_window_german");
      // The language menu: English first, the locale's language marked.
      QMenu* language = form->findChild<QMenu*>("Language1");
      ASSERT_NE(language, nullptr);
      EXPECT_EQ(Plain(language->actions()[0]->text()), "Englisch");
      EXPECT_EQ(Plain(language->actions()[German + 1]->text()), "Deutsch (Standard)");
      EXPECT_TRUE(language->actions()[German + 1]->isChecked());
      // Choosing English is stored for the next start and said so.
      ClearMessageHistory();
      language->actions()[0]->trigger();
      EXPECT_EQ(Dict->LanguageIndex, -1);
      EXPECT_EQ(MessageCount(), 1u);
      EXPECT_TRUE(language->actions()[0]->isChecked());
      // Reading the settings again checks the stored language's item.
      AppSettings->WriteString(u"Options", u"Language", u"German");
      Dict->RWLanguage(false);
      EXPECT_TRUE(language->actions()[German + 1]->isChecked());
      ClearMessageHistory();
    }
    form->close();
    form.reset();
    ClearParams();
    SetBurnProcessors({});
  }
}

TEST_F(GermanTest, ValueDialogs) {
  CheckDialog(
      [] {
        int32_t v = 5000;
        GetTime(u"&Freeze Limit", v, 0, 5000, INT32_MAX, nullptr);
      },
      "time_dialog");
  CheckDialog(
      [] {
        int32_t v = 3;
        GetNumber(u"Threads", v, 1, 1, 64, nullptr);
      },
      "integer_dialog");
  CheckDialog(
      [] {
        std::u16string v = u"x";
        GetStr(u"Pattern", v, u"", 0, false);
      },
      "text_dialog");
}

TEST_F(GermanTest, FindDialog) {
  TTextFilter filter;
  CheckDialog([&] { ShowFindDialog(filter); }, "find_dialog");
}

TEST_F(GermanTest, MessageDialog) {
  ClearMessageHistory();
  InstallMessageDialog();
  CheckDialog(
      [] {
        Confirmation(u"No message found.",
                     {mbYes, mbYesToAll, mbNo, mbNoToAll, mbRetry, mbIgnore, mbCancel});
      },
      "message_dialog");
  RemoveMessageDialog();
  ClearMessageHistory();
}

} // namespace
} // namespace lentiva
