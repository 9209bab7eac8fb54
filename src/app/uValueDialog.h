#pragma once
// What the integer and duration dialogs share: the range and the value being
// edited, the jump buttons to the minimum, the starting, default and maximum
// values, the live-apply procedure, and OK, Cancel and a hidden Apply laid out
// from the bottom right.
#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QLineEdit;

namespace lentiva {

class TParserMessages;

using TOnApplyInt = std::function<void(int64_t Value)>;
using TOnApplyTime = std::function<void(int64_t Value)>;

// A caption without its accelerator marks ("&&" leaves one "&").
std::u16string RemoveAccelerators(const std::u16string& Caption);

// An up-down button pair; Tag is the step of the duration dialog's buttons.
class TUpDown : public QWidget {
public:
  TUpDown(QWidget* Parent, const char* Name, int64_t Tag);
  QToolButton* Up;
  QToolButton* Down;
  int64_t Tag;
  std::function<void(bool Up)> OnClick;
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

class TValueDialog : public QDialog {
public:
  explicit TValueDialog(QWidget* Parent);
  ~TValueDialog() override;

  std::unique_ptr<TParserMessages> Messages;
  int64_t TMinVal = 0;
  int64_t TCurVal = 0;
  int64_t TDefVal = 0;
  int64_t TMaxVal = 0;
  int64_t NowVal = 0;
  TOnApplyInt OnApply;

  QLineEdit* EditInput;
  QPushButton* ButtonMin;
  QPushButton* ButtonCur;
  QPushButton* ButtonDef;
  QPushButton* ButtonMax;
  QPlainTextEdit* EditError;
  QPushButton* ButtonOk;
  QPushButton* ButtonCancel;
  QPushButton* ButtonApply;

  // The whole opening sequence: range, caption, controls, then modal or
  // live. True when confirmed with OK (Value then holds the new value), and
  // at once when an apply procedure was given.
  bool Open(const std::u16string& Caption, int64_t& Value, TOnApplyInt Apply, int64_t MinVal,
            int64_t DefVal, int64_t MaxVal);

  void ButtonCancelClick();

protected:
  void CreateButtons(int ClientWidth, int ClientHeight);
  // A control whose handler must not run while the dialog writes it.
  void SetText(QLineEdit* Edit, const std::u16string& Text);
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
