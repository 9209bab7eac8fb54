/*
 * Implements the base window behind every form. A form keeps a background bitmap that
 * UpdateBackground rebuilds when the size, colour or mode changes. paintEvent blits that bitmap
 * and calls OnPaint before or after it, depending on the mode. The file also tracks window
 * placement for full screen, keeps forms inside the work area, centres them over the active form,
 * and installs the shared timer application once. The "Form" texture is looked up the first time a
 * gradient background needs it and is then shared by all forms.
 */
#include "components/uDForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <memory>

#include "components/uDButton.h"
#include "components/uDTimer.h"
#include "components/uDWinControl.h"
#include "components/uScreen.h"
#include "framework/uFiles.h"
#include "framework/uLog.h"
#include "framework/uProjectInfo.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

const char16_t* const BackgroundNames[6] = {u"baNone",     u"baUser",   u"baStandard",
                                            u"baGradient", u"baOpenGL", u"baOpenGLBitmap"};

QWidget* MainForm = nullptr;

namespace {

class TQtTimerApplication : public TTimerApplication {
public:
  // Connects application activation changes to ApplicationActivated, so the timers follow the
  // application's focus.
  TQtTimerApplication() {
    QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, qApp,
        [](Qt::ApplicationState S) { ApplicationActivated(S == Qt::ApplicationActive); });
  }
  void SetIdleHandler(TIdleHandler Handler) override {
    if (FId) RemoveIdleHandler(FId);
    // A new handler replaces the previous one; an id of 0 means none is installed.
    FId = Handler ? AddIdleHandler(std::move(Handler)) : 0;
  }
  bool Active() const override {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
  }

private:
  int32_t FId = 0;
};

// The window texture: loaded once per run and shared by every form.
const TDBitmap* Texture() {
  // The lambda runs only once. The first extension whose file loads into a non-empty bitmap wins,
  // and when none does, null is kept and the files are not tried again.
  static std::unique_ptr<TDBitmap> texture = [] {
    for (const char16_t* ext : {u"png", u"gif", u"jpg", u"jpeg", u"ico"}) {
      const std::u16string name = GraphicsDir + u"Form." + ext;
      if (!FileExistsEx(name)) continue;
      auto b = std::make_unique<TDBitmap>();
      if (b->LoadFromFile(name) && !b->Empty()) return b;
    }
    return std::unique_ptr<TDBitmap>();
  }();
  return texture.get();
}

bool Is3D(TBackground B) {
  return B == baOpenGL || B == baOpenGLBitmap;
}

// Whether a 3-D rendering context can be had on this display.
bool OpenGLAvailable() {
  // A throwaway context is created only to test whether creation succeeds.
  QOpenGLContext context;
  return context.create();
}

} // namespace

void InstallTimerApplication() {
  // The static pointer makes every later call a no-op.
  static TQtTimerApplication* app = nullptr;
  if (app) return;
  app = new TQtTimerApplication;
  SetTimerApplication(app);
}

TDForm::TDForm(const std::u16string& Name, QWidget* Parent)
    : QDialog(Parent), FName(Name), FColor(WindowOptions.BackgroundColor), FLastColor(FColor) {
  InstallTimerApplication();
  setObjectName(ToQString(Name));
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f = QApplication::font("QMessageBox");
  f.setPixelSize(11);
  setFont(f);
  LoadIcon();
}

TDForm::~TDForm() {
  // A form destroyed while full screen with mode changing on gives the start screen mode back.
  if (FFullScreen && FChangeMode) RestoreStartMode();
  if (MainForm == this) MainForm = nullptr;
}

void TDForm::LoadIcon() {
  std::u16string name = FName;
  // The leading "f" is dropped, so "fMsgDlg" looks for "MsgDlg.ico" and "fMain" uses the project's
  // internal name.
  if (!name.empty() && name[0] == u'f') name.erase(0, 1);
  if (name == u"Main") name = GetProjectInfo(piInternalName);
  const std::u16string file = GraphicsDir + name + u".ico";
  if (!name.empty() && FileExistsEx(file)) setWindowIcon(QIcon(ToQString(file)));
}

