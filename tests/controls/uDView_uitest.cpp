// The data view with real events: sorting by header clicks, moving and
// resizing columns, selecting with the mouse and the keys, copying,
// type-to-search, the filter through the find dialog, zoom, drawing at a
// device pixel ratio, and the layout in the settings.
#include "controls/uDView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "controls/ufFind.h"
#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "support/UiTestApp.h"
#include "toolkit/uQtPicture.h"
#include "util/uTextFilter.h"

namespace lentiva {
namespace {

class DViewTest : public ::testing::Test {
protected:
  void SetUp() override { test::UiApp(); }
};

std::u16string Text(const char* S) {
  return FromUtf8(S);
}

// A view of Rows x Columns texts made by Cell, shown at 320 x 240.
template <class TView = TDView> struct TGrid {
  TView V;
  std::vector<std::vector<std::u16string>> Cells;
  int Asked = 0;

  TGrid(int Rows, const std::vector<TColumnSpec>& Columns,
        const std::function<std::u16string(int C, int R)>& Make, QSize Size = QSize(320, 240)) {
    Cells.resize(size_t(Rows));
    for (int r = 0; r < Rows; ++r)
      for (int c = 0; c < int(Columns.size()); ++c) Cells[size_t(r)].push_back(Make(c, r));
    V.setObjectName("Grid");
    V.resize(Size);
    V.AddColumns(Columns);
    V.OnGetData = [this](TDView&, std::u16string& Data, int32_t C, int32_t R, const TRect&) {
      ++Asked;
      Data = Cells[size_t(R)][size_t(C)];
    };
    V.SetRowCount(Rows);
    V.DataChanged();
    V.show();
  }
  // Widget points of a header cell and of a cell, by positions.
  QPoint Header(int Position, int Dx = 0) {
    const double r = V.Bitmap().Width() > 0 ? double(V.Bitmap().Width()) / V.width() : 1;
    const int64_t left = V.Model().ColumnLeft(Position) - V.OffsetX();
    const int w = V.Columns()[size_t(V.ColumnOrder()[size_t(Position)])].RealWidth;
    return QPoint(int((left + w / 2) / r) + Dx, int(V.RowHeight() / 2 / r));
  }
  QPoint Cell(int Position, int Row) {
    const double r = V.Bitmap().Width() > 0 ? double(V.Bitmap().Width()) / V.width() : 1;
    const QPoint h = Header(Position);
    return QPoint(h.x(), int(((Row + 1) * V.RowHeight() + V.RowHeight() / 2 - V.OffsetY()) / r));
  }
  std::vector<int32_t> Displayed() {
    return std::vector<int32_t>(V.RowOrder().begin(), V.RowOrder().begin() + V.FilteredRowCount());
  }
};

void Click(QWidget& W, QPoint At, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
  QTest::mouseClick(&W, Qt::LeftButton, Mods, At);
}

std::u16string Pad(int N, int Digits) {
  char b[16];
  std::snprintf(b, sizeof b, "%0*d", Digits, N);
  return Text(b);
}

TEST_F(DViewTest, HundredThousandRowsSortByTwoKeysKeepingTiesInOrder) {
  constexpr int n = 100000;
  TGrid<> g(n, {{u"Group", 60}, {u"Value", 60}, {u"Row", 60}}, [](int C, int R) {
    if (C == 0) return u"g" + Pad(R * 31 % 7, 1);
    if (C == 1) return Pad(R * 7919 % 1000, 3);
    return Pad(R, 6);
  });
  TDView& v = g.V;
  const auto reference = [&](bool Desc0, bool Desc1) {
    std::vector<int32_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t A, int32_t B) {
      const auto& a = g.Cells[size_t(A)];
      const auto& b = g.Cells[size_t(B)];
      if (a[0] != b[0]) return (a[0] < b[0]) != Desc0;
      return a[1] != b[1] && (a[1] < b[1]) != Desc1;
    });
    return order;
  };

