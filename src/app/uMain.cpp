#include "app/uMain.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "app/uGetTime.h"
#include "controls/uDIniFileControls.h"
#include "engine/uBurn.h"
#include "engine/uMath.h"
#include "engine/uThreadPool.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "framework/uDIniFile.h"
#include "framework/uLog.h"
#include "framework/uMsg.h"
#include "framework/uParams.h"
#include "framework/uProjectInfo.h"
#include "platform/uAffinity.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uQtText.h"

namespace lentiva {

TMainState MainState;
TfMain* fMain = nullptr;

namespace {

const std::u16string OptionsSection = u"Options";
constexpr int32_t MaxThreadCount = 1048576;
constexpr uint32_t DefaultFreezeLimit = 5000;
constexpr int32_t DefaultTime = 50;
// The longest run a duration may ask for: 24 days, the whole days a timer's
// interval holds. Below the largest 32-bit count, so that a value the reader
// can only saturate there is reported as out of range.
constexpr uint32_t MaxRunDuration = 24u * 24 * 60 * 60 * 1000;

// A combo box in the simple style is an edit field only: its edit fills the
// box inside a line edit's frame and no drop-down button is drawn, so no part
// of the box shows a colour other than the edit's own.
class TSimpleComboStyle : public QProxyStyle {
public:
  QRect subControlRect(ComplexControl Control, const QStyleOptionComplex* Option, SubControl Sub,
                       const QWidget* Widget) const override {
    if (Control != CC_ComboBox) return QProxyStyle::subControlRect(Control, Option, Sub, Widget);
    if (Sub == SC_ComboBoxArrow) return QRect();
    const int frame = pixelMetric(PM_DefaultFrameWidth, Option, Widget);
    return Option->rect.adjusted(frame, frame, -frame, -frame);
  }
  void drawComplexControl(ComplexControl Control, const QStyleOptionComplex* Option,
                          QPainter* Painter, const QWidget* Widget) const override {
    if (Control != CC_ComboBox) {
      QProxyStyle::drawComplexControl(Control, Option, Painter, Widget);
      return;
    }
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(*Option);
    frame.lineWidth = pixelMetric(PM_DefaultFrameWidth, Option, Widget);
    frame.midLineWidth = 0;
    frame.state |= State_Sunken;
    drawPrimitive(PE_PanelLineEdit, &frame, Painter, Widget);
  }
};

QComboBox* NewCombo(QWidget* Parent, const char* Name, int X, int Y, int W, int H,
                    const QStringList& Items, bool Simple) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(Name);
  c->setEditable(true);
  c->setInsertPolicy(QComboBox::NoInsert);
  c->setMaxVisibleItems(16);
  c->addItems(Items);
  if (Simple) {
    auto* style = new TSimpleComboStyle;
    style->setParent(c);
    c->setStyle(style);
  }
  c->setGeometry(X, Y, W, H);
  return c;
}

QLabel* NewLabel(QWidget* Parent, const char* Name, const QString& Caption, int X, int Y,
                 bool Bold = false, QWidget* Buddy = nullptr) {
  auto* l = new QLabel(Caption, Parent);
  l->setObjectName(Name);
  l->setAttribute(Qt::WA_TranslucentBackground);
  if (Bold) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  if (Buddy) l->setBuddy(Buddy);
  l->move(X, Y);
  l->adjustSize();
  return l;
}

TDButton* NewButton(QWidget* Parent, const char* Name, const QString& Caption, int X) {
  auto* b = new TDButton(FromQString(QString::fromLatin1(Name)), FromQString(Caption), Parent);
  b->setGeometry(X, 152, 79, 25);
  return b;
}

std::u16string PerMilleText(int32_t Value) {
  return IntToText(Value, 1, ofDisplay);
}

// Outside text in a message: a value of megabytes would bury the message.
// Each line is cut on its own, so that every line of a list still shows.
std::u16string Shortened(const std::u16string& Text) {
  constexpr size_t MaxLength = 100;
  std::u16string result;
  size_t start = 0;
  while (start <= Text.size()) {
    size_t end = Text.find(u'\n', start);
    if (end == std::u16string::npos) end = Text.size();
    if (start > 0) result += u'\n';
    result += end - start <= MaxLength ? Text.substr(start, end - start)
                                       : Text.substr(start, MaxLength) + u"...";
    start = end + 1;
  }
  return result;
}

} // namespace