void TDForm::SetCaption(const std::u16string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  setWindowTitle(ToQString(Value));
}

void TDForm::SetColor(TColor Value) {
  if (FColor == Value) return;
  FColor = Value;
  update();
}

void TDForm::UpdateBackground(bool Force) {
  // With no background, or a working 3-D context drawing the background, no bitmap is kept.
  if (FBackground == baNone || (FBackground == baOpenGL && FHasGLContext)) {
    FBitmapB.FreeImage();
    return;
  }
  // A bitmap of the same size and colour is reused unless Force is set.
  if (!Force && FBitmapB.Width() == width() && FBitmapB.Height() == height() &&
      FColor == FLastColor)
    return;
  FBitmapB.FreeImage(); // a new size or colour starts from a fresh fill
  FBitmapB.SetSize(width(), height(), FColor);
  FBitmapB.SetFullRect();
  FBitmapB.ChangeRB = FBackground == baOpenGLBitmap;
  FLastColor = FColor;
  // Only baGradient with the texture option gets the gradient and texture; every other mode keeps
  // the plain fill in FColor.
  if (FBackground == baGradient && !FBitmapB.Empty() && WindowOptions.BackgroundTexture) {
    DiagonalGradient(FBitmapB, 0, 0, width() - 1, height() - 1, LighterColor(FColor),
                     DarkerColor(FColor));
    if (const TDBitmap* t = Texture()) FBitmapB.Texture(*t, ef04);
  }
}

void TDForm::SetBackground(TBackground Value) {
  if (FBackground == Value) return;
  // When no 3-D context can be created, the change is logged and the form falls back to
  // baStandard.
  if (Is3D(Value)) {
    FHasGLContext = OpenGLAvailable();
    if (!FHasGLContext) {
      LogAdd(u"No 3-D rendering context for " + FName + u", using the standard background.",
             mlWarning);
      Value = baStandard;
    }
  }
  FBackground = Value;
  UpdateBackground(true);
  update();
}

void TDForm::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // In baUser and baOpenGLBitmap, OnPaint runs first so it can draw into the background bitmap
  // before that is copied to the window; other modes paint over the copied background.
  const bool userFirst = FBackground == baUser || FBackground == baOpenGLBitmap;
  if (userFirst && OnPaint) OnPaint(*this, p);
  if (FBackground != baNone) {
    UpdateBackground(false);
    if (!FBitmapB.Empty()) DrawToDC(p, FBitmapB, 0, 0);
  }
  if (!userFirst && OnPaint) OnPaint(*this, p);
}

void TDForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // A hidden or zero-sized form keeps its old bitmap until it can be sized.
  if (!isVisible() || width() == 0 || height() == 0) return;
  UpdateBackground(false);
  update();
}

void TDForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (!FFullScreen) KeepInWorkArea();
}

void TDForm::changeEvent(QEvent* Event) {
  // A palette change rebuilds the background unless the user draws it.
  if (Event->type() == QEvent::PaletteChange && FBackground != baUser &&
      FBackground != baOpenGLBitmap)
    UpdateBackground(true);
  QDialog::changeEvent(Event);
}

void TDForm::keyPressEvent(QKeyEvent* Event) {
  // Escape with no modifier clicks the first visible, enabled cancel button found; without one,
  // the dialog's default handling runs.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
    // Escape presses the form's cancel button, where it has one.
    for (TDButton* b : findChildren<TDButton*>())
      if (b->Cancel() && b->isVisible() && b->isEnabled()) {
        b->click();
        Event->accept();
        return;
      }
  }
  QDialog::keyPressEvent(Event);
}

void TDForm::StoreWindow() {
  FWindowFlags = windowFlags();
  FWindowPlacement = saveGeometry();
  // RestoreWindow only acts after a placement was actually saved.
  FStoreWindow = !FWindowPlacement.isEmpty();
}

