/*
 * Holds the non-drawing state of a list view: columns with widths and a display order, rows with a
 * filtered and sorted order, a per-row selection, sort keys and type-to-search text. Column
 * positions map to column indexes through FColumnOrder. Row positions map to row indexes through
 * FRowOrder, whose first FFilteredRowCount entries are the displayed rows; FSelectedRows is
 * indexed by row index. Cell text comes from a caller's callback, read through SafeCellText so a
 * throwing callback yields an empty string. FilterAndSort rebuilds the row order after rows,
 * filter or keys change, and ArrangeWidths fills the widths that ColumnLeft and HitTest read.
 */
#include "graphics/uDViewModel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "engine/uMath.h"
#include "framework/uDIniFile.h"
#include "platform/uLocaleCase.h"
#include "util/uMessages.h"
#include "util/uStrings.h"
#include "util/uTextFilter.h"

namespace lentiva {

namespace {

// A drawn width never needs more; keeps sums of widths far from overflowing.
constexpr int64_t MaxRealWidth = 1 << 24;

std::u16string Number(int32_t N) {
  const std::string s = std::to_string(N);
  return std::u16string(s.begin(), s.end());
}

// Folds only ASCII lowercase letters; other characters are returned unchanged.
char16_t FoldAZ(char16_t C) {
  return C >= u'a' && C <= u'z' ? char16_t(C - (u'a' - u'A')) : C;
}

} // namespace

std::u16string SafeCellText(const TCellText& Text, int32_t ColIndex, int32_t RowIndex) {
  // An empty callback yields an empty text without being called.
  if (!Text) return {};
  try {
    return Text(ColIndex, RowIndex);
  } catch (const std::exception& E) {
    LogException(E);
    return {};
  }
}

// Columns -------------------------------------------------------------------

void TViewModel::SetColumnCount(int32_t Value) {
  // Negative counts act as zero.
  Value = std::max(Value, 0);
  const int32_t old = ColumnCount();
  if (Value == old) return;
  if (Value < old) {
    FColumns.resize(size_t(Value));
    // Shrinking drops the positions and sort keys that name removed columns, keeping each sort
    // direction paired with its key.
    std::erase_if(FColumnOrder, [Value](int32_t C) { return C >= Value; });
    for (size_t k = SortByIndexes.size(); k-- > 0;)
      if (SortByIndexes[k] >= Value) {
        SortByIndexes.erase(SortByIndexes.begin() + ptrdiff_t(k));
        SortByOrders.erase(SortByOrders.begin() + ptrdiff_t(k));
      }
    // ActualColumn is a position; after shrinking, positions below Value remain valid.
    ActualColumn = ActualColumn < Value ? ActualColumn : -1;
    return;
  }
  for (int32_t i = old; i < Value; ++i) {
    TColumn c;
    // New columns get a placeholder caption and are appended at the end of the display order.
    c.Caption = u"<Empty>";
    FColumns.push_back(c);
    FColumnOrder.push_back(i);
  }
}

void TViewModel::SetColumn(int32_t Index, const std::u16string& Caption, int32_t Width,
                           TAlignment Alignment, bool Sortable, bool OwnDraw) {
  if (Index < 0 || Index >= ColumnCount()) return;
  TColumn& c = FColumns[size_t(Index)];
  c.Caption = Caption;
  c.Width = Width;
  c.Alignment = Alignment;
  c.Click = Sortable;
  c.OwnDraw = OwnDraw;
  // The old drawn width no longer applies; ArrangeWidths computes it again.
  c.RealWidth = 0;
}

int32_t TViewModel::AddColumn(const std::u16string& Caption, int32_t Width, TAlignment Alignment,
                              bool Sortable, bool OwnDraw) {
  const int32_t index = ColumnCount();
  SetColumnCount(index + 1);
  SetColumn(index, Caption, Width, Alignment, Sortable, OwnDraw);
  return index;
}

void TViewModel::AddColumns(const std::vector<TColumnSpec>& Specs) {
  for (const TColumnSpec& s : Specs) AddColumn(s.Caption, s.Width, s.Alignment, true, false);
}

void TViewModel::SetAllSortable(bool Sortable) {
  for (TColumn& c : FColumns) c.Click = Sortable;
}

int32_t TViewModel::ColumnAt(int32_t Position) const {
  if (Position < 0 || Position >= int32_t(FColumnOrder.size())) return -1;
  return FColumnOrder[size_t(Position)];
}

void TViewModel::MoveColumn(int32_t From, int32_t To) {
  const int32_t n = int32_t(FColumnOrder.size());
  if (From < 0 || From >= n || To < 0 || To >= n || From == To) return;
  const int32_t moved = FColumnOrder[size_t(From)];
  FColumnOrder.erase(FColumnOrder.begin() + From);
  FColumnOrder.insert(FColumnOrder.begin() + To, moved);
  // The current column is a position: it stays on the same column.
  if (ActualColumn == From)
    ActualColumn = To;
  else if (From < ActualColumn && ActualColumn <= To)
    --ActualColumn;
  else if (To <= ActualColumn && ActualColumn < From)
    ++ActualColumn;
}

int64_t TViewModel::ArrangeWidths(int32_t ControlWidth, double Scale) {
  const int32_t n = std::max(ColumnCount(), 1);
  int64_t total = 0;
  for (TColumn& c : FColumns) {
    // A width of 0 takes an equal share of the control, and negative widths count as 0. For
    // example, with 600 pixels, 3 columns and Scale 1.5, a zero-width column becomes 200 and then
    // 300.
    const int64_t w = c.Width == 0 ? ControlWidth / n : std::max(c.Width, 0);
    c.RealWidth = int32_t(std::clamp<int64_t>(std::llround(double(w) * Scale), 0, MaxRealWidth));
    // Only visible columns count toward the returned total; hidden ones still get a width.
    if (c.Visible) total += c.RealWidth;
  }
  return total;
}

int64_t TViewModel::ColumnLeft(int32_t Position) const {
  const int32_t col = ColumnAt(Position);
  // Returns -1 for a position out of range or a hidden column. Otherwise it sums the drawn widths
  // of the visible columns before it.
  if (col < 0 || !FColumns[size_t(col)].Visible) return -1;
  int64_t left = 0;
  for (int32_t p = 0; p < Position; ++p) {
    const TColumn& c = FColumns[size_t(FColumnOrder[size_t(p)])];
    if (c.Visible) left += c.RealWidth;
  }
  return left;
}

// Rows ----------------------------------------------------------------------

bool TViewModel::SetRowCount(int32_t Value) {
  Value = std::max(Value, 0);
  if (Value == FAllRowCount) return false;
  const int32_t old = FAllRowCount;
  if (Value == 0) {
    // Swapping with empty arrays frees their storage, not just their contents.
    TArrayOfSG().swap(FRowOrder);
    TArrayOfBG().swap(FSelectedRows);
  } else {
    int32_t wanted = Value;
    // The arrays are resized only when GrowCapacity returns true, to the count it leaves in
    // wanted.
    if (GrowCapacity(int32_t(FRowOrder.size()), wanted)) {
      FRowOrder.resize(size_t(wanted));
      FSelectedRows.resize(size_t(wanted));
    }
  }
  if (Value < old) {
    // Shrinking resets the kept positions to identity; growing keeps the existing order and adds
    // new unselected rows in order.
    for (int32_t p = 0; p < Value; ++p) FRowOrder[size_t(p)] = p;
  } else {
    for (int32_t p = old; p < Value; ++p) {
      FRowOrder[size_t(p)] = p;
      FSelectedRows[size_t(p)] = 0;
    }
  }
  // Any filter is dropped: every row counts as displayed until FilterAndSort runs again.
  FAllRowCount = FFilteredRowCount = Value;
  return true;
}

int32_t TViewModel::RowAt(int32_t Position) const {
  if (Position < 0 || Position >= FFilteredRowCount) return -1;
  return FRowOrder[size_t(Position)];
}

int32_t TViewModel::PositionOfRow(int32_t RowIndex) const {
  if (RowIndex < 0 || RowIndex >= FAllRowCount) return -1;
  const auto end = FRowOrder.begin() + FFilteredRowCount;
  const auto it = std::find(FRowOrder.begin(), end, RowIndex);
  return it == end ? -1 : int32_t(it - FRowOrder.begin());
}

void TViewModel::FilterAndSort(const TCellText& Text, const TTextFilter* Filter,
                               const TSortColumn& SortColumn) {
  const int32_t n = FAllRowCount;
  if (n <= 0) {
    FFilteredRowCount = 0;
    return;
  }
  if (!Filter || Filter->IsEmpty()) {
    for (int32_t p = 0; p < n; ++p) FRowOrder[size_t(p)] = p;
    FFilteredRowCount = n;
  } else {
    // The hidden rows follow the displayed ones, so the order stays a
    // permutation of all rows.
    TArrayOfSG hidden;
    int32_t shown = 0;
    const int32_t columns = ColumnCount();
    for (int32_t r = 0; r < n; ++r) {
      bool accepted = false;
      for (int32_t c = 0; c < columns && !accepted; ++c)
        accepted = Filter->Accept(Text ? Text(c, r) : std::u16string());
      if (accepted)
        FRowOrder[size_t(shown++)] = r;
      else
        hidden.push_back(r);
    }
    // Placing the hidden rows after the shown ones keeps FRowOrder a full permutation of all rows.
    std::copy(hidden.begin(), hidden.end(), FRowOrder.begin() + shown);
    FFilteredRowCount = shown;
  }
  const int32_t shown = FFilteredRowCount;
  if (shown < 2) return;

  // Keys that name no column are left out.
  std::vector<int32_t> keys;
  std::vector<bool> descending;
  for (size_t k = 0; k < SortByIndexes.size(); ++k)
    if (SortByIndexes[k] >= 0 && SortByIndexes[k] < ColumnCount()) {
      keys.push_back(SortByIndexes[k]);
      descending.push_back(k < SortByOrders.size() && SortByOrders[k]);
    }
  if (keys.empty()) return;
  // A key's reversal also turns the ties of the keys sorted before it (the
  // less significant ones): each reversal is its own direction corrected by
  // the reversals of the more significant keys, which run after it.
  std::vector<bool> reverse(keys.size());
  // Worked example: keys A descending then B ascending. This gives A reversed and parity on, then
  // B reversed and parity off. B is sorted and reversed first, then A is sorted and reversed,
  // which turns the ties within equal A back to ascending B.
  bool parity = false;
  for (size_t k = 0; k < keys.size(); ++k) {
    reverse[k] = descending[k] != parity;
    parity = parity != reverse[k];
  }
  std::vector<std::u16string> texts;
  // Keys run from the least significant to the most significant, so the most significant key
  // orders last.
  for (size_t k = keys.size(); k-- > 0;) {
    if (SortColumn) {
      try {
        // When SortColumn is given, it does the ordering for this key in place of the text sort.
        // An exception it throws is logged, and the remaining keys still run.
        SortColumn(keys[k]);
      } catch (const std::exception& E) {
        LogException(E);
      }
    } else {
      // The texts are indexed by row index and filled only for the displayed rows.
      texts.resize(size_t(n));
      for (int32_t p = 0; p < shown; ++p) {
        const int32_t r = FRowOrder[size_t(p)];
        texts[size_t(r)] = SafeCellText(Text, keys[k], r);
      }
      SortStrings(FRowOrder.data(), texts.data(), shown, false);
    }
    if (reverse[k]) std::reverse(FRowOrder.begin(), FRowOrder.begin() + shown);
  }
}

void TViewModel::UpdateVisibility(const TCellText& Text, int32_t Rows) {
  if (!Text || Rows <= 0) {
    // With no callback or no rows to examine, every column is shown.
    for (TColumn& c : FColumns) c.Visible = true;
    return;
  }
  for (int32_t c = 0; c < ColumnCount(); ++c) {
    bool visible = false;
    // A column is visible if any of the row indexes 0 to Rows-1 gives it non-empty text.
    for (int32_t r = 0; r < Rows && !visible; ++r) visible = !SafeCellText(Text, c, r).empty();
    FColumns[size_t(c)].Visible = visible;
  }
}

// Sort keys -------------------------------------------------------------------

void TViewModel::SetSortBy(int32_t ColIndex) {
  SortByIndexes.clear();
  SortByOrders.clear();
  // A column that is not sortable leaves no sort key at all.
  if (ColIndex < 0 || ColIndex >= ColumnCount() || !FColumns[size_t(ColIndex)].Click) return;
  SortByIndexes.push_back(ColIndex);
  SortByOrders.push_back(0);
}

bool TViewModel::ClickSortKey(int32_t ColIndex, bool Ctrl) {
  if (ColIndex < 0 || ColIndex >= ColumnCount() || !FColumns[size_t(ColIndex)].Click) return false;
  const auto it = std::find(SortByIndexes.begin(), SortByIndexes.end(), ColIndex);
  const size_t k = size_t(it - SortByIndexes.begin());
  // Keeps a direction for every key before one is read or changed.
  SortByOrders.resize(SortByIndexes.size());
  if (Ctrl) {
    if (it == SortByIndexes.end()) {
      SortByIndexes.push_back(ColIndex);
      SortByOrders.push_back(0);
    } else {
      SortByOrders[k] = !SortByOrders[k];
    }
    return true;
  }
  // Clicking the column that is already the first key flips its direction; any other click makes
  // it the only key, ascending. When the column is not found, k equals the key count, so it is 0
  // only when there are no keys, which the emptiness check guards.
  const bool descending = k == 0 && !SortByIndexes.empty() ? !SortByOrders[0] : false;
  SortByIndexes.assign(1, ColIndex);
  SortByOrders.assign(1, descending);
  return true;
}

bool TViewModel::IsSortKey(int32_t ColIndex) const {
  return std::find(SortByIndexes.begin(), SortByIndexes.end(), ColIndex) != SortByIndexes.end();
}

std::u16string TViewModel::SortMarker(int32_t ColIndex) const {
  const auto it = std::find(SortByIndexes.begin(), SortByIndexes.end(), ColIndex);
  if (it == SortByIndexes.end()) return {};
  const size_t k = size_t(it - SortByIndexes.begin());
  std::u16string m = k < SortByOrders.size() && SortByOrders[k] ? u"\u25BC" : u"\u25B2";
  // A down triangle marks descending and an up triangle ascending. Every key after the first also
  // gets its rank, for example the second key's up triangle followed by 2.
  if (k > 0) m += Number(int32_t(k) + 1);
  return m;
}

// Selection -------------------------------------------------------------------

bool TViewModel::IsSelected(int32_t RowIndex) const {
  return RowIndex >= 0 && RowIndex < FAllRowCount && FSelectedRows[size_t(RowIndex)];
}

int32_t TViewModel::SelCount() const {
  return int32_t(std::count_if(FSelectedRows.begin(), FSelectedRows.begin() + FAllRowCount,
                               [](uint8_t S) { return S != 0; }));
}

void TViewModel::Select(int32_t ColumnPosition, int32_t RowPosition, bool Shift, bool Ctrl) {
  if (!Ctrl) DeselectAll();
  const int32_t row = RowAt(RowPosition);
  if (row < 0) {
    ActualRow = -1;
    return;
  }
  if (Shift && ActualRow >= 0) {
    // The range runs between the positions StartShift and RowPosition, clamped to the displayed
    // rows, and is added to the selection.
    const int32_t lo = std::clamp(std::min(StartShift, RowPosition), 0, FFilteredRowCount - 1);
    const int32_t hi = std::clamp(std::max(StartShift, RowPosition), 0, FFilteredRowCount - 1);
    for (int32_t p = lo; p <= hi; ++p) FSelectedRows[size_t(FRowOrder[size_t(p)])] = 1;
  } else {
    StartShift = RowPosition;
    // A plain or Ctrl click toggles the row and becomes the anchor for later Shift clicks.
    FSelectedRows[size_t(row)] = !FSelectedRows[size_t(row)];
  }
  ActualRow = row;
  if (ColumnPosition >= 0) ActualColumn = ColumnPosition;
}

void TViewModel::SelectAll() {
  std::fill(FSelectedRows.begin(), FSelectedRows.begin() + FAllRowCount, 1);
}

void TViewModel::DeselectAll() {
  std::fill(FSelectedRows.begin(), FSelectedRows.begin() + FAllRowCount, 0);
}

void TViewModel::SelectInvert() {
  for (int32_t r = 0; r < FAllRowCount; ++r) FSelectedRows[size_t(r)] = !FSelectedRows[size_t(r)];
}

int32_t TViewModel::KeyTarget(TViewKey Key, int32_t RowsPerPage) const {
  const int32_t n = FFilteredRowCount;
  if (n <= 0) return -1;
  const int32_t cur = ActualPosition();
  const int32_t page = std::max(RowsPerPage, 1);
  switch (Key) {
  case vkPageUp:
    return std::max(cur - page, 0);
  case vkPageDown:
    return std::min(cur + page, n - 1);
  case vkHome:
    return 0;
  case vkEnd:
    return n - 1;
  case vkUp:
    // At the first or last position, or with no current position, up and down return -1 (no move);
    // paging clamps to the ends.
    return cur > 0 ? cur - 1 : -1;
  case vkDown:
    return cur < n - 1 ? cur + 1 : -1;
  }
  return -1;
}

// Type-to-search ----------------------------------------------------------------

int32_t TViewModel::SearchColumn() const {
  // Returns a position: the current column if valid, else the first visible one.
  if (ActualColumn >= 0 && ActualColumn < int32_t(FColumnOrder.size())) return ActualColumn;
  for (int32_t p = 0; p < int32_t(FColumnOrder.size()); ++p)
    if (FColumns[size_t(FColumnOrder[size_t(p)])].Visible) return p;
  return -1;
}

int32_t TViewModel::FindFrom(int32_t Start, const std::function<bool(const std::u16string&)>& Match,
                             int32_t ColIndex, const TCellText& Text) const {
  const int64_t n = FFilteredRowCount;
  for (int64_t i = 1; i <= n; ++i) {
    // Checks the positions after Start, wrapping around, and Start itself last. For example, with
    // 5 rows and Start 3 the order is 4, 0, 1, 2, 3; Start -1 checks 0 to 4.
    const int32_t p = int32_t(((Start + i) % n + n) % n);
    if (Match(SafeCellText(Text, ColIndex, FRowOrder[size_t(p)]))) return p;
  }
  return -1;
}

int32_t TViewModel::Search(char16_t C, const TCellText& Text) {
  const int32_t position = SearchColumn();
  if (!Text || FFilteredRowCount <= 0 || position < 0) {
    FLastKey = C;
    return -1;
  }
  const int32_t col = ColumnAt(position);
  const int32_t cur = ActualPosition();
  // Typing the same character again cycles through rows whose text starts with it, and the text
  // does not grow.
  const bool repeat = !FSearchText.empty() && std::all_of(FSearchText.begin(), FSearchText.end(),
                                                          [C](char16_t S) { return S == C; });
  const auto byFirst = [C](const std::u16string& T) {
    return !T.empty() && FoldAZ(T[0]) == FoldAZ(C);
  };
  int32_t found;
  if (repeat) {
    found = FindFrom(cur, byFirst, col, Text);
  } else {
    FSearchText += C;
    const std::u16string wanted = UpperCaseUser(FSearchText);
    const auto byPrefix = [&wanted](const std::u16string& T) {
      return StartStr(wanted, UpperCaseUser(T));
    };
    // A longer text may still match the current row.
    const bool grown = FSearchText.size() > 1;
    // Starting one position earlier lets the current row be checked first against the longer text.
    found = FindFrom(grown && cur >= 0 ? cur - 1 : cur, byPrefix, col, Text);
    if (found < 0) {
      // When the longer text finds nothing, the search begins anew with this character alone,
      // starting after the current row.
      FSearchText.assign(1, C);
      if (grown) {
        const std::u16string single = UpperCaseUser(FSearchText);
        found = FindFrom(
            cur, [&single](const std::u16string& T) { return StartStr(single, UpperCaseUser(T)); },
            col, Text);
      }
    }
  }
  FLastKey = C;
  // On success the search column becomes the current column; the returned value is a row position.
  if (found >= 0) ActualColumn = position;
  return found;
}

// Hit test, copying, settings ---------------------------------------------------

TViewHit TViewModel::HitTest(int64_t X, int32_t Y, int32_t OfsY, int32_t RowHeight,
                             int32_t Slop) const {
  TViewHit hit;
  // An empty hit, with Column -1, is returned for bad input or a point right of every visible
  // column.
  if (RowHeight <= 0 || X < 0 || Y < 0) return hit;
  int64_t left = 0;
  for (int32_t p = 0; p < int32_t(FColumnOrder.size()); ++p) {
    const TColumn& c = FColumns[size_t(FColumnOrder[size_t(p)])];
    if (!c.Visible) continue;
    if (X < left + c.RealWidth) {
      hit.Column = p;
      break;
    }
    left += c.RealWidth;
  }
  if (hit.Column < 0) return hit;
  if (Y < RowHeight) {
    // The nearest border within reach; on equal distances the later one.
    int32_t border = -1;
    int64_t best = 0, edge = 0;
    for (int32_t p = 0; p < int32_t(FColumnOrder.size()); ++p) {
      const TColumn& c = FColumns[size_t(FColumnOrder[size_t(p)])];
      if (!c.Visible) continue;
      edge += c.RealWidth;
      const int64_t d = edge > X ? edge - X : X - edge;
      // Ties go to the later border because of the less-or-equal test. The column returned is the
      // one whose right edge it is.
      if (d <= Slop && (border < 0 || d <= best)) {
        border = p;
        best = d;
      }
    }
    if (border >= 0) {
      hit.Where = vaColumnResize;
      hit.Column = border;
    } else {
      hit.Where = vaColumnClick;
    }
    return hit;
  }
  // Positions count from below the header row. For example, with RowHeight 20, Y 45 and OfsY 0,
  // the result is row position 1.
  const int64_t row = (int64_t(Y) + OfsY - RowHeight) / RowHeight;
  if (row < FFilteredRowCount) {
    hit.Where = vaRow;
    hit.Row = int32_t(row);
  }
  return hit;
}

std::u16string TViewModel::SelectionText(const TCellText& Text) const {
  std::u16string s;
  if (!Text) return s;
  for (int32_t p = 0; p < FFilteredRowCount; ++p) {
    const int32_t r = FRowOrder[size_t(p)];
    if (!FSelectedRows[size_t(r)]) continue;
    bool first = true;
    // Visible columns in display order are joined by tabs, and each selected displayed row ends
    // with CR LF.
    for (int32_t col : FColumnOrder) {
      if (!FColumns[size_t(col)].Visible) continue;
      if (!first) s += u'\t';
      first = false;
      s += SafeCellText(Text, col, r);
    }
    s += u"\r\n";
  }
  return s;
}

void TViewModel::Serialize(TDIniFile& IniFile, const std::u16string& Section, bool Save) {
  const int32_t columns = ColumnCount();
  // The first sort key has no number suffix (SortBy, SortBy1, ...); widths and orders always carry
  // the column number.
  const auto suffix = [](int32_t K) { return K == 0 ? std::u16string() : Number(K); };
  if (Save) {
    IniFile.WriteNum(Section, u"SortByCount", int32_t(SortByIndexes.size()));
    for (int32_t k = 0; k < int32_t(SortByIndexes.size()); ++k) {
      IniFile.WriteNum(Section, u"SortBy" + suffix(k), SortByIndexes[size_t(k)]);
      IniFile.WriteBool(Section, u"SortBySwap" + suffix(k),
                        size_t(k) < SortByOrders.size() && SortByOrders[size_t(k)]);
    }
    for (int32_t j = 0; j < columns; ++j) {
      IniFile.WriteNum(Section, u"Width" + Number(j), FColumns[size_t(j)].Width);
      // Relies on FColumnOrder having one entry per column, as SetColumnCount keeps it.
      IniFile.WriteNum(Section, u"Order" + Number(j), FColumnOrder[size_t(j)]);
    }
    return;
  }
  // More keys than columns cannot all be valid; a damaged count reads no further.
  const int32_t count =
      std::clamp(IniFile.ReadNum(Section, u"SortByCount", int32_t(0)), int32_t(0), columns);
  SortByIndexes.clear();
  SortByOrders.clear();
  for (int32_t k = 0; k < count; ++k) {
    const int32_t col = IniFile.ReadNum(Section, u"SortBy" + suffix(k), int32_t(-1));
    const bool swap = IniFile.ReadBool(Section, u"SortBySwap" + suffix(k), false);
    // Out-of-range or repeated columns are skipped, so the loaded keys name distinct columns.
    if (col < 0 || col >= columns || IsSortKey(col)) continue;
    SortByIndexes.push_back(col);
    SortByOrders.push_back(swap);
  }
  std::vector<bool> used(size_t(columns), false);
  for (int32_t j = 0; j < columns; ++j) {
    TColumn& c = FColumns[size_t(j)];
    c.Width = IniFile.ReadNum(Section, u"Width" + Number(j), c.Width);
    int32_t order = std::clamp(IniFile.ReadNum(Section, u"Order" + Number(j), j), 0, columns - 1);
    if (used[size_t(order)])
      order = int32_t(std::find(used.begin(), used.end(), false) - used.begin());
    used[size_t(order)] = true;
    FColumnOrder[size_t(j)] = order;
  }
}

} // namespace lentiva
