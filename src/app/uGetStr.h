#pragma once
// The text dialog: one line of text, with buttons back to the starting and
// the default text.
#include <QDialog>

#include <cstdint>
#include <string>

class QLineEdit;
class QPushButton;

namespace lentiva {

class TfGetStr : public QDialog {
public:
  explicit TfGetStr(QWidget* Parent);

  QLineEdit* EditInput;
  QPushButton* ButtonCur;
  QPushButton* ButtonDef;
  QPushButton* ButtonOK;
  QPushButton* ButtonCancel;
  std::u16string CurS;
  std::u16string DefS;

  void UpdateButtons();
};

TfGetStr* GetStrDialog();

// MaxLength 0: no limit. Password shows the text as asterisks. True on OK
// with the new Value.
bool GetStr(const std::u16string& Caption, std::u16string& Value, const std::u16string& Default,
            int32_t MaxLength, bool Password);

} // namespace lentiva