  Click(v, g.Header(0));
  Click(v, g.Header(1), Qt::ControlModifier);
  EXPECT_EQ(v.SortByIndexes(), (TArrayOfSG{0, 1}));
  EXPECT_EQ(v.Model().SortMarker(1), u"\u25B22");
  EXPECT_EQ(g.Displayed(), reference(false, false));

  // The first key turns around alone; Ctrl+click brings the second back.
  Click(v, g.Header(0));
  EXPECT_EQ(v.Model().SortMarker(0), u"\u25BC");
  EXPECT_EQ(v.SortByIndexes(), TArrayOfSG{0});
  Click(v, g.Header(1), Qt::ControlModifier);
  EXPECT_EQ(g.Displayed(), reference(true, false));
  // Painting asks only for the cells on screen.
  g.Asked = 0;
  test::Grab(v);
  EXPECT_GT(g.Asked, 0);
  EXPECT_LT(g.Asked, 100);
}

TEST_F(DViewTest, HeaderClicksSortWithinTwoPixelsAndDragsMoveColumnsKeptInSettings) {
  TGrid<> g(5, {{u"A", 64}, {u"B", 64}, {u"C", 64}},
            [](int C, int R) { return Text("abc").substr(size_t(C), 1) + Pad(4 - R, 1); });
  TDView& v = g.V;
  QTest::mousePress(&v, Qt::LeftButton, {}, g.Header(0));
  QTest::mouseRelease(&v, Qt::LeftButton, {}, g.Header(0, 2));
  EXPECT_EQ(v.SortByIndexes(), TArrayOfSG{0});
  EXPECT_EQ(g.Displayed(), (std::vector<int32_t>{4, 3, 2, 1, 0}));
  QTest::mousePress(&v, Qt::LeftButton, {}, g.Header(1));
  QTest::mouseRelease(&v, Qt::LeftButton, {}, g.Header(1, 3));
  EXPECT_EQ(v.SortByIndexes(), TArrayOfSG{0});

  // Dragging the first header onto the third moves it there.
  QTest::mousePress(&v, Qt::LeftButton, {}, g.Header(0));
  QTest::mouseMove(&v, g.Header(1));
  QTest::mouseMove(&v, g.Header(2));
  QTest::mouseRelease(&v, Qt::LeftButton, {}, g.Header(2));
  EXPECT_EQ(v.ColumnOrder(), (TArrayOfSG{1, 2, 0}));
  EXPECT_EQ(v.SortByIndexes(), TArrayOfSG{0}); // a drag does not sort

  const std::u16string file = FromUtf8(test::MakeTempDir("dview")) + u"view.ini";
  {
    TDIniFile ini(file);
    ini.WriteString(u"Grid", u"Width7", u"stale");
    v.Serialize(ini, true);
    EXPECT_FALSE(ini.ValueExists(u"Grid", u"Width7"));
    EXPECT_TRUE(ini.ValueExists(u"Grid", u"DisplayMode")); // the image view's keys stay
    // but not a place that is where every view starts
    for (const char16_t* key : {u"Zoom", u"OffsetX", u"OffsetY"})
      EXPECT_FALSE(ini.ValueExists(u"Grid", key)) << ToUtf8(key);
    ASSERT_TRUE(ini.Save());
  }
  TDIniFile ini(file);
  TDView w;
  w.setObjectName("Grid");
  w.AddColumns({{u"A", 64}, {u"B", 64}, {u"C", 64}});
  w.Serialize(ini, false);
  EXPECT_EQ(w.ColumnOrder(), (TArrayOfSG{1, 2, 0}));
  EXPECT_EQ(w.SortByIndexes(), TArrayOfSG{0});
}

