/*
 * Gives the program's line edit a Ctrl+A that selects all its text, and lets any input field show
 * parser messages. A message list that holds a message greys the field's palette, and the list's
 * text becomes the field's tooltip. InstallHintRefresh registers one global message hook, guarded
 * by a static flag, which refreshes or hides a tooltip already on screen when the hovered widget's
 * tooltip text changes. That way the hint set by ShowEditMessages replaces the stale one at once.
 */
#include "controls/uDEdit.h"

#include <QCursor>
#include <QKeyEvent>
#include <QToolTip>

#include "expr/uParserMsg.h"
#include "graphics/uDrawStyle.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

bool IsSelectAllKey(const QKeyEvent* Event) {
  // Flags other than these four, such as the keypad flag, are masked off before the test;
  // Ctrl+Shift+A fails the equality and is not taken.
  const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                           Qt::AltModifier | Qt::MetaModifier);
  return Event->key() == Qt::Key_A && mods == Qt::ControlModifier;
}

TDEdit::TDEdit(QWidget* Parent) : QLineEdit(Parent) {}

void TDEdit::keyPressEvent(QKeyEvent* Event) {
  // Accepted and returned early, so the base class never sees this key.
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
  // Invalid fields get a background derived from clGrayText through ContrastColor; valid ones
  // return to the system window colours.
  const TColor back = Invalid ? ContrastColor(clGrayText) : clWindow;
  p.setColor(QPalette::Text, ToQColor(text));
  p.setColor(QPalette::Base, ToQColor(back));
  Control->setPalette(p);
}

void ShowEditMessages(QWidget* Control, const TParserMessages* Messages) {
  if (!Control) return;
  if (Messages) {
    // An empty list marks the field valid, yet its text is still set as the tooltip.
    MarkEditInvalid(Control, Messages->Count() > 0);
    Control->setToolTip(ToQString(Messages->ToString()));
  } else {
    MarkEditInvalid(Control, false);
    Control->setToolTip(QString());
  }
}

void InstallHintRefresh() {
  static bool installed = false;
  // The static flag makes repeated calls, one for each form, add the hook only once.
  if (installed) return;
  installed = true;
  // The toolkit keeps a shown tip while keys are typed: without this the old
  // error stays on screen above the corrected text.
  AddMessageHook([](QObject* Receiver, QEvent* Event) {
    // Every branch returns false, so the event always goes on to its receiver; the hook acts only
    // while a tip is already visible.
    if (Event->type() != QEvent::ToolTipChange || !QToolTip::isVisible()) return false;
    auto* w = qobject_cast<QWidget*>(Receiver);
    // Only a visible widget under the cursor refreshes the tip, so a hint change on another
    // control leaves the shown tip alone.
    if (!w || !w->isVisible() || !w->rect().contains(w->mapFromGlobal(QCursor::pos())))
      return false;
    // An empty hint hides the tip, and an unchanged text is not shown again.
    const QString hint = w->toolTip();
    if (hint.isEmpty())
      QToolTip::hideText();
    else if (hint != QToolTip::text())
      QToolTip::showText(QCursor::pos(), hint, w);
    return false;
  });
}

} // namespace lentiva
