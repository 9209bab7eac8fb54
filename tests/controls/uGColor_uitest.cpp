// The colour dialog with real events: the bars, typed values, system
// colours, the swatches, modal and live use, and its settings.
#include "controls/uGColor.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <vector>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDImage.h"
#include "controls/uDLabel.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "graphics/BitmapTestUtil.h"
#include "graphics/uDrawStyle.h"
#include "platform/uUnicode.h"
#include "support/Restore.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

namespace lentiva {
namespace {

class GColorTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
  void TearDown() override {
    if (TfGColor* d = ColorDialog()) d->close();
  }

  // Opens the live dialog on Color, recording every applied colour.
  TfGColor& OpenLive(TColor Color, TColor Default = clWhite) {
    Applied.clear();
    TColor c = Color;
    EXPECT_TRUE(GetColor(u"Test", c, Default, [this](TColor C) { Applied.push_back(C); }));
    TfGColor* d = ColorDialog();
    EXPECT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    return *d;
  }

  std::vector<TColor> Applied;
};

std::u16string PanelText(const TDButton* Panel) {
  return DelChars(Panel->Caption(), u'&');
}

void TypeInto(TDEdit* Edit, const char* Text) {
  Edit->setFocus();
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
}

TEST_F(GColorTest, ClickOnTheRedBarSetsRed) {
  TfGColor& d = OpenLive(0x204060);
  ASSERT_EQ(Applied, std::vector<TColor>{0x204060}); // once at opening
  TDImage* red = d.Bars[cbRed];
  ASSERT_EQ(red->width(), 256);
  QTest::mouseClick(red, Qt::LeftButton, Qt::NoModifier, QPoint(100, 8));
  EXPECT_EQ(d.NowRGB(), 0x204064u); // red := RoundDiv(100 * 256, 256)
  EXPECT_EQ(d.EditR->text(), QStringLiteral("100"));
  EXPECT_EQ(Applied.back(), 0x204064u);
  // The hue bar is wider: column 153 of 306 is hue 765 (cyan), with the
  // colour's lightness and saturation.
  QTest::mouseClick(d.Bars[cbHue], Qt::LeftButton, Qt::NoModifier, QPoint(153, 8));
  EXPECT_EQ(UnpackHLS(d.NowHLS()).H, 765);
  EXPECT_EQ(d.EditH->text(), QStringLiteral("765"));
}

TEST_F(GColorTest, TypedExpressionsAndTheirMessages) {
  TfGColor& d = OpenLive(0x000000);
  TypeInto(d.EditG, "128+64");
  EXPECT_EQ(d.NowRGB(), 0x00C000u);
  EXPECT_EQ(d.EditG->text(), QStringLiteral("128+64")); // the field being typed in keeps its text
  EXPECT_EQ(d.EditRGBA->text(), ToQString(Int64ToText(0xC000, ofDisplay)));
  EXPECT_TRUE(d.EditG->toolTip().isEmpty());
  TypeInto(d.EditR, "300");
  EXPECT_EQ(d.NowRGB() & 0xFF, 0xFFu); // clamped
  EXPECT_FALSE(d.EditR->toolTip().isEmpty());
  // Hue 510 at full saturation and lightness 127 is green 254.
  d.close();
  TfGColor& e = OpenLive(clRed);
  TypeInto(e.EditH, "510");
  EXPECT_EQ(e.NowRGB(), 0x00FE00u);
  // The whole value, typed in hexadecimal.
  TypeInto(e.EditRGBA, "$123456");
  EXPECT_EQ(e.NowColor(), 0x123456u);
  EXPECT_EQ(e.EditB->text(), QStringLiteral("18"));
}

TEST_F(GColorTest, SystemColoursShowTheirNames) {
  TfGColor& d = OpenLive(clBtnFace, clWindow);
  EXPECT_EQ(PanelText(d.PanelPrevious), u"clBtnFace");
  EXPECT_EQ(PanelText(d.PanelNowColor), u"clBtnFace");
  EXPECT_EQ(PanelText(d.PanelDefaultColor), u"clWindow");
  const TColor rgb = ColorToRGB(clBtnFace);
  EXPECT_EQ(d.EditR->text(), QString::number(rgb & 0xFF));
  EXPECT_EQ(d.EditB->text(), QString::number((rgb >> 16) & 0xFF));
  EXPECT_EQ(d.EditRGBA->text(), ToQString(Int64ToText(int64_t(uint32_t(clBtnFace)), ofDisplay)));
  // The system colour menu: 25 colours and None, each drawn with its colour.
  const QList<QAction*> items = d.PopupMenu1->actions();
  ASSERT_EQ(items.size(), 26);
  items[13]->trigger(); // Highlight
  EXPECT_EQ(d.NowColor(), clHighlight);
  EXPECT_EQ(Applied.back(), clHighlight);
  items[25]->trigger(); // None
  EXPECT_EQ(d.NowColor(), clNone);
  EXPECT_EQ(PanelText(d.PanelNowColor), u"clNone");
  // The dialog's own activation first: one still on its way would close
  // the popup as soon as it arrives.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
  d.PopupMenu1->popup(QPoint(400, 100));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(d.PopupMenu1));
  const QImage menu = test::Grab(*d.PopupMenu1);
  const QRect r = d.PopupMenu1->actionGeometry(items[13]);
  EXPECT_EQ(FromQColor(menu.pixelColor(r.x() + 9, r.center().y())), ColorToRGB(clHighlight));
  d.PopupMenu1->close();
  // Previous and Default go back.
  QTest::mouseClick(d.PanelPrevious, Qt::LeftButton);
  EXPECT_EQ(d.NowColor(), clBtnFace);
  QTest::mouseClick(d.PanelDefaultColor, Qt::LeftButton);
  EXPECT_EQ(d.NowColor(), clWindow);
}

