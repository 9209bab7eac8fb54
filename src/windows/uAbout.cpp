/*
 * Builds the About window and draws its animated picture. The constructor creates the controls,
 * measures the list's contents through FittingSize and shows the version view; SetViewInfo and
 * CellText then feed the two-column list from UsedValues or the run statistics. While the window
 * is shown, the timer calls Timer1Timer, which adds a particle at the mouse and invalidates the
 * image, whose OnFill runs FillImage to draw the pattern, picture, particles, title and frame in
 * device pixels. ShowAbout keeps one window through TheAbout, either modal around exec or modeless
 * and deleted when closed.
 */
#include "windows/uAbout.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/uDIniFileControls.h"
#include "controls/uDView.h"
#include "controls/uDrawText.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "sysinfo/uSysInfo.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "windows/ufMemStatus.h"
#include "windows/ufSysInfo.h"

namespace lentiva {

namespace {

// A guarded pointer: it turns null when the window is deleted, whether it was modal or modeless.
QPointer<TfAbout> TheAbout;

// The picture's logical size; LoadFile scales the About picture towards it.
constexpr int32_t ImageWidth = 320, ImageHeight = 180;
constexpr int32_t StatisticsRowCount = 7;

// The extensions are tried in order, so a png wins over a gif of the same name; empty when none
// exists.
std::u16string FirstExisting(const std::u16string& Base) {
  static const char16_t* const Extensions[] = {u"png", u"gif", u"jpg", u"jpeg", u"ico"};
  for (const char16_t* ext : Extensions)
    if (FileExistsEx(Base + ext)) return Base + ext;
  return {};
}

QFont TitleFont(int Pixels) {
  QFont f(QStringLiteral("Times New Roman"));
  f.setPixelSize(Pixels);
  f.setBold(true);
  return f;
}

void Disc(TDBitmap& B, int32_t X, int32_t Y, int32_t R, TColor C) {
  for (int32_t dy = -R; dy <= R; ++dy) {
    // Half the width of the disc's row at dy: for R = 3 and dy = 2, sqrt(9 - 4) rounds to 2, a row
    // from X - 2 to X + 2.
    const int32_t dx = int32_t(std::lround(std::sqrt(double(R * R - dy * dy))));
    B.Bar(X - dx, Y + dy, X + dx, Y + dy, C, ef10);
  }
}

} // namespace

// Only a lower-case letter followed by an upper-case one gets a blank, so "EMail" stays as it is.
std::u16string KeyToCaption(const std::u16string& Key) {
  std::u16string s;
  for (size_t i = 0; i < Key.size(); ++i) {
    if (i > 0 && Key[i - 1] >= u'a' && Key[i - 1] <= u'z' && Key[i] >= u'A' && Key[i] <= u'Z')
      s += u' ';
    s += Key[i];
  }
  return s;
}

int32_t AboutPictureStrength(double Seconds) {
  const int64_t h = Seconds > 0 ? int64_t(std::floor(32 * Seconds)) : 0;
  // 32 steps a second, so m repeats every 128 steps (4 seconds) and l is half of m. Up to m 32 (1
  // s) the strength climbs from 0 to 16, holds 16 up to m 92, falls from 16 to 0 up to m 124, and
  // is 0 for the last three steps. Example: 3.5 s gives h = m = 112, l = 56, strength 6.
  const int64_t m = h % 128, l = (h / 2) % 64;
  if (m <= 32) return int32_t(l);
  if (m <= 92) return 16;
  if (m <= 124) return int32_t(62 - l);
  return 0;
}

TfAbout::TfAbout(QWidget* Owner) : TDForm(u"fAbout", Owner) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  SetCaption(u"About");
  setMinimumSize(344, 451);
  resize(344, 451);

  ImageAbout = new TDImage(this);
  ImageAbout->setObjectName("ImageAbout");
  ImageAbout->resize(ImageWidth, ImageHeight);
  ImageAbout->setMouseTracking(true);
  // Each repaint of the image runs FillImage on its bitmap.
  ImageAbout->OnFill = [this](TDImage& Sender) { FillImage(Sender); };
  ImageAbout->installEventFilter(this);

  ButtonVersionInfo = new TDButton(u"ButtonVersionInfo", u"&Version Info", this);
  ButtonVersionInfo->setProperty("Tag", 0);
  ButtonStatistics = new TDButton(u"ButtonStatistics", u"&Statistics", this);
  ButtonStatistics->setProperty("Tag", 1);
  ButtonVersionInfo->OnClick = [this](TDButton&) { SetViewInfo(0); };
  ButtonStatistics->OnClick = [this](TDButton&) { SetViewInfo(1); };

