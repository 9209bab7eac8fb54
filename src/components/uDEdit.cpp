/*
 * Provides an edit box that selects all its text on Ctrl+A, and helpers that mark any widget as
 * invalid and show parser messages in its tool tip.
 */
#include "components/uDEdit.h"

#include <QKeyEvent>

#include "components/uDrawStyle.h"
#include "expr/uParserMsg.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

bool IsSelectAllKey(const QKeyEvent* Event) {
  // Only Shift, Ctrl, Alt and Meta are compared, so keypad and other flags don't block the match,
  // while Ctrl+Shift+A does not count.
  const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
  return Event->key() == Qt::Key_A && mods == Qt::ControlModifier;
}

TDEdit::TDEdit(QWidget* Parent) : QLineEdit(Parent) {}

void TDEdit::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(Event)) {
    selectAll();
    Event->accept();
    return;
  }
  QLineEdit::keyPressEvent(Event);
}

void MarkEditInvalid(QWidget* Control, bool Invalid) {
  if (!Control) return;
  QPalette p = Control->palette();
  const TColor text = Invalid ? clGrayText : clWindowText;
  // An invalid field shows grey text on the contrast colour of that grey.
  const TColor back = Invalid ? ContrastColor(clGrayText) : clWindow;
  p.setColor(QPalette::Text, ToQColor(text));
  p.setColor(QPalette::Base, ToQColor(back));
  Control->setPalette(p);
}

void ShowEditMessages(QWidget* Control, const TParserMessages* Messages) {
  if (!Control) return;
  // Without messages the field is reset to normal colours and an empty tool tip.
  if (Messages) {
    MarkEditInvalid(Control, Messages->Count() > 0);
    Control->setToolTip(ToQString(Messages->ToString()));
  } else {
    MarkEditInvalid(Control, false);
    Control->setToolTip(QString());
  }
}

} // namespace lentiva
