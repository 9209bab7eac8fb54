/*
 * Builds the single-line text dialog. Open records the starting text (CurS) and the default (DefS)
 * and sets the length limit and echo mode. It loads the text and shows the dialog modally, copying
 * the field back to Value only on OK. UpdateButtons runs on every edit and disables Cur or Def
 * while the field already holds that text. GetStr reaches the instance kept in Instance.
 */
#include "app/uGetStr.h"

#include <QPointer>

#include "toolkit/uQtText.h"

namespace lentiva {

namespace {
QPointer<TfGetStr> Instance;
}

TfGetStr::TfGetStr(QWidget* Parent) : TValueForm(u"fGetStr", Parent, 266, 105) {
  EditInput = new TDEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setGeometry(8, 8, 250, 21);
  // Sets the mask character used when Open selects Password echo; it has no effect in Normal mode.
  EditInput->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  ButtonCur = NewButton(u"ButtonCur", u"&Cur", 8, 38, 76, 24);
  ButtonDef = NewButton(u"ButtonDef", u"&Def", 92, 38, 76, 24);
  ButtonOK = NewButton(u"ButtonOK", u"&OK", 98, 73, 76, 24);
  ButtonCancel = NewButton(u"ButtonCancel", u"&Cancel", 182, 73, 76, 24);
  ButtonOK->setDefault(true);
  // OK closes through its modal result; Cancel calls reject itself.
  ButtonOK->SetModalResult(QDialog::Accepted);
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  ButtonCur->OnClick = [this](TDButton&) { EditInput->setText(ToQString(CurS)); };
  ButtonDef->OnClick = [this](TDButton&) { EditInput->setText(ToQString(DefS)); };
  connect(EditInput, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void TfGetStr::UpdateButtons() {
  const std::u16string text = FromQString(EditInput->text());
  // For example, opening with Value "abc" disables Cur until the text differs from "abc".
  ButtonCur->setEnabled(text != CurS);
  ButtonDef->setEnabled(text != DefS);
}

bool TfGetStr::Open(const std::u16string& Caption, std::u16string& Value,
                    const std::u16string& Default, int32_t MaxLength, bool Password) {
  SetDialogCaption(Caption);
  // A MaxLength of zero or below falls back to 32767, QLineEdit's own default limit.
  EditInput->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
  // CurS and DefS are set before setText, because the textChanged handler compares against them.
  CurS = Value;
  DefS = Default;
  EditInput->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  EditInput->setText(ToQString(Value));
  EditInput->selectAll();
  // Called explicitly because setText emits no textChanged when the field already holds that text,
  // as on a reopening with the same value.
  UpdateButtons();
  EditInput->setFocus();
  if (!ShowDialog(false)) return false;
  Value = FromQString(EditInput->text());
  return true;
}

TfGetStr* GetStrDialog() {
  return Instance;
}

bool GetStr(const std::u16string& Caption, std::u16string& Value, const std::u16string& Default,
            int32_t MaxLength, bool Password) {
  return DialogInstance<TfGetStr>(Instance).Open(Caption, Value, Default, MaxLength, Password);
}

} // namespace lentiva
