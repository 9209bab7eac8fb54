/*
 * Shows the process's message history in a modal dialog installed as the message presenter.
 * Presenter.Show creates a TfMsgDlg, points the file-level Dialog at it and runs it modally;
 * ShowMessage fills the controls from one history entry, Layout sizes the window to the text and
 * buttons, and Answer passes the choice to AnswerMessage, which names the next entry to show or
 * ends the dialog. A timer counts down each message's time left; Hook, a process-wide message
 * hook, restarts it on mouse movement and cancels it on a click. MessageToHtml turns a message's
 * per-cent marks into its parameters.
 */
#include "windows/uMsgDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <set>

#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "framework/uDictionary.h"
#include "platform/uUIPort.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Set only while Presenter.Show runs a dialog; Show and the destructor both clear it.
TfMsgDlg* Dialog = nullptr;

QString Escaped(const std::u16string& S) {
  return ToQString(S).toHtmlEscaped();
}

// Fatal errors show the application's icon; an unknown level gets none.
QIcon LevelIcon(TMessageLevel Level) {
  QStyle* s = QApplication::style();
  switch (Level) {
  case mlConfirmation:
    return s->standardIcon(QStyle::SP_MessageBoxQuestion);
  case mlDebug:
    return s->standardIcon(QStyle::SP_ComputerIcon);
  case mlInformation:
    return s->standardIcon(QStyle::SP_MessageBoxInformation);
  case mlWarning:
    return s->standardIcon(QStyle::SP_MessageBoxWarning);
  case mlError:
    return s->standardIcon(QStyle::SP_MessageBoxCritical);
  case mlFatalError:
    return QApplication::windowIcon();
  default:
    return QIcon();
  }
}

// True for the widget itself or anything parented under it.
bool IsDescendant(QObject* O, const QWidget* Of) {
  for (; O; O = O->parent())
    if (O == Of) return true;
  return false;
}

// A sunken, centred panel 19 pixels high.
TDLabel* NewPanel(QWidget* Parent, int X, int Y, int W) {
  auto* p = new TDLabel(Parent);
  p->setGeometry(X, Y, W, 19);
  p->SetBevelOuter(bvLowered);
  p->SetAlignment(taCenter);
  return p;
}

// Placed 2 pixels below Y, beside the 19-pixel panels that start at Y.
QLabel* NewLabel(QWidget* Parent, const char16_t* Text, int X, int Y) {
  auto* l = new QLabel(ToQString(TranslateText(Text)), Parent);
  l->move(X, Y + 2);
  l->adjustSize();
  return l;
}

// The tab stop distance that lines up the columns of a text's lines, such as
// the parameter help's names and descriptions: of the distances from 40 to
// 120 pixels the one that gives the fewest distinct column starts, the one
// nearest the usual 80 of those.
qreal ColumnTabDistance(const QString& Text, const QFont& Font) {
  const QFontMetricsF fm(Font);
  struct TLine {
    qreal First;
    int Tabs;
  };
  std::vector<TLine> lines;
  // Each line with a tab contributes where its first tab starts and how many tabs follow in a row;
  // lines without one are ignored.
  for (const QString& line : Text.split('\n')) {
    const qsizetype tab = line.indexOf('\t');
    if (tab < 0) continue;
    qsizetype end = tab;
    while (end < line.size() && line[end] == '\t') ++end;
    lines.push_back({fm.horizontalAdvance(line.left(tab)), int(end - tab)});
  }
  qreal best = 80;
  size_t bestStarts = SIZE_MAX;
  // With fewer than two such lines there is nothing to align, so 80.
  if (lines.size() < 2) return best;
  for (int distance = 40; distance <= 120; ++distance) {
    std::set<int> starts;
    for (const TLine& l : lines) {
      qreal x = l.First;
      // Each tab jumps to the next multiple of the distance: a tab at 50 reaches 80 at distance
      // 40, and a second tab 120.
      for (int i = 0; i < l.Tabs; ++i) x = (std::floor(x / distance) + 1) * distance;
      starts.insert(int(x));
    }
    // Ties in the number of starts go to the distance nearer 80.
    if (starts.size() < bestStarts ||
        (starts.size() == bestStarts && std::abs(distance - 80) < std::abs(best - 80))) {
      best = distance;
      bestStarts = starts.size();
    }
  }
  return best;
}