  DViewAbout = new TDView(this);
  DViewAbout->setObjectName("DViewAbout");
  DViewAbout->OnGetData = [this](TDView&, std::u16string& Data, int32_t C, int32_t R,
                                 const TRect&) { Data = CellText(C, R); };

  ButtonSysInfo = new TDButton(u"ButtonSysInfo", u"&System Info...", this);
  ButtonSysInfo->OnClick = [this](TDButton&) { ButtonSysInfoClick(); };
  ButtonMemoryStatus = new TDButton(u"ButtonMemoryStatus", u"&Memory Status...", this);
  ButtonMemoryStatus->OnClick = [this](TDButton&) { ButtonMemoryStatusClick(); };
  ButtonMemoryStatus->hide();
  ButtonOk = new TDButton(u"ButtonOk", u"&OK", this);
  ButtonOk->setDefault(true);
  ButtonOk->SetCancel(true);
  ButtonOk->OnClick = [this](TDButton&) { close(); };

  // Started only by showEvent; hideEvent stops it again.
  FTimer = std::make_unique<TDTimer>(true);
  Timer1 = FTimer.get();
  Timer1->SetEnabled(false);
  Timer1->SetEventStep(esFrequency);
  Timer1->SetInterval(25);
  Timer1->SetActiveOnly(true);
  Timer1->OnTimer = [this](TDTimer&) { Timer1Timer(); };
  Timer1->Loaded();

  SetBackground(baGradient);
  // Only entries with a value get a row in the version view.
  for (int i = 0; i < ProjectInfoNameCount; ++i)
    if (!GetProjectInfo(TProjectInfoName(i)).empty()) UsedValues.push_back(TProjectInfoName(i));
  // The particles' sizes and colours come from this generator, so they repeat for the same run
  // count.
  FRandom.seed(uint32_t(Framework.RunStatistics.RunCount) + 1);
  // Order matters: FittingSize fills FNameWidth and FValueWidth, and LayoutControls sizes the
  // list, before SetViewInfo reads both.
  resize(FittingSize());
  LayoutControls();
  SetViewInfo(0);
  // Reading stored settings may change the position, the size and the list's state; RWOptions then
  // reapplies the view.
  if (AppSettings) AppSettings->RegisterRW(this, [this](bool Save) { RWOptions(Save); });
}

QSize TfAbout::FittingSize() {
  const QFontMetrics fm(DViewAbout->font());
  const auto width = [&](const std::u16string& Text) {
    return fm.horizontalAdvance(ToQString(Text)) + 16;
  };
  int name = width(TranslateText(u"Item Name")), value = width(TranslateText(u"Value"));
  for (TProjectInfoName n : UsedValues) {
    name = std::max(name, width(TranslateText(KeyToCaption(ProjectInfoKeys[n]))));
    value = std::max(value, width(GetProjectInfo(n)));
  }
  for (const TStatisticsRow& r : StatisticsRows()) {
    name = std::max(name, width(r.Name));
    value = std::max(value, width(r.Value) + 40); // the run time grows
  }
  FNameWidth = name;
  FValueWidth = value;
  // As high as the longer of the two lists.
  const int32_t rows = DViewAbout->RowCount();
  // The row count is raised to the longer list only so that IdealHeight covers both views, then
  // restored.
  DViewAbout->SetRowCount(std::max<int32_t>(UsedValueCount(), StatisticsRowCount));
  const int viewHeight = DViewAbout->IdealHeight();
  DViewAbout->SetRowCount(rows);
  // Wide enough for the values of usual length; a longer one scrolls.
  QSize need(std::max(344, std::min(name + value + 24 + 24, 640)),
             std::max(451, 226 + viewHeight + 39));
  // Width: both columns plus margins, kept between 344 and 640; height: 226 above the list and 39
  // below it, as LayoutControls places them. Then capped to the screen less 16 by 48.
  if (const QScreen* s = screen())
    need = need.boundedTo(s->availableGeometry().size() - QSize(16, 48));
  // The designed minimum wins even over a smaller screen.
  return need.expandedTo(QSize(344, 451));
}

TfAbout::~TfAbout() {
  if (AppSettings) AppSettings->UnregisterRW(this);
}