TEST_F(GColorTest, GreysHaveNoHue) {
  TfGColor& d = OpenLive(0x808080);
  EXPECT_EQ(d.EditH->text(), QStringLiteral("-1"));
  TDImage* hue = d.Bars[cbHue];
  test::Grab(*hue);
  const TDBitmap& b = hue->Bitmap();
  for (int x = 1; x < b.Width(); ++x) ASSERT_EQ(test::Px(b, x, 8), test::Px(b, 0, 8)) << x;
}

TEST_F(GColorTest, SwatchesAndReducedColour) {
  TfGColor& d = OpenLive(clBlack);
  TDLabel* moneyGreen = d.PanelColor[32];
  QTest::mouseClick(moneyGreen, Qt::LeftButton);
  EXPECT_EQ(d.NowColor(), 0xC0DCC0u);
  EXPECT_TRUE(d.ShapeBorder->isVisible());
  EXPECT_EQ(d.ShapeBorder->geometry(), moneyGreen->geometry().adjusted(-2, -2, 2, 2));
  d.ComboBoxBitDepth->setCurrentIndex(0); // 1 bit
  EXPECT_EQ(PanelText(d.PanelNowBitColor), u"clWhite");
  QTest::mouseClick(d.PanelNowBitColor, Qt::LeftButton);
  EXPECT_EQ(d.NowColor(), clWhite);
  EXPECT_EQ(d.ShapeBorder->geometry(), d.PanelColor[31]->geometry().adjusted(-2, -2, 2, 2));
  d.ComboBoxBitDepth->setCurrentIndex(BitDepthCount - 1);
}