// A panel starts a little right of its label however long the translated
// label is, keeping its right edge.
void PlaceAfter(const QLabel* Label, TDLabel* Panel) {
  // Example: a label ending at 305 moves a panel at 300 to 312; its right edge 439 stays, giving
  // width 128, never under 24.
  const int left = std::max(Panel->x(), Label->geometry().right() + 1 + 6);
  const int right = Panel->geometry().right();
  if (left > Panel->x()) Panel->setGeometry(left, Panel->y(), std::max(right - left + 1, 24), 19);
}

class TMsgDlgPresenter : public TMessagePresenter {
public:
  bool IsUIThread() const override { return lentiva::IsUIThread(); }
  void RunInUIThread(const std::function<void()>& Proc) override { Synchronize(Proc); }
  // From the moment a showing begins: a message raised while the dialog is
  // being prepared (by its sound, say) waits in the history like one raised
  // while it shows, instead of opening a dialog of its own in the middle.
  bool Visible() const override { return FShowing || (Dialog && Dialog->isVisible()); }
  void Show(size_t Index) override {
    TIgnore m;
    // An index outside the history shows nothing.
    if (!GetMessage(Index, m)) return;
    // A showing that starts while one runs returns; its message waits in the history, reachable
    // with the arrows.
    if (FShowing) return;
    FShowing = true;
    // Resets FShowing however Show leaves.
    const struct TEndShowing {
      bool& Flag;
      ~TEndShowing() { Flag = false; }
    } endShowing{FShowing};
    const std::u16string sound = MessageSoundName(m.MsgType);
    // The sound hook runs before the dialog exists, while FShowing already holds.
    if (!sound.empty() && WindowsState.MessageSoundHook) WindowsState.MessageSoundHook(sound);
    // Owned here, so the dialog goes and Dialog is cleared however Show
    // leaves (an exception from a handler included).
    const auto d = std::make_unique<TfMsgDlg>();
    const struct TClearDialog {
      ~TClearDialog() { Dialog = nullptr; }
    } clear;
    Dialog = d.get();
    d->FirstItem = Index;
    d->ShowMessage(Index);
    d->Center();
    d->RestartCountdown();
    d->Timer1->SetEnabled(true);
    // Blocks until an answer, the countdown or a close ends the dialog.
    d->exec();
  }

private:
  bool FShowing = false;
};

TMsgDlgPresenter Presenter;

} // namespace