TfMain::TfMain(QWidget* Parent) : TDForm(u"fMain", Parent) {
  // A single fixed border with the system menu and the minimise button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  fMain = this;
  Controls.MainForm = this;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  CreateControls();
  CreateMenu();
  CreateExtras();
  // The size is fixed before the stored position is read, so that a first
  // start centres the window as it will show.
  layout->activate();
  FormCreate();
}

TfMain::~TfMain() {
  FormDestroy();
  if (fMain == this) fMain = nullptr;
}

void TfMain::SetCaption(const std::u16string& Caption) {
  TDForm::SetCaption(Caption);
}

void TfMain::CreateControls() {
  // The controls sit on a see-through client area, over the form's background.
  auto* area = new QWidget(this);
  area->setObjectName("ClientArea");
  area->setFixedSize(272, 185);
  layout()->addWidget(area);

  TrackBarUsed = new QSlider(Qt::Horizontal, area);
  TrackBarUsed->setObjectName("TrackBarUsed");
  TrackBarUsed->setRange(0, 100);
  TrackBarUsed->setValue(50);
  TrackBarUsed->setTickPosition(QSlider::TicksBelow);
  TrackBarUsed->setTickInterval(10);
  TrackBarUsed->setPageStep(10);
  TrackBarUsed->setGeometry(8, 8, 223, 29);

  // The fields: place, list, whether the list drops down (time fields are
  // typed into, as simple combo boxes) and the text they start with. The
  // time fields start inside their own range (0 to 1 s), at the share the
  // track bar starts at, so that a first start shows no field in error.
  struct TComboSpec {
    QComboBox* TfMain::*Field;
    const char* Name;
    int X, Y, W;
    QStringList Items;
    bool Simple;
    const char* Text;
  };
  const QStringList percents = {"0", "10", "20", "30", "40", "50", "60", "70", "80", "90", "100"};
  const TComboSpec combos[] = {
      {&TfMain::cbIdlePercent, "cbIdlePercent", 8, 56, 83, percents, false, nullptr},
      {&TfMain::cbBurnPercent, "cbBurnPercent", 104, 56, 83, percents, false, nullptr},
      {&TfMain::cbIdleTime, "cbIdleTime", 8, 88, 83, {}, true, "0.05"},
      {&TfMain::cbBurnTime, "cbBurnTime", 104, 88, 83, {}, true, "0.05"},
      {&TfMain::ComboBoxThreads,
       "ComboBoxThreads",
       56,
       120,
       65,
       {"1", "2", "4", "8", "16"},
       false,
       "1"},
  };
  for (const TComboSpec& c : combos) {
    QComboBox* field = NewCombo(area, c.Name, c.X, c.Y, c.W, 21, c.Items, c.Simple);
    if (c.Text) field->setEditText(c.Text);
    this->*c.Field = field;
  }

  // The labels, each with the field its accelerator key goes to.
  struct TLabelSpec {
    QLabel* TfMain::*Label;
    const char* Name;
    const char* Caption;
    int X, Y;
    bool Bold;
    QComboBox* TfMain::*Buddy;
  };
  const TLabelSpec labels[] = {
      {&TfMain::LabelIdle, "LabelIdle", "&Idle", 8, 40, true, &TfMain::cbIdlePercent},
      {&TfMain::LabelUsed, "LabelUsed", "&Burn", 104, 40, true, &TfMain::cbBurnPercent},
      {&TfMain::lblCPUUsage, "lblCPUUsage", "CPU Usage", 208, 40, false, nullptr},
      {&TfMain::Label1, "Label1", "%", 192, 60, false, nullptr},
      {&TfMain::Label3, "Label3", "seconds", 192, 92, false, nullptr},
      {&TfMain::Label2, "Label2", "&Threads", 8, 124, false, &TfMain::ComboBoxThreads},
  };
  for (const TLabelSpec& l : labels)
    this->*l.Label =
        NewLabel(area, l.Name, l.Caption, l.X, l.Y, l.Bold, l.Buddy ? this->*l.Buddy : nullptr);
  // Wider than designed when the platform's sans font is wider.
  lblCPUUsage->resize(std::max(56, lblCPUUsage->width()), 13);

  edCPUUsage = new TDEdit(area);
  edCPUUsage->setObjectName("edCPUUsage");
  edCPUUsage->setReadOnly(true);
  edCPUUsage->setGeometry(216, 56, 49, 21);
  QPalette pal = edCPUUsage->palette();
  pal.setColor(QPalette::Base, pal.color(QPalette::Button));
  edCPUUsage->setPalette(pal);

  Bevel1 = new QFrame(area);
  Bevel1->setObjectName("Bevel1");
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setLineWidth(1);
  Bevel1->setGeometry(8, 144, 257, 2);

  struct TButtonSpec {
    TDButton* TfMain::*Button;
    const char* Name;
    const char* Caption;
    int X;
    void (TfMain::*Click)();
  };
  const TButtonSpec buttons[] = {
      {&TfMain::ButtonRun, "ButtonRun", "&Run", 8, &TfMain::ButtonRunClick},
      {&TfMain::ButtonPause, "ButtonPause", "&Pause", 96, &TfMain::ButtonPauseClick},
      {&TfMain::ButtonStop, "ButtonStop", "&Stop", 184, &TfMain::ButtonStopClick},
  };
  for (const TButtonSpec& b : buttons) {
    TDButton* button = NewButton(area, b.Name, b.Caption, b.X);
    connect(button, &QPushButton::clicked, this, [this, Click = b.Click] { (this->*Click)(); });
    this->*b.Button = button;
  }

  CreateTarget(area);

  // Tab walks the controls as they are laid out, row by row; the track bar
  // included. Read-only fields are no stops: their figures can still be
  // selected with the mouse and copied.
  QWidget* const tabOrder[] = {TrackBarUsed, cbIdlePercent,   cbBurnPercent,  cbIdleTime,
                               cbBurnTime,   ComboBoxThreads, ComboBoxTarget, ButtonRun,
                               ButtonPause,  ButtonStop};
  for (QWidget* w : tabOrder) w->setFocusPolicy(Qt::StrongFocus);
  for (size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  tmr1 = new QTimer(this);
  tmr1->setObjectName("tmr1");
  tmr1->setInterval(1000);
  connect(tmr1, &QTimer::timeout, this, [this] { tmr1Timer(); });

  // Only what the user does runs a handler: every write of the window itself
  // happens with the control's signals blocked. A user's edit also ends what
  // a command line typed into the same fields.
  FBurnTexts.Fields = {cbIdlePercent, cbBurnPercent, cbIdleTime, cbBurnTime};
  FThreadsTexts.Fields = {ComboBoxThreads};
  const auto onEdit = [this](TStoredTexts& Texts, void (TfMain::*Handler)()) {
    return [this, &Texts, Handler] {
      Edited(Texts);
      (this->*Handler)();
    };
  };
  connect(TrackBarUsed, &QSlider::valueChanged, this,
          onEdit(FBurnTexts, &TfMain::TrackBarUsedChange));
  struct TEditSpec {
    QComboBox* TfMain::*Field;
    TStoredTexts TfMain::*Texts;
    void (TfMain::*Handler)();
  };
  const TEditSpec edits[] = {
      {&TfMain::cbIdlePercent, &TfMain::FBurnTexts, &TfMain::cbIdlePercentChange},
      {&TfMain::cbBurnPercent, &TfMain::FBurnTexts, &TfMain::cbBurnPercentChange},
      {&TfMain::cbIdleTime, &TfMain::FBurnTexts, &TfMain::cbIdleTimeChange},
      {&TfMain::cbBurnTime, &TfMain::FBurnTexts, &TfMain::cbBurnTimeChange},
      {&TfMain::ComboBoxThreads, &TfMain::FThreadsTexts, &TfMain::ComboBoxThreadsChange},
  };
  for (const TEditSpec& e : edits)
    connect(this->*e.Field, &QComboBox::editTextChanged, this, onEdit(this->*e.Texts, e.Handler));
}

void TfMain::CreateMenu() {
  QMenuBar* bar = MainMenu1 = new QMenuBar(this);
  bar->setObjectName("MainMenu1");
  layout()->setMenuBar(bar);
  File1 = bar->addMenu("&File");
  File1->setObjectName("File1");
  Options1 = bar->addMenu("&Options");
  Options1->setObjectName("Options1");
  Prioroty1 = Options1->addMenu("&Priority");
  Prioroty1->setObjectName("Prioroty1");
  auto* group = new QActionGroup(this);
  group->setExclusive(true);
  const auto radio = [&](const char* Name, const QString& Caption) {
    QAction* a = Prioroty1->addAction(Caption);
    a->setObjectName(Name);
    a->setCheckable(true);
    group->addAction(a);
    return a;
  };
  Normal1 = radio("Normal1", "&Normal");
  High1 = radio("High1", "&High");
  RealTime1 = radio("RealTime1", "&Real Time");
  FreezeLimit1 = Options1->addAction("&Freeze Limit...");
  FreezeLimit1->setObjectName("FreezeLimit1");
  Help1 = bar->addMenu("&Help");
  Help1->setObjectName("Help1");
  // Whatever changed the class meanwhile, the menu shows the one in force.
  connect(Prioroty1, &QMenu::aboutToShow, this, [this] { ShowPriority(); });
  connect(Normal1, &QAction::triggered, this, [this] { Normal1Click(); });
  connect(High1, &QAction::triggered, this, [this] { High1Click(); });
  connect(RealTime1, &QAction::triggered, this, [this] { RealTime1Click(); });
  connect(FreezeLimit1, &QAction::triggered, this, [this] { FreezeLimit1Click(); });
}

void TfMain::FormCreate() {
  SetBackground(baGradient);
  Messages = std::make_unique<TParserMessages>();
  // The stored texts are read here once; their problems are reported once
  // below, not each time a field is marked.
  FLoading = true;
  RWMainOptions(false);
  UpdateFromTimes();
  MeasureCPUFrequency(SysInfo);
  Timing.TimeSource = tsPerformanceCounter;
  // Every event the application handles proves that the user interface is
  // alive; the burn workers' watchdog reads the stamp.
  FMessageHook = AddMessageHook([](QObject*, QEvent*) {
    StampMessageTime();
    return false;
  });
  FProcess = std::make_unique<TProcess>(this);
  SetCaption(FProcess->CaptionText());
  FThreadPool = std::make_unique<TThreadPool>();
  BurnState.AbortProcess = [this] { AbortRun(); };
  ComboBoxThreadsChange();
  FLoading = false;
  ReportUnusableSettings();
  RegisterParams();
  TargetCreate();
  ExtrasCreate();
  for (TDEdit* field : findChildren<TDEdit*>())
    if (field->isReadOnly()) field->setFocusPolicy(Qt::ClickFocus);
  tmr1->start();
}

void TfMain::ReportUnusableSettings() {
  // Only stored texts that gave no value: a clamped one shows in its field.
  struct TRead {
    QComboBox* Field;
    int32_t Value, Default;
  };
  std::u16string report;
  for (const TRead& read : {TRead{cbIdleTime, BurnState.IdleTime.load(), DefaultTime},
                            TRead{cbBurnTime, MainState.BurnTime, DefaultTime},
                            TRead{ComboBoxThreads, MainState.ThreadCount, 1}}) {
    const std::u16string key = ControlNameToText(FromQString(read.Field->objectName()));
    if (!read.Field->property("Invalid").toBool() || read.Value != read.Default || !AppSettings ||
        !AppSettings->ValueExists(OptionsSection, key))
      continue;
    report += u"\n" + key + u"=" + Shortened(AppSettings->ReadString(OptionsSection, key, u"")) +
              u"\n" + Shortened(FromQString(read.Field->toolTip()));
  }
  if (report.empty()) return;
  // Once the window shows, so that a dialog does not come before it.
  QTimer::singleShot(0, this, [report] {
    Warning(u"Stored settings that cannot be used were replaced by their defaults:" + report);
  });
}

void TfMain::RegisterParams() {
  // The handlers reach the window through fMain, so a parameter given after
  // the window has gone does nothing. What a line asks for happens once the
  // whole line has been read, so the values may follow "run".
  AddParam(u"run", u"Slowdown processor", [](const std::u16string&) {
    if (fMain) fMain->RunFromParam();
  });
  // Whether the share is the machine's or a program's is known once the
  // whole line has been read: the value waits until then.
  AddParam(u"Burn", u"Burn share in per cent: Burn=30", [](const std::u16string& Value) {
    if (!fMain) return;
    fMain->FLineHasBurn = true;
    fMain->FLineBurn = Value;
    fMain->FLineBurnParam = CurrentParam();
  });
  AddParam(u"Threads", u"Number of burn threads: Threads=2", [](const std::u16string& Value) {
    if (fMain) fMain->TypeParam(fMain->FThreadsTexts, fMain->ComboBoxThreads, Value);
  });
  AddParam(u"Duration", u"A run started from the command line stops after this time: Duration=1:30",
           [](const std::u16string& Value) {
             if (fMain) fMain->DurationFromParam(Value);
           });
  AddLineCheck([] {
    if (fMain) fMain->CheckLine();
  });
}

void TfMain::CheckLine() {
  ApplyLineTarget();
  if (FLineHasBurn) {
    FLineHasBurn = false;
    AsParam(FLineBurnParam, [this] { TypeParam(FBurnTexts, cbBurnPercent, FLineBurn); });
  }
  // A duration limits the run its own line starts; alone it would leave a
  // run without the end that was asked for, or nothing to end.
  if (!FDurationParam.empty() && !FLineRuns)
    ParamError(FDurationParam, u"a duration needs -run on the same command line");
  FDurationParam.clear();
  FLineRuns = false;
}

void TfMain::TypeParam(TStoredTexts& Texts, QComboBox* Field, const std::u16string& Value) {
  // With a program as the target, the machine's texts wait elsewhere.
  if (Texts.Texts.empty())
    for (QComboBox* f : Texts.Fields) {
      const std::u16string* machine = TargetStoredText(f);
      Texts.Texts.push_back(machine ? *machine : FromQString(f->currentText()));
    }
  FTypingParam = true;
  // The field's handler reads the text and reports what it cannot use, also
  // when the field already holds that text.
  const QString text = ToQString(Value);
  if (Field->currentText() == text)
    emit Field->editTextChanged(text);
  else
    Field->setEditText(text);
  FTypingParam = false;
}

void TfMain::Edited(TStoredTexts& Texts) {
  // A program's quota typed into the share field is none of the machine's.
  if (!FTypingParam && !TargetMode()) Texts.Texts.clear();
}

void TfMain::DurationFromParam(const std::u16string& Value) {
  TParserMessages list;
  FLineDuration = TextToMs(Value, 0, 0, MaxRunDuration, ifDisplay, &list);
  FDurationParam = CurrentParam();
  // A duration that is not the one typed would start a run of another
  // length, or one without end.
  if (list.Count() > 0) {
    FDurationRejected = true;
    ParamError(list);
  }
  ScheduleLineEnd();
}

void TfMain::ScheduleLineEnd() {
  if (FLineEndPending) return;
  FLineEndPending = true;
  QTimer::singleShot(0, this, [this] { LineRead(); });
}

void TfMain::LineRead() {
  FLineEndPending = false;
  // A line with a problem starts no run: it would not be the run asked for.
  const bool run = FRunRequested && !FDurationRejected && LastCommandLineRequests().Problems() == 0;
  const int64_t duration = FLineDuration;
  FRunRequested = FDurationRejected = false;
  FLineDuration = 0;
  if (!run) return;
  FRunDuration = duration;
  ButtonRunClick();
  StartDurationTimer();
}

void TfMain::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  if (!Event->spontaneous()) FormShow();
}

