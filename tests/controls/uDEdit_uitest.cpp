/*
 * Exercises TDEdit and TDMemo inside the UI test app. ShowEditMessages turns a parser message list
 * into the field's tooltip and its grey-on-contrast colours; a null pointer or an empty list puts
 * the window colours back. Ctrl+A selects all only when no other modifier is held. A tooltip
 * already on screen must follow later ShowEditMessages calls, changing its text and then going
 * away.
 */
#include "controls/uDEdit.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "controls/uDForm.h"
#include "controls/uDMemo.h"
#include "expr/uParserMsg.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

TEST(DEditTest, InvalidInputShowsTheMessagesAsHintAndClears) {
  test::UiApp();
  TDEdit e;
  TParserMessages msgs;
  msgs.Add(0, 0, 0, 2, u"Unknown identifier.", mlError);
  ShowEditMessages(&e, &msgs);
  EXPECT_EQ(FromQString(e.toolTip()), msgs.ToString());
  EXPECT_EQ(e.palette().color(QPalette::Text), ToQColor(clGrayText));
  EXPECT_EQ(e.palette().color(QPalette::Base), ToQColor(ContrastColor(clGrayText)));
  // Passing null clears the tip and restores clWindowText on clWindow.
  ShowEditMessages(&e, nullptr);
  EXPECT_TRUE(e.toolTip().isEmpty());
  EXPECT_EQ(e.palette().color(QPalette::Text), ToQColor(clWindowText));
  EXPECT_EQ(e.palette().color(QPalette::Base), ToQColor(clWindow));
  // An empty list is valid input.
  TParserMessages none;
  ShowEditMessages(&e, &none);
  EXPECT_EQ(e.palette().color(QPalette::Base), ToQColor(clWindow));
}

TEST(DEditTest, CtrlASelectsAllButNotWithOtherModifiers) {
  test::UiApp();
  TDEdit e;
  TDMemo m;
  e.setText("12 + 3");
  m.setPlainText("one\ntwo");
  e.setCursorPosition(0);
  // With Shift also held, Ctrl+A must leave the selection empty.
  QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(e.hasSelectedText());
  QTest::keyClick(&e, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(e.selectedText(), "12 + 3");
  QTest::keyClick(&m, Qt::Key_A, Qt::ControlModifier);
  // QTextCursor::selectedText reports line breaks as U+2029, the paragraph separator, not as "\n".
  EXPECT_EQ(m.textCursor().selectedText(), QString("one") + QChar(0x2029) + "two");
}

// The tip of a field under the mouse follows its messages as the user types:
// a new error replaces the old one on screen, a corrected field's tip goes.
TEST(DEditTest, AShownHintFollowsTheCorrectedField) {
  test::UiApp();
  TDForm f(u"fHint");
  f.resize(200, 60);
  TDEdit e(&f);
  e.setGeometry(10, 10, 120, 20);
  f.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
  TParserMessages first, second;
  first.Add(0, 0, 0, 2, u"Unknown identifier.", mlError);
  second.Add(0, 0, 0, 2, u"Value out of range.", mlWarning);
  ShowEditMessages(&e, &first);
  const QPoint at(40, 10);
  // The real cursor is moved onto the point the help event names, so the tip is shown where the
  // mouse actually is.
  QCursor::setPos(e.mapToGlobal(at));
  QHelpEvent hover(QEvent::ToolTip, at, e.mapToGlobal(at));
  QApplication::sendEvent(&e, &hover);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(FromQString(QToolTip::text()), first.ToString());
  ShowEditMessages(&e, &second);
  EXPECT_EQ(FromQString(QToolTip::text()), second.ToString());
  ShowEditMessages(&e, nullptr);
  // Hiding is polled for up to 3000 ms rather than checked at once, as the tip may go after the
  // call returns.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 3000));
}

} // namespace
} // namespace lentiva