void TfAbout::RWOptions(bool Save) {
  RWFormPos(*AppSettings, this, Save);
  DViewAbout->Serialize(*AppSettings, Save);
  if (!Save) SetViewInfo(FViewInfo);
}

void TfAbout::LayoutControls() {
  const int w = width(), h = height();
  ImageAbout->move((w - ImageWidth) / 2, 8);
  ButtonVersionInfo->setGeometry(12, 196, 120, 23);
  ButtonStatistics->setGeometry(136, 196, 120, 23);
  // The list takes the height left between the view buttons and the bottom row of buttons.
  DViewAbout->setGeometry(12, 226, w - 24, h - 226 - 39);
  ButtonSysInfo->setGeometry(12, h - 31, 120, 23);
  ButtonMemoryStatus->setGeometry(136, h - 31, 120, 23);
  ButtonOk->setGeometry(w - 12 - 81, h - 31, 81, 23);
}

void TfAbout::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  LayoutControls();
}

void TfAbout::LoadFile(const std::u16string& AboutFile) {
  BmpAbout.FreeImage();
  FDevicePicture.FreeImage();
  // An empty name, a missing file, a failed load or an empty image all lead to the generated
  // pattern.
  const bool loaded = !AboutFile.empty() && FileExistsEx(AboutFile) &&
                      BmpAbout.LoadFromFile(AboutFile) && !BmpAbout.Empty();
  if (loaded) {
    const int32_t w = BmpAbout.Width(), h = BmpAbout.Height();
    // Example: 100 x 60 is doubled to 200 x 120; 640 x 360 is halved to 320 x 180; a width under
    // 160 doubles the picture even when its height is over 180.
    if (w < ImageWidth / 2 || h < ImageHeight / 2)
      BmpAbout.Resize(2 * w, 2 * h);
    else if (w > ImageWidth || h > ImageHeight)
      BmpAbout.Resize(std::max(1, w / 2), std::max(1, h / 2));
  } else {
    static const int32_t Patterns[5] = {0, 2, 4, 12, 15};
    const TColor colors[4] = {clBtnFace, clBlack, clBtnFace, clWhite};
    BmpAbout.Transparent = false;
    BmpAbout.SetSize(64, 64, clBtnFace);
    BmpAbout.SetFullRect();
    // The pattern follows the run count: run 7 uses Patterns[2].
    BmpAbout.GenerateRGB(Patterns[Framework.RunStatistics.RunCount % 5], colors, nullptr, ef16);
  }
  BmpAbout.SetFullRect();
  ImageAbout->Invalidate();
}

void TfAbout::SetViewInfo(int32_t Value) {
  FViewInfo = Value;
  ButtonVersionInfo->SetDown(Value == 0);
  ButtonStatistics->SetDown(Value == 1);
  const int32_t width = DViewAbout->width();
  // The names' column fits the names, the values' takes the rest.
  // A value longer than the rest of the width keeps its whole width: the
  // list scrolls sideways rather than cutting it.
  const int32_t names = FNameWidth > 0 ? std::min(FNameWidth, width / 2) : width / 3;
  DViewAbout->SetColumnCount(2);
  DViewAbout->SetColumn(0, TranslateText(u"Item Name"), names);
  DViewAbout->SetColumn(1, TranslateText(u"Value"),
                        std::max({24, width - names - 24, FValueWidth}));
  DViewAbout->SetRowCount(ViewRowCount());
  DViewAbout->DeselectAll();
  DViewAbout->DataChanged();
  DViewAbout->ScrollTo(0, 0);
}

int32_t TfAbout::ViewRowCount() const {
  return FViewInfo == 0 ? UsedValueCount() : StatisticsRowCount;
}

std::u16string TfAbout::CellText(int32_t Column, int32_t Row) const {
  // Cells outside the current view give empty text.
  if (Row < 0 || Row >= ViewRowCount() || Column < 0 || Column > 1) return {};
  if (FViewInfo == 0) {
    const TProjectInfoName name = UsedValues[size_t(Row)];
    return Column == 0 ? TranslateText(KeyToCaption(ProjectInfoKeys[name])) : GetProjectInfo(name);
  }
  // Fetched anew for each cell, so the values follow the statistics at the time of painting.
  const std::vector<TStatisticsRow> rows = StatisticsRows();
  if (size_t(Row) >= rows.size()) return {};
  return Column == 0 ? rows[size_t(Row)].Name : rows[size_t(Row)].Value;
}

