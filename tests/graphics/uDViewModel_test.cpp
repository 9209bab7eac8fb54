// The data view's logic without a window: sorting by several keys, the sort
// keys a header click makes, selection, type-to-search, the hit test, the
// copied text, filtering and the stored layout.
#include "graphics/uDViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/uDIniFile.h"
#include "platform/uUnicode.h"
#include "support/LogCapture.h"
#include "support/TestEnv.h"
#include "util/uTextFilter.h"

namespace lentiva {
namespace {

// A table of texts: Cells[row][column].
struct TTable {
  std::vector<std::vector<std::u16string>> Cells;
  TCellText Text() const {
    return [this](int32_t C, int32_t R) { return Cells[size_t(R)][size_t(C)]; };
  }
};

TViewModel ModelOf(const TTable& T, int32_t Columns) {
  TViewModel m;
  for (int32_t c = 0; c < Columns; ++c)
    m.AddColumn(u"C" + FromUtf8(std::to_string(c)), 64, taLeftJustify, true, false);
  m.SetRowCount(int32_t(T.Cells.size()));
  return m;
}

std::vector<int32_t> Displayed(const TViewModel& M) {
  return std::vector<int32_t>(M.RowOrder().begin(), M.RowOrder().begin() + M.FilteredRowCount());
}

TEST(DViewModel, TwoKeysInEveryDirectionKeepTheOrderOfTheSecondKeyWithinTies) {
  // Column 0 has many ties, column 1 some; rows equal in both show how ties end.
  TTable t;
  const char16_t* a[] = {u"b", u"a", u"b", u"c", u"a", u"b", u"a", u"c", u"b", u"a"};
  const char16_t* b[] = {u"2", u"1", u"1", u"3", u"1", u"2", u"3", u"1", u"1", u"2"};
  for (int i = 0; i < 10; ++i) t.Cells.push_back({a[i], b[i]});
  for (int d0 = 0; d0 < 2; ++d0)
    for (int d1 = 0; d1 < 2; ++d1) {
      TViewModel m = ModelOf(t, 2);
      m.SortByIndexes = {0, 1};
      m.SortByOrders = {uint8_t(d0), uint8_t(d1)};
      m.FilterAndSort(t.Text(), nullptr, nullptr);
      // Rows equal in both keys come in index order, or all in reverse when the
      // keys turn the list an odd number of times, which is when the last key
      // descends (so that a descending list is the exact mirror of the
      // ascending one).
      const bool tiesReversed = d1;
      std::vector<int32_t> expected(10);
      std::iota(expected.begin(), expected.end(), 0);
      std::stable_sort(expected.begin(), expected.end(), [&](int32_t x, int32_t y) {
        if (t.Cells[x][0] != t.Cells[y][0]) return (t.Cells[x][0] < t.Cells[y][0]) != bool(d0);
        if (t.Cells[x][1] != t.Cells[y][1]) return (t.Cells[x][1] < t.Cells[y][1]) != bool(d1);
        return tiesReversed ? x > y : x < y;
      });
      EXPECT_EQ(Displayed(m), expected) << "directions " << d0 << d1;
    }
}

TEST(DViewModel, OwnersSortHandlerRunsPerKeyAndFailuresAreLogged) {
  TTable t;
  for (int i = 0; i < 5; ++i) t.Cells.push_back({FromUtf8(std::to_string(4 - i))});
  TViewModel m = ModelOf(t, 1);
  m.SetSortBy(0);
  std::vector<int32_t> sorted;
  m.FilterAndSort(t.Text(), nullptr, [&](int32_t Col) {
    sorted.push_back(Col);
    std::reverse(m.RowOrder().begin(), m.RowOrder().begin() + m.FilteredRowCount());
  });
  EXPECT_EQ(sorted, std::vector<int32_t>{0});
  EXPECT_EQ(Displayed(m), (std::vector<int32_t>{4, 3, 2, 1, 0}));

  // A failing handler is logged and the work goes on; keys naming no column
  // are never handed to the owner.
  test::TLogCapture log;
  m.SortByIndexes = {7, 0};
  m.SortByOrders = {0, 0};
  sorted.clear();
  m.FilterAndSort(t.Text(), nullptr, [&](int32_t Col) {
    sorted.push_back(Col);
    throw std::runtime_error("cannot sort");
  });
  EXPECT_EQ(sorted, std::vector<int32_t>{0});
  EXPECT_EQ(log.At(mlFatalError).size(), 1u);
}

TEST(DViewModel, HeaderClicksMakeKeysAndMarkers) {
  TViewModel m;
  m.AddColumns({{u"A"}, {u"B"}, {u"C"}});
  m.Columns()[2].Click = false;
  EXPECT_TRUE(m.ClickSortKey(0, false));
  EXPECT_EQ(m.SortMarker(0), u"\u25B2");
  EXPECT_TRUE(m.ClickSortKey(0, false)); // the first key turns around
  EXPECT_EQ(m.SortMarker(0), u"\u25BC");
  EXPECT_TRUE(m.ClickSortKey(1, true)); // Ctrl adds a second key, ascending
  EXPECT_EQ(m.SortMarker(1), u"\u25B22");
  EXPECT_TRUE(m.ClickSortKey(1, true)); // and turns an existing one around
  EXPECT_EQ(m.SortMarker(1), u"\u25BC2");
  EXPECT_EQ(m.SortMarker(0), u"\u25BC");
  EXPECT_FALSE(m.ClickSortKey(2, false)); // not sortable
  EXPECT_EQ(m.SortByIndexes, (TArrayOfSG{0, 1}));
  EXPECT_TRUE(m.ClickSortKey(1, false)); // another column alone starts ascending
  EXPECT_EQ(m.SortByIndexes, TArrayOfSG{1});
  EXPECT_EQ(m.SortMarker(1), u"\u25B2");
  EXPECT_EQ(m.SortMarker(0), u"");
  m.SetSortBy(2);
  EXPECT_TRUE(m.SortByIndexes.empty());
}

TEST(DViewModel, SelectionWithShiftCtrlAndTheKeys) {
  TViewModel m;
  m.AddColumn(u"A", 64, taLeftJustify, true, false);
  m.SetRowCount(10);
  m.Select(0, 2, false, false);
  m.Select(0, 5, true, false); // a range from 2
  EXPECT_EQ(m.SelCount(), 4);
  m.Select(0, 8, false, true); // Ctrl adds one
  EXPECT_EQ(m.SelCount(), 5);
  m.Select(0, 8, false, true); // and takes it away again
  EXPECT_EQ(m.SelCount(), 4);
  EXPECT_EQ(m.ActualRow, 8);
  m.Select(-1, 3, false, false); // a keyboard move keeps the current column
  EXPECT_EQ(m.SelCount(), 1);
  EXPECT_EQ(m.ActualColumn, 0);
  m.Select(-1, -1, false, false); // Space without a current row
  EXPECT_EQ(m.SelCount(), 0);
  EXPECT_EQ(m.ActualRow, -1);

  struct TKeyCase {
    int32_t From;
    TViewKey Key;
    int32_t To;
  };
  const TKeyCase keys[] = {{5, vkPageUp, 1},    {2, vkPageUp, 0}, {5, vkPageDown, 9},
                           {-1, vkPageDown, 3}, {5, vkHome, 0},   {5, vkEnd, 9},
                           {0, vkUp, -1},       {-1, vkUp, -1},   {-1, vkDown, 0},
                           {9, vkDown, -1},     {4, vkDown, 5}};
  for (const TKeyCase& k : keys) {
    m.ActualRow = k.From;
    EXPECT_EQ(m.KeyTarget(k.Key, 4), k.To) << "from " << k.From << " key " << int(k.Key);
  }

  // Growing adds unselected rows; shrinking keeps the remaining selections.
  m.SelectAll();
  m.SetRowCount(4);
  m.SetRowCount(20);
  EXPECT_EQ(m.SelCount(), 4);
  EXPECT_EQ(m.RowOrder().size(), 32u); // the next power of two
  m.SetRowCount(0);
  EXPECT_TRUE(m.RowOrder().empty());
}

TEST(DViewModel, TypeToSearch) {
  TTable t;
  for (const char16_t* s : {u"Apple", u"banana", u"apricot", u"Avocado", u"cherry", u"apple pie"})
    t.Cells.push_back({s});
  TViewModel m = ModelOf(t, 1);
  m.FilterAndSort(t.Text(), nullptr, nullptr);
  m.ActualRow = 1; // banana
  const auto type = [&](const std::u16string& Keys) {
    int32_t found = -1;
    for (char16_t c : Keys) {
      found = m.Search(c, t.Text());
      if (found >= 0) m.ActualRow = m.RowAt(found);
    }
    return found;
  };
  EXPECT_EQ(type(u"a"), 2); // the first row after the current one, any case
  EXPECT_EQ(type(u"a"), 3); // the same key again moves on
  EXPECT_EQ(type(u"a"), 5);
  EXPECT_EQ(type(u"a"), 0); // wrapping
  m.ClearSearch();
  EXPECT_EQ(type(u"ap"), 2); // from the current row on: apricot after Apple
  EXPECT_EQ(type(u"p"), 5);  // "app": a double letter extends the text
  EXPECT_EQ(m.SearchText(), u"app");
  EXPECT_EQ(type(u"x"), -1); // nothing begins with "appx" nor "x"
  EXPECT_EQ(m.SearchText(), u"x");
  EXPECT_EQ(type(u"c"), 4); // "xc" fails; "c" alone finds cherry
  EXPECT_EQ(m.SearchText(), u"c");
}

TEST(DViewModel, HitTestFindsCellsBordersAndRows) {
  TViewModel m;
  m.AddColumns({{u"A", 50}, {u"B", 30}, {u"C", 40}});
  m.Columns()[1].Visible = false; // hidden columns take no room
  m.ArrangeWidths(200, 1);
  m.SetRowCount(3);
  struct TCase {
    int64_t X;
    int32_t Y, OfsY;
    TViewAction Where;
    int32_t Column, Row;
  };
  const TCase cases[] = {
      {10, 5, 0, vaColumnClick, 0, -1},  {45, 5, 0, vaColumnClick, 0, -1},
      {46, 5, 0, vaColumnResize, 0, -1}, {54, 5, 0, vaColumnResize, 0, -1},
      {55, 5, 0, vaColumnClick, 2, -1},  {88, 5, 0, vaColumnResize, 2, -1},
      {90, 5, 0, vaNone, -1, -1},        {10, 20, 0, vaRow, 0, 0},
      {60, 59, 0, vaRow, 2, 1},          {60, 60, 0, vaRow, 2, 2},
      {60, 80, 0, vaNone, 2, -1},        {60, 20, 40, vaRow, 2, 2},
  };
  for (const TCase& c : cases) {
    const TViewHit h = m.HitTest(c.X, c.Y, c.OfsY, 20, 4);
    EXPECT_EQ(h.Where, c.Where) << c.X << "," << c.Y;
    EXPECT_EQ(h.Column, c.Column) << c.X << "," << c.Y;
    EXPECT_EQ(h.Row, c.Row) << c.X << "," << c.Y;
  }
  // Between two borders at the same distance the later column is taken.
  TViewModel n;
  n.AddColumns({{u"A", 4}, {u"B", 4}, {u"C", 40}});
  n.ArrangeWidths(200, 1);
  EXPECT_EQ(n.HitTest(6, 5, 0, 20, 4).Column, 1);
}

TEST(DViewModel, FilteredSelectionCopiesDisplayedRowsInColumnOrder) {
  TTable t;
  t.Cells = {{u"1", u"one", u"x"}, {u"2", u"two", u""}, {u"3", u"three", u"z"}};
  TViewModel m = ModelOf(t, 3);
  m.MoveColumn(2, 0); // columns shown as 2, 0, 1
  EXPECT_EQ(m.ColumnOrder(), (TArrayOfSG{2, 0, 1}));
  m.SelectAll();
  TTextFilter filter;
  filter.SetPattern(u"t"); // one, two, three: "t" must begin a text
  m.FilterAndSort(t.Text(), &filter, nullptr);
  EXPECT_EQ(Displayed(m), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(m.RowOrder()[2], 0); // the hidden row follows
  EXPECT_EQ(m.SelectionText(t.Text()), u"\t2\ttwo\r\nz\t3\tthree\r\n");
  m.Columns()[0].Visible = false;
  EXPECT_EQ(m.SelectionText(t.Text()), u"\ttwo\r\nz\tthree\r\n");

  // A handler that fails while filtering reaches the caller.
  const TCellText failing = [](int32_t, int32_t) -> std::u16string {
    throw std::runtime_error("no data");
  };
  EXPECT_THROW(m.FilterAndSort(failing, &filter, nullptr), std::runtime_error);
}

TEST(DViewModel, EmptyColumnsHideUntilOneCellHasText) {
  TTable t;
  t.Cells = {{u"a", u""}, {u"b", u""}};
  TViewModel m = ModelOf(t, 2);
  m.UpdateVisibility(t.Text(), 2);
  EXPECT_TRUE(m.Columns()[0].Visible);
  EXPECT_FALSE(m.Columns()[1].Visible);
  t.Cells[1][1] = u"now";
  m.UpdateVisibility(t.Text(), 2);
  EXPECT_TRUE(m.Columns()[1].Visible);
  m.UpdateVisibility(nullptr, 2);
  EXPECT_TRUE(m.Columns()[1].Visible);
}

TEST(DViewModel, StoredLayoutRoundTripsAndIsRepaired) {
  const std::u16string file = FromUtf8(test::MakeTempDir("dview")) + u"view.ini";
  TDIniFile ini(file);
  TViewModel m;
  m.AddColumns({{u"A", 50}, {u"B", 60}, {u"C", 70}});
  m.MoveColumn(0, 2);
  m.SortByIndexes = {2, 0};
  m.SortByOrders = {1, 0};
  m.Columns()[1].Width = 99;
  m.Serialize(ini, u"V", true);
  EXPECT_EQ(ini.ReadString(u"V", u"SortBy", u""), u"2");
  EXPECT_EQ(ini.ReadString(u"V", u"SortBySwap", u""), u"1");
  EXPECT_EQ(ini.ReadString(u"V", u"SortBy1", u""), u"0");
  EXPECT_EQ(ini.ReadString(u"V", u"Order0", u""), u"1");
  TViewModel back;
  back.AddColumns({{u"A", 50}, {u"B", 60}, {u"C", 70}});
  back.Serialize(ini, u"V", false);
  EXPECT_EQ(back.ColumnOrder(), (TArrayOfSG{1, 2, 0}));
  EXPECT_EQ(back.SortByIndexes, (TArrayOfSG{2, 0}));
  EXPECT_EQ(back.SortByOrders, (TArrayOfBG{1, 0}));
  EXPECT_EQ(back.Columns()[1].Width, 99);

  // An order beyond the columns is clamped, a repeated one replaced by the
  // smallest unused column; keys naming no column, or one named before, go.
  ini.WriteNum(u"W", u"Order0", 5);
  ini.WriteNum(u"W", u"Order1", 2);
  ini.WriteNum(u"W", u"Order2", 2);
  ini.WriteNum(u"W", u"SortByCount", 3);
  ini.WriteNum(u"W", u"SortBy", 9);
  ini.WriteNum(u"W", u"SortBy1", 1);
  ini.WriteNum(u"W", u"SortBy2", 1);
  back.Serialize(ini, u"W", false);
  EXPECT_EQ(back.ColumnOrder(), (TArrayOfSG{2, 0, 1}));
  EXPECT_EQ(back.SortByIndexes, TArrayOfSG{1});
  // A damaged count does not make the reader look for a billion keys.
  ini.WriteNum(u"W", u"SortByCount", 2000000000);
  back.Serialize(ini, u"W", false);
  EXPECT_EQ(back.SortByIndexes, TArrayOfSG{1});
}

} // namespace
} // namespace lentiva
