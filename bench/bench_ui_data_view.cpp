// Sorting and filtering a data view of 1 000 000 rows, by one and by two
// columns, against QSortFilterProxyModel over a QStandardItemModel holding
// the same texts, measured in the same run; and painting a full window of
// rows, in frames per second, against a QTableView over the same model.
//
// The view sorts by the user's locale (the program's merge sort) and filters
// with the program's text filter (case and diacritics folded, words by their
// beginnings); the peer compares the texts as they are and filters by a
// case-insensitive substring. Both filter over every column. Each sort or
// filter runs once after a warm-up run (a run of the peer takes seconds);
// set LENTIVA_BENCH_ROWS for another row count.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BenchMeasure.h"
#include "app/uToolkit.h"
#include "controls/uDView.h"
#include "toolkit/uQtText.h"
#include "util/uTextFilter.h"

using namespace lentiva;
using lentiva::bench::Measure;

namespace {

constexpr int Columns = 3;

double Seconds(const std::function<void()>& Op) {
  const auto start = std::chrono::steady_clock::now();
  Op();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The faster of two runs (the first also warms the caches).
double Timed(const std::function<void()>& Prepare, const std::function<void()>& Op) {
  double best = 1e300;
  for (int i = 0; i < 2; ++i) {
    Prepare();
    best = std::min(best, Seconds(Op));
  }
  return best;
}

std::u16string Digits(uint32_t N, int Width) {
  std::u16string s(size_t(Width), u'0');
  for (int i = Width - 1; i >= 0; --i, N /= 10) s[size_t(i)] = char16_t(u'0' + N % 10);
  return s;
}

} // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InstallToolkit();
  const char* rowsEnv = std::getenv("LENTIVA_BENCH_ROWS");
  const int rows = rowsEnv ? std::max(std::atoi(rowsEnv), 2) : 1000000;

  // Names with a six-digit number, a hundred groups, five-digit values.
  std::vector<std::u16string> cells(size_t(rows) * Columns);
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int r = 0; r < rows; ++r) {
    cells[size_t(r) * Columns] = u"name " + Digits(next() % 1000000, 6);
    cells[size_t(r) * Columns + 1] = u"group " + Digits(next() % 100, 2);
    cells[size_t(r) * Columns + 2] = Digits(next() % 100000, 5);
  }

  QStandardItemModel model(rows, Columns);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < Columns; ++c)
      model.setItem(r, c, new QStandardItem(ToQString(cells[size_t(r) * Columns + size_t(c)])));
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model);
  proxy.setFilterKeyColumn(-1);
  proxy.setFilterCaseSensitivity(Qt::CaseInsensitive);

  TDView view;
  view.resize(1280, 1024);
  view.AddColumns({{u"Name", 120}, {u"Group", 90}, {u"Value", 70, taRightJustify}});
  view.OnGetData = [&](TDView&, std::u16string& Data, int32_t C, int32_t R, const TRect&) {
    Data = cells[size_t(R) * Columns + size_t(C)];
  };
  view.SetRowCount(rows);
  view.DataChanged();
  TTextFilter& filter = view.TextFilter();
  const std::u16string pattern = u"name 12";

  std::printf("%d rows, %d columns\n", rows, Columns);
  std::printf("%-34s %10s %10s %8s  %s\n", "operation", "view s", "peer s", "speed-up", "target");
  const auto row = [](const char* Name, double View, double Peer, const char* Target) {
    std::printf("%-34s %10.3f %10.3f %7.2fx  %s\n", Name, View, Peer, Peer / View, Target);
  };

  const auto viewKeys = [&](std::vector<int32_t> Keys) {
    return [&view, Keys] {
      view.Model().SortByIndexes = Keys;
      view.Model().SortByOrders.assign(Keys.size(), 0);
      view.DataChanged();
    };
  };
  const auto unsorted = [&] {
    view.Model().SortByIndexes.clear();
    view.Model().SortByOrders.clear();
    proxy.sort(-1);
  };
  // Each pair measured in turn: the view, then the peer (function arguments
  // would run in any order, and each preparation resets both).
  double v = Timed(unsorted, viewKeys({0}));
  double p = Timed(unsorted, [&] { proxy.sort(0); });
  row("sort by one column", v, p, ">= 2x");
  v = Timed(unsorted, viewKeys({1, 0}));
  p = Timed(unsorted, [&] {
    proxy.sort(0);
    proxy.sort(1); // stable: the first sort orders the ties of the second
  });
  row("sort by two columns", v, p, ">= 2x");
  const auto noFilter = [&] {
    filter.SetPattern(u"");
    proxy.setFilterFixedString(QString());
  };
  v = Timed(
      [&] {
        noFilter();
        unsorted();
        view.DataChanged();
      },
      [&] { filter.SetPattern(pattern); });
  const int32_t viewShown = view.FilteredRowCount();
  p = Timed(noFilter, [&] { proxy.setFilterFixedString(ToQString(pattern)); });
  row("filter", v, p, ">= 1x");
  std::printf("  (%d of %d rows shown by the view, %d by the peer)\n", viewShown, rows,
              proxy.rowCount());
  v = Timed(
      [&] {
        noFilter();
        viewKeys({1, 0})();
      },
      [&] { filter.SetPattern(pattern); });
  p = Timed(
      [&] {
        noFilter();
        proxy.sort(0);
        proxy.sort(1);
      },
      [&] { proxy.setFilterFixedString(ToQString(pattern)); });
  row("filter, sorted by two columns", v, p, ">= 1x");
  noFilter();
  unsorted();
  view.DataChanged();

  // A full window of rows: the view redraws its bitmap and shows it; the
  // peer draws the same rows through QTableView.
  QImage target(view.width(), view.height(), QImage::Format_RGB32);
  const double paint = Measure([&] {
    view.Invalidate();
    QPainter p(&target);
    view.PaintTo(p);
  });
  QTableView table;
  table.setModel(&model);
  table.resize(view.size());
  table.verticalHeader()->setDefaultSectionSize(view.RowHeight());
  table.show();
  const double peerPaint = Measure([&] { table.viewport()->render(&target); });
  std::printf("%-34s %10.1f %10.1f %7.2fx  fps (%dx%d, %d rows shown)\n", "paint a full window",
              1 / paint, 1 / peerPaint, peerPaint / paint, view.width(), view.height(),
              view.NowMaxHeight() / view.RowHeight());
  RemoveToolkit();
  return 0;
}