void TfMain::closeEvent(QCloseEvent* Event) {
  if (FormCloseQuery())
    Event->accept();
  else
    Event->ignore();
}

void TfMain::FormShow() {
  // A class the command line asked for holds for its window's first showing.
  if (FParamPriority) {
    FParamPriority = false;
    return;
  }
  SetPriority(pcHigh, High1, true);
}

bool TfMain::FormCloseQuery() {
  BurnState.Running = false;
  TargetClose();
  ExtrasClose();
  RWMainOptions(true);
  return true;
}

void TfMain::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  tmr1->stop();
  FLimit.reset();
  if (FMessageHook >= 0) RemoveMessageHook(FMessageHook);
  Messages.reset();
  // The pool's workers may still report the end of their run while it winds
  // down; the pool makes them skip that once its destruction has begun.
  FThreadPool.reset();
  FProcess.reset();
  BurnState.AbortProcess = nullptr;
}

// ---- Fields ------------------------------------------------------------------

uint32_t TfMain::ReadField(QComboBox* Field, uint32_t Min, uint32_t Def, uint32_t Max,
                           uint32_t Scale, TParserMessages& List) {
  List.Clear();
  return TextToUInt(FromQString(Field->currentText()), ifDisplay, Min, Def, Max, Scale, &List);
}

