/*
 * TDView draws a grid on TDImage. FModel holds the columns, row order, selection and sort keys.
 * The view turns the zoom into device-pixel sizes and asks OnGetData for each cell's text while
 * painting. It also turns mouse and key input into model calls. ApplyZoom recomputes the cell
 * font, row height and scroll extent, and each change to columns or rows goes through
 * UpdateExtent, then Invalidate. The header stays fixed at the top, and filtered row q lies at
 * content y = (q+1)*FRowHeight.
 */
#include "controls/uDView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

#include "controls/uDrawText.h"
#include "controls/ufFind.h"
#include "framework/uDIniFile.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uMessages.h"
#include "util/uTextFilter.h"

namespace lentiva {

namespace {

// The control's font height at zoom 1, as forms have it.
constexpr int ControlFontPixels = 11;
// Odd rows are darkened to this share (16.16 fixed point).
constexpr uint32_t OddRowScale = 63109;
// The scroll extent stays well inside the image view's 32-bit offsets.
constexpr int64_t MaxExtent = INT32_MAX / 2;

// The longest prefix with "..." that fits the width; "..." shortened from its
// end when even that does not fit.
QString CutToWidth(const QFontMetrics& Metrics, const QString& Text, int Width) {
  const QString dots = QStringLiteral("...");
  // When even "..." does not fit, its dots are dropped from the end until it fits, which may leave
  // it empty.
  if (Metrics.horizontalAdvance(dots) > Width) {
    QString d = dots;
    while (!d.isEmpty() && Metrics.horizontalAdvance(d) > Width) d.chop(1);
    return d;
  }
  // Binary search for the longest prefix whose text plus "..." fits. mid rounds up, so lo always
  // advances and the loop ends. Example: for 10 characters the first probe is mid = 5.
  qsizetype lo = 0, hi = Text.size();
  while (lo < hi) {
    const qsizetype mid = (lo + hi + 1) / 2;
    if (Metrics.horizontalAdvance(Text.left(mid) + dots) <= Width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return Text.left(lo) + dots;
}

// A cell's text on one line in the inclusive rectangle, cut with "..." to
// its width; "&" is an ordinary character here. Returns whether it was cut
// and, in TextWidth, the width of the whole text.
bool DrawCellText(QPainter& Canvas, const QFontMetrics& Metrics, const QRect& R,
                  const std::u16string& Text, TAlignment Alignment, int& TextWidth) {
  QString s = ToQString(Text);
  // The width of the whole text is returned even when the text is cut; Fill uses it for MaxWidth.
  TextWidth = Metrics.horizontalAdvance(s);
  const int room = R.width();
  const bool cut = TextWidth > room;
  if (cut) s = CutToWidth(Metrics, s, room);
  const int w = cut ? Metrics.horizontalAdvance(s) : TextWidth;
  int x = R.left();
  // The rectangle is inclusive, so right-aligned text starts at right() - w + 1.
  if (Alignment == taRightJustify)
    x = R.right() - w + 1;
  else if (Alignment == taCenter)
    x = R.left() + (room - w) / 2;
  // The text sits on a baseline one ascent below the top.
  Canvas.drawText(x, R.top() + Metrics.ascent(), s);
  return cut;
}

QFont MarkerFont(const QFont& Base) {
  QFont f(QStringLiteral("Courier New"));
  // The TypeWriter hint lets another monospaced font stand in for the named one.
  f.setStyleHint(QFont::TypeWriter);
  f.setPixelSize(Base.pixelSize());
  return f;
}

} // namespace

TDView::TDView(QWidget* Parent) : TDImage(Parent) {
  // The user area is measured in zoomed pixels, and the grid is not centred.
  UserAreaZoomed = true;
  Center = false;
  SetEnableZoom(true);
  FControlFont = QApplication::font("QMessageBox");
  // The font at zoom 1 is fixed at 11 pixels; ApplyZoom derives the cell font from it.
  FControlFont.setPixelSize(ControlFontPixels);
  setFont(FControlFont);
  // TDImage calls Fill whenever it repaints its bitmap.
  OnFill = [this](TDImage&) { Fill(); };
  ApplyZoom(Zoom());
}

TDView::~TDView() = default;

// Converts logical column widths to device pixels.
double TDView::Scale() const {
  return ActualZoom * PixelRatio();
}

int32_t TDView::Px(int32_t N) const {
  // Rounds to the nearest device pixel. Example: Px(3) at a ratio of 1.5 is lround(4.5) = 5.
  return int32_t(std::lround(N * PixelRatio()));
}

void TDView::ApplyZoom(double Zoom) {
  FCellFont = FControlFont;
  // The cell font is at least 1 pixel. Example: 11 * 1.25 zoom * 2 ratio = 27.5, which rounds to
  // 28.
  FCellFont.setPixelSize(
      std::max(1, int(std::lround(FControlFont.pixelSize() * Zoom * PixelRatio()))));
  FRowHeight = QFontMetrics(FCellFont).height() + Px(5);
  const int64_t gridWidth = FModel.ArrangeWidths(width(), Zoom * PixelRatio());
  // The extra row is the header.
  const int64_t gridHeight = (int64_t(FModel.FilteredRowCount()) + 1) * FRowHeight;
  // Both sides are capped at MaxExtent.
  const TRect area{0, 0, int32_t(std::min(gridWidth, MaxExtent)),
                   int32_t(std::min(gridHeight, MaxExtent))};
  // The user area is reset only when it changes.
  if (!(area == UserArea())) SetUserArea(area);
}

void TDView::UpdateExtent() {
  ApplyZoom(ActualZoom);
}

void TDView::SetZoom(double Value) {
  // A zoom of 0 means 1; any other value is clamped.
  const double z = Value == 0 ? 1 : ClampZoom(Value);
  // The grid's extent first, so that the image view clamps the offsets to it.
  ActualZoom = z;
  ApplyZoom(z);
  TDImage::SetZoom(z);
}

// Columns and rows -------------------------------------------------------------

void TDView::SetColumnCount(int32_t Value) {
  FModel.SetColumnCount(Value);
  UpdateExtent();
  Invalidate();
}

void TDView::SetColumn(int32_t Index, const std::u16string& Caption, int32_t Width,
                       TAlignment Alignment, bool Sortable, bool OwnDraw) {
  FModel.SetColumn(Index, Caption, Width, Alignment, Sortable, OwnDraw);
  UpdateExtent();
  Invalidate();
}

int32_t TDView::AddColumn(const std::u16string& Caption, int32_t Width, TAlignment Alignment,
                          bool Sortable, bool OwnDraw) {
  const int32_t index = FModel.AddColumn(Caption, Width, Alignment, Sortable, OwnDraw);
  UpdateExtent();
  Invalidate();
  return index;
}

void TDView::AddColumns(const std::vector<TColumnSpec>& Specs) {
  FModel.AddColumns(Specs);
  UpdateExtent();
  Invalidate();
}

void TDView::SetAllSortable(bool Sortable) {
  FModel.SetAllSortable(Sortable);
  Invalidate();
}

void TDView::SetRowCount(int32_t Value) {
  // When the model returns false, nothing is refiltered or repainted.
  if (!FModel.SetRowCount(Value)) return;
  FilterAndSort();
  UpdateExtent();
  Invalidate();
}

void TDView::SetActualRow(int32_t Value) {
  // An unchanged value does nothing; no range check is made here.
  if (Value == FModel.ActualRow) return;
  FModel.ActualRow = Value;
  ScrollToCurrent();
  Invalidate();
}

TCellText TDView::CellText() {
  // Without OnGetData the model gets an empty function and no text.
  if (!OnGetData) return {};
  return [this](int32_t Col, int32_t Row) {
    std::u16string data;
    // A zero rectangle is passed here, whereas Fill passes the cell's rectangle.
    OnGetData(*this, data, Col, Row, TRect{0, 0, 0, 0});
    return data;
  };
}

int32_t TDView::MeasuredRows() {
  if (!OnGetRowCount) return RowCount();
  // OnGetRowCount is clamped into 0..RowCount().
  return std::clamp(OnGetRowCount(*this), 0, RowCount());
}

void TDView::FilterAndSort() {
  TSortColumn sortColumn;
  // The sort callback records FSortBy and raises OnColumnClick, but only when a handler is set.
  if (OnColumnClick)
    sortColumn = [this](int32_t Col) {
      FSortBy = Col;
      OnColumnClick(*this, FModel.Columns()[size_t(Col)]);
    };
  FModel.FilterAndSort(CellText(), FTextFilter.get(), sortColumn);
}

void TDView::Refilter() {
  FilterAndSort();
  UpdateExtent();
  Invalidate();
}

void TDView::DataChanged() {
  FilterAndSort();
  // Unlike Refilter, this also updates column visibility over the measured rows.
  FModel.UpdateVisibility(CellText(), MeasuredRows());
  UpdateExtent();
  Invalidate();
}

void TDView::SetSortBy(int32_t ColIndex) {
  FSortBy = ColIndex;
  FModel.SetSortBy(ColIndex);
  Refilter();
}

void TDView::OptimalColumnsWidth() {
  const int32_t rows = MeasuredRows();
  if (rows < 1) return;
  // Called first so that FCellFont matches the present zoom.
  ApplyZoom(ActualZoom);
  const QFontMetrics metrics(FCellFont);
  const TCellText text = CellText();
  const double scale = Scale();
  for (int32_t c = 0; c < ColumnCount(); ++c) {
    TColumn& column = Columns()[size_t(c)];
    if (!column.Visible) continue;
    int widest = 0;
    for (int32_t r = 0; r < rows; ++r)
      widest = std::max(widest, metrics.horizontalAdvance(ToQString(SafeCellText(text, c, r))));
    // Converts back to logical units and adds a margin. Example: a widest cell of 120 device
    // pixels at scale 2 gives 60 + 6 = 66.
    column.Width = std::max(int32_t(std::ceil(widest / scale)) + 6, 3);
  }
  UpdateExtent();
  Invalidate();
}

int32_t TDView::CellWidth(const std::u16string& Text) {
  ApplyZoom(ActualZoom);
  const int w = QFontMetrics(FCellFont).horizontalAdvance(ToQString(Text));
  return std::max(int32_t(std::ceil(w / Scale())) + 16, 3);
}

int32_t TDView::IdealHeight() {
  ApplyZoom(ActualZoom);
  const double r = PixelRatio();
  // The result is in logical pixels. Example: ratio 1, 10 rows, row height 18 and a scroll bar of
  // 17 give 11*18 + 17 = 215, and then 217.
  return int32_t(std::ceil(((int64_t(RowCount()) + 1) * FRowHeight + ScrollBarHHeight) / r)) + 2;
}

int32_t TDView::RowsPerPage() const {
  // Counts the rows that fit below the header; it is 0 while the row height is unknown.
  return FRowHeight > 0 ? (NowMaxHeight() - FRowHeight) / FRowHeight : 0;
}

void TDView::PageUpDown(int32_t N) {
  UpdateLayout();
  // A page step always moves at least one row.
  ScrollTo(OffsetX(), OffsetY() + N * std::max(RowsPerPage(), 1) * FRowHeight);
}

void TDView::LineUpDown(int32_t N) {
  ScrollTo(OffsetX(), OffsetY() + N * FRowHeight);
}

// Selection ---------------------------------------------------------------------

void TDView::SelectAt(int32_t ColumnPosition, int32_t RowPosition,
                      Qt::KeyboardModifiers Modifiers) {
  // Shift and Control go to the model as separate flags.
  FModel.Select(ColumnPosition, RowPosition, Modifiers & Qt::ShiftModifier,
                Modifiers & Qt::ControlModifier);
  if (OnCellClick) OnCellClick(*this, ColumnPosition, RowPosition, Modifiers);
  ScrollToCurrent();
  Invalidate();
}

void TDView::SelectRow(int32_t Position) {
  // A negative row means the position has no row, and then nothing changes.
  const int32_t row = FModel.RowAt(Position);
  if (row < 0) return;
  // The row is added to the selection without clearing other rows; the position becomes the Shift
  // anchor.
  FModel.SelectedRows()[size_t(row)] = 1;
  FModel.ActualRow = row;
  FModel.StartShift = Position;
  // Column -1 reports a whole row; -1, -1 reports the whole selection.
  if (OnCellClick) OnCellClick(*this, -1, Position, Qt::NoModifier);
  ScrollToCurrent();
  Invalidate();
}

void TDView::SelectAll() {
  FModel.SelectAll();
  if (OnCellClick) OnCellClick(*this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::DeselectAll() {
  FModel.DeselectAll();
  if (OnCellClick) OnCellClick(*this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::SelectInvert() {
  FModel.SelectInvert();
  if (OnCellClick) OnCellClick(*this, -1, -1, Qt::NoModifier);
  Invalidate();
}

void TDView::ScrollToCurrent() {
  const int32_t pos = FModel.ActualPosition();
  if (pos < 0) return;
  UpdateLayout();
  // The row together with the header above it.
  const int64_t top = int64_t(pos) * FRowHeight;
  // Content coordinates, where the first FRowHeight belongs to the fixed header.
  const int64_t bottom = top + 2 * int64_t(FRowHeight) - 1;
  int64_t left = FModel.ColumnLeft(FModel.ActualColumn);
  int64_t right;
  // A negative left means the actual column has no place. The whole grid width is then used, so
  // only vertical scrolling is forced.
  if (left >= 0) {
    right = left + Columns()[size_t(FModel.ColumnAt(FModel.ActualColumn))].RealWidth - 1;
    // The left edge reaches LineStep pixels further, so part of the column before stays in view.
    left -= Px(LineStep);
  } else {
    left = 0;
    right = UserArea().Right - 1;
  }
  // Clipped into the image view's 32-bit range.
  const auto clip = [](int64_t V) {
    return int32_t(std::clamp<int64_t>(V, -MaxExtent, MaxExtent));
  };
  OffsetOnRect(TRect{clip(left), clip(top), clip(right), clip(bottom)});
}

void TDView::CopySelection() {
  if (!OnGetData) return;
  const std::u16string text = FModel.SelectionText(CellText());
  // An empty selection leaves the clipboard untouched.
  if (!text.empty()) QGuiApplication::clipboard()->setText(ToQString(text));
}

TTextFilter& TDView::TextFilter() {
  // Created on first use; each of its updates refilters the view.
  if (!FTextFilter) {
    FTextFilter = std::make_unique<lentiva::TTextFilter>();
    FTextFilter->OnUpdate = [this](lentiva::TTextFilter&) { Refilter(); };
  }
  return *FTextFilter;
}

void TDView::ShowFind() {
  ShowFindDialog(TextFilter(), window());
}

void TDView::Serialize(TDIniFile& IniFile, bool Save) {
  const std::u16string section = SettingsSection();
  if (Save) {
    // Emptied in between, so that keys of columns gone since disappear.
    TDImage::Serialize(IniFile, true);
    IniFile.EmptySection(section);
  }
  TDImage::Serialize(IniFile, Save);
  FModel.Serialize(IniFile, section, Save);
  if (!Save) {
    // After a load the extent is rebuilt from the restored columns.
    UpdateExtent();
    Invalidate();
  }
}

// Events ----------------------------------------------------------------------------

bool TDView::AreaDraggable(Qt::KeyboardModifiers) const {
  return HandScroll();
}

TViewHit TDView::HitAt(TPoint P) {
  UpdateLayout();
  TViewHit hit;
  if (FLayout.HitTest(P.X, P.Y) == mwScroll)
    hit = FModel.HitTest(int64_t(P.X) + OffsetX(), P.Y, OffsetY(), FRowHeight, Px(4));
  // The last hit is kept in Where, IX and IY for handlers to read.
  Where = hit.Where;
  IX = hit.Column;
  IY = hit.Row;
  return hit;
}

void TDView::mousePressEvent(QMouseEvent* Event) {
  const TPoint p = DevicePoint(Event->position());
  UpdateLayout();
  // Tested before the base handler, which may scroll or change the layout.
  const bool onArea = FLayout.HitTest(p.X, p.Y) == mwScroll;
  TDImage::mousePressEvent(Event);
  const Qt::MouseButton button = Event->button();
  if (!onArea || (button != Qt::LeftButton && button != Qt::RightButton)) return;
  BDown = true;
  const Qt::KeyboardModifiers mods = Event->modifiers();
  const TViewHit hit = HitAt(p);
  switch (hit.Where) {
  case vaRow:
    // A right press on a selected row keeps the selection for a context menu.
    if (!(button == Qt::RightButton && FModel.IsSelected(FModel.RowAt(hit.Row))))
      SelectAt(hit.Column, hit.Row, mods);
    break;
  case vaColumnClick:
    // DragColumn is a column position, and DragFrom is the press x that tells a click from a drag
    // on release.
    if (button == Qt::LeftButton) {
      DragColumn = hit.Column;
      DragFrom = p.X;
    }
    break;
  case vaColumnResize:
    if (button == Qt::LeftButton) {
      // ColumnMove is the column index, and ColumnMoveW is the width that Escape restores.
      ColumnMove = FModel.ColumnAt(hit.Column);
      ColumnMoveX = p.X;
      ColumnMoveW = Columns()[size_t(ColumnMove)].Width;
    }
    break;
  case vaNone:
    // A click on empty area clears the selection unless Shift or Control is held.
    if (!(mods & (Qt::ShiftModifier | Qt::ControlModifier))) DeselectAll();
    break;
  }
}

void TDView::mouseMoveEvent(QMouseEvent* Event) {
  TDImage::mouseMoveEvent(Event);
  const TPoint p = DevicePoint(Event->position());
  if (ColumnMove >= 0) {
    TColumn& c = Columns()[size_t(ColumnMove)];
    // Example: a start width of 80 dragged 30 device pixels at scale 1.5 gives 80 + 20 = 100. A
    // column never gets narrower than 3.
    c.Width = std::max(ColumnMoveW + int32_t(std::lround((p.X - ColumnMoveX) / Scale())), 3);
    UpdateExtent();
    Invalidate();
    return;
  }
  // Hover tracking pauses while a header is held.
  if (DragColumn >= 0) return;
  const TViewAction was = Where;
  const TViewHit hit = HitAt(p);
  // There is no hot column over a resize border, and a hot row is tracked only with HotTrack.
  const int32_t hotColumn = hit.Where == vaColumnResize ? -1 : hit.Column;
  const int32_t hotRow = HotTrack() && hit.Where == vaRow ? hit.Row : -1;
  SetAreaCursor(hit.Where == vaColumnResize ? QCursor(Qt::SplitHCursor) : QCursor());
  // The view repaints only when the hot cell or the area changes.
  if (hotColumn != HotColumn || hotRow != HotRow || was != Where) {
    HotColumn = hotColumn;
    HotRow = hotRow;
    Invalidate();
  }
}

void TDView::mouseReleaseEvent(QMouseEvent* Event) {
  TDImage::mouseReleaseEvent(Event);
  if (Event->button() != Qt::LeftButton) return;
  BDown = false;
  const TPoint p = DevicePoint(Event->position());
  if (Where == vaColumnClick && DragColumn >= 0) {
    const TViewHit hit = HitAt(p);
    // A release over another header moves the column. A release within Px(3) of the press, with no
    // resize under way, counts as a sort click, and Control is passed to the model.
    if (hit.Column >= 0 && hit.Column != DragColumn) {
      FModel.MoveColumn(DragColumn, hit.Column);
      UpdateExtent();
      Invalidate();
    } else if (ColumnMove < 0 && std::abs(p.X - DragFrom) < Px(3)) {
      const int32_t col = FModel.ColumnAt(DragColumn);
      if (FModel.ClickSortKey(col, Event->modifiers() & Qt::ControlModifier)) DataChanged();
    }
  }
  // Drag and resize state is cleared on every left release.
  DragColumn = -1;
  ColumnMove = -1;
}

void TDView::mouseDoubleClickEvent(QMouseEvent* Event) {
  const TPoint p = DevicePoint(Event->position());
  UpdateLayout();
  if (FLayout.HitTest(p.X, p.Y) != mwScroll) {
    TDImage::mouseDoubleClickEvent(Event);
    return;
  }
  const TViewHit hit = HitAt(p);
  // OnDblClick fires for any double click in the grid, the header included.
  if (OnDblClick) OnDblClick(*this);
  if (hit.Where == vaColumnResize && Event->button() == Qt::LeftButton) {
    TColumn& c = Columns()[size_t(FModel.ColumnAt(hit.Column))];
    // MaxWidth is what the last Fill measured from the cells drawn, so only visible rows count.
    c.Width = c.MaxWidth;
    UpdateExtent();
    Invalidate();
  }
}

void TDView::leaveEvent(QEvent* Event) {
  Where = vaNone;
  HotRow = HotColumn = -1;
  if (HotTrack()) Invalidate();
  TDImage::leaveEvent(Event);
}

void TDView::resizeEvent(QResizeEvent* Event) {
  TDImage::resizeEvent(Event);
  // A change of width can change how ArrangeWidths spreads the columns.
  UpdateExtent();
}

bool TDView::event(QEvent* Event) {
  // While a border is dragged, Escape cancels the drag instead of closing the form.
  if (Event->type() == QEvent::ShortcutOverride && ColumnMove >= 0 &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Escape) {
    Event->accept();
    return true;
  }
  return TDImage::event(Event);
}

void TDView::keyPressEvent(QKeyEvent* Event) {
  // The keypad flag is dropped, so keypad keys act like the main ones.
  const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
  const int key = Event->key();
  // Only Control alone triggers these keys.
  if (mods == Qt::ControlModifier && (key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_F)) {
    if (key == Qt::Key_A)
      SelectAll();
    else if (key == Qt::Key_C)
      CopySelection();
    else
      ShowFind();
    return;
  }
  switch (key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    if (OnDblClick) {
      // Enter acts as a double click on a row, so Where is set to vaRow for the handler.
      Where = vaRow;
      OnDblClick(*this);
    }
    TDImage::keyPressEvent(Event);
    return;
  case Qt::Key_Escape:
    // The incremental search is always cleared. During a resize, Escape restores the old width and
    // consumes the key.
    FModel.ClearSearch();
    if (ColumnMove >= 0) {
      Columns()[size_t(ColumnMove)].Width = ColumnMoveW;
      ColumnMove = -1;
      UpdateExtent();
      Invalidate();
      return;
    }
    TDImage::keyPressEvent(Event);
    return;
  case Qt::Key_Space:
    SelectAt(-1, FModel.ActualPosition(), mods);
    TDImage::keyPressEvent(Event);
    return;
  case Qt::Key_ScrollLock:
    // Scroll Lock switches these keys between scrolling the view and moving the selection.
    FScrollLock = !FScrollLock;
    return;
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
  case Qt::Key_Home:
  case Qt::Key_End:
  case Qt::Key_Up:
  case Qt::Key_Down: {
    if (FScrollLock) {
      if (key == Qt::Key_PageUp || key == Qt::Key_PageDown)
        PageUpDown(key == Qt::Key_PageUp ? -1 : 1);
      else if (key == Qt::Key_Home)
        ScrollHome();
      else if (key == Qt::Key_End)
        ScrollEnd();
      else
        LineUpDown(key == Qt::Key_Up ? -1 : 1);
      return;
    }
    // Maps Qt keys to model keys. KeyTarget returns a position, or a negative value when there is
    // none.
    static const std::pair<int, TViewKey> keys[] = {
        {Qt::Key_PageUp, vkPageUp}, {Qt::Key_PageDown, vkPageDown},
        {Qt::Key_Home, vkHome},     {Qt::Key_End, vkEnd},
        {Qt::Key_Up, vkUp},         {Qt::Key_Down, vkDown}};
    for (const auto& [k, vk] : keys)
      if (k == key) {
        UpdateLayout();
        const int32_t target = FModel.KeyTarget(vk, RowsPerPage());
        if (target >= 0) SelectAt(-1, target, mods);
      }
    return;
  }
  default:
    break;
  }
  const QString text = Event->text();
  // A printable character typed without Control, Alt or Meta searches the rows. A match is
  // selected in the current column.
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && text.size() == 1 &&
      text[0].isPrint() && OnGetData && FilteredRowCount() > 0) {
    const int32_t pos = FModel.Search(char16_t(text[0].unicode()), CellText());
    if (pos >= 0) SelectAt(FModel.ActualColumn, pos, Qt::NoModifier);
    return;
  }
  TDImage::keyPressEvent(Event);
}

// Painting ------------------------------------------------------------------------

void TDView::SetHint(const std::u16string& Text) {
  const QString hint = ToQString(Text);
  // The tooltip is set only when it changes.
  if (toolTip() != hint) setToolTip(hint);
}

void TDView::Fill() {
  // Run again in case the pixel ratio has changed since the last fill.
  ApplyZoom(ActualZoom);
  LWhere = Where;
  std::u16string hint;
  TDBitmap& b = FBitmap;
  const int32_t w = b.Width(), h = b.Height();
  const int32_t rh = FRowHeight;
  // Nothing is drawn while the row height or the bitmap is empty.
  if (rh <= 0 || w <= 0 || h <= 0) return;
  const int32_t g = std::max(Px(1), 1);
  const int32_t ofsY = OffsetY();
  // Example: with a row height of 20 and ofsY 45, firstRow is 2 and firstTop is 20 - 5 = 15. Each
  // column's header is drawn after its rows and covers the part under it.
  const int32_t firstRow = ofsY / rh;
  const int32_t firstTop = rh - ofsY % rh;
  const int32_t rows =
      OnGetRowCount ? std::clamp(OnGetRowCount(*this), 0, FilteredRowCount()) : FilteredRowCount();
  const bool focused = IsFocused();
  const double scale = Scale();

  TBitmapPainter canvas(b);
  canvas.setFont(FCellFont);
  const QFontMetrics metrics(FCellFont);
  const TArrayOfSG& order = FModel.RowOrder();

  // Kept in 64 bits so that very wide grids cannot overflow.
  int64_t x = -int64_t(OffsetX());
  for (int32_t pos = 0; pos < ColumnCount(); ++pos) {
    const int32_t colIndex = FModel.ColumnAt(pos);
    TColumn& c = Columns()[size_t(colIndex)];
    if (!c.Visible) continue;
    const int64_t left64 = x, right64 = x + c.RealWidth;
    x = right64;
    if (right64 <= 0) continue;
    if (left64 >= w) break;
    const int32_t left = int32_t(left64), right = int32_t(right64);
    // MaxWidth is measured again on each fill, from the cells drawn.
    c.MaxWidth = 3;

    int32_t top = firstTop;
    for (int32_t q = firstRow; top < h; ++q, top += rh) {
      // Below the last row, the rest of the column gets the workspace colour.
      if (q >= rows) {
        b.Bar(left, top, right - 1, h - 1, clAppWorkSpace, ef16);
        break;
      }
      const int32_t row = order[size_t(q)];
      const bool selected = FModel.IsSelected(row);
      TColor back = selected ? (focused ? clHighlight : clBtnFace) : clWindow;
      if (q & 1) back = ScaleColor(back, OddRowScale);
      // The background leaves g pixels on the right and bottom for the grid lines.
      b.Bar(left, top, right - 1 - g, top + rh - 1 - g, back, ef16);
      if (OnGetData) {
        TColor color = clWindowText;
        if (selected)
          color = focused ? clWindow : clBtnText;
        else if (q == HotRow)
          color = clHotLight;
        canvas.setPen(ToQColor(color));
        std::u16string data;
        // OnGetData may change FCellFont for a styled cell. A change is detected by comparing and
        // undone after the cell.
        const QFont normal = FCellFont;
        try {
          OnGetData(*this, data, colIndex, row,
                    TRect{left + g, top + g, right - 1 - g, top + rh - 1 - g});
        } catch (const std::exception& E) {
          // A failing handler is logged and its cell is left blank, so painting goes on.
          LogException(E);
          data.clear();
        }
        const bool styled = !(FCellFont == normal);
        if (styled) canvas.setFont(FCellFont);
        // Own-drawn columns, and columns no wider than Px(3), get no text from the view.
        if (!c.OwnDraw && c.RealWidth > Px(3)) {
          int textWidth = 0;
          const QRect r(QPoint(left + Px(3), top + g), QPoint(right - Px(3), top + rh - Px(3)));
          // Cut text under the hot cell becomes the tooltip.
          if (DrawCellText(canvas, styled ? QFontMetrics(FCellFont) : metrics, r, data, c.Alignment,
                           textWidth) &&
              pos == HotColumn && q == HotRow)
            hint = data;
          c.MaxWidth = std::max(c.MaxWidth, int32_t(std::ceil(textWidth / scale)) + 6);
        }
        if (styled) {
          FCellFont = normal;
          canvas.setFont(FCellFont);
        }
      }
      b.Bar(left, top + rh - g, right - 1, top + rh - 1, clBtnFace, ef16);
      b.Bar(right - g, top, right - 1, top + rh - 1, clBtnFace, ef16);
      if (focused && row == FModel.ActualRow)
        b.Border(left, top, right - 1 - g, top + rh - 1 - g, cl3DDkShadow, cl3DDkShadow, g, ef12);
    }

    // The header cell.
    const bool hot = HotTrack() && HotRow < 0 && HotColumn == pos && c.Click;
    const TColor face = hot ? clHighlight : clBtnFace;
    b.Bar(left, 0, right - 1, rh - 1, face, ef16);
    DiagonalGradient(b, left + g, g, right - 1 - g, rh - 1 - g, LighterColor(face),
                     DarkerColor(face));
    // Sort-key columns get dark top-left edges, so they look pressed.
    const bool key = FModel.IsSortKey(colIndex);
    TColor topLeft = clBtnShadow, bottomRight = clBtnHighlight;
    if (c.Click) {
      topLeft = key ? cl3DDkShadow : clBtnHighlight;
      bottomRight = key ? cl3DLight : clBtnShadow;
    }
    b.Border(left, 0, right - 1, rh - 1, topLeft, bottomRight, g, ef16);
    canvas.setPen(ToQColor(hot ? clWindow : clBtnText));
    QRect r(QPoint(left + Px(3), g), QPoint(right - Px(3), rh - Px(3)));
    // The sort marker is drawn at the left in a monospaced font, and the caption starts after it.
    if (key) {
      const QString marker = ToQString(FModel.SortMarker(colIndex));
      canvas.save();
      canvas.setFont(MarkerFont(FCellFont));
      const int mw = QFontMetrics(canvas.font()).horizontalAdvance(marker);
      canvas.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                      marker);
      canvas.restore();
      r.setLeft(r.left() + mw + Px(2));
    }
    // When DrawWrappedText returns true for the hovered header, its caption becomes the tooltip.
    if (r.width() > 0 &&
        DrawWrappedText(canvas, r, c.Alignment, ShadowDepth(canvas), false, c.Caption, tlCenter) &&
        HotRow < 0 && HotColumn == pos)
      hint = c.Caption;
  }
  // The area right of the last column gets the workspace colour.
  if (x < w) b.Bar(int32_t(std::max<int64_t>(x, 0)), 0, w - 1, h - 1, clAppWorkSpace, ef16);
  if (focused) b.Border(0, 0, w - 1, h - 1, clHighlight, clHighlight, Px(2), ef08);
  // The tooltip is applied once per fill; an empty hint clears it.
  SetHint(hint);
}

} // namespace lentiva
