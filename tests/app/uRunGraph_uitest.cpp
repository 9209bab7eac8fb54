#include "app/uRunGraph.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "controls/uDWinControl.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtPicture.h"

namespace lentiva {
namespace {

// Five minutes of a run: the share asked for steps from 25 to 75 %, the
// burn follows it, the speed left is what it leaves, the usage on top.
TRunHistory SampleHistory() {
  TRunHistory history;
  for (int s = 0; s < 300; ++s) {
    TRunFigures f;
    f.Time = s * 1000;
    const bool running = s >= 20 && s < 280;
    const int32_t asked = s < 150 ? 250 : 750;
    f.Requested = running ? asked : -1;
    f.Achieved = running ? asked + (s % 7) - 3 : -1;
    f.Speed = running ? 10000 - asked * 10 : (s < 10 ? -1 : 9800);
    f.Usage = running ? std::min(10000, asked * 10 + 500) : 300;
    f.Threads = running ? 2 : 0;
    history.Add(f);
  }
  return history;
}

class RunGraphTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::UiApp();
    Controls.WindowOptions = TWindowOptions();
  }
};

// Whether C is drawn in Series' colour, antialiased edges allowed.
bool Near(TColor C, TColor Series) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((C >> shift) & 0xFF) - int((Series >> shift) & 0xFF)) > 40) return false;
  return true;
}

TEST_F(RunGraphTest, DrawsEachSeriesWhereItsFiguresSayAtAnyScale) {
  const TRunHistory history = SampleHistory();
  TRunGraph graph;
  graph.resize(272, 132);
  graph.SetHistory(&history);
  for (const double ratio : {1.0, 2.0}) {
    const QImage image = test::RenderAt(graph, ratio);
    test::SaveScreenshot(image, "run_graph_" + std::to_string(int(ratio)));
    // Find the plot's frame: the series of the newest second end at the right.
    int found = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = image.width() / 2; x < image.width(); ++x) {
        const TColor c = FromQColor(image.pixelColor(x, y));
        found |= Near(c, TRunGraph::SpeedColor) << 0 | Near(c, TRunGraph::AchievedColor) << 1 |
                 Near(c, TRunGraph::UsageColor) << 2 | Near(c, TRunGraph::RequestedColor) << 3;
      }
    EXPECT_EQ(found, 15) << "every series is drawn at ratio " << ratio;
    // Drawn at the device pixels: a doubled picture would have no mixed blocks.
    if (ratio == 2) {
      EXPECT_GT(test::MixedBlocks(image), 500);
    }
  }
}

// The whole picture, its text in the font the tests ship, at both ratios: a
// change to the scale, the labels or the order the series are drawn in shows
// here even where every colour is still somewhere.
TEST_F(RunGraphTest, MatchesTheReferencePictures) {
  const test::TReferenceRendering rendering;
  const TRunHistory history = SampleHistory();
  TRunGraph graph;
  graph.setFont(test::ReferenceFont(12));
  graph.resize(272, 132);
  graph.SetHistory(&history);
  for (const int ratio : {1, 2}) {
    SCOPED_TRACE(ratio);
    const QImage image = test::RenderAt(graph, ratio).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(test::DifferingFromReference(
                  image,
                  QStringLiteral(LENTIVA_SOURCE_DIR "/tests/app/data/run_graph_%1.png").arg(ratio)),
              0);
  }
}

} // namespace
} // namespace lentiva