// Splits Text at per-cent marks into plain pieces and parameter pieces, then writes them as HTML.
QString MessageToHtml(const std::u16string& Text, const TParams& Params, TColor TextColor) {
  // Where each parameter mark was found; only the last one is highlighted.
  struct Piece {
    std::u16string Plain;
    int Param = -1;
  };
  std::vector<Piece> pieces(1);
  // For each parameter, the index of its last piece; size_t(-1) while unused.
  std::vector<size_t> last(Params.size(), size_t(-1));
  size_t i = 0;
  while (i < Text.size()) {
    if (Text[i] != u'%') {
      pieces.back().Plain += Text[i++];
      continue;
    }
    size_t j = i + 1;
    while (j < Text.size() && (Text[j] == u' ' || Text[j] == u'\t')) ++j;
    int sign = 1;
    while (j < Text.size() && (Text[j] == u'+' || Text[j] == u'-')) {
      if (Text[j] == u'-') sign = -sign;
      ++j;
    }
    const size_t digits = j;
    int64_t n = 0;
    // Reading stops once n reaches a million; further digits stay plain text.
    while (j < Text.size() && Text[j] >= u'0' && Text[j] <= u'9' && n < 1000000)
      n = n * 10 + (Text[j++] - u'0');
    if (j == digits) {
      // No number follows: a plain per cent sign, nothing dropped.
      pieces.back().Plain += Text[i++];
      continue;
    }
    n *= sign;
    // Example with two parameters: "%2" becomes parameter 2; "%0", "%-1" or "%5" keep only the '%'
    // and drop the blanks, signs and digits.
    if (n >= 1 && n <= int64_t(Params.size())) {
      last[size_t(n - 1)] = pieces.size();
      pieces.push_back(Piece{u"", int(n - 1)});
      // A fresh plain piece after each parameter, so following text does not join it.
      pieces.push_back(Piece{});
    } else {
      pieces.back().Plain += u'%';
    }
    i = j;
  }
  QString html;
  for (size_t k = 0; k < pieces.size(); ++k) {
    const Piece& p = pieces[k];
    if (p.Param < 0) {
      // Newlines become line breaks after escaping.
      html += Escaped(p.Plain).replace('\n', "<br>");
    } else if (last[size_t(p.Param)] == k) {
      // The text colour mixed with a spectrum colour 128 apart per parameter, wrapping at 1530:
      // parameter 12 gives 6.
      const TColor c = MixColors(ColorToRGB(TextColor), SpectrumColor(p.Param * 128 % 1530));
      html += QString("<b><span style=\"color:%1\">%2</span></b>")
                  .arg(ToQColor(c).name(), Escaped(Params[size_t(p.Param)]));
    } else {
      // Earlier uses of the same parameter are quoted, not coloured.
      html += "'" + Escaped(Params[size_t(p.Param)]) + "'";
    }
  }
  return html;
}

TfMsgDlg::TfMsgDlg(QWidget* Parent) : TDForm(u"fMsgDlg", Parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setModal(true);
  SetBackground(baGradient);
  Image = new QLabel(this);
  Image->setGeometry(8, 8, 32, 32);
  LabelMessage = NewLabel(this, u"Message", 48, 8);
  ButtonLeft = new TDButton(u"ButtonLeft", u"Left", this);
  ButtonLeft->setGeometry(104, 8, 19, 19);
  EditIndex = new TDEdit(this);
  EditIndex->setGeometry(125, 8, 40, 19);
  LabelX = NewLabel(this, u"/", 169, 8);
  PanelCount = NewPanel(this, 177, 8, 40);
  ButtonRight = new TDButton(u"ButtonRight", u"Right", this);
  ButtonRight->setGeometry(219, 8, 19, 19);
  ButtonRight->setProperty("Tag", 1);
  LabelCreated = NewLabel(this, u"Created:", 246, 8);
  PanelCreated = NewPanel(this, 300, 8, 140);
  LabelTimeLeft = NewLabel(this, u"Time to Close:", 48, 32);
  PanelTimeLeft = NewPanel(this, 125, 32, 92);
  PlaceAfter(LabelCreated, PanelCreated);
  PlaceAfter(LabelTimeLeft, PanelTimeLeft);
  ButtonExit = new TDButton(u"ButtonExit", u"Close Program", this);
  ButtonExit->setGeometry(300, 31, 140, 21);
  MemoMsg = new QTextEdit(this);
  MemoMsg->setReadOnly(true);
  MemoMsg->move(48, 60);
  ButtonAll = new TDButton(u"ButtonAll", u"Use Answer for All", this);
  ButtonAll->SetAutoChange(true);
  ButtonAll->setGeometry(8, 0, 130, 23);
  // These four never take the keyboard focus.
  for (QWidget* w : {static_cast<QWidget*>(ButtonLeft), static_cast<QWidget*>(ButtonRight),
                     static_cast<QWidget*>(ButtonExit), static_cast<QWidget*>(ButtonAll)})
    w->setFocusPolicy(Qt::NoFocus);

  ButtonLeft->OnClick = [this](TDButton&) {
    if (ActItem > 0) ShowMessage(ActItem - 1);
  };
  ButtonRight->OnClick = [this](TDButton&) {
    if (ActItem + 1 < MessageCount()) ShowMessage(ActItem + 1);
  };
  QObject::connect(EditIndex, &QLineEdit::textEdited, EditIndex, [this] { IndexChanged(); });
  ButtonExit->OnClick = [this](TDButton&) {
    // Without a main form, or with Shift held, the process is ended through the hook; otherwise
    // the dialog is rejected and the main form closed.
    if (!Controls.MainForm || ShiftDown) {
      WindowsState.TerminateProcessHook();
      return;
    }
    reject();
    Controls.MainForm->close();
  };

  FTimer = std::make_unique<TDTimer>(true);
  Timer1 = FTimer.get();
  Timer1->SetEnabled(false);
  Timer1->SetInterval(200);
  Timer1->OnTimer = [this](TDTimer&) { TimerTick(); };
  Timer1->Loaded();
  // The first message's panel shows its full time until the caller starts
  // the countdown.
  RestartCountdown();
  // The hook sees events of every object; Hook keeps only those of this dialog.
  FHookId = AddMessageHook([this](QObject* R, QEvent* E) { return Hook(R, E); });
}

