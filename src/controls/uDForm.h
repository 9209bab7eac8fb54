#pragma once
// TDForm: the base of every window: the program's font, colour and
// background (a colour, optionally a lighter-to-darker gradient with a tiled
// texture, or an OpenGL scene), its icon from the graphics folder, kept
// inside the work area, centred over the active window, and full screen on
// request.
#include <QDialog>

#include <functional>
#include <string>

#include "controls/uControlsState.h"
#include "graphics/uDBitmap.h"

class QOpenGLContext;

namespace lentiva {

enum TBackground : uint8_t { baNone, baUser, baStandard, baGradient, baOpenGL, baOpenGLBitmap };
extern const char16_t* const BackgroundNames[6];

// The background a form gets when Requested is asked for: the 3-D modes need
// an OpenGL context that widgets can render with and become baStandard
// without one.
TBackground UsableBackground(TBackground Requested, bool HaveContext);
// OpenGLAvailable (controls/uControlsState) is the probe the forms ask,
// through Controls.OpenGLProbe, which tests replace.

// Makes the event timers run from the application's idle step and follow its
// activation; done by the first form, callable earlier.
void InstallTimerApplication();

class TDForm : public QDialog {
public:
  // Name: the window's name ("fMain", "fMsgDlg"); it gives the icon.
  explicit TDForm(const std::u16string& Name, QWidget* Parent = nullptr);
  ~TDForm() override;

  const std::u16string& Caption() const { return FCaption; }
  void SetCaption(const std::u16string& Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBackground Background() const { return FBackground; }
  void SetBackground(TBackground Value);
  // The background as it is painted; baUser windows draw into it.
  TDBitmap& BackBitmap() { return FBitmapB; }
  bool FullScreen() const { return FFullScreen; }
  void SetFullScreen(bool Value);
  bool ChangeMode() const { return FChangeMode; }
  void SetChangeMode(bool Value);

  // Keeps and gives back the window's placement.
  void StoreWindow();
  void RestoreWindow();
  // The top-left point that centres the form over the active form, or in the
  // work area of its screen.
  QPoint CenterPoint() const;
  void Center();
  // Moves the form inside the work area of its screen.
  void KeepInWorkArea();
  // The form's own Visible property (with its settings and events), not an
  // override of QWidget::setVisible.
  void SetVisible(bool Value); // NOLINT(bugprone-virtual-near-miss)
  void ChangeVisible();
  void AlignControl(QWidget* Control, Qt::Edges Anchors);
  void AlignControlRight(QWidget* Control);
  void AlignControlBottom(QWidget* Control, bool KeepSize);
  void AlignControlRightTop(QWidget* Control);
  // Brings the background bitmap up to date (Force: rebuild it).
  void UpdateBackground(bool Force);

  // The 3-D modes' rendering context; null in the other modes and until the
  // form is first shown.
  QOpenGLContext* RC() const;
  // First of the 256 display lists that draw the characters 0..255 of the
  // form's font (glCallLists); 0 while there are none.
  uint32_t FontBase = 0;
  // Sets the projection of the 3-D modes for the client size again.
  void ResizeScene();

  // Paints over the background; baUser and baOpenGLBitmap paint into
  // BackBitmap here before it is shown, so what they paint on the painter
  // is covered.
  std::function<void(TDForm& Sender, QPainter& Painter)> OnPaint;
  // Draws the 3-D scene of baOpenGL, with the rendering context current, the
  // window cleared to Color and the perspective of ResizeScene set; OnPaint
  // follows it.
  std::function<void(TDForm& Sender)> OnPaintGL;
  std::function<void(TDForm& Sender, bool Save)> OnRWOptions;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void changeEvent(QEvent* Event) override;

private:
  std::u16string FName;
  std::u16string FCaption;
  bool FStoreWindow = false;
  QByteArray FWindowPlacement;
  Qt::WindowFlags FWindowFlags;
  TDBitmap FBitmapB;
  TColor FColor;
  TColor FLastColor;
  TBackground FBackground = baGradient;
  bool FFullScreen = false;
  bool FChangeMode = false;
  // The OpenGL widget that draws the 3-D modes over the whole client area.
  class TGLView;
  TGLView* FGLView = nullptr;

  void LoadIcon();
};

// The application's main window is Controls.MainForm.
// The form CenterPoint centres over: the active window, else the main one.
QWidget* ActiveForm();
bool FormVisible(const QWidget* Form);
// Closes and frees the form and clears the reference.
template <typename T> void CloseAndFreeForm(T*& Form) {
  if (!Form) return;
  Form->close();
  delete Form;
  Form = nullptr;
}
void ShowOrActivateForm(QWidget* Form);

} // namespace lentiva