void TfMain::MarkField(QComboBox* Field, const TParserMessages& List) {
  const bool invalid = List.Count() > 0;
  const std::u16string text = invalid ? List.ToString() : std::u16string();
  Field->setProperty("Invalid", invalid);
  Field->setToolTip(ToQString(text));
  QPalette pal = Field->palette();
  pal.setColor(QPalette::Base, invalid ? QColor(0xC0, 0xC0, 0xC0)
                                       : QGuiApplication::palette().color(QPalette::Base));
  Field->setPalette(pal);
  // A value typed on the command line is reported naming the parameter.
  if (invalid && FTypingParam) ParamError(List);
}

void TfMain::WriteField(QComboBox* Field, const std::u16string& Text, bool Unmark) {
  {
    const QSignalBlocker block(Field);
    Field->setEditText(ToQString(Text));
  }
  if (Unmark) {
    TParserMessages none;
    MarkField(Field, none);
  }
}

void TfMain::SetTrackBar(int32_t Position) {
  const QSignalBlocker block(TrackBarUsed);
  TrackBarUsed->setValue(Position);
}

void TfMain::SetBurnShare(int32_t Value) {
  BurnState.BurnShare = Value;
  const int32_t idle = IdleTimeFromShare(Value);
  BurnState.IdleTime = idle;
  WriteField(cbIdleTime, RealToText(idle / 1000.0L, ofDisplay));
  WriteField(cbBurnTime, RealToText(BurnSeconds(Value, idle), ofDisplay));
  SetTrackBar(RoundDiv(Value, 10));
}