TfMsgDlg::~TfMsgDlg() {
  RemoveMessageHook(FHookId);
  // Clears Dialog only when it still points at this dialog.
  if (Dialog == this) Dialog = nullptr;
}

void TfMsgDlg::RestartCountdown() {
  FCountdownStart = TimerClock().Counter();
}

void TfMsgDlg::IndexChanged() {
  const int32_t count = int32_t(MessageCount());
  const int32_t n = TextToInt(FromQString(EditIndex->text()), ifDisplay, 1, int32_t(ActItem) + 1,
                              count, 1, nullptr);
  // The edit shows a 1-based number; only a number within 1..count that names another message
  // switches to it.
  if (n >= 1 && n <= count && size_t(n - 1) != ActItem) ShowMessage(size_t(n - 1));
}

void TfMsgDlg::ShowMessage(size_t Index) {
  TIgnore m;
  if (!GetMessage(Index, m)) return;
  ActItem = Index;
  // Taken at the first message and kept, so the count stays as it was when the dialog opened.
  if (FCount == 0) FCount = MessageCount();
  FTimeLeft = m.TimeLeft;
  {
    const QSignalBlocker block(EditIndex);
    EditIndex->setText(ToQString(IntToText(int32_t(Index + 1), ofDisplay)));
  }
  PanelCount->SetCaption(IntToText(int32_t(FCount), ofDisplay));
  PanelCreated->SetCaption(DateTimeToText(m.DateTime, 0, ofDisplay));
  SetCaption(TranslateText(MessageLevelNames[m.MsgType]));
  Image->setPixmap(LevelIcon(m.MsgType).pixmap(32, 32));

  // Text that starts with "Error Code" or is already a translation is shown as it is; anything
  // else is translated first.
  const bool translated = m.Text.rfind(u"Error Code", 0) == 0 ||
                          (AppDictionary && AppDictionary->IsTranslation(m.Text));
  const std::u16string text = translated ? m.Text : TranslateText(m.Text);
  // Blanks and tabs as written: lists such as the parameter help line up at
  // the memo's tab stops.
  MemoMsg->setHtml("<div style=\"white-space:pre-wrap\">" +
                   MessageToHtml(text, m.Param, clWindowText) + "</div>");
  // Measured on the plain text the memo now holds, parameters substituted.
  MemoMsg->setTabStopDistance(ColumnTabDistance(MemoMsg->toPlainText(), MemoMsg->font()));

  for (size_t i = 0; i < m.Buttons.size(); ++i) {
    // Buttons are created when a message needs more than exist and reused for later messages;
    // extra ones are hidden below.
    if (i == FButtons.size()) {
      auto* b = new TDButton(u"Button" + IntToText(int32_t(i), ofIO), u"", this);
      b->OnClick = [this, i](TDButton&) { Answer(i); };
      FButtons.push_back(b);
    }
    TDButton* b = FButtons[i];
    b->SetCaption(TranslateText(m.Buttons[i]));
    const int tw = QFontMetrics(b->font()).horizontalAdvance(b->text().remove('&'));
    // A caption wider than 70 pixels gives its width plus 10, else 81: a caption of 90 gives 100.
    b->resize(tw > 70 ? tw + 10 : 81, 23);
    b->setDefault(i == 0);
    // The first button is the default and the last the cancel one; an answered message (Res >= 0)
    // shows its answer down and disables every button.
    b->SetCancel(i + 1 == m.Buttons.size());
    b->SetDown(int32_t(i) == m.Res);
    b->setEnabled(m.Res < 0);
    b->show();
  }
  for (size_t i = m.Buttons.size(); i < FButtons.size(); ++i) FButtons[i]->hide();
  ButtonAll->SetDown(m.Ignore != iaNone);
  ButtonAll->setEnabled(m.Res < 0);
  Layout(m);
  // Focus goes to the first answer only while the message can still be answered.
  if (!FButtons.empty() && FButtons[0]->isEnabled() && !m.Buttons.empty()) FButtons[0]->setFocus();
  // Fills the time-left panel at once rather than at the next 200 ms tick.
  TimerTick();
}

