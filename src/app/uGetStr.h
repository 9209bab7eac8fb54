#pragma once
// The text dialog: one line of text, with buttons back to the starting and
// the default text.
#include <cstdint>
#include <string>

#include "app/uValueDialog.h"

namespace lentiva {

class TfGetStr : public TValueForm {
public:
  explicit TfGetStr(QWidget* Parent);

  TDEdit* EditInput;
  TDButton* ButtonCur;
  TDButton* ButtonDef;
  TDButton* ButtonOK;
  TDButton* ButtonCancel;
  std::u16string CurS;
  std::u16string DefS;

  void UpdateButtons();
  // Shows the dialog modally as GetStr asks; true on OK.
  bool Open(const std::u16string& Caption, std::u16string& Value, const std::u16string& Default,
            int32_t MaxLength, bool Password);
};

TfGetStr* GetStrDialog();

// MaxLength 0: no limit. Password shows the text as asterisks. True on OK
// with the new Value.
bool GetStr(const std::u16string& Caption, std::u16string& Value, const std::u16string& Default,
            int32_t MaxLength, bool Password);

} // namespace lentiva