void TfMain::UpdateFromTimes() {
  BurnState.IdleTime = int32_t(ReadField(cbIdleTime, 0, DefaultTime, 1000, 1000, *Messages));
  MarkField(cbIdleTime, *Messages);
  MainState.BurnTime = int32_t(ReadField(cbBurnTime, 0, DefaultTime, 1000, 1000, *Messages));
  MarkField(cbBurnTime, *Messages);
  // Two times of zero leave no time to sleep: the workers never rest, a
  // share of 100 %. (Shown as no share at all and stored so, empty fields
  // lost the percentages a settings file held.)
  const int32_t sum = BurnState.IdleTime + MainState.BurnTime;
  BurnState.BurnShare = sum > 0 ? RoundDiv(MainState.BurnTime * 1000, sum) : 1000;
  WriteField(cbIdlePercent, PerMilleText(1000 - BurnState.BurnShare));
  WriteField(cbBurnPercent, PerMilleText(BurnState.BurnShare));
  SetTrackBar(RoundDiv(int32_t(BurnState.BurnShare), 10));
}

void TfMain::TrackBarUsedChange() {
  if (TargetMode()) return TargetTrackBarChange();
  SetBurnShare(TrackBarUsed->value() * 10);
  WriteField(cbIdlePercent, PerMilleText(1000 - BurnState.BurnShare));
  WriteField(cbBurnPercent, PerMilleText(BurnState.BurnShare));
}

