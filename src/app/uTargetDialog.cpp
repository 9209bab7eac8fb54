/*
 * Lets the user pick the one program to slow: either a process from a list that refreshes on a
 * timer, or a command line to start. The constructor wires the list, the edits and the radio
 * buttons so that each change runs CheckChoice. CheckChoice shows any problem and enables OK only
 * when there is none. Refresh rebuilds FRows from a new process reading. It derives each row's
 * processor use from the tick difference to the previous reading, kept in FTicks and FTicksTime,
 * and selects the previously chosen process again by its id. Open resets that history, runs the
 * dialog modally with the timer going, and writes the choice back.
 */
#include "app/uTargetDialog.h"

#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "controls/uDView.h"
#include "expr/uOutputFormat.h"
#include "framework/uDictionary.h"
#include "framework/uParams.h"
#include "platform/uClock.h"
#include "platform/uSpawn.h"
#include "platform/uUnicode.h"
#include "toolkit/uQtText.h"
#include "util/uTextFilter.h"

namespace lentiva {

namespace {
// Held as a QPointer, so it reads null once the dialog is destroyed, and DialogInstance then makes
// a new one.
QPointer<TfTarget> Instance;
constexpr int RefreshInterval = 2000;

// A reason as a sentence of its own.
std::u16string Capitalized(std::u16string Text) {
  // Only an ASCII lower-case first letter is raised (subtracting 32 maps 'a' to 'A'), so "no such
  // file" becomes "No such file"; any other first character is left as it is.
  if (!Text.empty() && Text[0] >= u'a' && Text[0] <= u'z') Text[0] = char16_t(Text[0] - 32);
  return Text;
}
} // namespace

TfTarget::TfTarget(QWidget* Parent) : TValueForm(u"fTarget", Parent, 560, 400) {
  RadioProcess = new QRadioButton(ToQString(TranslateText(u"A &running process:")), this);
  RadioProcess->setObjectName("RadioProcess");
  RadioProcess->setGeometry(8, 6, 280, 20);
  LabelFilter = NewLabel("LabelFilter", u"&Filter:", 300, 8, 40, 16);
  EditFilter = new TDEdit(this);
  EditFilter->setObjectName("EditFilter");
  EditFilter->setGeometry(344, 6, 208, 21);
  LabelFilter->setBuddy(EditFilter);

  ViewProcesses = new TDView(this);
  ViewProcesses->setObjectName("ViewProcesses");
  ViewProcesses->setGeometry(8, 32, 544, 262);
  ViewProcesses->AddColumns({{TranslateText(u"Name"), 110},
                             {TranslateText(u"Process ID"), 70, taRightJustify},
                             {TranslateText(u"User"), 70},
                             {TranslateText(u"CPU %"), 50, taRightJustify},
                             {TranslateText(u"Command Line"), 240}});
  // The view asks for each visible cell's text on demand from FRows; nothing is copied into it.
  ViewProcesses->OnGetData = [this](TDView&, std::u16string& Data, int32_t Col, int32_t Row,
                                    const TRect&) { Data = CellText(Col, Row); };
  ViewProcesses->OnColumnClick = [this](TDView&, TColumn&) { SortColumn(ViewProcesses->SortBy()); };
  ViewProcesses->OnCellClick = [this](TDView&, int32_t, int32_t, Qt::KeyboardModifiers) {
    // The user's click chooses the list; a refresh finding the row again
    // does not.
    if (!FRefreshing && ViewProcesses->ActualRow() >= 0) RadioProcess->setChecked(true);
    CheckChoice();
  };
  ViewProcesses->OnDblClick = [this](TDView& View) {
    // Only a double click on a row, and only when the choice passes CheckChoice, closes the dialog
    // as OK.
    if (View.Where == vaRow && CheckChoice()) accept();
  };

  RadioCommand = new QRadioButton(ToQString(TranslateText(u"A &command to start:")), this);
  RadioCommand->setObjectName("RadioCommand");
  RadioCommand->setGeometry(8, 300, 300, 20);
  EditCommand = new TDEdit(this);
  EditCommand->setObjectName("EditCommand");
  EditCommand->setGeometry(8, 322, 544, 21);
  LabelProblem = NewProblemLabel(8, 348, 376, 44);
  ButtonOK = NewButton(u"ButtonOK", u"&OK", 392, 366, 76, 25);
  ButtonCancel = NewButton(u"ButtonCancel", u"&Cancel", 476, 366, 76, 25);
  ButtonOK->setDefault(true);
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  ButtonOK->OnClick = [this](TDButton&) {
    if (CheckChoice()) accept();
  };

  connect(EditFilter, &QLineEdit::textChanged, this, [this](const QString& Text) {
    ViewProcesses->TextFilter().SetPattern(FromQString(Text));
  });
  // Typing a command chooses the command.
  connect(EditCommand, &QLineEdit::textEdited, this, [this] { RadioCommand->setChecked(true); });
  // textChanged also fires for the setText in Open, so the problem is rechecked either way, while
  // only textEdited (the user typing) switches to the command radio button.
  connect(EditCommand, &QLineEdit::textChanged, this, [this] { CheckChoice(); });
  // Toggling either radio button changes which check applies, so the problem shown must follow.
  for (QRadioButton* r : {RadioProcess, RadioCommand})
    connect(r, &QRadioButton::toggled, this, [this] { CheckChoice(); });

  // The timer only runs between Open's start and the dialog's close.
  RefreshTimer = new QTimer(this);
  RefreshTimer->setInterval(RefreshInterval);
  connect(RefreshTimer, &QTimer::timeout, this, [this] { Refresh(); });

  setTabOrder(RadioProcess, EditFilter);
  setTabOrder(EditFilter, ViewProcesses);
  setTabOrder(ViewProcesses, RadioCommand);
  setTabOrder(RadioCommand, EditCommand);
  setTabOrder(EditCommand, ButtonOK);
  setTabOrder(ButtonOK, ButtonCancel);
}

std::u16string TfTarget::CellText(int32_t Col, int32_t Row) const {
  // Rows outside FRows give an empty cell rather than an out-of-range read.
  if (Row < 0 || Row >= int32_t(FRows.size())) return {};
  const TRow& r = FRows[size_t(Row)];
  switch (Col) {
  case ciName:
    return r.Process.Name;
  case ciPid:
    return IntToText(int64_t(r.Process.Pid), ofIO);
  case ciUser:
    return r.Process.User;
  case ciUse:
    return IntToText(r.Use, 1, ofDisplay);
  case ciCommandLine:
    return r.Process.CommandLine;
  default:
    return {};
  }
}

void TfTarget::SortColumn(int32_t Col) {
  // The displayed positions, ascending by the column: numbers as numbers.
  TArrayOfSG& order = ViewProcesses->RowOrder();
  // Only the first FilteredRowCount entries, the rows the filter lets through, are sorted; the
  // rest of RowOrder stays as it is.
  const auto end = order.begin() + ViewProcesses->FilteredRowCount();
  const auto row = [this](int32_t Index) -> const TRow& { return FRows[size_t(Index)]; };
  // Process id and use are compared as numbers, so 9 sorts before 10, where text order would put
  // "10" first.
  if (Col == ciPid || Col == ciUse) {
    std::stable_sort(order.begin(), end, [&](int32_t A, int32_t B) {
      return Col == ciPid ? row(A).Process.Pid < row(B).Process.Pid : row(A).Use < row(B).Use;
    });
    return;
  }
  // Other columns compare their cell text by the locale; stable_sort keeps rows with equal text in
  // their previous relative order.
  std::stable_sort(order.begin(), end, [&](int32_t A, int32_t B) {
    return QString::localeAwareCompare(ToQString(CellText(Col, A)), ToQString(CellText(Col, B))) <
           0;
  });
}

void TfTarget::Refresh() {
  // Read before FRows is cleared, since ChosenPid looks the selected row up in it.
  const pid_t chosen = ChosenPid();
  const int64_t now = MonotonicNanoseconds();
  const double seconds = double(now - FTicksTime) / 1e9;
  std::map<pid_t, uint64_t> ticks;
  FRows.clear();
  for (TTargetProcess& p : LimitableProcesses()) {
    TRow r;
    // Until a second reading, the use over the process's life.
    r.Use = p.AverageUse;
    ticks[p.Pid] = p.Ticks;
    const auto before = FTicks.find(p.Pid);
    // The rate replaces the lifetime average only when all of these hold: there is an earlier
    // reading of the same id, this is not the first reading since Open, more than 0.1 s has
    // passed, and the ticks are not below the earlier count, which keeps the unsigned difference
    // from wrapping. Example: 50 more ticks over 2 s at 100 ticks per second gives 50*1000/(100*2)
    // = 250 per mille.
    if (before != FTicks.end() && FTicksTime > 0 && seconds > 0.1 && p.Ticks >= before->second)
      r.Use = int32_t(double(p.Ticks - before->second) * 1000.0 /
                      (double(ClockTicksPerSecond()) * seconds));
    r.Process = std::move(p);
    FRows.push_back(std::move(r));
  }
  // Only this reading's ids are kept, so processes that have exited drop out of the history.
  FTicks.swap(ticks);
  FTicksTime = now;
  // Set while the view is rebuilt and reselected, so that OnCellClick, should it run then, leaves
  // the radio buttons alone.
  FRefreshing = true;
  ViewProcesses->SetRowCount(int32_t(FRows.size()));
  // The rows are new: the chosen process is found again by its id.
  ViewProcesses->DeselectAll();
  ViewProcesses->DataChanged();
  if (chosen > 0) {
    // RowOf gives the index into FRows; PositionOfRow turns it into the displayed position, which
    // is negative when the filter hides the row, and then nothing is selected.
    const int32_t row = RowOf(chosen);
    const int32_t position = row >= 0 ? ViewProcesses->Model().PositionOfRow(row) : -1;
    if (position >= 0) ViewProcesses->SelectRow(position);
  }
  FRefreshing = false;
  // The chosen process may have exited or been filtered out, so the problem text is recomputed.
  CheckChoice();
}

int32_t TfTarget::RowOf(pid_t Pid) const {
  // A linear search; the first row with that id wins.
  for (size_t i = 0; i < FRows.size(); ++i)
    if (FRows[i].Process.Pid == Pid) return int32_t(i);
  return -1;
}

pid_t TfTarget::ChosenPid() const {
  const int32_t row = ViewProcesses->ActualRow();
  // Only a current row that is also selected counts; 0 stands for no choice.
  if (row < 0 || row >= int32_t(FRows.size()) || !ViewProcesses->IsSelected(row)) return 0;
  return FRows[size_t(row)].Process.Pid;
}

bool TfTarget::CheckChoice() {
  std::u16string problem;
  if (RadioCommand->isChecked()) {
    const std::vector<std::u16string> args = SplitCommandLine(FromQString(EditCommand->text()));
    std::string file;
    // With PATH unset, an empty search path is passed.
    const char* path = std::getenv("PATH");
    // A blank command asks to be typed; otherwise the first argument must resolve to a program,
    // and ResolveProgram's reason is shown as a sentence.
    if (args.empty())
      problem = TranslateText(u"Type the command to start.");
    else if (!ResolveProgram(ToUtf8(args[0]), path ? path : "", file, problem))
      problem = Capitalized(problem);
  } else if (ChosenPid() == 0) {
    problem = TranslateText(u"Choose the process to slow in the list.");
  } else {
    // The reason TargetProblem gives for the chosen process is shown; an empty one lets OK
    // through.
    problem = Capitalized(TargetProblem(ChosenPid()));
  }
  LabelProblem->setText(ToQString(problem));
  ButtonOK->setEnabled(problem.empty());
  return problem.empty();
}

bool TfTarget::Open(TTargetChoice& Choice) {
  SetDialogCaption(u"Program to Slow");
  // Clearing the previous history makes the first Refresh show each process's lifetime average
  // instead of a rate against a reading from an earlier opening.
  FTicks.clear();
  FTicksTime = 0;
  // setText does not raise textEdited, so the offered command does not switch away from the
  // process radio button checked next.
  EditCommand->setText(ToQString(Choice.Command));
  RadioProcess->setChecked(true);
  // The busiest first.
  ViewProcesses->SetSortBy(ciUse);
  // The guard skips setting the flag when the model has no sort orders.
  if (!ViewProcesses->Model().SortByOrders.empty()) ViewProcesses->Model().SortByOrders[0] = true;
  Refresh();
  // A process offered by the caller is reselected only if it is still listed.
  if (Choice.Pid > 0 && RowOf(Choice.Pid) >= 0)
    ViewProcesses->SelectRow(ViewProcesses->Model().PositionOfRow(RowOf(Choice.Pid)));
  // Processor use needs a second reading; the first comes soon.
  QTimer::singleShot(1000, this, [this] {
    // isVisible skips the refresh if the dialog has closed by then; the context object drops the
    // call if the dialog is destroyed.
    if (isVisible()) Refresh();
  });
  RefreshTimer->start();
  ViewProcesses->setFocus();
  CheckChoice();
  const bool ok = ShowDialog(false);
  // Stopped so that no refresh runs while the dialog is hidden.
  RefreshTimer->stop();
  if (!ok) return false;
  if (RadioCommand->isChecked()) {
    // The choice is reset first, so a command choice leaves Pid 0 and Name empty.
    Choice = TTargetChoice{};
    Choice.Command = FromQString(EditCommand->text());
  } else {
    const int32_t row = RowOf(ChosenPid());
    // Without a listed chosen process, nothing is written and false is returned.
    if (row < 0) return false;
    // Resetting also clears Command, so the offered command is not kept with a process choice.
    Choice = TTargetChoice{};
    Choice.Pid = FRows[size_t(row)].Process.Pid;
    Choice.Name = FRows[size_t(row)].Process.Name;
  }
  return true;
}

bool ChooseTarget(TTargetChoice& Choice) {
  // The dialog is created on the first call and reused afterwards, keeping its position and its
  // filter text.
  return DialogInstance<TfTarget>(Instance).Open(Choice);
}

} // namespace lentiva
