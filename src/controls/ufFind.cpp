/*
 * Builds the find dialog and keeps a text filter in step with it. The constructor creates and lays
 * out the controls, wires each control's change signal straight to the matching filter setter,
 * then loads the saved pattern, options and position and pushes the check boxes' states into the
 * filter. Each showing hands the current pattern to the filter. done, guarded by FClosed, saves
 * the settings and clears the filter once per showing. ShowFindDialog runs one such dialog modally
 * on the stack.
 */
#include "controls/ufFind.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "controls/uDButton.h"
#include "controls/uDIniFileControls.h"
#include "framework/uDIniFile.h"
#include "toolkit/uQtText.h"
#include "util/uTextFilter.h"

namespace lentiva {

namespace {

const std::u16string OptionsSection = u"Options";

// Parent owns the box, so it is freed with the dialog.
QCheckBox* NewCheckBox(QWidget* Parent, const char* Name, const char* Caption, bool Checked) {
  auto* c = new QCheckBox(Caption, Parent);
  c->setObjectName(Name);
  c->setChecked(Checked);
  return c;
}

} // namespace

TfFindDialog::TfFindDialog(TTextFilter& Filter, QWidget* Parent)
    : TDForm(u"fFind", Parent), FFilter(Filter) {
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  SetCaption(u"Find Text");
  SetBackground(baGradient);

  cbPattern = new QComboBox(this);
  cbPattern->setObjectName("cbPattern");
  cbPattern->setEditable(true);
  // NoInsert keeps Enter in the field from adding the typed text as a new list item.
  cbPattern->setInsertPolicy(QComboBox::NoInsert);
  LabelText = new QLabel("&Text to find:", this);
  LabelText->setObjectName("LabelText");
  LabelText->setToolTip("Pattern");
  // The buddy makes the label's accelerator move focus to the pattern field.
  LabelText->setBuddy(cbPattern);
  cbIgnoreCaseSensitive =
      NewCheckBox(this, "cbIgnoreCaseSensitive", "Ignore &Case Sensitive", true);
  cbIgnoreDiacriticMarks =
      NewCheckBox(this, "cbIgnoreDiacriticMarks", "Ignore &Diacritic Marks", true);
  cbWholeWordsOnly = NewCheckBox(this, "cbWholeWordsOnly", "&Whole Words Only", false);
  // The box stays disabled, yet its saved state is still read, saved and passed to the filter by
  // ApplyOptions.
  cbWholeWordsOnly->setEnabled(false);
  cbInteligentMode = NewCheckBox(this, "cbInteligentMode", "&Intelligent Mode", true);
  cbInteligentMode->setToolTip("\"this is my pen\" can be found with pattern \"t i m p\"");
  Bevel1 = new QFrame(this);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  ButtonOk = new TDButton(u"ButtonOk", u"&OK", this);
  ButtonOk->setDefault(true);
  ButtonOk->SetModalResult(QDialog::Accepted);
  ButtonCancel = new TDButton(u"ButtonCancel", u"&Cancel", this);
  ButtonCancel->SetCancel(true);
  // reject ends in done, so Cancel also saves the options and clears the filter.
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };

  // One column at the left margin, the check boxes 24 apart, the buttons at
  // the bottom right under a line; resizing stretches the pattern field.
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 8, 8);
  column->setSpacing(2);
  column->addWidget(LabelText);
  column->addWidget(cbPattern);
  column->addSpacing(8);
  for (QCheckBox* c :
       {cbIgnoreCaseSensitive, cbIgnoreDiacriticMarks, cbWholeWordsOnly, cbInteligentMode}) {
    c->setMinimumHeight(22);
    column->addWidget(c);
  }
  column->addStretch(1);
  column->addWidget(Bevel1);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(8);
  buttons->addStretch(1);
  for (TDButton* b : {ButtonOk, ButtonCancel}) {
    b->setFixedSize(76, 24);
    buttons->addWidget(b);
  }
  column->addLayout(buttons);
  resize(244, 196);

  // Every edit reaches the filter at once, letter by letter, not only when the dialog is accepted.
  connect(cbPattern, &QComboBox::editTextChanged, this,
          [this](const QString& Text) { FFilter.SetPattern(FromQString(Text)); });
  connect(cbIgnoreCaseSensitive, &QCheckBox::toggled, this,
          [this](bool On) { FFilter.SetIgnoreCaseSensitive(On); });
  connect(cbIgnoreDiacriticMarks, &QCheckBox::toggled, this,
          [this](bool On) { FFilter.SetIgnoreDiacriticMarks(On); });
  connect(cbWholeWordsOnly, &QCheckBox::toggled, this,
          [this](bool On) { FFilter.SetWholeWords(On); });
  connect(cbInteligentMode, &QCheckBox::toggled, this,
          [this](bool On) { FFilter.SetIntelligentMode(On); });

  // If loading leaves a box as it was, no toggled signal fires, so ApplyOptions then pushes all
  // four states explicitly.
  RWOptions(false);
  ApplyOptions();
  cbPattern->setFocus();
}

void TfFindDialog::RWOptions(bool Save) {
  // Without a settings file the dialog keeps its built-in defaults and nothing is saved on close.
  if (!AppSettings) return;
  TDIniFile& ini = *AppSettings;
  // Save picks the direction: false reads section Options into the controls, true writes them
  // back. Both directions walk the same list of controls.
  RWComboBox(ini, OptionsSection, cbPattern, Save);
  for (QCheckBox* c :
       {cbIgnoreCaseSensitive, cbIgnoreDiacriticMarks, cbWholeWordsOnly, cbInteligentMode})
    RWCheckBox(ini, OptionsSection, c, Save);
  RWFormPos(ini, this, Save);
}

void TfFindDialog::ApplyOptions() {
  FFilter.SetIgnoreCaseSensitive(cbIgnoreCaseSensitive->isChecked());
  FFilter.SetIgnoreDiacriticMarks(cbIgnoreDiacriticMarks->isChecked());
  FFilter.SetWholeWords(cbWholeWordsOnly->isChecked());
  FFilter.SetIntelligentMode(cbInteligentMode->isChecked());
}

void TfFindDialog::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  // Re-arms done's guard, so every showing saves and clears once.
  FClosed = false;
  // The owner filters at once by the last pattern.
  FFilter.SetPattern(FromQString(cbPattern->currentText()));
  // Selecting the old pattern lets the first keystroke replace it.
  cbPattern->lineEdit()->selectAll();
}

void TfFindDialog::done(int Result) {
  // The flag limits the save and the clear to the first done call after each showing.
  if (!FClosed) {
    FClosed = true;
    RWOptions(true);
    FFilter.Clear();
  }
  TDForm::done(Result);
}

void ShowFindDialog(TTextFilter& Filter, QWidget* Owner) {
  // The dialog lives on the stack and exec blocks until it closes, so Filter only has to outlive
  // this call.
  TfFindDialog d(Filter, Owner ? Owner : ActiveForm());
  d.exec();
}

} // namespace lentiva