void TfMsgDlg::Layout(const TIgnore& M) {
  const QFontMetrics fm(MemoMsg->font());
  const QStringList lines = MemoMsg->toPlainText().split('\n');
  // The widest line as the memo lays it out, with its bold parameters and
  // tab stops, and what the memo's frame and margins add around it.
  QTextDocument* doc = MemoMsg->document();
  // A copy with no text width does not wrap, so its ideal width is the widest line; the margins it
  // includes are added back through memoEdges.
  const std::unique_ptr<QTextDocument> unwrapped(doc->clone());
  unwrapped->setDefaultFont(MemoMsg->font());
  unwrapped->setTextWidth(-1);
  const int margin = int(std::ceil(doc->documentMargin()));
  const int textWidth = int(std::ceil(unwrapped->idealWidth())) - 2 * margin;
  const int memoEdges = 2 * MemoMsg->frameWidth() + 2 * margin;
  int buttonsWidth = 0;
  for (size_t i = 0; i < M.Buttons.size(); ++i) buttonsWidth += FButtons[i]->width() + 8;
  const int memoLeft = MemoMsg->x();
  // What the controls need whatever the text: the dialog never gets
  // narrower than that, however small the screen. The answer buttons stand
  // right of ButtonAll, never over it.
  const int designed = std::max({PanelCreated->geometry().right() + 1 + 8, memoLeft + buttonsWidth,
                                 ButtonAll->geometry().right() + 1 + buttonsWidth});
  // As wide as the controls need, or as the widest line plus the memo's left, its edges and 2.
  int w = std::max(designed, textWidth + memoLeft + memoEdges + 2);
  const int lineH = fm.lineSpacing();
  // One line more than the text, at least three: a one-line message gets 3 line heights plus 6.
  int memoH = std::max<int>(int(lines.size()) + 1, 3) * lineH + 6;
  const QScreen* s = screen();
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
  const int frameH = frameGeometry().height() - height();
  const int frameW = frameGeometry().width() - width();
  const int limit = (area.height() - 2 * frameH - 128) / lineH * lineH + 6;
  if (memoH > limit) {
    memoH = limit;
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A needed scroll bar widens the window by its extent and 4.
    w += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, MemoMsg) + 4;
  } else {
    MemoMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  }
  // Capped to the screen's width, but never below what the controls need.
  w = std::max(std::min(w, area.width() - 2 * frameW), designed);
  MemoMsg->setGeometry(memoLeft, MemoMsg->y(), w - 2 - memoLeft, memoH);
  const int top = MemoMsg->y() + memoH + 8;
  int x = w - 8;
  // From the last button leftwards, so the answers stand right-aligned, 8 apart, in their order.
  for (size_t i = M.Buttons.size(); i-- > 0;) {
    x -= FButtons[i]->width();
    FButtons[i]->move(x, top);
    x -= 8;
  }
  ButtonAll->move(ButtonAll->x(), top);
  // 31 below the buttons' top holds the 23-pixel row and a margin.
  setFixedSize(w, top + 31);
}

