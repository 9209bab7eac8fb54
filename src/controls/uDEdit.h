#pragma once
// TDEdit: the program's edit box (double-buffered, Ctrl+A selects all), and
// the helpers that mark any input field as holding invalid input.
#include <QLineEdit>

namespace lentiva {

class TParserMessages;

class TDEdit : public QLineEdit {
public:
  explicit TDEdit(QWidget* Parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

// Ctrl+A with no other modifier; true when the key was it.
bool IsSelectAllKey(const QKeyEvent* Event);

// Invalid: grey text on its contrasting colour; valid: the window's colours.
void MarkEditInvalid(QWidget* Control, bool Invalid);
// With a message list: invalid when it holds a message, its text as the hint,
// hints shown. Without one: valid, no hint.
void ShowEditMessages(QWidget* Control, const TParserMessages* Messages);

// Keeps a hint on screen true to its control: when a control's hint changes
// while the mouse rests on it with its tip showing (the user corrects a
// field's text), the tip shows the new hint, or goes when there is none. The
// first form installs it; calling it again does nothing.
void InstallHintRefresh();

} // namespace lentiva