void TfMain::cbBurnPercentChange() {
  if (TargetMode()) return TargetBurnChange();
  SetBurnShare(int32_t(ReadField(cbBurnPercent, 0, 500, 1000, 10, *Messages)));
  MarkField(cbBurnPercent, *Messages);
  WriteField(cbIdlePercent, PerMilleText(1000 - BurnState.BurnShare), false);
}

void TfMain::cbIdlePercentChange() {
  SetBurnShare(1000 - int32_t(ReadField(cbIdlePercent, 0, 500, 1000, 10, *Messages)));
  MarkField(cbIdlePercent, *Messages);
  WriteField(cbBurnPercent, PerMilleText(BurnState.BurnShare), false);
}

void TfMain::cbIdleTimeChange() {
  UpdateFromTimes();
}
void TfMain::cbBurnTimeChange() {
  UpdateFromTimes();
}

void TfMain::ComboBoxThreadsChange() {
  MainState.ThreadCount = int32_t(ReadField(ComboBoxThreads, 1, 1, MaxThreadCount, 1, *Messages));
  MarkField(ComboBoxThreads, *Messages);
  FThreadPool->SetMaxThreads(MainState.ThreadCount);
  if (BurnState.Running) ReportRefusedThreads();
}

// ---- Running -------------------------------------------------------------------

