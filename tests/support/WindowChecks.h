#pragma once
// Checks of what a user sees in a window: captions that fit their controls
// and do not run into their neighbours, and windows that fit their screen.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "framework/uDictionary.h"
#include "toolkit/uQtText.h"

namespace lentiva::test {

// The caption without its accelerator marks.
inline QString PlainCaption(const QString& Text) {
  return ToQString(RemoveAcceleratorMarks(FromQString(Text)));
}

// The program's buttons draw arrows for these captions.
inline bool IsArrowCaption(const QString& Text) {
  return Text == "Left" || Text == "Right" || Text == "Up" || Text == "Down";
}

// More than one letter: single letters are unit symbols (H, M, S, D).
inline bool HasWord(const QString& Text) {
  int letters = 0;
  for (QChar c : Text) letters += c.isLetter();
  return letters > 1;
}

// Captions that no window control cuts: each visible label, check box and
// button has room for its text, inside its parent, without covering a
// visible neighbour.
inline void ExpectNothingCut(QWidget* Window, const std::string& Name) {
  for (QWidget* w : Window->findChildren<QWidget*>()) {
    if (!w->isVisible()) continue;
    QString text;
    int need = 0;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      text = l->text();
      need = l->sizeHint().width();
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      text = b->text();
      need = qobject_cast<QPushButton*>(b)
                 ? b->fontMetrics().horizontalAdvance(PlainCaption(text)) + 8
                 : b->sizeHint().width();
    } else {
      continue;
    }
    if (!HasWord(text) || IsArrowCaption(text)) continue;
    EXPECT_LE(need, w->width()) << Name << ": " << text.toStdString();
    const QRect used(w->pos(), QSize(need, w->height()));
    EXPECT_LE(used.right(), w->parentWidget()->width()) << Name << ": " << text.toStdString();
    if (w->testAttribute(Qt::WA_LaidOut)) continue;
    for (QObject* o : w->parentWidget()->children()) {
      auto* sibling = qobject_cast<QWidget*>(o);
      if (!sibling || sibling == w || !sibling->isVisible() || sibling->isWindow()) continue;
      // A frame drawn around a group lies under its rows.
      if (sibling->inherits("QFrame") && !sibling->inherits("QLabel") &&
          !sibling->inherits("QAbstractScrollArea") && sibling->geometry().contains(w->geometry()))
        continue;
      EXPECT_FALSE(used.intersects(sibling->geometry()))
          << Name << ": " << text.toStdString() << " covers "
          << sibling->objectName().toStdString();
    }
  }
  for (QMenuBar* bar : Window->findChildren<QMenuBar*>())
    for (QAction* a : bar->actions())
      EXPECT_LE(bar->actionGeometry(a).right(), bar->width()) << a->text().toStdString();
}

// The whole window, frame included, lies inside its screen's work area.
inline void ExpectInsideWorkArea(QWidget* Window, const std::string& Name) {
  QScreen* screen = Window->screen();
  ASSERT_NE(screen, nullptr);
  const QRect work = screen->availableGeometry();
  const QRect frame = Window->frameGeometry();
  EXPECT_TRUE(work.contains(frame))
      << Name << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
      << frame.height() << " outside " << work.width() << "x" << work.height();
}

} // namespace lentiva::test
