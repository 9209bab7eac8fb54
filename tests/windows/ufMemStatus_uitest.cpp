#include "windows/ufMemStatus.h"

#include <gtest/gtest.h>

#include <QTest>

#include "expr/uOutputFormat.h"
#include "graphics/TimerTestClock.h"
#include "support/UiTestApp.h"

namespace lentiva {
namespace {

// Readings whose row 1 grows by 100 each time and whose other rows stay.
struct CountingReader {
  int Reads = 0;
  THeapReading operator()() {
    THeapReading r{};
    r[1] = 1000 + 100 * Reads++;
    r[2] = 5000;
    return r;
  }
};

TEST(MemStatusWindow, TwoTicksFillTheOlderColumnsAndHighlightChanges) {
  test::UiApp();
  test::TimerTestClock clock;
  TfMemStatus w;
  CountingReader reader;
  w.ReadStatus = [&] { return reader(); };
  EXPECT_EQ(w.Captions[0]->Caption(), u"AllocMemCount [1]");
  EXPECT_FALSE(w.Captions[0]->toolTip().isEmpty());
  EXPECT_EQ(w.LabelX[2][11]->geometry(), QRect(304, 272, 72, 16));
  EXPECT_TRUE(w.ButtonStart->Down());
  EXPECT_FALSE(w.Timer1->Enabled()); // until the window shows

  w.show();
  EXPECT_TRUE(w.Timer1->Enabled());
  clock.Step(1000);
  clock.Step(1000);
  ASSERT_EQ(reader.Reads, 2);
  EXPECT_EQ(w.LabelX[0][1]->Caption(), Int64ToText(1100, ofDisplay));
  EXPECT_EQ(w.LabelX[1][1]->Caption(), Int64ToText(1000, ofDisplay));
  EXPECT_EQ(w.LabelX[2][1]->Caption(), u"0"); // not filled yet
  // The changed figure shows highlighted in the older column; a steady one
  // does not, and the newest column never is.
  EXPECT_EQ(w.LabelX[1][1]->Color(), clHighlight);
  EXPECT_EQ(w.LabelX[0][1]->Color(), clBtnFace);
  EXPECT_EQ(w.LabelX[1][2]->Color(), clBtnFace);
  EXPECT_EQ(w.LabelX[2][2]->Color(), clHighlight); // 5000 against the empty 0
  test::SaveScreenshot(test::Grab(w), "memory-status");

  // Releasing Run stops the readings; pressing it again resumes them.
  QTest::mouseClick(w.ButtonStart, Qt::LeftButton);
  EXPECT_FALSE(w.ButtonStart->Down());
  clock.Step(1000);
  clock.Step(1000);
  EXPECT_EQ(reader.Reads, 2);
  QTest::mouseClick(w.ButtonStart, Qt::LeftButton);
  clock.Step(1000);
  EXPECT_EQ(reader.Reads, 3);
  EXPECT_EQ(w.LabelX[2][1]->Caption(), Int64ToText(1000, ofDisplay));

  // Hiding stops it too; OK closes.
  QTest::mouseClick(w.ButtonOk, Qt::LeftButton);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(w.Timer1->Enabled());
}

} // namespace
} // namespace lentiva
