/*
 * Builds the processor-list dialog and checks its text on every keystroke. CheckList parses the
 * field against AvailableProcessors. It shows the parser's message and enables OK only for a list
 * that parses. Open writes the available processors and their count, loads the caller's text,
 * checks it, and shows the dialog modally. On OK, Open hands back the field's text, not the parsed
 * list. GetProcessors opens the instance kept in Instance.
 */
#include "app/uGetProcessors.h"

#include <QLabel>
#include <QPointer>

#include <vector>

#include "framework/uDictionary.h"
#include "platform/uAffinity.h"
#include "platform/uUnicode.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {
QPointer<TfGetProcessors> Instance;
}

TfGetProcessors::TfGetProcessors(QWidget* Parent)
    : TValueForm(u"fGetProcessors", Parent, 300, 170) {
  LabelList = NewLabel("LabelList", u"&Processors the burn threads run on:", 8, 8, 284, 16);
  EditList = new TDEdit(this);
  EditList->setObjectName("EditList");
  EditList->setGeometry(8, 26, 284, 21);
  LabelList->setBuddy(EditList);
  LabelFormat = NewLabel("LabelFormat", u"A list such as 0,2-3 or 0-7:2; empty: every processor.",
                         8, 52, 284, 16);
  LabelAvailable = NewLabel("LabelAvailable", u"", 8, 70, 284, 16);
  LabelProblem = NewProblemLabel(8, 88, 284, 40);
  ButtonAll = NewButton(u"ButtonAll", u"&All", 8, 138, 76, 24);
  ButtonOK = NewButton(u"ButtonOK", u"&OK", 132, 138, 76, 24);
  ButtonCancel = NewButton(u"ButtonCancel", u"&Cancel", 216, 138, 76, 24);
  ButtonOK->setDefault(true);
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  // Clearing the field emits textChanged, so CheckList runs and judges the empty list too.
  ButtonAll->OnClick = [this](TDButton&) { EditList->setText(QString()); };
  ButtonOK->OnClick = [this](TDButton&) {
    // The list is checked again here, so OK closes the dialog only on a list that parses.
    if (CheckList()) accept();
  };
  connect(EditList, &QLineEdit::textChanged, this, [this] { CheckList(); });
  setTabOrder(EditList, ButtonAll);
  setTabOrder(ButtonAll, ButtonOK);
  setTabOrder(ButtonOK, ButtonCancel);
}

bool TfGetProcessors::CheckList() {
  // The parsed processors are discarded; only success and the error text are used here.
  std::vector<int32_t> cpus;
  std::u16string error;
  const bool ok =
      ParseProcessorList(FromQString(EditList->text()), AvailableProcessors(), cpus, error);
  LabelProblem->setText(ToQString(error));
  ButtonOK->setEnabled(ok);
  return ok;
}

bool TfGetProcessors::Open(std::u16string& Text) {
  SetDialogCaption(u"Processors");
  const std::vector<int32_t> available = AvailableProcessors();
  // The noun follows the count: "(1 processor)" for exactly one, otherwise "(4 processors)" for
  // four. The words go through TranslateText.
  LabelAvailable->setText(
      ToQString(TranslateText(u"Available:") + u" " + ProcessorListText(available) + u" (" +
                FromUtf8(std::to_string(available.size())) + u" " +
                TranslateText(available.size() == 1 ? u"processor" : u"processors") + u")"));
  EditList->setText(ToQString(Text));
  EditList->selectAll();
  // Run before showing, so the problem label and the OK button match the starting text.
  CheckList();
  EditList->setFocus();
  // On Cancel, Text is left as the caller gave it.
  if (!ShowDialog(false)) return false;
  Text = FromQString(EditList->text());
  return true;
}

bool GetProcessors(std::u16string& Text) {
  return DialogInstance<TfGetProcessors>(Instance).Open(Text);
}

} // namespace lentiva