void TfAbout::StepType(int32_t Delta) {
  // Wraps within 0..14 both ways: 0 with Delta -1 gives 14.
  Typ = ((Typ + Delta) % 15 + 15) % 15;
}

void TfAbout::Timer1Timer() {
  // FMouse stays at -1 until the mouse has moved over the picture.
  if (FMouse.x() >= 0) {
    // A particle loses 10 of its size each frame, so it lives at most 27 frames, a little over a
    // second at 25 frames a second.
    std::uniform_int_distribution<int32_t> size(160, 270);
    std::uniform_int_distribution<uint32_t> color(0, 0xFFFFFF);
    Particles.push_back({FMouse.x(), FMouse.y(), size(FRandom), TColor(color(FRandom))});
  }
  ImageAbout->Invalidate();
  const int64_t frequency = TimerClock().Frequency();
  // TimerNow and the frequency are both in clock ticks, so this holds once per second of clock
  // time.
  if (GraphicsState.TimerNow - FLastSysInfo >= frequency) {
    FLastSysInfo = GraphicsState.TimerNow;
    if (TfSysInfo* w = SysInfoWindow(); w && w->isVisible()) {
      FillDynamicInfo(SysInfo);
      UpdateSysInfo(SysInfo);
    }
  }
}

void TfAbout::FillImage(TDImage& Sender) {
  // The bitmap holds the picture's device pixels: whatever is drawn keeps its
  // logical size, and text its sharpness, at any device pixel ratio.
  TDBitmap& b = Sender.Bitmap();
  const TPixelScale& s = Sender.PixelScale();
  const int32_t w = b.Width(), h = b.Height();
  if (w <= 0 || h <= 0) return;
  // Seconds since the timer's clock started, which enabling the timer on show restarts.
  const double t = double(Timer1->Clock) / double(TimerClock().Frequency());
  static const TColor Colors[4] = {0xFF6020, 0x20A0FF, 0x60FF60, 0xC000C0};
  // The last argument grows by 16 per second, scaled by the pixel ratio; fmod keeps it below 2^30.
  b.GenerateRGB(Typ, Colors, nullptr, ef16, int32_t(std::fmod(16 * t * s.Ratio, 1 << 30)));

  const int32_t strength = AboutPictureStrength(t);
  // Reset makes the pattern advance once per dark phase, not on each of that phase's frames.
  if (strength == 0) {
    if (!Reset) StepType(1);
    Reset = true;
  } else {
    Reset = false;
    if (const TDBitmap* picture = DevicePicture(s)) {
      b.Bmp((w - picture->Width()) / 2, (h - picture->Height()) / 2, *picture, TEffect(strength));
    }
  }

  // Particles fall 2 logical pixels per frame and drift right by 0 or 1 device pixel at random.
  const int32_t fall = s.Edge(2);
  for (TParticle& p : Particles) {
    p.Y += fall;
    p.X += int32_t(FRandom() & 1);
    p.Size -= 10;
  }
  // A particle goes when it has shrunk to nothing or fallen below the bitmap.
  std::erase_if(Particles, [h](const TParticle& P) { return P.Size <= 0 || P.Y >= h; });
  // Radius Size / 24 in logical pixels: 270 gives 11, 160 gives 6.
  for (const TParticle& p : Particles) Disc(b, p.X, p.Y, s.Edge(p.Size / 24), p.Color);

  const int32_t lw = s.Logical(w), lh = s.Logical(h);
  // The product name shows for the first 200 timer events, 8 seconds at 25 a second.
  if (Timer1->TimerCount < 200) {
    TBitmapPainter canvas(b, s.Ratio);
    canvas.setFont(TitleFont(24));
    DrawOutlinedText(canvas, QRect(16, 16, lw - 32, lh - 32), GetProjectInfo(piProductName),
                     clWhite, clBlack, clSilver, taCenter, tlCenter);
  }
  // Rect and thickness come from logical insets through the pixel scale, so the frame keeps its
  // size on scaled screens.
  const auto border = [&](int32_t Inset, TColor C, TEffect Effect) {
    const TRect r = s.Rect(Inset, Inset, lw - 1 - Inset, lh - 1 - Inset);
    b.Border(r.Left, r.Top, r.Right, r.Bottom, C, C, s.Thickness(Inset), Effect);
  };
  border(2, clWhite, ef04);
  border(1, clWhite, ef08);
  border(0, clWhite, ef12);
  if (Sender.hasFocus()) border(0, clHighlight, ef16);
}

