/*
 * TDMemo handles the select-all key, as IsSelectAllKey judges it, itself and passes every other
 * key on to QPlainTextEdit.
 */
#include "controls/uDMemo.h"

#include <QKeyEvent>

#include "controls/uDEdit.h"

namespace lentiva {

TDMemo::TDMemo(QWidget* Parent) : QPlainTextEdit(Parent) {}

void TDMemo::keyPressEvent(QKeyEvent* Event) {
  if (IsSelectAllKey(Event)) {
    selectAll();
    // The event is accepted so that no parent handles the key as well.
    Event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(Event);
}

} // namespace lentiva
