#pragma once
// TfSounds ("fSounds"): the sounds dialog. It lists the registered sound
// events in a data view (name, enabled, file, length) and edits a working
// copy of them through the list's popup menu: Preview, Enable, Disable,
// Select... (a wave file through the file dialog), Set Default and Set Beep,
// each acting on every selected row. Apply hands the working copy to the
// events, OK applies and closes, Cancel closes without applying. Window
// position and the list's layout are kept in the settings.
//
// Each event shows what it sounds for beside its name. Every action of the
// popup menu also has a button below the list, so the keyboard and a mouse
// without a right button reach them all. "Select..." starts in the folder of
// the event's file (the program's sounds folder for the shipped sounds). A
// preview that cannot be heard, because there is no sound output, says so
// below the list.
//
// The window sits above the sound events it edits (it is built from the drawn
// controls), hence here and not beside them.
//
// Departure: the flag that makes the events' own settings keys be written is
// set when a change is applied, not when a row is edited, so a dialog closed
// with Cancel leaves the settings exactly as they were.
#include "controls/uDForm.h"
#include "sound/uSounds.h"

class QMenu;
class QAction;
class QComboBox;
class QFrame;
class QLabel;

namespace lentiva {

class TDButton;
class TDView;

class TfSounds : public TDForm, public TSoundsDialogPort {
public:
  explicit TfSounds(QWidget* Parent = nullptr);
  ~TfSounds() override;

  TDView* DViewSounds;
  QMenu* PopupMenuSounds;
  QAction* Preview1;
  QAction* Enable1;
  QAction* Disable1;
  QAction* Select1;
  QAction* SetDefault1;
  QAction* SetBeep1;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;
  TDButton* ButtonApply;
  // The popup items as buttons, in the same order.
  TDButton* ButtonPreview;
  TDButton* ButtonEnable;
  TDButton* ButtonDisable;
  TDButton* ButtonSelect;
  TDButton* ButtonSetDefault;
  TDButton* ButtonSetBeep;
  // Says that a preview cannot be heard; hidden otherwise.
  QLabel* LabelNoOutput;
  // The streaming mixer's group, never shown.
  QLabel* LabelSQ;
  QFrame* BevelSQ;
  TDButton* ButtonReduce;
  TDButton* ButtonStereo;
  TDButton* Button16bits;
  QLabel* LabelFrequency;
  QComboBox* ComboBoxFrequency;
  // The global switch and the music switch (hidden; Apply takes their state).
  TDButton* ButtonSounds;
  TDButton* ButtonMusic;

  // Fills the working copy from the events.
  void Init();
  // Runs a popup item (by its tag) on every selected row.
  void RunItem(int Tag);
  void Apply();
  // The working copy changed since the last Apply.
  bool Changed() const { return FChanged; }

  void Refresh() override;
  void Close() override;

protected:
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  bool FChanged = false;
  void RWOptions(bool Save);
  void UpdatePopup();
  // Shows LabelNoOutput once the output has failed to open.
  void CheckOutput(int Tries);
};

// Opens the sounds dialog modally over the active window (loading the sound
// settings first when they are not yet) and frees it when it closes.
void ShowSoundsDialog();

} // namespace lentiva
