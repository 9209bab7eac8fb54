#pragma once
// TfFindDialog ("fFind"): the small tool window, staying on top, in which the
// user types a text filter's pattern and sets its options while the filter
// is live: every change goes to the filter at once (its OnUpdate lets the
// owner re-filter).
//
// The pattern, the four options and the window's position are read from
// section "Options" of the settings when the dialog is created (the options
// go to the filter then) and written back when it closes, however it closes;
// closing also clears the filter, so its owner shows everything again.
// Showing the dialog sets the filter's pattern to the last one typed.
//
// The window lives with the components it is built from (the form base, the
// buttons), not beside the text filter in util, which sits below them.
#include "controls/uDForm.h"

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;

namespace lentiva {

class TDButton;
class TTextFilter;

class TfFindDialog : public TDForm {
public:
  explicit TfFindDialog(TTextFilter& Filter, QWidget* Parent = nullptr);

  QLabel* LabelText;
  QComboBox* cbPattern;
  QCheckBox* cbIgnoreCaseSensitive;
  QCheckBox* cbIgnoreDiacriticMarks;
  QCheckBox* cbWholeWordsOnly;
  QCheckBox* cbInteligentMode;
  QFrame* Bevel1;
  TDButton* ButtonOk;
  TDButton* ButtonCancel;

  void done(int Result) override;

protected:
  void showEvent(QShowEvent* Event) override;

private:
  TTextFilter& FFilter;
  bool FClosed = false;

  void RWOptions(bool Save);
  // What the check boxes say, into the filter.
  void ApplyOptions();
};

// Shows the find dialog for Filter modally over Owner (the active window when
// null) and frees it when it closes.
void ShowFindDialog(TTextFilter& Filter, QWidget* Owner = nullptr);

} // namespace lentiva
