#pragma once
// The dialog behind "Program..." of the main window's Target choice: the one
// program to slow instead of the whole machine, either a running process
// chosen from a list or a command to start.
//
// The list is the program's data view: name, process id, user, processor use
// (per cent of one processor over the last refresh, every two seconds; at
// first over the process's life) and
// command line, sorted by processor use, the busiest first; a filter field
// above it filters as the find dialog does (and Ctrl+F in the list opens
// that dialog). It holds only processes this program may limit: another
// user's only when running as root, never a kernel thread nor this program
// or what runs it. The command is split as the program's own command lines
// are (blanks separate arguments, double quotes keep them together) and
// never handed to a shell; the last one started is offered again.
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/uValueDialog.h"
#include "engine/uTargetLimit.h"

class QLabel;
class QRadioButton;
class QTimer;

namespace lentiva {

class TDView;

// What the user chose.
struct TTargetChoice {
  pid_t Pid = 0;          // a running process; 0: the command
  std::u16string Command; // the command to start (in: the one offered)
  std::u16string Name;    // the process's name
};

class TfTarget : public TValueForm {
public:
  explicit TfTarget(QWidget* Parent);

  QRadioButton* RadioProcess;
  QLabel* LabelFilter;
  TDEdit* EditFilter;
  TDView* ViewProcesses;
  QRadioButton* RadioCommand;
  TDEdit* EditCommand;
  QLabel* LabelProblem;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;
  QTimer* RefreshTimer;

  // Modal; true on OK with Choice filled.
  bool Open(TTargetChoice& Choice);
  // Reads the processes again, keeping the chosen one chosen.
  void Refresh();
  // The row index of a process, -1 when it is not listed.
  int32_t RowOf(pid_t Pid) const;
  // The process of the current row; 0 for none.
  pid_t ChosenPid() const;
  // Whether OK can take what is chosen; shows why not.
  bool CheckChoice();

  enum TColumnIndex { ciName, ciPid, ciUser, ciUse, ciCommandLine };

private:
  struct TRow {
    TTargetProcess Process;
    int32_t Use = 0; // per mille of one processor
  };
  std::vector<TRow> FRows;
  std::map<pid_t, uint64_t> FTicks;
  int64_t FTicksTime = 0;
  bool FRefreshing = false;

  std::u16string CellText(int32_t Col, int32_t Row) const;
  void SortColumn(int32_t Col);
};

// Shows the dialog; true on OK with Choice filled.
bool ChooseTarget(TTargetChoice& Choice);

} // namespace lentiva
