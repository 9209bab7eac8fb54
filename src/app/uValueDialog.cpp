#include "app/uValueDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/uMain.h"
#include "expr/uParserMsg.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtText.h"

namespace lentiva {

std::u16string RemoveAccelerators(const std::u16string& Caption) {
  std::u16string out;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&') {
      if (i + 1 < Caption.size() && Caption[i + 1] == u'&') out += u'&', ++i;
      continue;
    }
    out += Caption[i];
  }
  return out;
}

QWidget* DialogOwner() {
  return fMain;
}

bool WithWidened(int32_t& Value, const std::function<bool(int64_t& Wide)>& Call) {
  int64_t wide = Value;
  const bool result = Call(wide);
  Value = int32_t(uint32_t(uint64_t(wide)));
  return result;
}

TUpDown::TUpDown(QWidget* Parent, const char* Name, int64_t ATag) : QWidget(Parent), Tag(ATag) {
  setObjectName(Name);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  Up = new QToolButton(this);
  Up->setArrowType(Qt::UpArrow);
  Up->setObjectName(QString(Name) + "Up");
  Down = new QToolButton(this);
  Down->setArrowType(Qt::DownArrow);
  Down->setObjectName(QString(Name) + "Down");
  for (QToolButton* b : {Up, Down}) {
    b->setFixedSize(17, 11);
    b->setAutoRepeat(true);
    box->addWidget(b);
  }
  connect(Up, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(true);
  });
  connect(Down, &QToolButton::clicked, this, [this] {
    if (OnClick) OnClick(false);
  });
}

TValueDialog::TValueDialog(QWidget* Parent) : QDialog(Parent) {
  Messages = std::make_unique<TParserMessages>();
  EditInput = new QLineEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setMaxLength(15);
  EditError = new QPlainTextEdit(this);
  EditError->setObjectName("EditError");
  EditError->setReadOnly(true);
  EditError->setLineWrapMode(QPlainTextEdit::NoWrap);
  EditError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const auto jump = [this](const char* Name, const QString& Caption, int64_t TValueDialog::*Field) {
    auto* b = new QPushButton(Caption, this);
    b->setObjectName(Name);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, Field] { JumpTo(this->*Field); });
    return b;
  };
  ButtonMin = jump("ButtonMin", "&Min", &TValueDialog::TMinVal);
  ButtonCur = jump("ButtonCur", "&Cur", &TValueDialog::TCurVal);
  ButtonDef = jump("ButtonDef", "&Def", &TValueDialog::TDefVal);
  ButtonMax = jump("ButtonMax", "&Max", &TValueDialog::TMaxVal);
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
}

TValueDialog::~TValueDialog() = default;

void TValueDialog::CreateButtons(int ClientWidth, int ClientHeight) {
  setFixedSize(ClientWidth, ClientHeight);
  const auto make = [this](const char* Name, const QString& Caption) {
    auto* b = new QPushButton(Caption, this);
    b->setObjectName(Name);
    return b;
  };
  ButtonOk = make("ButtonOk", "&OK");
  ButtonOk->setDefault(true);
  ButtonCancel = make("ButtonCancel", "&Cancel");
  ButtonApply = make("ButtonApply", "&Apply");
  ButtonApply->setVisible(false);
  connect(ButtonOk, &QPushButton::clicked, this, [this] { accept(); });
  connect(ButtonCancel, &QPushButton::clicked, this, [this] { ButtonCancelClick(); });
  int x = ClientWidth;
  for (QPushButton* b : {ButtonApply, ButtonCancel, ButtonOk}) {
    if (b == ButtonApply) continue; // never visible
    x -= 84;
    b->setGeometry(x, ClientHeight - 32, 76, 24);
  }
}

bool TValueDialog::Open(const std::u16string& Caption, int64_t& Value, TOnApplyInt Apply,
                        int64_t MinVal, int64_t DefVal, int64_t MaxVal) {
  ButtonApply->setEnabled(bool(Apply));
  OnApply = std::move(Apply);
  TMinVal = MinVal;
  TCurVal = Value;
  TDefVal = DefVal;
  TMaxVal = MaxVal < MinVal ? MinVal : MaxVal;
  TCurVal = std::max(TMinVal, std::min(TCurVal, TMaxVal));
  NowVal = TCurVal;
  setWindowTitle(ToQString(RemoveAccelerators(TranslateText(Caption))));
  SetupControls();
  UpdateTrackBars();
  UpdateButtons();
  UpdateEdit();
  AfterOpen();
  EditInput->setFocus();
  if (OnApply) {
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    show();
    raise();
    return true;
  }
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  if (exec() != QDialog::Accepted) return false;
  Value = NowVal;
  return true;
}

void TValueDialog::SetText(QLineEdit* Edit, const std::u16string& Text) {
  const QSignalBlocker block(Edit);
  Edit->setText(ToQString(Text));
  Edit->selectAll();
}

void TValueDialog::UpdateButtons() {
  ButtonMin->setEnabled(NowVal != TMinVal);
  ButtonCur->setEnabled(NowVal != TCurVal);
  ButtonDef->setEnabled(NowVal != TDefVal);
  ButtonMax->setEnabled(NowVal != TMaxVal);
}

void TValueDialog::JumpTo(int64_t Value) {
  NowVal = Value;
  UpdateTrackBars();
  UpdateEdit();
  UpdateButtons();
  DoApply();
}

void TValueDialog::Step(int64_t Delta) {
  if (Delta > 0)
    JumpTo(NowVal > TMaxVal - Delta ? TMaxVal : NowVal + Delta);
  else
    JumpTo(NowVal < TMinVal - Delta ? TMinVal : NowVal + Delta);
}

void TValueDialog::DoApply() {
  if (OnApply) OnApply(NowVal);
}

void TValueDialog::ShowMessages(const std::u16string& Text) {
  EditError->setPlainText(ToQString(Text));
}

void TValueDialog::EditInputChange() {
  ReadEdit();
  ShowMessages(Messages->ToString());
  Messages->Clear();
  UpdateButtons();
  UpdateTrackBars();
  DoApply();
}

void TValueDialog::ButtonCancelClick() {
  // A live dialog has applied every change: going back means applying the
  // starting value once more.
  if (OnApply && NowVal != TCurVal) OnApply(TCurVal);
  FClosingByCancel = true;
  QDialog::reject();
  FClosingByCancel = false;
}

void TValueDialog::reject() {
  // Escape and the window's close button cancel as the Cancel button does.
  if (FClosingByCancel)
    QDialog::reject();
  else
    ButtonCancelClick();
}

} // namespace lentiva