const TDBitmap* TfAbout::DevicePicture(const TPixelScale& Scale) {
  if (BmpAbout.Empty()) return nullptr;
  // At ratio 1 the picture is used as loaded; otherwise a scaled copy is rebuilt only when its
  // device size no longer matches.
  if (Scale.Ratio == 1) return &BmpAbout;
  const int32_t w = Scale.Edge(BmpAbout.Width()), h = Scale.Edge(BmpAbout.Height());
  if (FDevicePicture.Width() != w || FDevicePicture.Height() != h)
    FDevicePicture.Resize(w, h, nullptr, &BmpAbout);
  return &FDevicePicture;
}

bool TfAbout::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched != ImageAbout) return TDForm::eventFilter(Watched, Event);
  switch (Event->type()) {
  case QEvent::MouseMove: {
    auto* m = static_cast<QMouseEvent*>(Event);
    const double ratio = ImageAbout->PixelScale().Ratio;
    // Kept in device pixels, the bitmap's coordinates, where Timer1Timer places particles.
    FMouse = (m->position() * ratio).toPoint();
    if (FDragging) move(FDragWindow + (m->globalPosition().toPoint() - FDragStart));
    break;
  }
  case QEvent::MouseButtonPress: {
    auto* m = static_cast<QMouseEvent*>(Event);
    if (m->button() == Qt::LeftButton) StepType(1);
    if (m->button() == Qt::RightButton) StepType(-1);
    ImageAbout->Invalidate();
    // The window follows the mouse: moved by the window system where it
    // can, else here.
    QWindow* handle = windowHandle();
    // When the window system cannot start the move, MouseMove drags the window from the mouse and
    // window positions stored here.
    if (!handle || !handle->startSystemMove()) {
      FDragging = true;
      FDragStart = m->globalPosition().toPoint();
      FDragWindow = pos();
    }
    break;
  }
  case QEvent::MouseButtonRelease:
    FDragging = false;
    break;
  default:
    break;
  }
  // False lets the image get the events as well.
  return false;
}

void TfAbout::showEvent(QShowEvent* Event) {
  // Never smaller than its contents need, whatever size was stored.
  const QSize need = FittingSize();
  // A stored size may be smaller than the contents need; the window then grows and the columns are
  // recomputed.
  if (width() < need.width() || height() < need.height()) {
    resize(size().expandedTo(need));
    SetViewInfo(FViewInfo);
  }
  TDForm::showEvent(Event);
  // Enabling restarts the event count and the animation clock.
  Timer1->SetEnabled(true);
}

void TfAbout::hideEvent(QHideEvent* Event) {
  Timer1->SetEnabled(false);
  TDForm::hideEvent(Event);
}

void TfAbout::ButtonSysInfoClick() {
  FillDynamicInfo(SysInfo);
  DisplaySysInfo(SysInfo, this);
}

void TfAbout::ButtonMemoryStatusClick() {
  auto* w = new TfMemStatus(this);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->Center();
  w->show();
}

std::u16string AboutFileName() {
  const std::u16string logo = FirstExisting(Folders.GraphicsDir + u"Logo.");
  // Without a logo, the program's internal name is tried with the same extensions.
  return logo.empty() ? FirstExisting(Folders.GraphicsDir + GetProjectInfo(piInternalName) + u".")
                      : logo;
}

void ShowAbout(QWidget* Owner, bool Modal) {
  const std::u16string file = AboutFileName();
  // Modal only when no About window is showing; a visible modeless one is raised instead. An
  // existing hidden window is reused and, owned by the unique_ptr, deleted on return.
  if (Modal && !(TheAbout && TheAbout->isVisible())) {
    // Modal: owned here around exec.
    const std::unique_ptr<TfAbout> modal(TheAbout ? TheAbout.data() : new TfAbout(Owner));
    TheAbout = modal.get();
    modal->LoadFile(file);
    modal->exec();
    return;
  }
  // Modeless: deleted when closed, known through TheAbout.
  if (!TheAbout) TheAbout = new TfAbout(Owner);
  TfAbout* about = TheAbout;
  about->LoadFile(file);
  about->setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // Deleted when closed; TheAbout then turns null and the next call creates a new window.
  about->setAttribute(Qt::WA_DeleteOnClose);
  about->show();
  about->raise();
  about->activateWindow();
}

TfAbout* AboutWindow() {
  return TheAbout;
}

} // namespace lentiva