TEST_F(GColorTest, LiveUseAndTakeOver) {
  TfGColor& d = OpenLive(0x102030);
  QTest::mouseClick(d.ButtonR, Qt::LeftButton); // invert red
  EXPECT_EQ(Applied, (std::vector<TColor>{0x102030, 0x1020CF}));
  // Another caller takes the open dialog over.
  std::vector<TColor> second;
  TColor c = clBlue;
  ASSERT_TRUE(GetColor(u"Other", c, clWhite, [&](TColor C) { second.push_back(C); }));
  EXPECT_EQ(ColorDialog(), &d);
  EXPECT_EQ(second, std::vector<TColor>{clBlue});
  QTest::mouseClick(d.ButtonG, Qt::LeftButton);
  EXPECT_EQ(second.back(), 0xFFFF00u);
  EXPECT_EQ(Applied.size(), 2u); // the first caller hears nothing more
  // Cancel gives the caller its starting colour back once.
  QTest::mouseClick(d.ButtonCancel, Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(second.back(), clBlue);
  // Cancel with the colour unchanged calls nothing.
  TfGColor& e = OpenLive(0x445566);
  QTest::mouseClick(e.ButtonCancel, Qt::LeftButton);
  EXPECT_EQ(Applied, std::vector<TColor>{0x445566});
}

TEST_F(GColorTest, ModalUse) {
  TColor c = 0x010203;
  QTimer::singleShot(0, [] {
    TfGColor* d = ColorDialog();
    QTest::mouseClick(d->PanelColor[0], Qt::LeftButton);
    QTest::mouseClick(d->ButtonOk, Qt::LeftButton);
  });
  EXPECT_TRUE(GetColor(u"Modal", c, clWhite));
  EXPECT_EQ(c, BasicColor(0));
  QTimer::singleShot(0, [] {
    TfGColor* d = ColorDialog();
    QTest::mouseClick(d->PanelColor[1], Qt::LeftButton);
    QTest::mouseClick(d->ButtonCancel, Qt::LeftButton);
  });
  EXPECT_FALSE(GetColor(u"Modal", c, clWhite));
  EXPECT_EQ(c, BasicColor(0));
}

TEST_F(GColorTest, SettingsAndNumberFormat) {
  const std::u16string file = FromUtf8(test::MakeTempDir("gcolor")) + u"settings.ini";
  TDIniFile ini(file);
  ini.WriteString(u"ColorDialog", u"BitDepth", u"1");
  {
    const test::TRestore<TDIniFile*> settings(AppSettings, &ini);
    TfGColor d;
    EXPECT_EQ(d.ComboBoxBitDepth->currentIndex(), 1);
    EXPECT_EQ(d.ComboBoxNF->currentIndex(), 0);
    TColor c = clRed;
    d.Execute(u"Hex", c, clWhite, [](TColor) {});
    d.ComboBoxNF->setCurrentIndex(1);
    EXPECT_EQ(d.EditR->text(), QStringLiteral("$FF"));
    EXPECT_EQ(d.EditRGBA->text(), QStringLiteral("$FF"));
    d.close();
  }
  EXPECT_EQ(ini.ReadString(u"ColorDialog", u"NF", u""), u"1");
  EXPECT_EQ(ini.ReadString(u"ColorDialog", u"BitDepth", u""), u"1");
  EXPECT_EQ(NumberFormat.NumericBase, 10);
  EXPECT_TRUE(NumberFormat.UseThousandSeparator);
}

// The colour panels draw their text in the colour that contrasts with their
// face, and their captions take no keys: the labels beside them have those,
// each its own.
TEST_F(GColorTest, PanelsReadableAndKeysDistinct) {
  TfGColor& d = OpenLive(clBlack, 0xFF0000);
  d.repaint();
  for (TDButton* panel : {d.PanelNowColor, d.PanelPrevious, d.PanelDefaultColor}) {
    const TColor face = panel->Color();
    EXPECT_EQ(panel->TextColor(), ContrastColor(face)) << panel->objectName().toStdString();
    EXPECT_TRUE(QKeySequence::mnemonic(panel->text()).isEmpty()) << panel->text().toStdString();
    // The text's own colour is on the face.
    const QImage face2 = test::Grab(*panel);
    int text = 0;
    for (int y = 0; y < face2.height(); ++y)
      for (int x = 0; x < face2.width(); ++x)
        text += (face2.pixel(x, y) & 0xFFFFFF) == (ToQColor(ContrastColor(face)).rgb() & 0xFFFFFF);
    EXPECT_GT(text, 10) << panel->objectName().toStdString();
  }
  QList<QKeySequence> keys;
  for (QWidget* w : d.findChildren<QWidget*>()) {
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text();
    if (auto* l = dynamic_cast<TDLabel*>(w)) caption = ToQString(l->Caption());
    const QKeySequence key = QKeySequence::mnemonic(caption);
    // The three Invert buttons share theirs, one per colour row.
    if (key.isEmpty() || caption.contains("Invert")) continue;
    EXPECT_FALSE(keys.contains(key)) << caption.toStdString();
    keys.append(key);
  }
  EXPECT_GE(keys.size(), 10);
}

TEST_F(GColorTest, Screenshot) {
  TfGColor& d = OpenLive(0x3070C0);
  d.ComboBoxBitDepth->setCurrentIndex(1);
  test::SaveScreenshot(test::Grab(d), "colour-dialog");
  d.ComboBoxBitDepth->setCurrentIndex(BitDepthCount - 1);
}

} // namespace
} // namespace lentiva
