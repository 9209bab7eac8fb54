#pragma once
// The dialog that chooses the processors the burn threads run on: the list
// in the usual syntax, what that syntax is, the processors this program may
// use, and what is wrong with the text while it cannot be used (OK waits for
// a usable list). "All" empties the list: every processor.
#include <string>

#include "app/uValueDialog.h"

class QLabel;

namespace lentiva {

class TfGetProcessors : public TValueForm {
public:
  explicit TfGetProcessors(QWidget* Parent);

  QLabel* LabelList;
  TDEdit* EditList;
  QLabel* LabelFormat;
  QLabel* LabelAvailable;
  QLabel* LabelProblem;
  TDButton* ButtonAll;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;

  // Shows the dialog modally; true on OK with Text the list the user chose.
  bool Open(std::u16string& Text);
  // Whether the text in the field can be used; shows why not.
  bool CheckList();
};

// True on OK with Text the chosen list (empty: every processor).
bool GetProcessors(std::u16string& Text);

} // namespace lentiva