TEST_F(DViewTest, ShiftClickSelectionCopiesExactTabSeparatedText) {
  TGrid<> g(6, {{u"Name", 80}, {u"Size", 60, taRightJustify}, {u"Empty", 40}}, [](int C, int R) {
    if (C == 2) return std::u16string();
    return C == 0 ? u"file " + Pad(R, 1) : Pad(R * 100, 1);
  });
  TDView& v = g.V;
  EXPECT_FALSE(v.Columns()[2].Visible); // all empty: hidden, and not copied
  int clicks = 0;
  v.OnCellClick = [&](TDView&, int32_t, int32_t, Qt::KeyboardModifiers) { ++clicks; };
  Click(v, g.Cell(0, 1));
  Click(v, g.Cell(1, 3), Qt::ShiftModifier);
  EXPECT_EQ(v.SelCount(), 3);
  EXPECT_EQ(clicks, 2);
  QApplication::clipboard()->clear();
  QTest::keyClick(&v, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(),
            QString("file 1\t100\r\nfile 2\t200\r\nfile 3\t300\r\n"));
  // Ctrl adds a row and takes it away again; a press below the rows clears.
  Click(v, g.Cell(0, 5), Qt::ControlModifier);
  EXPECT_EQ(v.SelCount(), 4);
  Click(v, g.Cell(0, 5), Qt::ControlModifier);
  EXPECT_EQ(v.SelCount(), 3);
  Click(v, QPoint(20, 200));
  EXPECT_EQ(v.SelCount(), 0);
  // Ctrl+A selects every row.
  QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(v.SelCount(), 6);
}

TEST_F(DViewTest, KeysMoveTheSelectionAndScrollLockOnlyScrolls) {
  TGrid<> g(200, {{u"N", 80}}, [](int, int R) { return Pad(R, 3); });
  TDView& v = g.V;
  Click(v, g.Cell(0, 0));
  QTest::keyClick(&v, Qt::Key_Down);
  QTest::keyClick(&v, Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(v.ActualRow(), 2);
  EXPECT_EQ(v.SelCount(), 2);
  QTest::keyClick(&v, Qt::Key_End);
  EXPECT_EQ(v.ActualRow(), 199);
  EXPECT_EQ(v.SelCount(), 1);
  // The current row is scrolled into view below the header.
  EXPECT_EQ(v.OffsetY(),
            v.Model().ActualPosition() * v.RowHeight() + 2 * v.RowHeight() - v.NowMaxHeight());
  QTest::keyClick(&v, Qt::Key_PageUp);
  const int page = (v.NowMaxHeight() - v.RowHeight()) / v.RowHeight();
  EXPECT_EQ(v.ActualRow(), 199 - page);
  QTest::keyClick(&v, Qt::Key_Home);
  EXPECT_EQ(v.ActualRow(), 0);
  EXPECT_EQ(v.OffsetY(), 0);

  QTest::keyClick(&v, Qt::Key_ScrollLock);
  QTest::keyClick(&v, Qt::Key_Down);
  EXPECT_EQ(v.ActualRow(), 0);
  EXPECT_EQ(v.OffsetY(), v.RowHeight());
  QTest::keyClick(&v, Qt::Key_End);
  EXPECT_EQ(v.ActualRow(), 0);
  EXPECT_EQ(v.OffsetY(), v.MaxOfsY);
  QTest::keyClick(&v, Qt::Key_ScrollLock);
  QTest::keyClick(&v, Qt::Key_Down);
  EXPECT_EQ(v.ActualRow(), 1);
  EXPECT_EQ(v.OffsetY(), v.RowHeight()); // row 1 right below the header
}

TEST_F(DViewTest, TypeToSearchJumpsToTheRow) {
  const char* fruit[] = {"apple", "banana", "cherry", "date", "elderberry", "fig"};
  TGrid<> g(600, {{u"No", 50}, {u"Fruit", 100}},
            [&](int C, int R) { return C == 0 ? Pad(R, 3) : Text(fruit[R % 6]) + Pad(R, 3); });
  TDView& v = g.V;
  // Without a clicked column the first visible one is searched.
  QTest::keyClicks(&v, "042");
  EXPECT_EQ(v.ActualRow(), 42);
  Click(v, g.Cell(1, 42));
  // Each letter narrows the search from the current row on; the double
  // letters of "elderberry" extend the text instead of jumping.
  QTest::keyClicks(&v, "ELDERBERRY59");
  EXPECT_EQ(v.ActualRow(), 592);
  EXPECT_EQ(v.SelCount(), 1);
  EXPECT_GT(v.OffsetY(), 0); // scrolled to it
  // Escape forgets the text; the same letter again moves to the next row.
  QTest::keyClick(&v, Qt::Key_Escape);
  QTest::keyClicks(&v, "fff");
  EXPECT_EQ(v.ActualRow(), 5); // 593, 599, then round to the top
}

TEST_F(DViewTest, FindDialogFiltersWhileOpenAndShowsAllAfterwards) {
  AppSettings = new TDIniFile(FromUtf8(test::MakeTempDir("dview")) + u"Lentiva.ini");
  TGrid<> g(1000, {{u"Name", 100}, {u"Kind", 80}}, [](int C, int R) {
    if (C == 1) return std::u16string(R % 10 == 3 ? u"Žluťoučký kůň" : u"other");
    return u"row " + Pad(R, 3);
  });
  TDView& v = g.V;
  Click(v, g.Cell(0, 0));
  int seen = -1;
  std::vector<int32_t> shown;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<TfFindDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    QTest::keyClicks(d->cbPattern->lineEdit(), "zlut kun");
    seen = v.FilteredRowCount();
    shown = g.Displayed();
    QTest::keyClick(d->cbPattern->lineEdit(), Qt::Key_Return);
  });
  QTest::keyClick(&v, Qt::Key_F, Qt::ControlModifier);
  EXPECT_EQ(seen, 100);
  ASSERT_EQ(shown.size(), 100u);
  EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](int32_t R) { return R % 10 == 3; }));
  EXPECT_EQ(v.FilteredRowCount(), 1000);
  // With a filter set by the owner, only displayed rows are selected by keys.
  v.TextFilter().SetPattern(u"row 99");
  EXPECT_EQ(v.FilteredRowCount(), 10); // row 990 to row 999
  QTest::keyClick(&v, Qt::Key_End);
  EXPECT_EQ(v.ActualRow(), 999);
  delete AppSettings;
  AppSettings = nullptr;
}

