/*
 * Supplies the base forms of the value dialogs and their shared numeric editing. TValueForm builds
 * fixed-size dialogs with translated controls and places them on first show. Its ShowDialog either
 * runs a dialog modally or shows it live on top. TValueDialog keeps the range, the starting value
 * and NowVal. Every change, whether typed, jumped or stepped, updates the track bars, the edit and
 * the jump buttons through the subclass's overrides, then passes NowVal to OnApply when one was
 * given. Cancel and the window's close both go through ButtonCancelClick, which restores the
 * starting value in live use.
 */
#include "app/uValueDialog.h"

#include <QColor>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QSignalBlocker>

#include "app/uMain.h"
#include "expr/uParserMsg.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtText.h"

namespace lentiva {

std::u16string RemoveAccelerators(const std::u16string& Caption) {
  std::u16string out;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == u'&') {
      // A doubled mark keeps one '&' and skips the second; a single one is dropped, so "&Save &&
      // Exit" becomes "Save & Exit", and a trailing lone '&' vanishes.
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
  // Going through unsigned types keeps the low 32 bits: 0x100000005 stores 5, and -1 stores -1.
  // The value is written back even when Call returns false.
  Value = int32_t(uint32_t(uint64_t(wide)));
  return result;
}

TUpDown::TUpDown(QWidget* Parent, const char* Name, int64_t ATag) : QWidget(Parent), Tag(ATag) {
  setObjectName(Name);
  const QString name = QString::fromLatin1(Name);
  Up = new TDButton(FromQString(name + "Up"), u"Up", this);
  Down = new TDButton(FromQString(name + "Down"), u"Down", this);
  for (TDButton* b : {Up, Down}) {
    // No focus and no auto-default, so Enter still reaches the dialog's default button;
    // auto-repeat keeps clicking while the button is held.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    b->setAutoRepeat(true);
  }
  Up->OnClick = [this](TDButton&) {
    if (OnClick) OnClick(true);
  };
  Down->OnClick = [this](TDButton&) {
    if (OnClick) OnClick(false);
  };
}

void TUpDown::resizeEvent(QResizeEvent* Event) {
  // The two halves share the height; the lower one takes an odd pixel.
  const int upHeight = height() / 2;
  Up->setGeometry(0, 0, width(), upHeight);
  Down->setGeometry(0, upHeight, width(), height() - upHeight);
  QWidget::resizeEvent(Event);
}

// ---- The form ----------------------------------------------------------------

TValueForm::TValueForm(const std::u16string& Name, QWidget* Parent, int ClientWidth,
                       int ClientHeight)
    : TDForm(Name, Parent) {
  // A dialog border: a caption with a close button, no resizing.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(ClientWidth, ClientHeight);
  SetBackground(baGradient);
}

TDButton* TValueForm::NewButton(const char16_t* Name, const char16_t* Caption, int X, int Y, int W,
                                int H) {
  auto* b = new TDButton(Name, TranslateText(Caption), this);
  b->setGeometry(X, Y, W, H);
  return b;
}

TDLabel* TValueForm::NewPanel(const char* Name, int X, int Y, int W, int H, TAlignment Alignment) {
  auto* p = new TDLabel(this);
  p->setObjectName(Name);
  p->setGeometry(X, Y, W, H);
  p->SetBevelOuter(bvLowered);
  p->SetAlignment(Alignment);
  return p;
}

QLabel* TValueForm::NewLabel(const char* Name, const char16_t* Caption, int X, int Y, int W,
                             int H) {
  auto* l = new QLabel(ToQString(TranslateText(Caption)), this);
  l->setObjectName(Name);
  l->setGeometry(X, Y, W, H);
  return l;
}

QLabel* TValueForm::NewProblemLabel(int X, int Y, int W, int H) {
  QLabel* l = NewLabel("LabelProblem", u"", X, Y, W, H);
  l->setWordWrap(true);
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, QColor(0xB0, 0, 0));
  l->setPalette(pal);
  return l;
}

void TValueForm::SetDialogCaption(const std::u16string& Caption) {
  // Translation comes first, so the accelerator marks removed are those of the translated text.
  SetCaption(RemoveAccelerators(TranslateText(Caption)));
}

bool TValueForm::ShowDialog(bool Live) {
  if (!FPlaced) {
    // Centred on the screen the first time; later where the user left it.
    FPlaced = true;
    // Centres the whole frame within the screen's available area: left = area left + (area width −
    // frame width) / 2, and likewise for the top.
    if (const QScreen* s = screen()) {
      const QRect area = s->availableGeometry();
      move(area.left() + (area.width() - frameGeometry().width()) / 2,
           area.top() + (area.height() - frameGeometry().height()) / 2);
    }
  }
  if (Live) {
    // A live dialog stays above the window whose value it changes, without blocking it; true is
    // returned at once, with no result.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setModal(false);
    show();
    raise();
    activateWindow();
    return true;
  }
  // The flag is cleared for modal use, since the same instance may have been shown live before.
  setWindowFlag(Qt::WindowStaysOnTopHint, false);
  return exec() == QDialog::Accepted;
}

// ---- The numeric dialogs -------------------------------------------------------

