#pragma once
// TDMemo: a memo box whose only addition is Ctrl+A selecting all text.
#include <QPlainTextEdit>

namespace lentiva {

class TDMemo : public QPlainTextEdit {
public:
  explicit TDMemo(QWidget* Parent = nullptr);

protected:
  void keyPressEvent(QKeyEvent* Event) override;
};

} // namespace lentiva
