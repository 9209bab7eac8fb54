#include "controls/uDrawText.h"

#include <gtest/gtest.h>

#include <QImage>

#include <set>

#include "graphics/uDBitmap.h"
#include "toolkit/uQtBitmap.h"

using namespace lentiva;

namespace {

struct TCanvas {
  QImage Image{200, 100, QImage::Format_RGB32};
  QPainter Painter{&Image};
  explicit TCanvas(int PixelSize) {
    QFont f = Painter.font();
    f.setPixelSize(PixelSize);
    Painter.setFont(f);
  }
};

} // namespace

TEST(DrawText, ShadowDepthFollowsTheFontHeight) {
  for (const auto& [size, depth] : {std::pair{9, 0}, {10, 1}, {29, 1}, {30, 2}}) {
    TCanvas c(size);
    EXPECT_EQ(ShadowDepth(c.Painter), depth) << size;
  }
}

TEST(DrawText, CutTextKeepsWhatFitsAndEndsWithDots) {
  TCanvas c(12);
  const std::u16string text = u"A long caption that does not fit";
  const int full = TextWidthWithoutAmpersands(c.Painter, text);
  EXPECT_EQ(CutText(c.Painter, u"&Fits", 1000), u"&Fits");
  // The "&" does not count towards the width.
  EXPECT_EQ(CutText(c.Painter, u"&Fit", TextWidthWithoutAmpersands(c.Painter, u"Fit")), u"&Fit");
  const std::u16string cut = CutText(c.Painter, text, full / 2);
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), u"...");
  EXPECT_EQ(text.substr(0, cut.size() - 3), cut.substr(0, cut.size() - 3));
  EXPECT_LE(TextWidthWithoutAmpersands(c.Painter, cut), full / 2);
  // One more character would not fit.
  EXPECT_GT(TextWidthWithoutAmpersands(c.Painter, text.substr(0, cut.size() - 2) + u"..."),
            full / 2);
  // Not even "..." fits: the dots are shortened.
  const std::u16string dots =
      CutText(c.Painter, text, TextWidthWithoutAmpersands(c.Painter, u".."));
  EXPECT_EQ(dots, u"..");
  EXPECT_EQ(CutText(c.Painter, text, 0), u"");
}

TEST(DrawText, WrappingHonoursBreaksBlanksAndRoom) {
  TCanvas c(12);
  const int lineHeight = QFontMetrics(c.Painter.font()).height();
  const QRect oneLine(0, 0, 400, lineHeight);
  using L = std::vector<std::u16string>;
  EXPECT_EQ(WrapTextLines(c.Painter, oneLine, true, u"ab\r\ncd"), (L{u"ab", u"cd"}));
  EXPECT_EQ(WrapTextLines(c.Painter, oneLine, true, u"a\rb\nc\n\rd"),
            (L{u"a", u"b", u"c", u"", u"d"}));
  // Room for "two words" and its blank: the text so far is measured with it.
  const int w = TextWidthWithoutAmpersands(c.Painter, u"two words ");
  const QRect narrow(0, 0, w, lineHeight * 5);
  EXPECT_EQ(WrapTextLines(c.Painter, narrow, true, u"two words two words"),
            (L{u"two words", u"two words"}));
  EXPECT_EQ(WrapTextLines(c.Painter, narrow, false, u"two words two words"),
            (L{u"two words two words"}));
  // A word without blanks breaks before the character that does not fit.
  const std::vector<std::u16string> split =
      WrapTextLines(c.Painter, narrow, true, u"abcdefghijklmnopqrstuvwxyz");
  ASSERT_GE(split.size(), 2u);
  std::u16string joined;
  for (const auto& line : split) {
    EXPECT_FALSE(line.empty());
    joined += line;
  }
  EXPECT_EQ(joined, u"abcdefghijklmnopqrstuvwxyz"); // nothing lost at the breaks
  // Two lines of room: soft wrapping stops after the first, the rest is one line.
  const QRect twoLines(0, 0, w, lineHeight * 2);
  EXPECT_EQ(WrapTextLines(c.Painter, twoLines, true, u"two words two words two"),
            (L{u"two words", u"two words two"}));
}

TEST(DrawText, ShadowTextDrawsShadowBelowRight) {
  TDBitmap b;
  b.SetSize(120, 60, clBlack);
  {
    TBitmapPainter p(b);
    QFont f = p.font();
    f.setPixelSize(40);
    f.setBold(true);
    p.setFont(f);
    DrawShadowText(p, 10, 5, u"IH", clWhite, clNone);
  }
  std::set<uint32_t> colours;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      colours.insert(*reinterpret_cast<uint32_t*>(b.GetPixelAddr(x, y)) & 0xFFFFFF);
  EXPECT_TRUE(colours.count(0xFFFFFF)); // the text
  EXPECT_TRUE(colours.count(0xBFBFBF)); // white's shadow: lightness 255 - 64
}