TValueDialog::TValueDialog(const std::u16string& Name, QWidget* Parent, int ClientWidth,
                           int ClientHeight)
    : TValueForm(Name, Parent, ClientWidth, ClientHeight) {
  Messages = std::make_unique<TParserMessages>();
  EditInput = new TDEdit(this);
  EditInput->setObjectName("EditInput");
  EditInput->setMaxLength(15);
  const auto jump = [this](const char16_t* Name, const char16_t* Caption,
                           int64_t TValueDialog::*Field) {
    TDButton* b = NewButton(Name, Caption, 0, 0, 75, 25);
    // The button holds a pointer to the member, so it jumps to the field's value at click time;
    // those values are only set by Open, after construction.
    b->OnClick = [this, Field](TDButton&) { JumpTo(this->*Field); };
    return b;
  };
  ButtonMin = jump(u"ButtonMin", u"&Min", &TValueDialog::TMinVal);
  ButtonCur = jump(u"ButtonCur", u"&Cur", &TValueDialog::TCurVal);
  ButtonDef = jump(u"ButtonDef", u"&Def", &TValueDialog::TDefVal);
  ButtonMax = jump(u"ButtonMax", u"&Max", &TValueDialog::TMaxVal);
  EditError = new TDMemo(this);
  EditError->setObjectName("EditError");
  EditError->setReadOnly(true);
  EditError->setLineWrapMode(QPlainTextEdit::NoWrap);
  EditError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  EditError->setTabChangesFocus(true); // nothing to type there
  connect(EditInput, &QLineEdit::textChanged, this, [this] { EditInputChange(); });
}

TValueDialog::~TValueDialog() = default;

void TValueDialog::CreateButtons() {
  ButtonOk = NewButton(u"ButtonOk", u"&OK", 0, 0, 76, 24);
  ButtonOk->setDefault(true);
  ButtonOk->SetModalResult(QDialog::Accepted);
  ButtonCancel = NewButton(u"ButtonCancel", u"&Cancel", 0, 0, 76, 24);
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { ButtonCancelClick(); };
  ButtonApply = NewButton(u"ButtonApply", u"&Apply", 0, 0, 76, 24);
  ButtonApply->setVisible(false); // never shown: changes apply at once
  // From the last to the first, each visible one 84 pixels further left.
  int x = width();
  for (TDButton* b : {ButtonApply, ButtonCancel, ButtonOk}) {
    if (b->isHidden()) continue;
    // Example: a 400-pixel-wide dialog puts Cancel at 316 and OK at 232, both 32 pixels above the
    // bottom; the hidden Apply takes no slot.
    x -= 84;
    b->move(x, height() - 32);
  }
}

bool TValueDialog::Open(const std::u16string& Caption, int64_t& Value, TOnApplyInt Apply,
                        int64_t MinVal, int64_t DefVal, int64_t MaxVal) {
  // Read before Apply is moved into OnApply.
  ButtonApply->setEnabled(bool(Apply));
  OnApply = std::move(Apply);
  TMinVal = MinVal;
  TCurVal = Value;
  TDefVal = DefVal;
  // A maximum below the minimum is raised to it, and the starting value is clamped: with range
  // 10..5 and value 20, the range becomes 10..10 and the value 10.
  TMaxVal = MaxVal < MinVal ? MinVal : MaxVal;
  TCurVal = std::max(TMinVal, std::min(TCurVal, TMaxVal));
  NowVal = TCurVal;
  SetDialogCaption(Caption);
  // The range is set before the subclass's controls, so they can set up from it.
  SetupControls();
  UpdateTrackBars();
  UpdateButtons();
  UpdateEdit();
  AfterOpen();
  EditInput->setFocus();
  // A live dialog returns at once and never writes Value; changes reach the caller only through
  // Apply.
  if (OnApply) return ShowDialog(true);
  if (!ShowDialog(false)) return false;
  Value = NowVal;
  return true;
}

void TValueDialog::SetText(TDEdit* Edit, const std::u16string& Text) {
  // Blocking the edit's signals keeps textChanged from running EditInputChange, which would read
  // the text back and apply it again.
  const QSignalBlocker block(Edit);
  Edit->setText(ToQString(Text));
  // Selecting all lets the next keystroke replace the whole value.
  Edit->selectAll();
}

void TValueDialog::UpdateButtons() {
  // Each jump button is disabled while NowVal already equals its value.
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
  // Applied last, after every control shows the new value.
  DoApply();
}

void TValueDialog::Step(int64_t Delta) {
  // Compared with the bound less Delta instead of adding Delta first, so NowVal + Delta is only
  // formed when it stays in range: with a maximum of 100, 95 plus 10 gives 100.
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
  // The edit is not rewritten here, as the user is typing into it; the messages are cleared after
  // display, so the next reading starts empty.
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
  // The flag makes the reject override pass straight to QDialog::reject instead of calling back
  // into this method.
  FClosingByCancel = true;
  QDialog::reject();
  FClosingByCancel = false;
}

// Escape and the window's close button reach reject; without FClosingByCancel they are routed
// through ButtonCancelClick, so a live value is restored.
void TValueDialog::reject() {
  // The window's close button cancels as the Cancel button does.
  if (FClosingByCancel)
    QDialog::reject();
  else
    ButtonCancelClick();
}

} // namespace lentiva
