/*
 * Keeps the run's history of messages, logs them and hands each to the installed presenter to be
 * shown. Most public calls log the text with its parameters filled in and pass it to DoMessage.
 * DoMessage appends a TIgnore to History under HistoryLock, releases the lock and calls
 * ShowInUIThread on the user-interface thread, either directly or through RunInUIThread. The
 * dialog reads copies with GetMessage and records answers with AnswerMessage, which can raise
 * IgnoreAllState so that later equal messages are answered at once or not shown at all. While a
 * TQuietReports lives on a thread, that thread's messages are only kept in it: they are neither
 * logged nor added to the history.
 */
#include "framework/uMsg.h"

#include <atomic>
#include <cstring>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <typeinfo>

#include "platform/uSystem.h"
#include "platform/uUnicode.h"
#include "util/uDateTime.h"
#include "util/uLogger.h"

namespace lentiva {

// Indexed by TMessageButton value: MessageButtons walks them by number and FileErrorMessage picks
// them by mbRetry, mbIgnore and mbOK, so the order must follow the enum.
const char16_t* const MessageButtonCaptions[MessageButtonCount] = {
    u"OK",      u"&Yes",       u"Yes to &All", u"&Retry",     u"&Ignore", u"&Abort",
    u"&Delete", u"Delete All", u"&No",         u"N&o to All", u"Cancel"};

// Indexed by TIgnoreAll: iaNone, iaSame, iaAll.
const char16_t* const IgnoreAllNames[3] = {u"None", u"Same", u"All"};

namespace {

// The history is shared with threads that raise messages (the update check),
// so every access takes the lock; the dialog works on copies.
std::mutex HistoryLock;
// Created by the first DoMessage and freed by ClearMessageHistory; every reader treats null as an
// empty history.
std::unique_ptr<std::vector<TIgnore>> History;
// iaSame lets DoMessage reuse an earlier answer given for all, and iaAll stops any further message
// from being shown. It is atomic, so it is read outside HistoryLock.
std::atomic<TIgnoreAll> IgnoreAllState{iaNone};
// While null, messages are only logged and kept, and questions get -1.
std::atomic<TMessagePresenter*> Presenter{nullptr};

std::u16string Quoted(const std::u16string& S) {
  return u"'" + S + u"'";
}

// The class name without namespace, as the user would know it.
std::u16string ClassName(const TObject& Object) {
  // __cxa_demangle allocates the readable name with malloc, hence std::free; when it fails (status
  // not 0) the mangled name is used as it is.
  const char* mangled = typeid(Object).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  // Only the part after the last "::" stays, so "lentiva::TFoo" gives "TFoo".
  const auto colon = name.rfind("::");
  if (colon != std::string::npos) name.erase(0, colon + 2);
  return FromUtf8(name);
}

// The innermost TQuietReports of this thread; each one links through FOuter to the one it hides.
thread_local TQuietReports* QuietReports = nullptr;

// A message raised while its thread keeps quiet: kept there instead.
bool Quieted(const std::u16string& Text, const std::u16string& FileName = u"") {
  // Only the innermost reporter gets the text; the true result tells the caller to neither log nor
  // show it.
  TQuietReports* quiet = QuietReports;
  if (!quiet) return false;
  quiet->Keep(Text, FileName);
  return true;
}

// Steps of showing that must run on the user-interface thread.
int32_t ShowInUIThread(TMessagePresenter& P, size_t Index) {
  // With a dialog already open, the message stays only in the history, where AnswerMessage leads
  // the open dialog to it; this caller gets -1 at once.
  if (IgnoreAllState == iaAll || P.Visible()) return -1;
  // Show returns only when the dialog closes, after it has recorded answers through AnswerMessage,
  // so the lock may be taken only afterwards.
  P.Show(Index);
  std::lock_guard<std::mutex> g(HistoryLock);
  // The answer is that of the message shown last, which is the one added.
  return History && Index < History->size() ? (*History)[Index].Res : -1;
}

} // namespace

// Pushes this reporter and saves the thread's current one in FOuter; reporters must end in reverse
// order of creation, as nested scopes do.
TQuietReports::TQuietReports() : FOuter(QuietReports) {
  QuietReports = this;
}

TQuietReports::~TQuietReports() {
  QuietReports = FOuter;
}

// Nothing is kept while Any() holds; an empty text is kept as "unknown error".
void TQuietReports::Keep(const std::u16string& Text, const std::u16string& FileName) {
  if (Any()) return;
  FText = Text.empty() ? u"unknown error" : Text;
  FFileName = FileName;
}

TQuietReports* TQuietReports::Current() {
  return QuietReports;
}

void SetMessagePresenter(TMessagePresenter* P) {
  Presenter = P;
}

// Any level not listed, mlNone among them, has no sound.
std::u16string MessageSoundName(TMessageLevel Level) {
  switch (Level) {
  case mlConfirmation:
    return u"SystemQuestion";
  case mlDebug:
  case mlInformation:
  case mlWarning:
    return u"SystemExclamation";
  case mlError:
  case mlFatalError:
    return u"SystemHand";
  default:
    return u"";
  }
}

std::u16string ReplaceParams(const std::u16string& Text, const TParams& Params) {
  // One pass over the text: a parameter value that itself holds "%2" stays
  // as it is. The lowest matching number wins, so "%1" is taken before "%10".
  std::u16string out;
  out.reserve(Text.size());
  size_t i = 0;
  while (i < Text.size()) {
    bool replaced = false;
    if (Text[i] == u'%') {
      // n only goes up to the number of parameters, so a mark beyond them stays literal: "Open %1
      // or %2" with {"a.txt"} gives "Open 'a.txt' or %2".
      for (size_t n = 1; n <= Params.size() && !replaced; ++n) {
        const std::u16string mark = u"%" + FromUtf8(std::to_string(n));
        if (Text.compare(i, mark.size(), mark) == 0) {
          out += Quoted(Params[n - 1]);
          i += mark.size();
          replaced = true;
        }
      }
    }
    if (!replaced) out += Text[i++];
  }
  return out;
}

std::u16string ErrorCodeText(int Code) {
  std::string sys = SystemErrorText(Code);
  // The system text is cut to 260 bytes, and its trailing line breaks and blanks are dropped,
  // before it follows "Error Code N - ".
  if (sys.size() > 260) sys.resize(260);
  while (!sys.empty() && (sys.back() == '\n' || sys.back() == '\r' || sys.back() == ' '))
    sys.pop_back();
  return u"Error Code " + FromUtf8(std::to_string(Code)) + u" - " + FromUtf8(sys);
}

int32_t DoMessage(const std::u16string& Text, const TParams& Params, uint16_t TimeLeft,
                  const std::vector<std::u16string>& Buttons, TMessageLevel MsgType, bool Retry) {
  // The check runs on the filled-in text, so the reporter keeps what the user would have read; a
  // quieted message is not added to the history.
  if (Quieted(ReplaceParams(Text, Params))) return -1;
  size_t index;
  {
    std::lock_guard<std::mutex> g(HistoryLock);
    if (!History) History = std::make_unique<std::vector<TIgnore>>();
    // Only answers given for all (Ignore not iaNone) are reused, newest first. Type, retry flag
    // and the raw text with its marks must match, but parameters are not compared, so "%1 not
    // found" answered for one file answers it for every file.
    if (IgnoreAllState == iaSame) {
      for (auto it = History->rbegin(); it != History->rend(); ++it)
        if (it->Ignore != iaNone && it->Retry == Retry && it->MsgType == MsgType &&
            it->Text == Text)
          return it->Res;
    }
    TIgnore m;
    m.MsgType = MsgType;
    m.Retry = Retry;
    m.Text = Text;
    m.Param = Params;
    m.Buttons = Buttons;
    m.DateTime = Now();
    m.TimeLeft = TimeLeft;
    History->push_back(std::move(m));
    index = History->size() - 1;
  }
  // The lock is released before showing because Show records answers through AnswerMessage, which
  // takes HistoryLock again. Without a presenter, or with iaAll, the message stays in the history
  // unshown and gets no answer.
  TMessagePresenter* p = Presenter;
  if (!p || IgnoreAllState == iaAll) return -1;
  if (p->IsUIThread()) return ShowInUIThread(*p, index);
  int32_t res = -1;
  // Capturing res and index by reference relies on RunInUIThread waiting for the procedure, as
  // TMessagePresenter requires.
  p->RunInUIThread([&] { res = ShowInUIThread(*p, index); });
  return res;
}

TMessageButton MessageButtons(const std::u16string& Text, const TParams& Params,
                              TMessageButtons Buttons, TMessageLevel MsgType) {
  // The dialog answers with an index into the captions of the set buttons, and values maps it
  // back. With {mbRetry, mbIgnore} the captions are "&Retry" and "&Ignore", and answer 1 gives
  // mbIgnore; -1 or any index beyond gives mbCancel, whether offered or not.
  std::vector<std::u16string> captions;
  std::vector<TMessageButton> values;
  for (int b = 0; b < MessageButtonCount; ++b)
    if (Buttons.Contains(TMessageButton(b))) {
      captions.push_back(MessageButtonCaptions[b]);
      values.push_back(TMessageButton(b));
    }
  const int32_t res = DoMessage(Text, Params, MessageCountdown, captions, MsgType, false);
  return res >= 0 && size_t(res) < values.size() ? values[res] : mbCancel;
}

void ShowMsg(TMessageLevel Level, const std::u16string& Text, const TParams& Params) {
  // The check runs before logging, so a quieted message leaves no log line; the history keeps the
  // raw text and parameters, while the log gets them filled in.
  if (Quieted(ReplaceParams(Text, Params))) return;
  LogAdd(ReplaceParams(Text, Params), Level);
  MessageButtons(Text, Params, {mbOK}, Level);
}

void Information(const std::u16string& Text) {
  ShowMsg(mlInformation, Text);
}

void Warning(const std::u16string& Text, const TParams& Params) {
  ShowMsg(mlWarning, Text, Params);
}

void ErrorMsg(const std::u16string& Text, const TParams& Params) {
  ShowMsg(mlError, Text, Params);
}

void ErrorMsg(int ErrorCode) {
  // Code 0 means no error and shows nothing.
  if (ErrorCode != 0) ErrorMsg(ErrorCodeText(ErrorCode));
}

TMessageButton Confirmation(const std::u16string& Text, TMessageButtons Buttons) {
  // Not logged, unlike the other levels; no answer comes back as mbCancel.
  return MessageButtons(Text, {}, Buttons, mlConfirmation);
}

bool AskErrorRetry(const std::u16string& Text) {
  // A quieted or unanswered message gives false, as does any button but Retry.
  if (Quieted(Text)) return false;
  LogAdd(Text, mlError);
  return MessageButtons(Text, {}, {mbRetry, mbIgnore}, mlError) == mbRetry;
}

namespace {
int32_t FileErrorMessage(const std::u16string& FileName, const std::u16string& ErrorText,
                         bool Retry) {
  if (Quieted(ErrorText, FileName)) return -1;
  // The log line holds the file name plain, while the dialog gets it as parameter %1 on a line of
  // its own, quoted by ReplaceParams.
  LogAdd(ErrorText + u": " + FileName, mlError);
  const std::vector<std::u16string> buttons =
      Retry ? std::vector<std::u16string>{MessageButtonCaptions[mbRetry],
                                          MessageButtonCaptions[mbIgnore]}
            : std::vector<std::u16string>{MessageButtonCaptions[mbOK]};
  // Retry goes into the history record, so answers for all are shared only among messages with the
  // same kind of buttons.
  return DoMessage(ErrorText + u"\n%1", {FileName}, MessageCountdown, buttons, mlError, Retry);
}
} // namespace

void IOError(const std::u16string& FileName, int ErrorCode) {
  IOError(FileName, ErrorCodeText(ErrorCode));
}

void IOError(const std::u16string& FileName, const std::u16string& ErrorText) {
  FileErrorMessage(FileName, ErrorText, false);
}

bool IOErrorRetry(const std::u16string& FileName, int ErrorCode) {
  return IOErrorRetry(FileName, ErrorCodeText(ErrorCode));
}

bool IOErrorRetry(const std::u16string& FileName, const std::u16string& ErrorText) {
  // Index 0 is the Retry caption of the two offered; -1 from a quieted or unanswered message gives
  // false.
  return FileErrorMessage(FileName, ErrorText, true) == 0;
}

void LogException(const std::exception& E, const TObject* Sender) {
  std::u16string text = FromUtf8(E.what());
  // The class name comes from the object's type: an exception text "disk full" becomes "disk full
  // in class 'TStore'".
  if (Sender) text = ReplaceParams(text + u" in class %1", {ClassName(*Sender)});
  LogAdd(text, mlFatalError);
}

size_t MessageCount() {
  std::lock_guard<std::mutex> g(HistoryLock);
  return History ? History->size() : 0;
}

bool GetMessage(size_t Index, TIgnore& Message) {
  std::lock_guard<std::mutex> g(HistoryLock);
  if (!History || Index >= History->size()) return false;
  Message = (*History)[Index];
  return true;
}

int64_t AnswerMessage(size_t Index, int32_t Res, bool UseForAll, bool NeverShow, size_t From) {
  std::lock_guard<std::mutex> g(HistoryLock);
  if (!History || Index >= History->size()) return -1;
  TIgnore& m = (*History)[Index];
  m.Res = Res;
  if (UseForAll) {
    m.Ignore = NeverShow ? iaAll : iaSame;
    // The state only ever moves on: None, then Same, then All.
    TIgnoreAll cur = IgnoreAllState;
    // compare_exchange_weak reloads cur when another thread got in first, and the loop ends as
    // soon as the state is at least the wanted one, so iaAll is never lowered to iaSame.
    while (cur < m.Ignore && !IgnoreAllState.compare_exchange_weak(cur, m.Ignore)) {
    }
  } else {
    m.Ignore = iaNone;
  }
  // An answered message has no countdown left.
  m.TimeLeft = 0;
  // The search starts at From: with messages 0 to 5, From 3 and message 4 still at -1, the result
  // is 4 even if message 1 is unanswered.
  for (size_t i = From; i < History->size(); ++i)
    if ((*History)[i].Res < 0) return int64_t(i);
  return -1;
}

void SetMessageTimeLeft(size_t Index, uint16_t TimeLeft) {
  std::lock_guard<std::mutex> g(HistoryLock);
  if (History && Index < History->size()) (*History)[Index].TimeLeft = TimeLeft;
}

TIgnoreAll IgnoreState() {
  return IgnoreAllState;
}

// Both are reset together, so later messages start with no answers for all; the next DoMessage
// creates the history again.
void ClearMessageHistory() {
  std::lock_guard<std::mutex> g(HistoryLock);
  History.reset();
  IgnoreAllState = iaNone;
}

} // namespace lentiva