void TfMsgDlg::Answer(size_t Button) {
  // AnswerMessage takes the answer, whether it holds for all, Shift and the first shown message,
  // and returns the next message to show or a negative number to close.
  const int64_t next =
      AnswerMessage(ActItem, int32_t(Button), ButtonAll->Down(), ShiftDown, FirstItem);
  if (next >= 0) {
    ShowMessage(size_t(next));
    // Restarted so the next message gets its full time.
    RestartCountdown();
  } else {
    accept();
  }
}

void TfMsgDlg::TimerTick() {
  // Zero means no countdown: the panel stays blank.
  if (FTimeLeft == 0) {
    PanelTimeLeft->SetCaption(u"");
    return;
  }
  const int64_t freq = TimerClock().Frequency();
  const int64_t elapsedMs = (TimerClock().Counter() - FCountdownStart) * 1000 / freq;
  // Example: 10 seconds with 2500 ms elapsed leaves 7499 ms.
  const int64_t left = int64_t(FTimeLeft) * 1000 - elapsedMs - 1;
  PanelTimeLeft->SetCaption(
      MsToText(std::max<int64_t>(left, 0), tdOptionalHours, 0, false, ofDisplay));
  // Closes at zero only while shown and while the timer runs; with the timer stopped the panel
  // stays frozen.
  if (left <= 0 && isVisible() && Timer1->Enabled()) reject();
}

void TfMsgDlg::SetShift(bool Down) {
  if (ShiftDown == Down) return;
  ShiftDown = Down;
  // Shift changes what both buttons do (AnswerMessage gets ShiftDown; ButtonExit terminates), and
  // the captions follow.
  ButtonAll->SetCaption(TranslateText(Down ? u"Never Show" : u"Use Answer for All"));
  ButtonExit->SetCaption(TranslateText(Down ? u"Terminate" : u"Close Program"));
}

bool TfMsgDlg::Hook(QObject* R, QEvent* E) {
  // Only events of this dialog and its children while shown; returning false passes every event
  // on.
  if (!isVisible() || !IsDescendant(R, this)) return false;
  switch (E->type()) {
  case QEvent::MouseMove:
  case QEvent::HoverMove:
    // Any mouse movement over the dialog gives the message its full time again.
    RestartCountdown();
    break;
  case QEvent::KeyPress:
  case QEvent::KeyRelease: {
    auto* k = static_cast<QKeyEvent*>(E);
    if (k->key() == Qt::Key_Shift) SetShift(E->type() == QEvent::KeyPress);
    break;
  }
  case QEvent::MouseButtonPress:
    // A click on the dialog's own background cancels this message's countdown, in the history too;
    // a click on the time label or panel stops the timer.
    if (R == this) {
      FTimeLeft = 0;
      SetMessageTimeLeft(ActItem, 0);
      TimerTick();
    } else if (R == LabelTimeLeft || R == PanelTimeLeft) {
      Timer1->SetEnabled(false);
    }
    break;
  case QEvent::Hide:
    if (R == this) Timer1->SetEnabled(false);
    break;
  default:
    break;
  }
  return false;
}

void ShowMessages() {
  const size_t count = MessageCount();
  if (count == 0) {
    // An empty history gives an information message instead of the dialog.
    Information(u"No message found.");
    return;
  }
  // With a dialog already open, nothing more happens.
  if (Dialog) return;
  // Starts at the newest message.
  Presenter.Show(count - 1);
}

void InstallMessageDialog() {
  // From here on, messages are shown through this dialog; RemoveMessageDialog unsets it.
  SetMessagePresenter(&Presenter);
}
void RemoveMessageDialog() {
  SetMessagePresenter(nullptr);
}
TfMsgDlg* MessageDialog() {
  return Dialog;
}

} // namespace lentiva
