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

#include "app/uCommonForm.h"
#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "app/uMain.h"
#include "components/uDButton.h"
#include "components/uTranslateForm.h"
#include "components/ufFind.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uMsgDlg.h"
#include "framework/uParams.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"
#include "util/uTextFilter.h"

namespace lentiva {
namespace {

struct TCaption {
  QString Where;
  QString Text;
};

QString Plain(const QString& Text) {
  return ToQString(RemoveAcceleratorMarks(FromQString(Text)));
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

// The program's buttons draw arrows for these captions.
bool IsArrow(const QString& Text) {
  return Text == "Left" || Text == "Right" || Text == "Up" || Text == "Down";
}

bool HasWord(const QString& Text) {
  int letters = 0;
  for (QChar c : Text) letters += c.isLetter();
  return letters > 1; // single letters are unit symbols (H, M, S, D)
}

// Captions that no window control cuts: each label, check box and button has
// room for its text, inside its parent, without covering a visible neighbour.
void ExpectNothingCut(QWidget* Window, const char* Name) {
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    QString text;
    int need = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      need = l->sizeHint().width();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      need = qobject_cast<QPushButton*>(b) ? b->fontMetrics().horizontalAdvance(Plain(text)) + 8
                                           : b->sizeHint().width();
    } else {
      continue;
    }
    if (!HasWord(text) || IsArrow(text)) continue;
    EXPECT_LE(need, w->width()) << Name << ": " << text.toStdString();
    const QRect used(w->pos(), QSize(need, w->height()));
    EXPECT_LE(used.right(), w->parentWidget()->width()) << Name << ": " << text.toStdString();
    if (w->testAttribute(Qt::WA_LaidOut)) continue;
    for (QObject* o : w->parentWidget()->children()) {
      auto* sibling = qobject_cast<QWidget*>(o);
      if (!sibling || sibling == w || !sibling->isVisible() || sibling->isWindow()) continue;
      EXPECT_FALSE(used.intersects(sibling->geometry()))
          << Name << ": " << text.toStdString() << " covers "
          << sibling->objectName().toStdString();
    }
  }
  for (QMenuBar* bar : Window->findChildren<QMenuBar*>())
    for (QAction* a : bar->actions())
      EXPECT_LE(bar->actionGeometry(a).right(), bar->width()) << a->text().toStdString();
}

class GermanTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    setenv("LANG", "de_DE.UTF-8", 1);
    LanguagesDir = FromUtf8(LENTIVA_SOURCE_DIR "/data/Languages/");
    AppSettings = new TDIniFile(FromUtf8(test::MakeTempDir("german") + "Lentiva.ini"));
    Dict = std::make_unique<TDictionary>();
    AppDictionary = Dict.get();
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
    Dict.reset();
    delete AppSettings;
    AppSettings = nullptr;
    LanguagesDir.clear();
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

  std::unique_ptr<TDictionary> Dict;
  int32_t German = -1;
  QSet<QString> Same;
};

TEST_F(GermanTest, MainWindowAndItsMenus) {
  std::vector<TCaption> english;
  for (int32_t language : {-1, German}) {
    Dict->ChooseLanguage(language);
    auto form = std::make_unique<TfMain>();
    CreateCommonMenu(form->MainMenu1);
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
