#pragma once
// TfGColor: the dialog in which the user picks one colour: by red, green and
// blue, by hue, lightness and saturation (the program's HLS model), by
// typing the whole value, from 36 basic swatches, from a menu of system
// colours, or by going back to the previous or the default colour. It also
// shows the colour reduced to a chosen bit depth. One dialog serves the whole
// run: modal, or modeless above the other windows while an apply procedure
// receives every change; a later GetColor takes an open dialog over.
//
// On Qt the system colour menu is one column (a menu has no column breaks).
// The colour panels write their captions in the colour contrasting with
// their face, and without a key of their own: the labels beside them (Default,
// Previous, Current, Reduced) carry the keys that reach them.
#include <QComboBox>

#include <functional>
#include <memory>
#include <string>

#include "controls/uDForm.h"
#include "graphics/uGColorModel.h"

class QFrame;
class QMenu;

namespace lentiva {

class TDButton;
class TDEdit;
class TDImage;
class TDLabel;
class TParserMessages;

using TOnApplyColor = std::function<void(TColor Color)>;

class TfGColor : public TDForm {
public:
  explicit TfGColor(QWidget* Parent = nullptr);
  ~TfGColor() override;

  // The GetColor sequence on this dialog.
  bool Execute(const std::u16string& Caption, TColor& Color, TColor DefaultColor,
               TOnApplyColor Apply);

  TColor NowColor() const { return FNowColor; }
  TColor NowRGB() const { return FNowRGB; }
  uint32_t NowHLS() const { return FNowHLS; }
  // The colour a click on PanelNowBitColor takes: the current one at the
  // selected depth.
  TColor ReducedColor() const;

  TDLabel *LabelR, *LabelG, *LabelB, *LabelRGB, *LabelH, *LabelL, *LabelS;
  TDEdit *EditR, *EditG, *EditB, *EditRGBA, *EditH, *EditL, *EditS;
  // The colour bars by TColorBar.
  TDImage* Bars[ColorBarCount];
  TDButton *ButtonR, *ButtonG, *ButtonB;
  TDLabel *LabelDefault, *LabelPrevious, *LabelCurrent, *LabelNowXBit, *LabelFormat;
  TDButton *PanelDefaultColor, *PanelPrevious, *PanelNowColor, *PanelNowBitColor;
  QComboBox *ComboBoxBitDepth, *ComboBoxNF;
  QFrame* BevelBasicColors;
  TDLabel* PanelColor[BasicColorCount];
  QWidget* ShapeBorder;
  TDButton *ButtonOk, *ButtonCancel, *ButtonApply;
  QMenu* PopupMenu1;

  void accept() override;
  void reject() override;
  void done(int Result) override;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  std::unique_ptr<TParserMessages> Messages;
  TColor CurColor = clBlack;
  TColor DefColor = clBlack;
  TOnApplyColor OnApply;
  TColor FNowColor = clBlack;
  TColor FNowRGB = clBlack;
  uint32_t FNowHLS = 0;
  // The field being typed in keeps its text while the others are rewritten.
  TDEdit* FTyping = nullptr;

  void CreateControls();
  void RWSettings(bool Save);
  void SetNowColor(TColor Value);
  void SetByRGB(TColor Value);
  void SetByHLS(uint32_t Value);
  void Changed();
  void ColorChosen(TColor Value);
  void RefreshColors();
  void RewriteEdits();
  void Apply();
  void EditChange(TDEdit* Edit);
  void BarMouse(TColorBar Bar, int X, int Width);
  void FillBar(TDImage& Bar, TColorBar Kind);
};

// The dialog once GetColor has made it; null before.
TfGColor* ColorDialog();

// Without Apply: a modal dialog; true on OK with Color set to the choice.
// With Apply: the dialog stays open on top, calls Apply at once and on every
// change, and GetColor returns true at once.
bool GetColor(const std::u16string& Caption, TColor& Color, TColor DefaultColor,
              TOnApplyColor Apply = nullptr);

} // namespace lentiva
