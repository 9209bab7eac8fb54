/*
 * Checks that windows, menus and single controls get their texts from a dictionary loaded from a
 * CSV language file. The fixture writes that file into a temporary language folder and installs
 * one dictionary as both the application dictionary and the translator. TSample puts each kind of
 * control into a TDForm by hand, with no layout. The tests show it and read back captions,
 * tooltips, combo items and accelerators, or call TranslateForm, TranslateMenu and
 * TranslateComponent directly.
 */
#include "controls/uTranslateForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <filesystem>
#include <memory>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

// A window with one of each kind of control, in English.
struct TSample : TDForm {
  QLabel* LabelName;
  QLineEdit* EditName;
  QLabel* LabelNote;
  QCheckBox* cbIgnoreCase;
  TDButton* ButtonClose;
  TDButton* ButtonLeft;
  QComboBox* cbAnswer;
  QMenuBar* Menu;
  QMenu* File1;
  QMenu* Recent1;
  QAction* Open1;
  QAction* Close1;
  QAction* Clear1;

  // The default name gives an ordinary window; the second test passes fMain to get the main
  // window, whose caption is handled differently.
  explicit TSample(const std::u16string& Name = u"fSample") : TDForm(Name) {
    SetCaption(u"Sample Window");
    Menu = new QMenuBar(this);
    File1 = Menu->addMenu("&File");
    Open1 = File1->addAction("&Open");
    Close1 = File1->addAction("&Close");
    Recent1 = File1->addMenu("&Recent");
    Clear1 = Recent1->addAction("&Clear");
    EditName = new QLineEdit(this);
    EditName->setGeometry(120, 30, 100, 21);
    LabelName = new QLabel("&Name:", this);
    LabelName->setBuddy(EditName);
    LabelName->move(8, 34);
    LabelName->adjustSize();
    LabelName->setToolTip("Your name");
    LabelNote = new QLabel(this);
    LabelNote->move(8, 60);
    cbIgnoreCase = new QCheckBox("&Ignore Case", this);
    cbIgnoreCase->move(8, 80);
    cbIgnoreCase->adjustSize();
    ButtonClose = new TDButton(u"ButtonClose", u"&Close", this);
    ButtonClose->setGeometry(8, 110, 90, 25);
    ButtonLeft = new TDButton(u"ButtonLeft", u"Left", this);
    ButtonLeft->setGeometry(100, 110, 19, 19);
    cbAnswer = new QComboBox(this);
    cbAnswer->addItems({"Yes", "No"});
    cbAnswer->setCurrentIndex(1);
    cbAnswer->move(8, 140);
    resize(320, 200);
  }
};

class TranslateFormTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    Folders.LanguagesDir = FromUtf8(test::MakeTempDir("lang"));
    // The Run/Start pair chains two entries: a text already translated to "Start" would turn into
    // "Commencer" if it were translated again. The long "Name:" translation tests that unlaid-out
    // controls grow to fit.
    test::WriteFileBytes(ToUtf8(Folders.LanguagesDir) + "French.csv",
                         "Sample Window,Fenêtre exemple\n"
                         "File,Fichier\nOpen,Ouvrir\nClose,Fermer\nRecent,Récent\nClear,Effacer\n"
                         "Name:,Nom complet de la personne:\nYour name,Votre nom\n"
                         "\"Ignore Case\",\"Ignorer la casse\"\n"
                         "Yes,Oui\nNo,Non\nLeft,Gauche\n"
                         "Run,Start\nStart,Commencer\n");
    // The same dictionary serves both global hooks; index 0 chooses the only language file in the
    // folder.
    Dict = std::make_unique<TDictionary>();
    AppDictionary = Dict.get();
    UtilPorts.AppTranslator = Dict.get();
    Dict->ChooseLanguage(0);
  }
  // The global pointers are cleared before the dictionary is destroyed, so no hook points at a
  // freed object.
  void TearDown() override {
    AppDictionary = nullptr;
    UtilPorts.AppTranslator = nullptr;
    Dict.reset();
    Folders.LanguagesDir.clear();
  }
  std::unique_ptr<TDictionary> Dict;
};

