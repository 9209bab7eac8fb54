#pragma once
// What the value dialogs share: the program's form with its gradient
// background and drawn buttons, and for the integer and duration dialogs the
// range and the value being edited, the jump buttons to the minimum, the
// starting, default and maximum values, the live-apply procedure, and OK,
// Cancel and a hidden Apply laid out from the bottom right.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "controls/uDMemo.h"

class QLabel;

namespace lentiva {

class TParserMessages;

using TOnApplyInt = std::function<void(int64_t Value)>;
using TOnApplyTime = std::function<void(int64_t Value)>;

// A caption without its accelerator marks ("&&" leaves one "&").
std::u16string RemoveAccelerators(const std::u16string& Caption);

// An up-down pair of the program's arrow buttons, repeating while held; Tag
// is the step of the duration dialog's buttons. Like the system's spin
// buttons it takes no focus: the keyboard steps through the edit and the
// track bars.
class TUpDown : public QWidget {
public:
  TUpDown(QWidget* Parent, const char* Name, int64_t Tag);
  TDButton* Up;
  TDButton* Down;
  int64_t Tag;
  std::function<void(bool Up)> OnClick;

protected:
  void resizeEvent(QResizeEvent* Event) override;
};

// The owner of the value dialogs: the main window while it exists.
QWidget* DialogOwner();

// Each dialog class has one instance, created on first use and kept.
template <class D, class P> D& DialogInstance(P& Instance) {
  if (!Instance) Instance = new D(DialogOwner());
  return *Instance;
}

// The 32-bit form of a numeric dialog: Call gets the value widened and the
// low 32 bits of the result are stored back.
bool WithWidened(int32_t& Value, const std::function<bool(int64_t& Wide)>& Call);

// The form every value dialog is: a fixed client size, the gradient
// background, the dialog's caption from the caller (translated, without
// accelerators), centred on the screen when it first shows and kept where the
// user leaves it afterwards.
class TValueForm : public TDForm {
public:
  TValueForm(const std::u16string& Name, QWidget* Parent, int ClientWidth, int ClientHeight);

protected:
  // A drawn button with its translated caption at its designed place.
  TDButton* NewButton(const char16_t* Name, const char16_t* Caption, int X, int Y, int W, int H);
  // A value shown in a sunken panel.
  TDLabel* NewPanel(const char* Name, int X, int Y, int W, int H, TAlignment Alignment);
  QLabel* NewLabel(const char* Name, const char16_t* Caption, int X, int Y, int W, int H);
  // An empty label for what is wrong with the input: dark red, wrapped, from
  // the top left.
  QLabel* NewProblemLabel(int X, int Y, int W, int H);
  void SetDialogCaption(const std::u16string& Caption);
  // Modal: true when closed with OK. With Live: shown on top without
  // blocking; true at once.
  bool ShowDialog(bool Live);

private:
  bool FPlaced = false;
};

class TValueDialog : public TValueForm {
public:
  TValueDialog(const std::u16string& Name, QWidget* Parent, int ClientWidth, int ClientHeight);
  ~TValueDialog() override;

  std::unique_ptr<TParserMessages> Messages;
  int64_t TMinVal = 0;
  int64_t TCurVal = 0;
  int64_t TDefVal = 0;
  int64_t TMaxVal = 0;
  int64_t NowVal = 0;
  TOnApplyInt OnApply;

  TDEdit* EditInput;
  TDButton* ButtonMin;
  TDButton* ButtonCur;
  TDButton* ButtonDef;
  TDButton* ButtonMax;
  TDMemo* EditError;
  TDButton* ButtonOk = nullptr;
  TDButton* ButtonCancel = nullptr;
  TDButton* ButtonApply = nullptr;

  // The whole opening sequence: range, caption, controls, then modal or
  // live. True when confirmed with OK (Value then holds the new value), and
  // at once when an apply procedure was given.
  bool Open(const std::u16string& Caption, int64_t& Value, TOnApplyInt Apply, int64_t MinVal,
            int64_t DefVal, int64_t MaxVal);

  void ButtonCancelClick();

protected:
  // OK, Cancel and the hidden Apply, from the bottom right; then the tab
  // order of the controls as created.
  void CreateButtons();
  // A control whose handler must not run while the dialog writes it.
  void SetText(TDEdit* Edit, const std::u16string& Text);
  void JumpTo(int64_t Value);
  void Step(int64_t Delta);
  void DoApply();
  void ShowMessages(const std::u16string& Text);
  void reject() override;

  virtual void SetupControls() = 0;
  virtual void UpdateButtons();
  virtual void UpdateEdit() = 0;
  virtual void UpdateTrackBars() = 0;
  // Reads the typed text into NowVal and fills the messages.
  virtual void ReadEdit() = 0;
  // After the controls are set up on opening.
  virtual void AfterOpen() {}
  void EditInputChange();

private:
  bool FClosingByCancel = false;
};

} // namespace lentiva
