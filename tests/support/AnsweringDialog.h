#pragma once
// A message dialog for tests that answers each question with a chosen button
// (by kind, not position) and keeps the texts of the questions it was shown.
#include <functional>
#include <string>
#include <vector>

#include "framework/uMsg.h"

namespace lentiva::test {

class TAnsweringDialog : public TMessagePresenter {
public:
  TAnsweringDialog() {
    ClearMessageHistory();
    SetMessagePresenter(this);
  }
  ~TAnsweringDialog() override {
    SetMessagePresenter(nullptr);
    ClearMessageHistory();
  }

  bool IsUIThread() const override { return true; }
  void RunInUIThread(const std::function<void()>& Proc) override { Proc(); }
  bool Visible() const override { return FVisible; }
  void Show(size_t Index) override {
    TIgnore m;
    if (!GetMessage(Index, m)) return;
    const std::u16string text = ReplaceParams(m.Text, m.Param);
    if (m.MsgType == mlConfirmation || m.Retry) Questions.push_back(text);
    FVisible = true;
    const TMessageButton answer = OnQuestion ? OnQuestion(text) : Answer;
    FVisible = false;
    for (size_t i = 0; i < m.Buttons.size(); ++i)
      if (m.Buttons[i] == MessageButtonCaptions[answer])
        AnswerMessage(Index, int32_t(i), false, false);
  }

  // The answer to every question, unless OnQuestion decides; a button that
  // the question does not offer leaves it unanswered.
  TMessageButton Answer = mbOK;
  std::function<TMessageButton(const std::u16string& Text)> OnQuestion;
  std::vector<std::u16string> Questions;

private:
  bool FVisible = false;
};

} // namespace lentiva::test