TEST_F(TranslateFormTest, WindowIsTranslatedBeforeItFirstAppears) {
  TSample w;
  // A text the window put through the dictionary itself: never twice.
  w.LabelNote->setText(ToQString(TranslateText(u"Run")));
  EXPECT_EQ(w.windowTitle(), "Sample Window");
  // Translation happens on the first show, so the title was still English above.
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

  EXPECT_EQ(w.windowTitle(), "Fenêtre exemple");
  EXPECT_EQ(w.Caption(), u"Fenêtre exemple");
  EXPECT_EQ(w.LabelNote->text(), "Start");
  EXPECT_EQ(w.LabelName->toolTip(), "Votre nom");
  EXPECT_EQ(w.cbAnswer->itemText(0), "Oui");
  EXPECT_EQ(w.cbAnswer->itemText(1), "Non");
  EXPECT_EQ(w.cbAnswer->currentIndex(), 1);
  EXPECT_EQ(w.ButtonLeft->text(), "Left"); // draws an arrow

  // Accelerators come back, one letter per window and per menu: the
  // button takes its first letter, so the others avoid it.
  EXPECT_EQ(w.ButtonClose->text(), "&Fermer");
  EXPECT_EQ(w.File1->title(), "F&ichier");
  EXPECT_EQ(w.LabelName->text(), "&Nom complet de la personne:");
  EXPECT_EQ(w.cbIgnoreCase->text(), "Ignorer &la casse");
  EXPECT_EQ(w.Open1->text(), "&Ouvrir");
  EXPECT_EQ(w.Close1->text(), "&Fermer");
  EXPECT_EQ(w.Recent1->title(), "&Récent");
  EXPECT_EQ(w.Clear1->text(), "&Effacer");

  // Nothing is cut: controls that no layout sizes grew with their captions.
  EXPECT_GE(w.LabelName->width(), w.LabelName->sizeHint().width());
  EXPECT_GE(w.cbIgnoreCase->width(), w.cbIgnoreCase->sizeHint().width());

  // The accelerator works: Alt+N focuses the label's field.
  w.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
  QTest::keyClick(&w, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(w.EditName->hasFocus());

  // A second showing keeps what the window shows now.
  w.hide();
  w.cbIgnoreCase->setText("&Ignore Case");
  w.show();
  EXPECT_EQ(w.cbIgnoreCase->text(), "&Ignore Case");
}

TEST_F(TranslateFormTest, EnglishAndTheMainWindowsCaptionStayAsWritten) {
  TSample main(u"fMain");
  // The main window is translated directly: its controls change but its title does not.
  TranslateForm(&main);
  EXPECT_EQ(main.windowTitle(), "Sample Window"); // the run's status goes there
  EXPECT_EQ(main.ButtonClose->text(), "&Fermer");

  // Index -1 is English: nothing is looked up, and accelerators stay where they were written.
  Dict->ChooseLanguage(-1);
  TSample w;
  w.show();
  EXPECT_EQ(w.windowTitle(), "Sample Window");
  EXPECT_EQ(w.File1->title(), "&File");
  EXPECT_EQ(w.LabelName->text(), "&Name:");
}

TEST_F(TranslateFormTest, ComponentsAndMenusOnTheirOwn) {
  QMenu popup;
  QAction* open = popup.addAction("&Open");
  QMenu* recent = popup.addMenu("&Recent");
  QAction* clear = recent->addAction("&Clear");
  TranslateMenu(&popup);
  EXPECT_EQ(open->text(), "&Ouvrir");
  EXPECT_EQ(recent->title(), "&Récent");
  EXPECT_EQ(clear->text(), "&Effacer");

  QCheckBox box("Ignore Case");
  // A caption with no "&" gets no accelerator added by translation.
  TranslateComponent(&box);
  EXPECT_EQ(box.text(), "Ignorer la casse"); // had no accelerator, gets none
}

} // namespace
} // namespace lentiva
