/*
 * Checks the push button in a live offscreen application: how names and captions become shown
 * text, and how a self-toggling button reports clicks. It also checks the button's accelerator,
 * hover highlight, shape and clipped-caption hint. Each fixture test calls test::UiApp first, so
 * one QApplication exists before any widget is built; the caption test needs none because it only
 * calls free functions.
 */
#include "components/uDButton.h"
#include "framework/uDIniFile.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QEnterEvent>
#include <QTest>

#include "components/UiTestApp.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

class DButtonTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
};

// A caption of "/" is replaced by the name with its Button or DButton prefix cut and its words
// split, with an accelerator on the first letter. A caption that already has an & keeps it, and an
// empty caption stays empty.
TEST(ButtonCaptionTest, NamesAndAccelerators) {
  struct Case {
    const char16_t *Name, *Caption, *Shown;
  } cases[] = {{u"ButtonSysInfo", u"/", u"&Sys Info"},
               {u"ButtonOk", u"OK", u"&OK"},
               {u"ButtonRun", u"&Run", u"&Run"},
               {u"DButtonStartStop", u"/", u"&Start Stop"},
               {u"ButtonX", u"", u""}};
  for (const auto& c : cases)
    EXPECT_EQ(ButtonCaption(c.Name, c.Caption), c.Shown) << int(c.Name[0]);
  // Prefixes such as ComboBox, Edit and memo are dropped, then trailing digits and one underscore
  // before them, so Panel__3 keeps one of its two underscores.
  struct Name {
    const char16_t *In, *Out;
  } names[] = {{u"ComboBoxMode", u"Mode"}, {u"EditValue", u"Value"}, {u"memoText", u"Text"},
               {u"Panel_12", u"Panel"},    {u"Panel12", u"Panel"},   {u"Panel__3", u"Panel_"}};
  for (const auto& n : names) EXPECT_EQ(ControlNameToText(n.In), n.Out);
}

TEST_F(DButtonTest, ToggleFiresOncePerClickAndIgnoresDisabled) {
  QWidget w;
  TDButton b(u"ButtonToggle", u"Toggle", &w);
  // With auto-change on, each click flips Down before OnClick runs; the third click, on a disabled
  // button, must not reach the handler.
  b.SetAutoChange(true);
  int clicks = 0;
  bool downSeen = false;
  b.OnClick = [&](TDButton& s) {
    ++clicks;
    downSeen = s.Down();
  };
  w.show();
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.Down());
  EXPECT_TRUE(downSeen); // the handler sees the new state
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_FALSE(b.Down());
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
}

// Qt's offscreen platform does not route simulated keys through the shortcut
// map, so the accelerator is checked as the mnemonic Qt registers for it.
TEST_F(DButtonTest, CaptionCarriesTheAccelerator) {
  QWidget w;
  TDButton run(u"ButtonRun", u"Run", &w);
  TDButton info(u"ButtonSysInfo", u"/", &w);
  EXPECT_EQ(QKeySequence::mnemonic(run.text()), QKeySequence(Qt::ALT | Qt::Key_R));
  EXPECT_EQ(QKeySequence::mnemonic(info.text()), QKeySequence(Qt::ALT | Qt::Key_S));
  EXPECT_EQ(info.Caption(), u"&Sys Info");
}

TEST_F(DButtonTest, HoverLightensTheFace) {
  QWidget w;
  w.resize(120, 60);
  TDButton b(u"ButtonHover", u"Hover", &w);
  w.show();
  const QImage before = test::Grab(b);
  // Enter and leave are sent straight to the button rather than by moving a pointer, so the
  // highlight does not depend on the platform tracking the mouse.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  EXPECT_TRUE(b.IsHighlighted());
  const QImage hot = test::Grab(b);
  // A face pixel away from the text.
  EXPECT_GT(qGray(hot.pixel(8, 12)), qGray(before.pixel(8, 12)));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  EXPECT_FALSE(b.IsHighlighted());
  // The gradient is dithered at random: equal within a step or two.
  EXPECT_NEAR(qGray(test::Grab(b).pixel(8, 12)), qGray(before.pixel(8, 12)), 3);
}

TEST_F(DButtonTest, SmallButtonsAreRectangular) {
  QWidget w;
  TDButton b(u"ButtonSmall", u"", &w);
  w.show();
  // At 22 by 22 the button counts as small and has no mask; one pixel wider switches it to the
  // rounded mask.
  b.resize(22, 22);
  EXPECT_TRUE(b.IsSmall());
  EXPECT_TRUE(b.mask().isEmpty());
  b.resize(23, 22);
  EXPECT_FALSE(b.IsSmall());
  EXPECT_FALSE(b.mask().isEmpty());
  // The rounded shape leaves the corner out.
  EXPECT_FALSE(b.mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(b.mask().contains(QPoint(11, 11)));
}

TEST_F(DButtonTest, CutCaptionBecomesTheHint) {
  QWidget w;
  TDButton b(u"ButtonLong", u"A caption far too long for this button", &w);
  b.resize(60, 23);
  w.show();
  test::Grab(b);
  EXPECT_EQ(FromQString(b.toolTip()), u"A caption far too long for this button");
  b.resize(400, 23);
  test::Grab(b);
  EXPECT_TRUE(b.toolTip().isEmpty());
  // A margin below -1 reads back as -1.
  b.SetMargin(-2);
  EXPECT_EQ(b.Margin(), -1);
}

} // namespace
} // namespace lentiva
