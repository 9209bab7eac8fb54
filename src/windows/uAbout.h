#pragma once
// TfAbout: the About window. An animated picture (a moving generated
// pattern, the About picture fading in and out, particles following the
// mouse, the product name at first), the program's version entries or its
// run statistics in a two-column list, and a button to the System Info
// window. Its event timer steps 25 times a second while the application is
// active and refreshes the System Info window about once a second while that
// is visible. There is one About window at a time.
//
// On a scaled screen the picture is drawn at the screen's resolution: the
// pattern, the About picture, the particles, the frame and the product name
// keep their size on the screen, and the name is as sharp as other text.
//
// The list is as high as all its rows (within the screen), so no row is
// half hidden; the name column fits the names and the value column takes the
// rest, or the whole width of the longest value, the list then scrolling
// sideways: no value is cut.
//
// The "Memory Status..." button is hidden, as the window was designed; the
// memory status window it would open is kept ready but is not reachable.
#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDImage.h"
#include "framework/uProjectInfo.h"
#include "graphics/uDBitmap.h"
#include "graphics/uDTimer.h"

namespace lentiva {

class TDView;

// A version-block key as a caption: a blank where a lower-case letter meets
// an upper-case one ("FileVersion" gives "File Version").
std::u16string KeyToCaption(const std::u16string& Key);
// The strength (0..16 sixteenths) the About picture is blended in with at
// animation time Seconds; 0 in the last part of each four-second cycle.
int32_t AboutPictureStrength(double Seconds);

class TfAbout : public TDForm {
public:
  explicit TfAbout(QWidget* Owner = nullptr);
  ~TfAbout() override;

  // Loads the About picture (doubled when under half of ImageAbout in width,
  // else in height; halved once when larger); without a usable file a
  // generated 64 x 64 pattern.
  void LoadFile(const std::u16string& AboutFile);
  // Shows the version entries (0) or the run statistics (1).
  void SetViewInfo(int32_t Value);
  int32_t ViewInfo() const { return FViewInfo; }
  // What the list shows: its row count and the text of a cell.
  int32_t ViewRowCount() const;
  std::u16string CellText(int32_t Column, int32_t Row) const;
  // One animation step: a particle at the mouse, the picture repainted, the
  // System Info window refreshed about once a second.
  void Timer1Timer();

  TDImage* ImageAbout;
  TDButton* ButtonVersionInfo;
  TDButton* ButtonStatistics;
  TDButton* ButtonSysInfo;
  TDButton* ButtonMemoryStatus;
  TDButton* ButtonOk;
  TDTimer* Timer1;
  // The list of the two views.
  TDView* DViewAbout;

  int32_t Typ = 0;    // background pattern, 0..14
  bool Reset = false; // the pattern has advanced in the current dark phase
  TDBitmap BmpAbout;  // the About picture
  std::vector<TProjectInfoName> UsedValues;
  int32_t UsedValueCount() const { return int32_t(UsedValues.size()); }
  struct TParticle {
    int32_t X, Y, Size;
    TColor Color;
  };
  std::vector<TParticle> Particles;

protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::unique_ptr<TDTimer> FTimer;
  int32_t FViewInfo = 0;
  int64_t FLastSysInfo = 0;
  QPoint FMouse{-1, -1}; // last mouse position over the picture, in its bitmap
  QPoint FDragStart, FDragWindow;
  bool FDragging = false;
  std::minstd_rand FRandom;
  TDBitmap FDevicePicture; // BmpAbout in the device pixels of a scaled screen

  void FillImage(TDImage& Sender);
  // BmpAbout at the picture's device pixel ratio; null without a picture.
  const TDBitmap* DevicePicture(const TPixelScale& Scale);
  void StepType(int32_t Delta);
  void ButtonSysInfoClick();
  void ButtonMemoryStatusClick();
  void RWOptions(bool Save);
  void LayoutControls();
  // The size the list's contents need (FNameWidth, FValueWidth, the window).
  QSize FittingSize();
  int FNameWidth = 0, FValueWidth = 0;
};

// The About picture's file: the first existing "Logo." picture of the
// graphics folder (png, gif, jpg, jpeg, ico), else one named after the
// program's internal name; empty when there is none.
std::u16string AboutFileName();
// Opens the About window over Owner: modal (freed on return), or as a
// window that stays on top and goes when closed.
void ShowAbout(QWidget* Owner, bool Modal);
// The open About window, or null.
TfAbout* AboutWindow();

} // namespace lentiva
