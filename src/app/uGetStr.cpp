#include "app/uGetStr.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/uValueDialog.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {
QPointer<TfGetStr> Instance;
}

TfGetStr::TfGetStr(QWidget* Parent) : QDialog(Parent) {
  setObjectName("fGetStr");
  setFixedSize(266, 105);
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setGeometry(8, 8, 250, 21);
  EditInput->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
  const auto make = [this](const char* Name, const QString& Caption, int X, int Y) {
    auto* b = new QPushButton(Caption, this);
    b->setObjectName(Name);
    b->setGeometry(X, Y, 76, 24);
    b->setAutoDefault(false);
    return b;
  };
  ButtonCur = make("ButtonCur", "&Cur", 8, 38);
  ButtonDef = make("ButtonDef", "&Def", 92, 38);
  ButtonOK = make("ButtonOK", "&OK", 98, 73);
  ButtonCancel = make("ButtonCancel", "&Cancel", 182, 73);
  ButtonOK->setDefault(true);
  connect(ButtonCur, &QPushButton::clicked, this, [this] { EditInput->setText(ToQString(CurS)); });
  connect(ButtonDef, &QPushButton::clicked, this, [this] { EditInput->setText(ToQString(DefS)); });
  connect(ButtonOK, &QPushButton::clicked, this, [this] { accept(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { reject(); });
  connect(EditInput, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
}

void TfGetStr::UpdateButtons() {
  const std::u16string text = FromQString(EditInput->text());
  ButtonCur->setEnabled(text != CurS);
  ButtonDef->setEnabled(text != DefS);
}

TfGetStr* GetStrDialog() {
  return Instance;
}

bool GetStr(const std::u16string& Caption, std::u16string& Value, const std::u16string& Default,
            int32_t MaxLength, bool Password) {
  TfGetStr& d = DialogInstance<TfGetStr>(Instance);
  d.setWindowTitle(ToQString(RemoveAccelerators(TranslateText(Caption))));
  d.EditInput->setMaxLength(MaxLength > 0 ? MaxLength : 32767);
  d.CurS = Value;
  d.DefS = Default;
  d.EditInput->setEchoMode(Password ? QLineEdit::Password : QLineEdit::Normal);
  d.EditInput->setText(ToQString(Value));
  d.EditInput->selectAll();
  d.UpdateButtons();
  d.EditInput->setFocus();
  if (d.exec() != QDialog::Accepted) return false;
  Value = FromQString(d.EditInput->text());
  return true;
}

} // namespace lentiva
