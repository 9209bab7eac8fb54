#pragma once
// The data view without a window: its columns and their order on screen, the
// order and selection of its rows, the sort keys, filtering and sorting, the
// hit test of the grid, keyboard targets, type-to-search, the copied text
// and the stored layout. The view (TDView) paints and handles events on top.
//
// Two index spaces run through it: a row or column index names the owner's
// data, a position names the place on screen. RowOrder maps row positions
// to row indexes (its first FilteredRowCount entries are displayed) and
// ColumnOrder maps column positions to column indexes.
//
// Texts stay with the owner; the model asks for them through a TCellText.
// Where the owner's handler throws while sorting, deciding visibility,
// searching or copying, the exception is logged and the cell counts as
// empty; while filtering it reaches the caller.
//
// Type-to-search differs from the plain rule of comparing each key with the
// one typed before, which would let a double letter ("app") jump to the next
// row beginning with that letter: a repeated key cycles through the rows
// beginning with it only while everything typed so far is that key. A search
// text that grows looks from the current row on (it may still match), and
// a character that makes the search fail starts a new search by itself.
//
// Stored sort keys that name no column, or a column named before, are
// dropped when loaded, so the owner is never asked for a column that does
// not exist.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "graphics/uDrawStyle.h"
#include "util/uSorts.h"

namespace lentiva {

class TDIniFile;
class TTextFilter;

// What the pointer is over: nothing, a data row, a header cell, a column
// border in the header.
enum TViewAction : uint8_t { vaNone, vaRow, vaColumnClick, vaColumnResize };

struct TColumn {
  std::u16string Caption;
  // Width at zoom 1 in pixels; 0 shares the control's width among the columns.
  int32_t Width = 64;
  // The widest text of the column among the cells drawn last, plus 6.
  int32_t MaxWidth = 3;
  // Drawn width in the bitmap's pixels.
  int32_t RealWidth = 0;
  TAlignment Alignment = taLeftJustify;
  // Sortable by a click on its header.
  bool Click = true;
  // Shown; a column whose cells are all empty is hidden at DataChanged.
  bool Visible = true;
  // The owner draws the content; the view paints the background only.
  bool OwnDraw = false;
};
using TColumns = std::vector<TColumn>;
using TArrayOfSG = std::vector<int32_t>;
using TArrayOfBG = std::vector<uint8_t>;

// One column for AddColumns.
struct TColumnSpec {
  std::u16string Caption;
  int32_t Width = 64;
  TAlignment Alignment = taLeftJustify;
};

// The text of a cell by data indexes; may throw.
using TCellText = std::function<std::u16string(int32_t ColIndex, int32_t RowIndex)>;
// Sorts the displayed positions of RowOrder ascending by the column (the
// owner's own sort); may throw.
using TSortColumn = std::function<void(int32_t ColIndex)>;

// The keys that move the current row.
enum TViewKey : uint8_t { vkPageUp, vkPageDown, vkHome, vkEnd, vkUp, vkDown };

// What a point of the view is over.
struct TViewHit {
  TViewAction Where = vaNone;
  int32_t Column = -1; // column position (the resized one over a border)
  int32_t Row = -1;    // row position
};

class TViewModel {
public:
  // Columns.
  int32_t ColumnCount() const { return int32_t(FColumns.size()); }
  // New columns are "<Empty>", 64 wide, sortable, left-aligned, visible and
  // at their own position; existing ones keep everything.
  void SetColumnCount(int32_t Value);
  TColumns& Columns() { return FColumns; }
  const TColumns& Columns() const { return FColumns; }
  void SetColumn(int32_t Index, const std::u16string& Caption, int32_t Width, TAlignment Alignment,
                 bool Sortable, bool OwnDraw);
  // Returns the new column's index.
  int32_t AddColumn(const std::u16string& Caption, int32_t Width, TAlignment Alignment,
                    bool Sortable, bool OwnDraw);
  void AddColumns(const std::vector<TColumnSpec>& Specs);
  void SetAllSortable(bool Sortable);
  const TArrayOfSG& ColumnOrder() const { return FColumnOrder; }
  // The column index at a position; -1 outside.
  int32_t ColumnAt(int32_t Position) const;
  // The column at From goes to To; the positions between shift by one.
  void MoveColumn(int32_t From, int32_t To);

  // Each RealWidth for a control ControlWidth pixels wide, at Scale bitmap
  // pixels per unzoomed pixel; returns the visible columns' total.
  int64_t ArrangeWidths(int32_t ControlWidth, double Scale);
  // The left edge of a column position among the visible columns, in
  // content coordinates (RealWidth), or -1 for a hidden or missing one.
  int64_t ColumnLeft(int32_t Position) const;

