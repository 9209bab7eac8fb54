/*
 * Implements the base window. Each form installs the shared timer application and the hint
 * refresh, uses the message-box font fixed at 11 pixels and takes its icon from the graphics
 * folder. Its background is painted from a cached bitmap, FBitmapB, which UpdateBackground
 * rebuilds when the size or colour changes. The 3-D backgrounds hand painting to a child OpenGL
 * widget, TGLView, which builds font display lists when it initialises. Each frame it either
 * clears to the form colour or uploads the bitmap as a texture, then calls the form's OnPaintGL
 * and OnPaint hooks. SetBackground falls back to the standard background when no usable context
 * exists, and placement helpers store, restore, centre and clamp the window and switch full
 * screen.
 */
#include "controls/uDForm.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QOpenGLContext>
#include <QOpenGLFunctions_2_0>
#include <QOpenGLVersionFunctionsFactory>
#include <QOpenGLWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>
#include <memory>
#include <vector>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDWinControl.h"
#include "controls/uTranslateForm.h"
#include "framework/uFiles.h"
#include "graphics/uDTimer.h"
#include "graphics/uScreen.h"
#include "toolkit/uAppEvents.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uLogger.h"
#include "util/uVersionInfo.h"

namespace lentiva {

// Indexed by TBackground, so the order must follow the enum from baNone to baOpenGLBitmap.
const char16_t* const BackgroundNames[6] = {u"baNone",     u"baUser",   u"baStandard",
                                            u"baGradient", u"baOpenGL", u"baOpenGLBitmap"};

namespace {

// Connects the event timers to Qt: activation changes go to ApplicationActivated, and the idle
// handler is registered through AddIdleHandler, one at a time.
class TQtTimerApplication : public TTimerApplication {
public:
  TQtTimerApplication() {
    QObject::connect(
        qApp, &QGuiApplication::applicationStateChanged, qApp,
        [](Qt::ApplicationState S) { ApplicationActivated(S == Qt::ApplicationActive); });
  }
  void SetIdleHandler(TIdleHandler Handler) override {
    // A new handler first removes the old registration; a null handler leaves FId at 0, meaning
    // none is installed.
    if (FId) RemoveIdleHandler(FId);
    FId = Handler ? AddIdleHandler(std::move(Handler)) : 0;
  }
  bool Active() const override {
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
  }

private:
  // Registration id from AddIdleHandler; 0 while no handler is installed.
  int32_t FId = 0;
};

// The window texture: loaded once per run and shared by every form.
const TDBitmap* Texture() {
  // The lambda runs once, on the first call; the extensions are tried in order and the first file
  // that loads non-empty wins, else the pointer stays null and callers skip the texture.
  static std::unique_ptr<TDBitmap> texture = [] {
    for (const char16_t* ext : {u"png", u"gif", u"jpg", u"jpeg", u"ico"}) {
      const std::u16string name = Folders.GraphicsDir + u"Form." + ext;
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

// The fixed-function calls of the 3-D modes; null where the context has none
// (OpenGL ES, core profiles).
QOpenGLFunctions_2_0* GL(QOpenGLContext* Context) {
  return Context ? QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_0>(Context) : nullptr;
}

// The projection of the 3-D modes: a perspective of 60 degrees vertically,
// near plane 0.1 and far plane 100000, over the whole client area.
void SetProjection(QOpenGLFunctions_2_0& F, int Width, int Height) {
  F.glMatrixMode(GL_PROJECTION);
  F.glLoadIdentity();
  // A zero width or height would divide by zero in right, so the projection is then left as the
  // identity.
  if (Width > 0 && Height > 0) {
    const double zNear = 0.1, zFar = 100000;
    // top is zNear times tan 30 degrees, half the 60-degree field; for 800x600, top is about
    // 0.0577 and right about 0.0770.
    const double top = zNear * std::tan(M_PI / 6), right = top * Width / Height;
    F.glFrustum(-right, right, -top, top, zNear, zFar);
  }
  F.glMatrixMode(GL_MODELVIEW);
  F.glViewport(0, 0, Width, Height);
}

// Display lists for the characters 0..255 of Font as bitmaps; the first list.
uint32_t BuildFontLists(QOpenGLFunctions_2_0& F, const QFont& Font) {
  // Returns 0 when no 256 consecutive list names can be had, which callers and FontBase treat as
  // no lists.
  const uint32_t base = F.glGenLists(256);
  if (base == 0) return 0;
  const QFontMetrics fm(Font);
  // At least one row, so degenerate metrics still give a valid image.
  const int h = std::max(fm.height(), 1);
  // Byte-aligned, tightly packed rows with the most significant bit first, matching the packing
  // below.
  F.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  F.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  F.glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
  for (int c = 0; c < 256; ++c) {
    const QString ch{QChar(char16_t(c))};
    const int advance = fm.horizontalAdvance(ch), w = std::max(advance, 1);
    QImage glyph(w, h, QImage::Format_Grayscale8);
    glyph.fill(0);
    // Characters below 32 stay blank but still get a list carrying their advance.
    if (c >= 32) {
      QPainter p(&glyph);
      p.setFont(Font);
      p.setPen(Qt::white);
      p.drawText(0, fm.ascent(), ch);
    }
    // One bit a pixel, leftmost first, the bottom row first.
    const int rowBytes = (w + 7) / 8;
    // rowBytes rounds the width up to whole bytes: a 10-pixel glyph takes 2 bytes a row.
    std::vector<uint8_t> bits(size_t(rowBytes) * h);
    for (int y = 0; y < h; ++y) {
      // Image rows are read bottom first, because glBitmap takes its rows from the bottom up.
      const uchar* src = glyph.constScanLine(h - 1 - y);
      // A pixel of grey 128 or more sets its bit; bit 7 of each byte is the leftmost of its eight
      // pixels.
      for (int x = 0; x < w; ++x)
        if (src[x] >= 128) bits[size_t(y) * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
    F.glNewList(base + c, GL_COMPILE);
    // The y origin is the descent, so the glyph's baseline sits at the raster position, and the
    // raster moves on by the glyph's advance.
    F.glBitmap(w, h, 0, GLfloat(fm.descent()), GLfloat(advance), 0, bits.data());
    F.glEndList();
  }
  // Puts the default unpack alignment of 4 back for later uploads.
  F.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  return base;
}

// What a painter on the OpenGL widget leaves bound would take over the
// fixed-function drawing of the 3-D modes.
void ResetState(QOpenGLFunctions_2_0& F, int Width, int Height) {
  // A program, bound buffers or pixel-store offsets left by the painter would redirect the
  // fixed-function drawing and the texture uploads that follow.
  F.glUseProgram(0);
  F.glBindBuffer(GL_ARRAY_BUFFER, 0);
  F.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  F.glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
  for (GLenum skip : {GL_UNPACK_SKIP_ROWS, GL_UNPACK_SKIP_PIXELS, GL_UNPACK_ROW_LENGTH})
    F.glPixelStorei(skip, 0);
  F.glActiveTexture(GL_TEXTURE0);
  // The first eight generic attribute arrays are switched off.
  for (GLuint i = 0; i < 8; ++i) F.glDisableVertexAttribArray(i);
  F.glDisable(GL_SCISSOR_TEST);
  F.glDisable(GL_BLEND);
  F.glViewport(0, 0, Width, Height);
}

// Draws the bitmap over the whole viewport as a texture, everything that
// could change its pixels switched off.
void DrawBitmapTexture(QOpenGLFunctions_2_0& F, const TDBitmap& B, GLuint& Texture) {
  F.glClear(GL_DEPTH_BUFFER_BIT);
  for (GLenum cap : {GL_ALPHA_TEST, GL_BLEND, GL_DEPTH_TEST, GL_DITHER, GL_FOG, GL_LIGHTING,
                     GL_COLOR_LOGIC_OP, GL_STENCIL_TEST, GL_TEXTURE_1D, GL_TEXTURE_3D})
    F.glDisable(cap);
  F.glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE, GL_DEPTH_SCALE})
    F.glPixelTransferf(scale, 1);
  for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS, GL_DEPTH_BIAS})
    F.glPixelTransferf(bias, 0);
  // The pixel state is reset even for an empty bitmap; nothing is drawn then.
  if (B.Empty()) return;
  // The texture name is created on first use and kept in the caller's variable
  // (TGLView::FTexture), so later frames reuse it.
  if (Texture == 0) F.glGenTextures(1, &Texture);
  F.glBindTexture(GL_TEXTURE_2D, Texture);
  // Nearest filtering keeps texels unblended, and clamping stops the edges sampling the opposite
  // side.
  F.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  F.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  F.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  F.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  F.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // The row length in pixels is ByteX over the 4 bytes of a pixel, so rows are stepped by the
  // bitmap's stride rather than by Width.
  F.glPixelStorei(GL_UNPACK_ROW_LENGTH, B.ByteX() / 4);
  // The block starts with the bottom row, where OpenGL starts too. The
  // fourth byte of the pixels is no alpha: the window is drawn opaque.
  F.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB8, B.Width(), B.Height(), 0,
                 B.ChangeRB ? GL_RGBA : GL_BGRA, GL_UNSIGNED_BYTE, B.GLData());
  F.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  // GL_REPLACE with a white colour takes the texels unchanged.
  F.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  F.glColor4f(1, 1, 1, 1);
  F.glEnable(GL_TEXTURE_2D);
  // Both matrices are pushed and set to identity, so corners at -1..1 cover exactly the viewport;
  // popping them afterwards keeps the perspective of SetProjection.
  F.glMatrixMode(GL_PROJECTION);
  F.glPushMatrix();
  F.glLoadIdentity();
  F.glMatrixMode(GL_MODELVIEW);
  F.glPushMatrix();
  F.glLoadIdentity();
  F.glBegin(GL_QUADS);
  // Texture coordinates (0,0)..(1,1) map to clip space (-1,-1)..(1,1); corner {1,0} gives vertex
  // (1,-1), the bottom right, matching the bottom-up rows.
  const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (const auto& c : corners) {
    F.glTexCoord2f(c[0], c[1]);
    F.glVertex2f(2 * c[0] - 1, 2 * c[1] - 1);
  }
  F.glEnd();
  F.glPopMatrix();
  F.glMatrixMode(GL_PROJECTION);
  F.glPopMatrix();
  F.glMatrixMode(GL_MODELVIEW);
  F.glDisable(GL_TEXTURE_2D);
  F.glBindTexture(GL_TEXTURE_2D, 0);
}

bool ProbeOpenGL() {
  // A hidden widget renders into its own framebuffer: where that works and
  // offers the fixed-function calls, the form's OpenGL widget works too.
  QOpenGLWidget probe;
  probe.resize(1, 1);
  // A null grab or a missing context means the hidden widget could not render at all.
  if (probe.grabFramebuffer().isNull() || !probe.context()) return false;
  // The context must be current for the function table to be resolved.
  probe.makeCurrent();
  const bool fixedFunctions = GL(probe.context()) != nullptr;
  probe.doneCurrent();
  return fixedFunctions;
}

} // namespace

// Only the two 3-D modes depend on HaveContext: baOpenGL without a context gives baStandard, while
// baGradient stays baGradient either way.
TBackground UsableBackground(TBackground Requested, bool HaveContext) {
  return Is3D(Requested) && !HaveContext ? baStandard : Requested;
}

bool OpenGLAvailable() {
  // The probe runs once, on the first call, and its answer is kept for the rest of the run.
  static const bool available = ProbeOpenGL();
  return available;
}

// Draws the 3-D modes. It lies under the form's controls and passes the
// mouse on to the form.
class TDForm::TGLView : public QOpenGLWidget {
public:
  // Sized to the form here; the form's resizeEvent keeps the geometry in step afterwards. No
  // focus, so keys still reach the form.
  explicit TGLView(TDForm& Form) : QOpenGLWidget(&Form), FForm(Form) {
    setFocusPolicy(Qt::NoFocus);
    setGeometry(Form.rect());
    lower();
    show();
  }
  // GL objects can only be deleted with their context current, and without a context none were
  // made. FontBase is cleared so the form keeps no dead list names.
  ~TGLView() override {
    if (!context()) return;
    makeCurrent();
    if (QOpenGLFunctions_2_0* f = GL(context())) {
      if (FTexture) f->glDeleteTextures(1, &FTexture);
      if (FForm.FontBase) f->glDeleteLists(FForm.FontBase, 256);
    }
    FForm.FontBase = 0;
    doneCurrent();
  }
  void Resize() {
    // Uses device pixels: a 400-pixel-wide widget at ratio 1.5 gets a 600-pixel viewport.
    if (QOpenGLFunctions_2_0* f = GL(context()))
      SetProjection(*f, int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
  }

protected:
  void initializeGL() override {
    // Each time a context is initialised, the lists are built from the form's font and their base
    // is stored in the form's FontBase.
    if (QOpenGLFunctions_2_0* f = GL(context())) FForm.FontBase = BuildFontLists(*f, FForm.font());
  }
  void resizeGL(int, int) override { Resize(); }
  void paintGL() override {
    QOpenGLFunctions_2_0* f = GL(context());
    if (!f) return;
    // In baOpenGLBitmap, OnPaint runs first and draws into BackBitmap, and the bitmap then covers
    // the whole frame.
    const bool bitmap = FForm.FBackground == baOpenGLBitmap;
    if (bitmap) PaintOver(); // draws into BackBitmap
    // The painter may leave programs, buffers and blending bound, so the fixed-function state is
    // reset after it and before any GL drawing.
    ResetState(*f, int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    if (bitmap) {
      // Without Force, the bitmap is rebuilt only when its size or colour is out of date.
      FForm.UpdateBackground(false);
      DrawBitmapTexture(*f, FForm.FBitmapB, FTexture);
      return;
    }
    // TColor keeps red in the low byte, green next and blue third; 0x00FF8000 clears to red 0,
    // green about 0.502 and blue 1.
    const TColor c = ColorToRGB(FForm.FColor);
    f->glClearColor(GLfloat(c & 0xFF) / 255, GLfloat(c >> 8 & 0xFF) / 255,
                    GLfloat(c >> 16 & 0xFF) / 255, 1);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The scene hook sees the cleared buffer, and OnPaint then draws over it with a painter.
    if (FForm.OnPaintGL) FForm.OnPaintGL(FForm);
    PaintOver();
  }

private:
  TDForm& FForm;
  // Texture name of the bitmap mode, created by DrawBitmapTexture and deleted with the view.
  GLuint FTexture = 0;

  void PaintOver() {
    if (!FForm.OnPaint) return;
    QPainter p(this);
    FForm.OnPaint(FForm, p);
  }
};

// The static pointer makes this run once; the object stays registered for the rest of the run.
void InstallTimerApplication() {
  static TQtTimerApplication* app = nullptr;
  if (app) return;
  app = new TQtTimerApplication;
  SetTimerApplication(app);
}

// FLastColor starts equal to FColor, so the first UpdateBackground compares against the initial
// colour.
TDForm::TDForm(const std::u16string& Name, QWidget* Parent)
    : QDialog(Parent), FName(Name), FColor(Controls.WindowOptions.BackgroundColor),
      FLastColor(FColor) {
  InstallTimerApplication();
  InstallHintRefresh();
  setObjectName(ToQString(Name));
  // The form paints its whole area itself, so Qt does not erase it first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  QFont f = QApplication::font("QMessageBox");
  // The message-box font is used, but its size is fixed in pixels rather than points.
  f.setPixelSize(11);
  setFont(f);
  LoadIcon();
}

TDForm::~TDForm() {
  delete FGLView; // its lists and texture go while the form still stands
  // A full-screen form that changed the screen mode puts the start mode back when destroyed.
  if (FFullScreen && FChangeMode) RestoreStartMode();
  // Clears the global main-form pointer, so ActiveForm cannot return a destroyed form.
  if (Controls.MainForm == this) Controls.MainForm = nullptr;
}

void TDForm::LoadIcon() {
  std::u16string name = FName;
  // Form names drop a leading f: fMsgDlg looks for MsgDlg.ico, and fMain uses the project's
  // internal name instead of Main.
  if (!name.empty() && name[0] == u'f') name.erase(0, 1);
  if (name == u"Main") name = GetProjectInfo(piInternalName);
  const std::u16string file = Folders.GraphicsDir + name + u".ico";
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
  // These modes have no bitmap background (baNone paints none, baOpenGL clears to a colour), so
  // the bitmap is freed.
  if (FBackground == baNone || FBackground == baOpenGL) {
    FBitmapB.FreeImage();
    return;
  }
  // Without Force, a bitmap of the current size and colour is kept as it is, along with whatever
  // user drawing it holds.
  if (!Force && FBitmapB.Width() == width() && FBitmapB.Height() == height() &&
      FColor == FLastColor)
    return;
  FBitmapB.FreeImage(); // a new size or colour starts from a fresh fill
  // Before the fill, so that the fill takes the pixel order too.
  FBitmapB.ChangeRB = FBackground == baOpenGLBitmap;
  FBitmapB.SetSize(width(), height(), FColor);
  FBitmapB.SetFullRect();
  FLastColor = FColor;
  // The gradient runs corner to corner from a lighter to a darker shade of the colour, and the
  // shared texture is laid over it with ef04 when one loaded; with the option off it stays a plain
  // fill.
  if (FBackground == baGradient && !FBitmapB.Empty() && Controls.WindowOptions.BackgroundTexture) {
    DiagonalGradient(FBitmapB, 0, 0, width() - 1, height() - 1, LighterColor(FColor),
                     DarkerColor(FColor));
    if (const TDBitmap* t = Texture()) FBitmapB.Texture(*t, ef04);
  }
}

QOpenGLContext* TDForm::RC() const {
  return FGLView ? FGLView->context() : nullptr;
}

void TDForm::ResizeScene() {
  // Needs a created context; resizeGL also sets the projection whenever the widget itself is
  // resized.
  if (!FGLView || !FGLView->context()) return;
  FGLView->makeCurrent();
  FGLView->Resize();
  FGLView->doneCurrent();
}

void TDForm::SetBackground(TBackground Value) {
  if (FBackground == Value) return;
  // A 3-D request is first reduced to what the probe allows; if that equals the current mode,
  // nothing changes.
  if (Is3D(Value)) {
    const TBackground usable = UsableBackground(Value, Controls.OpenGLProbe());
    if (usable != Value)
      LogAdd(u"No 3-D rendering context for " + FName + u", using the standard background.",
             mlWarning);
    Value = usable;
    if (FBackground == Value) return;
  }
  // Leaving the 3-D modes frees the GL view together with its texture and font lists.
  if (!Is3D(Value)) {
    delete FGLView;
    FGLView = nullptr;
  }
  FBackground = Value;
  // The bitmap is rebuilt (Force) before the GL view is created, so its first paint in
  // baOpenGLBitmap finds it ready.
  UpdateBackground(true);
  if (Is3D(Value) && !FGLView) FGLView = new TGLView(*this);
  if (FGLView) FGLView->update();
  update();
}

void TDForm::paintEvent(QPaintEvent* Event) {
  if (FGLView) return; // the OpenGL widget covers the form
  QPainter p(this);
  // The userFirst modes call OnPaint before the bitmap is drawn, so what they put on the painter
  // is covered and their drawing goes into BackBitmap; the other modes paint on top.
  const bool userFirst = FBackground == baUser || FBackground == baOpenGLBitmap;
  if (userFirst && OnPaint) OnPaint(*this, p);
  if (FBackground != baNone) {
    UpdateBackground(false);
    // A field's new text repaints the background under that field only.
    if (!FBitmapB.Empty()) DrawPartToDC(p, FBitmapB, Event->rect());
  }
  if (!userFirst && OnPaint) OnPaint(*this, p);
}

void TDForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // The GL view follows the form's size; the background waits until the form is shown with a
  // non-zero size.
  if (FGLView) FGLView->setGeometry(rect());
  if (!isVisible() || width() == 0 || height() == 0) return;
  UpdateBackground(false);
  update();
}

void TDForm::showEvent(QShowEvent* Event) {
  // Every window appears in the chosen language (once; later shows keep it).
  TranslateForm(this);
  QDialog::showEvent(Event);
  // Full-screen forms are not clamped to the work area.
  if (!FFullScreen) KeepInWorkArea();
}

void TDForm::changeEvent(QEvent* Event) {
  // Generated backgrounds are rebuilt on a palette change, while the two modes whose bitmap holds
  // user drawing are left alone.
  if (Event->type() == QEvent::PaletteChange && FBackground != baUser &&
      FBackground != baOpenGLBitmap)
    UpdateBackground(true);
  QDialog::changeEvent(Event);
}

void TDForm::keyPressEvent(QKeyEvent* Event) {
  // Escape presses the form's cancel button, where it has one. Its shortcut
  // does so while the window is active; this serves keys sent straight here.
  if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier &&
      PressCancelButton(*this)) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

void TDForm::StoreWindow() {
  // Flags and geometry are saved together; an empty geometry leaves FStoreWindow false, so
  // RestoreWindow then does nothing.
  FWindowFlags = windowFlags();
  FWindowPlacement = saveGeometry();
  FStoreWindow = !FWindowPlacement.isEmpty();
}

void TDForm::RestoreWindow() {
  if (!FStoreWindow) return;
  const bool visible = isVisible();
  // setWindowFlags hides a visible window, so visibility is read first and the window is shown
  // again afterwards.
  setWindowFlags(FWindowFlags);
  restoreGeometry(FWindowPlacement);
  if (visible) show();
  // Cleared so that a second call without a new StoreWindow restores nothing.
  FStoreWindow = false;
}

void TDForm::KeepInWorkArea() {
  QScreen* s = screen();
  if (!s) return;
  const QRect area = s->availableGeometry();
  QRect r = frameGeometry();
  // Right and bottom are corrected first and left and top last, so a window larger than the area
  // keeps its top-left visible; with area 0..1919, a 400-wide frame at 1800 moves to 1520.
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  // Moves only when the corner changed.
  if (r.topLeft() != frameGeometry().topLeft()) move(r.topLeft());
}

QWidget* ActiveForm() {
  // The active window, which may be any top-level widget, wins over the main form.
  if (QWidget* w = QApplication::activeWindow()) return w;
  return Controls.MainForm;
}

QPoint TDForm::CenterPoint() const {
  const QSize size = frameGeometry().size();
  const QWidget* over = ActiveForm();
  // Centres over another visible form: over an 800x600 frame at (100,50), a 400x300 form goes to
  // (300,200).
  if (over && over != this && over->isVisible()) {
    const QRect o = over->frameGeometry();
    return QPoint(o.left() + (o.width() - size.width()) / 2,
                  o.top() + (o.height() - size.height()) / 2);
  }
  const QScreen* s = screen();
  // Without a screen the area equals the form's own size, giving the origin (0,0).
  const QRect area = s ? s->availableGeometry() : QRect(0, 0, size.width(), size.height());
  return QPoint(area.left() + (area.width() - size.width()) / 2,
                area.top() + (area.height() - size.height()) / 2);
}

void TDForm::Center() {
  move(CenterPoint());
}

void TDForm::SetVisible(bool Value) { // NOLINT(bugprone-virtual-near-miss)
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
  // Stretches the control to end 8 pixels before the form's right edge: with form width 500 and x
  // 20, the width becomes 472.
  C->resize(width() - C->x() - 8, C->height());
}

void TDForm::AlignControlBottom(QWidget* C, bool KeepSize) {
  // KeepSize moves the control to 8 pixels above the bottom; otherwise its height grows to reach
  // that line.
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
    // The placement is stored before going full screen, so leaving it can restore the window.
    StoreWindow();
    if (FChangeMode) {
      QScreen* s = screen();
      if (s) {
        // With mode changing on, the screen's current size, depth and refresh rate are passed to
        // ReadScreenModes as both the list and the current mode.
        const TScreenMode cur{uint32_t(s->size().width()), uint32_t(s->size().height()),
                              uint32_t(s->depth()), uint32_t(s->refreshRate())};
        ReadScreenModes({cur}, cur);
      }
    }
    showFullScreen();
  } else {
    // Leaving full screen restores the start mode first, then the normal state and the stored
    // placement.
    if (FChangeMode) RestoreStartMode();
    showNormal();
    RestoreWindow();
  }
  // Without Force: the bitmap is rebuilt only if the size or colour changed.
  UpdateBackground(false);
}

void TDForm::SetChangeMode(bool Value) {
  if (FChangeMode == Value) return;
  FChangeMode = Value;
  // Turning mode changing off while full screen puts the start mode back at once.
  if (FFullScreen && !Value) RestoreStartMode();
}

bool FormVisible(const QWidget* Form) {
  return Form && Form->isVisible();
}

void ShowOrActivateForm(QWidget* Form) {
  if (!Form) return;
  // A hidden form is shown; a visible one is raised and activated.
  if (!Form->isVisible()) {
    Form->show();
  } else {
    Form->raise();
    Form->activateWindow();
  }
}

} // namespace lentiva
