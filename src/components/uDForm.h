#pragma once
// TDForm: the base of every window: the program's font, colour and
// background (a colour, optionally a lighter-to-darker gradient with a tiled
// texture), its icon from the graphics folder, kept inside the work area,
// centred over the active window, and full screen on request.
#include <QDialog>

#include <functional>
#include <string>

#include "components/uDBitmap.h"

namespace lentiva {

enum TBackground : uint8_t { baNone, baUser, baStandard, baGradient, baOpenGL, baOpenGLBitmap };
extern const char16_t* const BackgroundNames[6];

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
  void SetVisible(bool Value);
  void ChangeVisible();
  void AlignControl(QWidget* Control, Qt::Edges Anchors);
  void AlignControlRight(QWidget* Control);
  void AlignControlBottom(QWidget* Control, bool KeepSize);
  void AlignControlRightTop(QWidget* Control);
  // Brings the background bitmap up to date (Force: rebuild it).
  void UpdateBackground(bool Force);

  // Paints over the background (baUser paints into BackBitmap before it).
  std::function<void(TDForm& Sender, QPainter& Painter)> OnPaint;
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
  bool FHasGLContext = false;

  void LoadIcon();
};

// The application's main window, set by it; null while there is none.
extern QWidget* MainForm;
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
