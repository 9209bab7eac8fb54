#pragma once
// TfMsgDlg: the program's message dialog. It shows a message of the run's
// history with its level's icon, the time it was created, its parameters
// highlighted and its answer buttons; it closes by itself when the countdown
// runs out, pages through all messages of the run, offers an answer for all
// later identical questions and a button that ends the program.
//
// Sizing departs from the system dialog it was modelled on where the toolkit
// differs: the room the memo needs around its widest line is measured from
// the memo (its frame and margins, bold parameters and tab stops included)
// instead of a fixed 12 pixels, so that a text that fits one line never wraps
// its last word; a vertical scroll bar adds the style's scroll bar width
// instead of 20; and the cut to the screen's work area never makes the dialog
// narrower than its panels and answer buttons need, so that on a small or
// strongly scaled screen it keeps its designed size instead of squeezing its
// controls together. Blanks and tabs of a message are kept, with the memo's
// tab stops chosen to line up the columns of tabbed lines (the parameter
// help).
//
// A message raised while the dialog is being prepared (by its sound, say)
// waits in the history as one raised while the dialog shows does, instead of
// opening a dialog of its own first: a sound that reports its own failure
// could otherwise open dialog after dialog until the stack ran out.
#include <QLabel>
#include <QTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "framework/uMsg.h"
#include "graphics/uDTimer.h"
#include "windows/uWindowsState.h"

namespace lentiva {

// The message text as the dialog shows it: rich text with every known
// parameter mark replaced (the last occurrence of each bold and coloured).
QString MessageToHtml(const std::u16string& Text, const TParams& Params, TColor TextColor);

class TfMsgDlg : public TDForm {
public:
  explicit TfMsgDlg(QWidget* Parent = nullptr);
  ~TfMsgDlg() override;

  // Shows history message Index (the display step).
  void ShowMessage(size_t Index);
  // Starts the countdown from now.
  void RestartCountdown();

  size_t ActItem = 0;
  // The message the dialog was opened on; only it and later ones wait for
  // an answer in this showing.
  size_t FirstItem = 0;
  bool ShiftDown = false;

  TDButton* ButtonExit;
  QTextEdit* MemoMsg;
  QLabel* LabelX;
  TDLabel* PanelCount;
  TDTimer* Timer1;
  QLabel* Image;
  QLabel* LabelTimeLeft;
  TDLabel* PanelTimeLeft;
  QLabel* LabelCreated;
  TDLabel* PanelCreated;
  QLabel* LabelMessage;
  TDButton* ButtonAll;
  TDButton* ButtonLeft;
  TDEdit* EditIndex;
  TDButton* ButtonRight;
  // The answer buttons created so far, reused between messages.
  std::vector<TDButton*> FButtons;

private:
  size_t FCount = 0;
  uint16_t FTimeLeft = 0;
  int64_t FCountdownStart = 0;
  int32_t FHookId = 0;
  std::unique_ptr<TDTimer> FTimer;

  void Answer(size_t Button);
  void TimerTick();
  void SetShift(bool Down);
  void Layout(const TIgnore& Message);
  bool Hook(QObject* Receiver, QEvent* Event);
  void IndexChanged();
};

// Opens the dialog on the last message of the history, or shows "No message
// found." when there is none.
void ShowMessages();

// Plugs the dialog into the message functions (null-safe to call again).
void InstallMessageDialog();
void RemoveMessageDialog();
// The open dialog, or null.
TfMsgDlg* MessageDialog();

// The level's system sound and the end of the process ("Terminate") go
// through WindowsState.MessageSoundHook and WindowsState.TerminateProcessHook.

} // namespace lentiva
