#pragma once
// TDView: the program's virtual list and grid. It holds no texts: it asks its
// owner for each cell through OnGetData whenever it paints, filters, sorts,
// measures or copies. On the image view it adds a header row with clickable,
// draggable and resizable columns, multi-key sorting, row selection with the
// mouse and the keys, type-to-search, a text filter (Ctrl+F opens the find
// dialog), copying the selection as tab-separated text, and its layout
// (widths, column order, sort keys) in the settings. The logic without the
// window is TViewModel (uDViewModel.h).
//
// The simplest use: AddColumns, OnGetData, SetRowCount, and DataChanged
// whenever the texts change.
//
// Sizes: a column's Width (and MaxWidth, and what OptimalColumnsWidth and
// CellWidth give) is in unzoomed widget pixels, as stored in the settings;
// RealWidth, RowHeight, rectangles handed to OnGetData and the scroll extent
// are in the bitmap's pixels, which are device pixels (see TDImage), so the
// grid is sharp on scaled screens. Text measured at a zoom is taken back to
// unzoomed pixels, so that a column made to fit at one zoom fits at all;
// OptimalColumnsWidth adds the cell's margin of 6 pixels, so the widest text
// shows uncut. The scroll extent is the drawn grid at every zoom.
//
// Differences from the platform the view was designed on: the state of the
// Scroll Lock key is not reported by Qt, so the view keeps its own, turned
// over by each Scroll Lock key it receives (off at start). A keyboard move
// (column -1) keeps the current column, so that type-to-search, which needs
// one, goes on working; without one it searches the first visible column.
// Shift does not drag the grid (it extends the selection); HandScroll does.
#include <QFont>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/uDImage.h"
#include "graphics/uDViewModel.h"

namespace lentiva {

class TTextFilter;

class TDView : public TDImage {
public:
  explicit TDView(QWidget* Parent = nullptr);
  ~TDView() override;

  // Columns.
  int32_t ColumnCount() const { return FModel.ColumnCount(); }
  void SetColumnCount(int32_t Value);
  TColumns& Columns() { return FModel.Columns(); }
  void SetColumn(int32_t Index, const std::u16string& Caption, int32_t Width,
                 TAlignment Alignment = taLeftJustify, bool Sortable = true, bool OwnDraw = false);
  int32_t AddColumn(const std::u16string& Caption, int32_t Width = 64,
                    TAlignment Alignment = taLeftJustify, bool Sortable = true,
                    bool OwnDraw = false);
  void AddColumns(const std::vector<TColumnSpec>& Specs);
  void SetAllSortable(bool Sortable);
  // Column index at each position on screen.
  const TArrayOfSG& ColumnOrder() const { return FModel.ColumnOrder(); }

  // Rows.
  int32_t RowCount() const { return FModel.RowCount(); }
  // Filters and sorts again; selections stay.
  void SetRowCount(int32_t Value);
  // The rows that pass the filter.
  int32_t FilteredRowCount() const { return FModel.FilteredRowCount(); }
  // Row index at each position; the first FilteredRowCount are displayed.
  TArrayOfSG& RowOrder() { return FModel.RowOrder(); }
  // Row height (also the header's) in bitmap pixels.
  int32_t RowHeight() const { return FRowHeight; }
  // The current row, a row index (-1 none); setting it scrolls it into view.
  int32_t ActualRow() const { return FModel.ActualRow; }
  void SetActualRow(int32_t Value);
  // The current column, a position (-1 none).
  int32_t ActualColumn() const { return FModel.ActualColumn; }
  int32_t SelCount() const { return FModel.SelCount(); }
  // One flag per row index.
  TArrayOfBG& SelectedRows() { return FModel.SelectedRows(); }
  bool IsSelected(int32_t RowIndex) const { return FModel.IsSelected(RowIndex); }

  // Sorting: the column sorted while OnColumnClick runs; setting it makes
  // that column the only key, ascending (a column that is not sortable, or
  // none, clears the keys), then filters, sorts and repaints.
  int32_t SortBy() const { return FSortBy; }
  void SetSortBy(int32_t ColIndex);
  const TArrayOfSG& SortByIndexes() const { return FModel.SortByIndexes; }
  const TArrayOfBG& SortByOrders() const { return FModel.SortByOrders; }