void TfMain::ButtonRunClick() {
  if (TargetMode()) return TargetRun();
  // A run never shows as running while its workers are held.
  FThreadPool->Resume();
  FProcess->SetProcessStatus(psRun);
  if (BurnState.Running) return;
  ExtrasRunStarts();
  BurnState.Running = true;
  MainState.StartedThreads = std::min(MainState.ThreadCount, FThreadPool->ThreadLimit());
  FThreadPool->SetMaxThreads(MainState.ThreadCount);
  FThreadPool->AllowThreadStarts();
  FRefusalReported = false;
  LogAdd(PlacementText(BurnAllowedProcessors(ProcessProcessorsNow(), BurnProcessors()),
                       MainState.StartedThreads),
         mlInformation);
  for (int32_t i = 0; i < MainState.StartedThreads; ++i)
    FThreadPool->AddCommand(std::make_unique<TMyCommand>(i));
  if (MainState.StartedThreads < MainState.ThreadCount)
    Warning(u"The run starts %1 burn threads instead of %2: more would exhaust the system.",
            {IntToText(MainState.StartedThreads, ofDisplay),
             IntToText(MainState.ThreadCount, ofDisplay)});
  ReportRefusedThreads();
}

int32_t TfMain::BurnThreads() const {
  if (!BurnState.Running) return MainState.ThreadCount;
  // Until the system refuses one, the pool starts every thread it was given.
  if (FThreadPool->StartFailure().empty()) return MainState.StartedThreads;
  return std::min(MainState.StartedThreads, FThreadPool->RunThreads());
}

void TfMain::ReportRefusedThreads() {
  if (FRefusalReported || FThreadPool->StartFailure().empty()) return;
  FRefusalReported = true;
  Warning(u"Cannot start a worker thread: %1. The run goes on with %2 of %3 burn threads.",
          {FThreadPool->StartFailure(), IntToText(FThreadPool->RunThreads(), ofDisplay),
           IntToText(MainState.StartedThreads, ofDisplay)});
}

void TfMain::ButtonPauseClick() {
  if (TargetMode()) return TargetPause();
  // Only a run that is going can be held; a run that is ending is left to end.
  if (!BurnState.Running || !FProcess->Run()) return;
  if (FProcess->ProcessStatus() == psPaused)
    FThreadPool->Resume();
  else
    FThreadPool->Pause();
  FProcess->Pause();
}

void TfMain::ButtonStopClick() {
  BurnState.Running = false;
  if (FDurationTimer) FDurationTimer->stop();
  if (TargetMode()) return TargetStop();
  // Held workers must pass their gate to see the cleared flag, and items no
  // worker has taken yet would only leave at once.
  FThreadPool->Resume();
  FThreadPool->Clear();
  // With no worker left to report the end (every thread was refused), the
  // end is shown here.
  if (BurnState.ActiveBurners.load() == 0 && FThreadPool->Working() == 0) AbortRun();
}

void TfMain::RunFromParam() {
  FRunRequested = true;
  FLineRuns = true;
  ScheduleLineEnd();
}

void TfMain::StartDurationTimer() {
  if (FRunDuration <= 0) return;
  if (!FDurationTimer) {
    FDurationTimer = new QTimer(this);
    FDurationTimer->setSingleShot(true);
    connect(FDurationTimer, &QTimer::timeout, this, [this] {
      LogAdd(u"Run duration elapsed", mlInformation);
      ButtonStopClick();
      WaitForWorkersThenReport();
    });
  }
  FDurationTimer->start(int(std::min<int64_t>(FRunDuration, std::numeric_limits<int>::max())));
}

void TfMain::WaitForWorkersThenReport() {
  // The run has ended once every worker has left and its end is shown.
  if (BurnState.ActiveBurners.load() > 0 || FThreadPool->Working() > 0 ||
      FThreadPool->QueueCount() > 0) {
    QTimer::singleShot(50, this, [this] { WaitForWorkersThenReport(); });
    return;
  }
  if (OnDurationElapsed) OnDurationElapsed();
}

void TfMain::AbortRun() {
  FProcess->Abort();
  ExtrasRunEnds();
}