void TDForm::RestoreWindow() {
  if (!FStoreWindow) return;
  const bool visible = isVisible();
  // Changing window flags hides a widget in Qt, so a visible form is shown again.
  setWindowFlags(FWindowFlags);
  restoreGeometry(FWindowPlacement);
  if (visible) show();
  FStoreWindow = false;
}

void TDForm::KeepInWorkArea() {
  QScreen* s = screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  QRect r = frameGeometry();
  // Right and bottom are fixed first, then left and top, so a form larger than the area keeps its
  // top-left corner visible. A 1200-wide form at x 100 on a 1024-wide area moves to left -176,
  // then to 0.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  if (r.topLeft() != frameGeometry().topLeft()) move(r.topLeft());
}

QWidget* ActiveForm() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return MainForm;
}

QPoint TDForm::CenterPoint() const {
  const QSize size = frameGeometry().size();
  const QWidget* over = ActiveForm();
  // Centres over another visible form. Over (100, 100) sized 400 x 300, a 200 x 100 form goes to
  // (200, 200).
  if (over && over != this && over->isVisible()) {
    const QRect o = over->frameGeometry();
    return QPoint(o.left() + (o.width() - size.width()) / 2,
                  o.top() + (o.height() - size.height()) / 2);
  }
  const QScreen* s = screen();
  // With no screen, the area is the form's own size, which gives (0, 0).
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, size.width(), size.height());
  return QPoint(area.left() + (area.width() - size.width()) / 2,
                area.top() + (area.height() - size.height()) / 2);
}

void TDForm::Center() {
  move(CenterPoint());
}

void TDForm::SetVisible(bool Value) {
  if (Value)
    show();
  else
    hide();
}

void TDForm::ChangeVisible() {
  SetVisible(!isVisible());
}

void TDForm::AlignControl(QWidget*, Qt::Edges) {}

void TDForm::AlignControlRight(QWidget* C) {
  // Stretches the control to 8 pixels short of the right edge; at x 10 on a 400-wide form it gets
  // width 382.
  C->resize(width() - C->x() - 8, C->height());
}

void TDForm::AlignControlBottom(QWidget* C, bool KeepSize) {
  // KeepSize moves the control to sit 8 pixels above the bottom; otherwise its height is stretched
  // to reach that point.
  if (KeepSize)
    C->move(C->x(), height() - C->height() - 8);
  else
    C->resize(C->width(), height() - C->y() - 8);
}

void TDForm::AlignControlRightTop(QWidget* C) {
  AlignControlRight(C);
}

void TDForm::SetFullScreen(bool Value) {
  if (FFullScreen == Value) return;
  FFullScreen = Value;
  if (Value) {
    StoreWindow();
    // The current screen size, depth and refresh rate are passed as both the only mode and the
    // current one.
    if (FChangeMode) {
      QScreen* s = screen();
      if (s) {
        const TScreenMode cur{uint32_t(s->size().width()), uint32_t(s->size().height()),
                              uint32_t(s->depth()), uint32_t(s->refreshRate())};
        ReadScreenModes({cur}, cur);
      }
    }
    showFullScreen();
  } else {
    // The screen mode goes back before the window leaves full screen, and then the stored
    // placement is applied.
    if (FChangeMode) RestoreStartMode();
    showNormal();
    RestoreWindow();
  }
  // The background then follows the new window size.
  UpdateBackground(false);
}

void TDForm::SetChangeMode(bool Value) {
  if (FChangeMode == Value) return;
  FChangeMode = Value;
  // Turning mode changing off while full screen gives the start mode back at once.
  if (FFullScreen && !Value) RestoreStartMode();
}

bool FormVisible(const QWidget* Form) {
  return Form && Form->isVisible();
}

void ShowOrActivateForm(QWidget* Form) {
  if (!Form) return;
  // A hidden form is shown; a visible one is raised and activated instead.
  if (!Form->isVisible()) {
    Form->show();
  } else {
    Form->raise();
    Form->activateWindow();
  }
}

} // namespace lentiva