  // Rows.
  int32_t RowCount() const { return FAllRowCount; }
  // Sizes the row arrays (to the next power of two, at least 8; given up at
  // 0). Shrinking gives every position its own row again; growing only the
  // new ones. Both row counts take the value. Selections of remaining rows
  // stay; new rows come unselected. False when the count did not change.
  bool SetRowCount(int32_t Value);
  int32_t FilteredRowCount() const { return FFilteredRowCount; }
  // Row index at each position; the first FilteredRowCount are displayed.
  TArrayOfSG& RowOrder() { return FRowOrder; }
  const TArrayOfSG& RowOrder() const { return FRowOrder; }
  // The row index displayed at a position; -1 outside.
  int32_t RowAt(int32_t Position) const;
  // The position where a row is displayed; -1 when it is not.
  int32_t PositionOfRow(int32_t RowIndex) const;

  // Filtering and sorting, with at least one row: the rows any of whose
  // cells the filter accepts (all with an empty filter), in index order,
  // then sorted by the keys. Without SortColumn a key sorts the texts by the
  // user's locale (SortStrings).
  void FilterAndSort(const TCellText& Text, const TTextFilter* Filter,
                     const TSortColumn& SortColumn);
  // With Text and rows, a column is visible once one of its first Rows
  // cells has text; otherwise every column is visible.
  void UpdateVisibility(const TCellText& Text, int32_t Rows);

  // Sort keys, most significant first: column index and descending flag.
  TArrayOfSG SortByIndexes;
  TArrayOfBG SortByOrders;
  // A column index outside the columns, or a column that is not sortable,
  // clears the keys; otherwise the column becomes the only key, ascending.
  void SetSortBy(int32_t ColIndex);
  // A click on a sortable column's header. Without Ctrl it becomes the only
  // key: the first key turns around, another starts ascending. With Ctrl a
  // new key is added last, ascending, and an existing one turns around.
  // False for a column that is not sortable.
  bool ClickSortKey(int32_t ColIndex, bool Ctrl);
  // The header's key marker: "▲" or "▼" and the key's number from 2 on;
  // empty when the column is no key.
  std::u16string SortMarker(int32_t ColIndex) const;
  bool IsSortKey(int32_t ColIndex) const;

  // Selection.
  TArrayOfBG& SelectedRows() { return FSelectedRows; }
  bool IsSelected(int32_t RowIndex) const;
  int32_t SelCount() const;
  // The current row (a row index, -1 none) and column (a position, -1 none).
  int32_t ActualRow = -1;
  int32_t ActualColumn = -1;
  // The position where a Shift range starts.
  int32_t StartShift = 0;
  // The position of the current row among the displayed ones; -1 when none.
  int32_t ActualPosition() const { return PositionOfRow(ActualRow); }
  // Selecting at a row position (column -1 from the keyboard, which keeps
  // the current column): without Ctrl everything else is cleared; with
  // Shift and a current row the range from StartShift is selected,
  // otherwise the row's flag turns over and the range starts there. The row
  // becomes current. At position -1 only the clearing happens and there is
  // no current row afterwards.
  void Select(int32_t ColumnPosition, int32_t RowPosition, bool Shift, bool Ctrl);
  void SelectAll();
  void DeselectAll();
  void SelectInvert();
  // The position a key moves the current row to; -1 when it does not move.
  int32_t KeyTarget(TViewKey Key, int32_t RowsPerPage) const;

  // Type-to-search in the current column (the first visible one when there
  // is none): the position to select, -1 when nothing matches.
  int32_t Search(char16_t C, const TCellText& Text);
  const std::u16string& SearchText() const { return FSearchText; }
  void ClearSearch() { FSearchText.clear(); }
  char16_t LastKey() const { return FLastKey; }

  // The hit test at content x (offset added), control y and the vertical
  // offset, for rows RowHeight high and borders caught within Slop pixels.
  TViewHit HitTest(int64_t X, int32_t Y, int32_t OfsY, int32_t RowHeight, int32_t Slop) const;

  // The displayed, selected rows, visible columns in position order, cells
  // joined by tabs, each row ending with CR LF.
  std::u16string SelectionText(const TCellText& Text) const;

  // The stored layout in Section: "SortByCount", "SortBy"/"SortBySwap" per
  // key (the first bare, then with its number from 1), "Width" per column
  // index and "Order" per position. Loaded orders are repaired so that every
  // column shows exactly once.
  void Serialize(TDIniFile& IniFile, const std::u16string& Section, bool Save);

private:
  TColumns FColumns;
  TArrayOfSG FColumnOrder;
  TArrayOfSG FRowOrder;
  TArrayOfBG FSelectedRows;
  int32_t FAllRowCount = 0;
  int32_t FFilteredRowCount = 0;
  std::u16string FSearchText;
  char16_t FLastKey = 0;

  int32_t SearchColumn() const;
  int32_t FindFrom(int32_t Start, const std::function<bool(const std::u16string&)>& Match,
                   int32_t ColIndex, const TCellText& Text) const;
};

// The text of a cell for everything but filtering: a failing handler is
// logged and gives an empty text.
std::u16string SafeCellText(const TCellText& Text, int32_t ColIndex, int32_t RowIndex);

} // namespace lentiva