// ---- Priority ------------------------------------------------------------------

void TfMain::SetPriority(TPriorityClass Class, QAction* Item, bool Quiet) {
  Item->setChecked(true);
  std::u16string error;
  if (!SetProcessPriorityClass(Class, error)) {
    if (Quiet)
      LogAdd(error, mlInformation);
    else
      Warning(error);
  }
  ShowPriority();
}

void TfMain::ShowPriority() {
  QAction* const items[PriorityClassCount] = {Normal1, High1, RealTime1};
  items[GetProcessPriorityClass()]->setChecked(true);
}

void TfMain::Normal1Click() {
  SetPriority(pcNormal, Normal1, false);
}
void TfMain::High1Click() {
  SetPriority(pcHigh, High1, false);
}

void TfMain::RealTime1Click() {
  RealTime1->setChecked(true);
  if (!MainState.RealTimeWarned) {
    Warning(u"This option is dangerous. Please save all your work. If the program or the system "
            u"does not respond please wait at least freeze limit (" +
            MsToText(BurnState.FreezeLimit.load(), tdOptionalHours, 0, false, ofDisplay) + u").");
    MainState.RealTimeWarned = true;
  }
  SetPriority(pcRealTime, RealTime1, false);
}

void TfMain::FreezeLimit1Click() {
  uint32_t value = BurnState.FreezeLimit;
  int32_t v = int32_t(value);
  if (GetTime(u"Freeze Limit", v, 0, int32_t(DefaultFreezeLimit),
              std::numeric_limits<int32_t>::max(), nullptr))
    BurnState.FreezeLimit = uint32_t(v);
}

// ---- Timer ---------------------------------------------------------------------

void TfMain::tmr1Timer() {
  BurnState.LastMessageTime = PerformanceCounter();
  // A program's end is noticed whether the window shows or not.
  TargetTimer();
  // Nobody sees the usage of a hidden or minimised window; the first tick
  // after it shows again measures over the whole time it was away. A record
  // goes on all the same.
  const bool seen = isVisible() && !isMinimized();
  if (DisableCPUEvent || (!seen && !Recording())) return;
  try {
    const int32_t usage = GetCPUUsage();
    SysInfo.CPUUsage = usage;
    // Setting the same text would still repaint the field and the
    // background under it.
    const QString text = ToQString(IntToText(usage, 2, ofDisplay));
    if (seen && edCPUUsage->text() != text) edCPUUsage->setText(text);
    ExtrasTimer(usage, seen);
  } catch (const std::exception& e) {
    DisableCPUEvent = true;
    LogException(e);
  }
}

// ---- Settings ------------------------------------------------------------------

const std::u16string* TfMain::StoredText(QComboBox* Field) const {
  for (const TStoredTexts* texts : {&FBurnTexts, &FThreadsTexts})
    for (size_t i = 0; i < texts->Texts.size(); ++i)
      if (texts->Fields[i] == Field) return &texts->Texts[i];
  return TargetStoredText(Field);
}

void TfMain::RWMainOptions(bool Save) {
  if (!AppSettings) return;
  if (!Save || StorePosition) RWFormPos(*AppSettings, this, Save);
  // Loading runs no change handler; the fields are read and marked after it.
  // A field holding a command-line value keeps the text it had before.
  for (QComboBox* field : {cbIdlePercent, cbBurnPercent, cbIdleTime, cbBurnTime, ComboBoxThreads}) {
    const std::u16string* stored = Save ? StoredText(field) : nullptr;
    if (!stored) {
      RWComboBox(*AppSettings, OptionsSection, field, Save);
      continue;
    }
    std::u16string text = *stored;
    AppSettings->RWString(OptionsSection, ControlNameToText(FromQString(field->objectName())), text,
                          true);
  }
  // Range-checked as the Freeze Limit dialog takes it; read as an unsigned
  // number, -1 (or a number of 400 digits) left the watchdog asleep for 49
  // days.
  int64_t limit = Save ? int64_t(BurnState.FreezeLimit.load()) : int64_t(DefaultFreezeLimit);
  AppSettings->RWNum(OptionsSection, u"Freeze Limit", limit, int64_t(0),
                     int64_t(std::numeric_limits<int32_t>::max()), Save);
  BurnState.FreezeLimit = uint32_t(limit);
}

} // namespace lentiva