TEST_F(DViewTest, BordersResizeWithTheSplitCursorEscapeAndDoubleClick) {
  TGrid<> g(3, {{u"Name", 64}, {u"B", 64}}, [](int C, int R) {
    return C == 0 ? u"a rather long text " + Pad(R, 1) : std::u16string(u"b");
  });
  TDView& v = g.V;
  test::Grab(v);
  const int border = v.Columns()[0].RealWidth;
  const int y = g.Header(0).y();
  QTest::mouseMove(&v, QPoint(border - 2, y));
  EXPECT_EQ(v.Where, vaColumnResize);
  EXPECT_EQ(v.cursor().shape(), Qt::SplitHCursor);
  QTest::mouseMove(&v, QPoint(border - 6, y));
  EXPECT_EQ(v.Where, vaColumnClick);
  EXPECT_EQ(v.cursor().shape(), Qt::ArrowCursor);

  QTest::mousePress(&v, Qt::LeftButton, {}, QPoint(border - 2, y));
  QTest::mouseMove(&v, QPoint(border - 100, y));
  EXPECT_EQ(v.Columns()[0].Width, 3); // never narrower than 3
  QTest::mouseMove(&v, QPoint(border + 30, y));
  EXPECT_EQ(v.Columns()[0].Width, 96);
  QTest::keyClick(&v, Qt::Key_Escape);
  EXPECT_EQ(v.Columns()[0].Width, 64);
  QTest::mouseRelease(&v, Qt::LeftButton, {}, QPoint(border + 30, y));
  EXPECT_EQ(v.Columns()[0].Width, 64);

  // The painted text was cut: a double click on the border fits it.
  QTest::mouseDClick(&v, Qt::LeftButton, {}, QPoint(border - 1, y));
  const int fitted = v.Columns()[0].Width;
  EXPECT_GT(fitted, 64);
  EXPECT_EQ(fitted, v.Columns()[0].MaxWidth);
  test::Grab(v);
  EXPECT_EQ(v.Columns()[0].MaxWidth, fitted); // fits now, uncut
  v.Columns()[0].Width = 10;
  v.OptimalColumnsWidth();
  EXPECT_EQ(v.Columns()[0].Width, fitted);
  EXPECT_EQ(v.CellWidth(u"a rather long text 0"), fitted + 10);
}