  // Filter and sort again, decide the columns' visibility and widths,
  // repaint: call it whenever the data change.
  void DataChanged();
  // Each visible column as wide as its widest text over all rows.
  void OptimalColumnsWidth();
  // The width of a text in the view's font plus 16, at least 3.
  int32_t CellWidth(const std::u16string& Text);
  // The widget height that shows the header and every row.
  int32_t IdealHeight();

  // Makes the row at a position current and selected, keeping the others.
  void SelectRow(int32_t Position);
  void SelectAll();
  void DeselectAll();
  void SelectInvert();
  // The displayed, selected rows to the clipboard as tab-separated text
  // with CR LF (also Ctrl+C).
  void CopySelection();
  // The image view's settings and the layout, in the image view's section;
  // saving empties the section first. Filtering and sorting follow at the
  // owner's next DataChanged.
  void Serialize(TDIniFile& IniFile, bool Save);
  // The view's text filter, created on first use; changing it re-filters.
  TTextFilter& TextFilter();
  // Shows the find dialog on the filter, modally (also Ctrl+F).
  void ShowFind();

  void SetZoom(double Value) override;
  void PageUpDown(int32_t N) override;
  void LineUpDown(int32_t N) override;

  // Replaces the row count while painting, measuring and deciding the
  // columns' visibility, within RowCount.
  std::function<int32_t(TDView& Sender)> OnGetRowCount;
  // Data starts empty. Rect is the cell's inner rectangle in Bitmap() while
  // painting (an OwnDraw column draws there), empty otherwise.
  std::function<void(TDView& Sender, std::u16string& Data, int32_t ColIndex, int32_t RowIndex,
                     const TRect& Rect)>
      OnGetData;
  // Sorts the displayed positions of RowOrder ascending by the column
  // (SortBy names it); without it the view sorts the texts itself.
  std::function<void(TDView& Sender, TColumn& Column)> OnColumnClick;
  // Positions, -1 when not about one cell.
  std::function<void(TDView& Sender, int32_t ColumnPosition, int32_t RowPosition,
                     Qt::KeyboardModifiers Shift)>
      OnCellClick;
  // A double click, or Enter.
  std::function<void(TDView& Sender)> OnDblClick;

  // What the pointer is over, and its value at the last paint.
  TViewAction Where = vaNone;
  TViewAction LWhere = vaNone;
  // Column and row position under the pointer (-1 none).
  int32_t IX = -1, IY = -1;
  // The cell under the pointer; HotRow -1 with a HotColumn is the header.
  int32_t HotRow = -1, HotColumn = -1;

  TViewModel& Model() { return FModel; }
  // The font the cells are drawn in. While painting it is reset to the
  // normal style before each OnGetData, which may change the style (for
  // example strike a cell out).
  QFont& CellFont() { return FCellFont; }

protected:
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool event(QEvent* Event) override;
  bool AreaDraggable(Qt::KeyboardModifiers Modifiers) const override;

private:
  TViewModel FModel;
  // The column being resized (an index, -1 none), the pointer x and its
  // width at the press.
  int32_t ColumnMove = -1, ColumnMoveX = 0, ColumnMoveW = 0;
  bool BDown = false;
  // The header position pressed (-1 none) and the pointer x at the press.
  int32_t DragColumn = -1, DragFrom = 0;
  int32_t FRowHeight = 0;
  int32_t FSortBy = -1;
  std::unique_ptr<TTextFilter> FTextFilter;
  // The control's font, and the bitmap's: zoomed, in device pixels.
  QFont FControlFont;
  QFont FCellFont;
  bool FScrollLock = false;

  // Bitmap pixels per unzoomed widget pixel.
  double Scale() const;
  int32_t Px(int32_t N) const;
  // The font, row height, widths and scroll extent for a zoom.
  void ApplyZoom(double Zoom);
  void UpdateExtent();
  TCellText CellText();
  void FilterAndSort();
  void Refilter();
  // Rows counted for painting and measuring.
  int32_t MeasuredRows();
  int32_t RowsPerPage() const;
  TViewHit HitAt(TPoint P);
  void SelectAt(int32_t ColumnPosition, int32_t RowPosition, Qt::KeyboardModifiers Modifiers);
  void ScrollToCurrent();
  void Fill();
  void SetHint(const std::u16string& Text);
};

} // namespace lentiva
