#pragma once
// The message functions every part calls to tell the user something or ask a
// question: each message is logged, kept in the run's history and shown by
// the message dialog (framework/uMsg holds the history and the dialog's port).
// Only the declarations live here, below every other folder, so that files,
// settings and the expression reader can report without depending upwards.
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <vector>

#include "util/uTypes.h"

namespace lentiva {

enum TMessageButton : uint8_t {
  mbOK,
  mbYes,
  mbYesToAll,
  mbRetry,
  mbIgnore,
  mbAbort,
  mbDelete,
  mbDeleteAll,
  mbNo,
  mbNoToAll,
  mbCancel
};
constexpr int MessageButtonCount = 11;
// The button captions; "&" marks the keyboard accelerator.
extern const char16_t* const MessageButtonCaptions[MessageButtonCount];

// A set of answer buttons.
class TMessageButtons {
public:
  constexpr TMessageButtons() = default;
  constexpr TMessageButtons(std::initializer_list<TMessageButton> Buttons) {
    for (auto b : Buttons) FBits |= uint16_t(1u << b);
  }
  constexpr bool Contains(TMessageButton B) const { return FBits & (1u << B); }

private:
  uint16_t FBits = 0;
};

using TParams = std::vector<std::u16string>;

// Seconds a question waits for its answer.
constexpr uint16_t MessageCountdown = 15;

void ShowMsg(TMessageLevel Level, const std::u16string& Text, const TParams& Params = {});
void Information(const std::u16string& Text);
void Warning(const std::u16string& Text, const TParams& Params = {});
void ErrorMsg(const std::u16string& Text, const TParams& Params = {});
// Nothing for code 0.
void ErrorMsg(int ErrorCode);
// "Error Code " + code + " - " + the system's text for it.
std::u16string ErrorCodeText(int Code);

TMessageButton Confirmation(const std::u16string& Text, TMessageButtons Buttons);
// True exactly when Retry is chosen.
bool AskErrorRetry(const std::u16string& Text);
void IOError(const std::u16string& FileName, int ErrorCode);
void IOError(const std::u16string& FileName, const std::u16string& ErrorText);
bool IOErrorRetry(const std::u16string& FileName, int ErrorCode);
bool IOErrorRetry(const std::u16string& FileName, const std::u16string& ErrorText);
// Logs at the fatal-error level; shows nothing.
void LogException(const std::exception& E, const TObject* Sender = nullptr);

// Held on a thread while its caller handles an operation's failures itself:
// messages raised on that thread meanwhile are neither logged nor shown, and
// questions get no answer (so nothing is retried); the first one is kept for
// the caller to report once, in its own words.
class TQuietReports {
public:
  TQuietReports();
  ~TQuietReports();
  TQuietReports(const TQuietReports&) = delete;
  TQuietReports& operator=(const TQuietReports&) = delete;

  bool Any() const { return !FText.empty(); }
  // The first message's text without its file name, and that file name.
  const std::u16string& Text() const { return FText; }
  const std::u16string& FileName() const { return FFileName; }
  // Keeps the message unless one is kept already (the message functions).
  void Keep(const std::u16string& Text, const std::u16string& FileName);
  // The innermost one held on this thread, or null.
  static TQuietReports* Current();

private:
  TQuietReports* FOuter;
  std::u16string FText, FFileName;
};

// The answer chosen among Buttons; mbCancel when the message stays unanswered.
TMessageButton MessageButtons(const std::u16string& Text, const TParams& Params,
                              TMessageButtons Buttons, TMessageLevel MsgType);
// Index of the chosen caption, or -1.
int32_t DoMessage(const std::u16string& Text, const TParams& Params, uint16_t TimeLeft,
                  const std::vector<std::u16string>& Buttons, TMessageLevel MsgType, bool Retry);

} // namespace lentiva