TEST_F(DViewTest, ZoomDoublesTheGridButNotTheStoredWidths) {
  TGrid<> g(50, {{u"A", 60}, {u"B", 40}}, [](int, int R) { return Pad(R, 2); });
  TDView& v = g.V;
  const int rh = v.RowHeight();
  v.SetZoom(2);
  EXPECT_EQ(v.Columns()[0].RealWidth, 120);
  EXPECT_EQ(v.Columns()[1].RealWidth, 80);
  EXPECT_EQ(v.Columns()[0].Width, 60);
  EXPECT_NEAR(v.RowHeight(), 2 * rh - 5, 3); // the font doubles, the margin stays
  // The scroll extent is the drawn grid.
  EXPECT_EQ(v.MaxOfsY, 51 * v.RowHeight() - v.NowMaxHeight());
  // Ctrl+wheel zooms back by quarter steps of two; Ctrl+click sorts at any zoom.
  for (int i = 0; i < 4; ++i) {
    QWheelEvent e(QPointF(10, 10), v.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                  Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&v, &e);
  }
  EXPECT_NEAR(v.Zoom(), 1, 1e-9);
  EXPECT_EQ(v.Columns()[0].RealWidth, 60);
}

// A view on a screen with two device pixels per widget pixel.
class TSharpView : public TDView {
protected:
  double PixelRatio() const override { return 2; }
};

TEST_F(DViewTest, DrawsSharpAtTheDevicePixelRatioAndSavesAScreenshot) {
  const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilon"};
  const auto cell = [&](int C, int R) {
    return C == 0 ? Text(names[R % 5]) : C == 1 ? Pad(R * 37 % 100, 1) : u"item " + Pad(R, 2);
  };
  const std::vector<TColumnSpec> columns = {
      {u"Name", 70}, {u"Value", 50, taRightJustify}, {u"Description of the item", 80}};
  TGrid<> plain(30, columns, cell);
  TGrid<TSharpView> sharp(30, columns, cell);
  // Side by side, so that the pointer over one is not over the other.
  plain.V.move(0, 0);
  sharp.V.move(plain.V.frameGeometry().right() + 20, 0);
  for (TDView* v : {static_cast<TDView*>(&plain.V), static_cast<TDView*>(&sharp.V)}) {
    v->SetSortBy(0);
    v->setFocus();
    test::Grab(*v); // the device pixel ratio is known from the first paint on
  }
  Click(plain.V, plain.Cell(0, 2));
  Click(sharp.V, sharp.Cell(0, 2));
  Click(sharp.V, sharp.Cell(0, 4), Qt::ShiftModifier);
  EXPECT_EQ(sharp.V.SelCount(), 3);
  EXPECT_EQ(sharp.V.ActualRow(), plain.V.RowOrder()[4]);
  QTest::mouseMove(&plain.V, plain.Header(1));
  const QImage shot = test::Grab(plain.V);
  test::SaveScreenshot(shot, "data_view");
  EXPECT_EQ(plain.V.HotColumn, 1);
  // The hot, sortable header is drawn in the highlight colour; the cut
  // caption of the third column becomes the hint under the pointer.
  const QPoint face(int(plain.V.Model().ColumnLeft(1)) + 2, 2);
  QTest::mouseMove(&plain.V, plain.Header(2));
  const QImage cold = test::Grab(plain.V);
  EXPECT_NE(FromQColor(shot.pixelColor(face)), FromQColor(cold.pixelColor(face)));
  EXPECT_EQ(plain.V.toolTip(), "Description of the item");

  test::Grab(sharp.V);
  EXPECT_EQ(sharp.V.Bitmap().Width(), 640);
  EXPECT_NEAR(sharp.V.RowHeight(), 2 * plain.V.RowHeight(), 3);
  EXPECT_EQ(sharp.V.Columns()[0].RealWidth, 140);
  test::SaveScreenshot(test::RenderAt(sharp.V, 2), "data_view_2x");
}

} // namespace
} // namespace lentiva
