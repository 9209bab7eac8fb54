/*
 * A colour-picking form, shared as one instance that GetColor creates on first use. The colour is
 * held three ways: FNowColor (which may be a system colour or clNone), FNowRGB (its 24-bit RGB)
 * and FNowHLS (packed hue, lightness and saturation). Edits, bars, invert buttons, swatches,
 * panels and the system-colour menu all change the colour through SetByRGB, SetByHLS or
 * ColorChosen, which call Changed. Changed repaints the panels and bars, rewrites the edits and
 * reports through Apply. Given an OnApply callback, Execute shows the form modelessly as a live
 * preview; without one, it runs modally and writes Color back on OK.
 */
#include "controls/uGColor.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFrame>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>

#include <cmath>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDImage.h"
#include "controls/uDLabel.h"
#include "controls/uMenus.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// QPointer becomes null once the form is destroyed, so the next GetColor builds a new one.
QPointer<TfGColor> Dialog;

// The settings section under which both combo boxes are stored.
constexpr char16_t Section[] = u"ColorDialog";

// The highlight frame around the swatch of the current colour.
class TShapeBorder : public QWidget {
public:
  // Mouse events pass through to the swatch beneath. At 20x20, moved 2 pixels up-left of a 16x16
  // swatch, it shows as a 2-pixel ring.
  explicit TShapeBorder(QWidget* Parent) : QWidget(Parent) {
    setObjectName("ShapeBorder");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(20, 20);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(QPen(ToQColor(clHighlight), 2));
    p.setBrush(Qt::NoBrush);
    // Inset by 1 so the 2-pixel pen falls inside the widget.
    p.drawRect(QRectF(1, 1, width() - 2, height() - 2));
  }
};

// Decimal or hexadecimal ("$" in front, no thousand separators) in the
// display format; the number base and the separator switch come back also
// when writing fails.
std::u16string NumberText(int64_t Value, bool Hex) {
  // The destructor runs on every return, including the decimal one, so the shared NumberFormat
  // does not stay in base 16 for other callers.
  struct TRestore {
    ~TRestore() {
      NumberFormat.NumericBase = 10;
      NumberFormat.UseThousandSeparator = true;
    }
  } restore;
  if (!Hex) return Int64ToText(Value, ofDisplay);
  NumberFormat.NumericBase = 16;
  NumberFormat.UseThousandSeparator = false;
  std::u16string text(1, u'$');
  text += Int64ToText(Value, ofDisplay);
  return text;
}

TColor WithByte(TColor C, int K, int V) {
  // Replaces byte K (0 is the lowest) with the low 8 bits of V: WithByte(0x123456, 1, 0xAB) gives
  // 0x12AB56.
  return (C & ~(TColor(0xFF) << (8 * K))) | TColor(V & 0xFF) << (8 * K);
}

int ByteOf(TColor C, int K) {
  return int((C >> (8 * K)) & 0xFF);
}

} // namespace

TfGColor::TfGColor(QWidget* Parent) : TDForm(u"fGColor", Parent) {
  setObjectName("fGColor");
  // Messages must exist before any edit can report parse messages. The controls are created before
  // RWSettings, because the saved settings are written into the combo boxes.
  Messages = std::make_unique<TParserMessages>();
  SetCaption(TranslateText(u"Enter color"));
  setFixedSize(489, 314);
  SetBackground(baGradient);
  CreateControls();
  RWSettings(false);
  Center();
}

TfGColor::~TfGColor() = default;

void TfGColor::CreateControls() {
  const auto label = [this](const char* Name, const char16_t* Caption, int X, int Y, int W) {
    auto* l = new TDLabel(this);
    l->setObjectName(Name);
    // English here: translating the window gives every caption its key.
    l->SetCaption(Caption);
    l->SetBevelOuter(bvNone);
    l->setGeometry(X, Y, W, 20);
    return l;
  };
  const auto edit = [this](const char* Name, int X, int Y, int W) {
    auto* e = new TDEdit(this);
    e->setObjectName(Name);
    e->setGeometry(X, Y, W, 20);
    connect(e, &QLineEdit::textEdited, this, [this, e] { EditChange(e); });
    return e;
  };
  const auto button = [this](const char16_t* Name, const char16_t* Caption, int X, int Y, int W,
                             int H) {
    auto* b = new TDButton(Name, Caption, this);
    b->setGeometry(X, Y, W, H);
    b->setAutoDefault(false);
    return b;
  };

  // Rows: red, green, blue, the whole value, hue, lightness, saturation.
  LabelR = label("LabelR", u"&Red", 8, 8, 64);
  LabelG = label("LabelG", u"&Green", 8, 32, 64);
  LabelB = label("LabelB", u"&Blue", 8, 56, 64);
  LabelRGB = label("LabelRGB", u"RGB", 8, 80, 64);
  LabelH = label("LabelH", u"&Hue", 8, 104, 64);
  LabelL = label("LabelL", u"&Lightness", 8, 128, 64);
  LabelS = label("LabelS", u"&Saturation", 8, 152, 64);
  const TColor pure[3] = {clRed, clLime, clBlue};
  TDLabel* channels[3] = {LabelR, LabelG, LabelB};
  for (int k = 0; k < 3; ++k) {
    // The red, green and blue labels are tinted halfway toward their pure channel, with text in a
    // contrasting colour.
    const TColor c = MixColors(clBtnFace, pure[k]);
    channels[k]->SetColor(c);
    QPalette pal = channels[k]->palette();
    pal.setColor(QPalette::WindowText, ToQColor(ContrastColor(c)));
    channels[k]->setPalette(pal);
  }
  for (TDLabel* l : {LabelRGB, LabelH, LabelL, LabelS}) l->SetFontShadow(1);

  EditR = edit("EditR", 76, 8, 56);
  EditG = edit("EditG", 76, 32, 56);
  EditB = edit("EditB", 76, 56, 56);
  EditRGBA = edit("EditRGBA", 76, 80, 120);
  EditH = edit("EditH", 76, 104, 56);
  EditL = edit("EditL", 76, 128, 56);
  EditS = edit("EditS", 76, 152, 56);
  // Ordered like TColorBar, which is the index used for edits, bars and labels alike. The
  // whole-value edit has no bar.
  TDEdit* edits[ColorBarCount] = {EditR, EditG, EditB, EditH, EditL, EditS};
  for (int i = 0; i < ColorBarCount; ++i) {
    auto* bar = new TDImage(this);
    static const char* names[ColorBarCount] = {"ImageR", "ImageG", "ImageB",
                                               "ImageH", "ImageL", "ImageS"};
    bar->setObjectName(names[i]);
    bar->setProperty("Tag", i);
    // The bars skip row 3, the RGB row. Hue (i = 3) goes to row 4 at y 10 + 96 = 106, level with
    // EditH at 104.
    const int row = i < 3 ? i : i + 1;
    bar->setGeometry(138, 10 + 24 * row, ColorBarWidth(TColorBar(i)), 16);
    // Each bar is repainted by FillBar for its own kind. i is captured by value, so each lambda
    // keeps its own index.
    bar->OnFill = [this, i](TDImage& Sender) { FillBar(Sender, TColorBar(i)); };
    bar->installEventFilter(this);
    Bars[i] = bar;
  }
  TDLabel* labels[ColorBarCount] = {LabelR, LabelG, LabelB, LabelH, LabelL, LabelS};
  for (int i = 0; i < ColorBarCount; ++i) labels[i]->SetFocusControl(edits[i]);
  LabelRGB->SetFocusControl(EditRGBA);

  ButtonR = button(u"ButtonR", u"&Invert", 400, 6, 81, 20);
  ButtonG = button(u"ButtonG", u"&Invert", 400, 30, 81, 20);
  ButtonB = button(u"ButtonB", u"&Invert", 400, 54, 81, 20);
  TDButton* inverts[3] = {ButtonR, ButtonG, ButtonB};
  for (int k = 0; k < 3; ++k)
    inverts[k]->OnClick = [this, k](TDButton&) {
      SetByRGB(WithByte(FNowRGB, k, 255 - ByteOf(FNowRGB, k)));
    };

  auto* line = new QFrame(this);
  line->setObjectName("Bevel1");
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  line->setGeometry(8, 178, 473, 4);

  // The swatches.
  BevelBasicColors = new QFrame(this);
  BevelBasicColors->setObjectName("BevelBasicColors");
  BevelBasicColors->setFrameShape(QFrame::Box);
  BevelBasicColors->setFrameShadow(QFrame::Sunken);
  BevelBasicColors->setGeometry(8, 190, 252, 80);
  ShapeBorder = new TShapeBorder(BevelBasicColors);
  ShapeBorder->hide();
  for (int i = 0; i < BasicColorCount; ++i) {
    auto* swatch = new TDLabel(BevelBasicColors);
    swatch->setObjectName(QStringLiteral("PanelColor%1").arg(i));
    swatch->setProperty("Tag", i);
    swatch->SetBevelOuter(bvNone);
    swatch->SetBorderStyle(bsSingle);
    swatch->SetColor(BasicColor(i));
    // The first 24 swatches form two rows of 12, and the rest share a third row at y 56. Swatch 13
    // lands at (28, 28) and swatch 25 at (28, 56).
    swatch->setGeometry(i < 24 ? (i % 12) * 20 + 8 : (i - 24) * 20 + 8,
                        i < 24 ? (i / 12) * 20 + 8 : 56, 16, 16);
    swatch->installEventFilter(this);
    PanelColor[i] = swatch;
  }

  // Default, previous, current and reduced colour.
  LabelDefault = label("LabelDefault", u"&Default", 268, 190, 64);
  LabelPrevious = label("LabelPrevious", u"&Previous", 268, 212, 64);
  LabelCurrent = label("LabelCurrent", u"C&urrent", 268, 234, 64);
  LabelNowXBit = label("LabelNowXBit", u"R&educed", 268, 256, 64);
  PanelDefaultColor = button(u"PanelDefaultColor", u"", 336, 190, 145, 20);
  PanelPrevious = button(u"PanelPrevious", u"", 336, 212, 145, 20);
  PanelNowColor = button(u"PanelNowColor", u"", 336, 234, 145, 20);
  ComboBoxBitDepth = new QComboBox(this);
  ComboBoxBitDepth->setObjectName("ComboBoxBitDepth");
  ComboBoxBitDepth->setGeometry(336, 256, 64, 20);
  for (int bits : BitDepths)
    ComboBoxBitDepth->addItem(ToQString(IntToText(bits, ofDisplay) + u" bit"));
  // The last, largest bit depth is selected until saved settings say otherwise.
  ComboBoxBitDepth->setCurrentIndex(BitDepthCount - 1);
  PanelNowBitColor = button(u"PanelNowBitColor", u"", 404, 256, 77, 20);
  // The panels show colour names; the labels beside them carry the keys.
  for (TDButton* panel : {PanelDefaultColor, PanelPrevious, PanelNowColor, PanelNowBitColor})
    panel->SetPlainCaption(true);
  LabelFormat = label("LabelFormat", u"&Format", 8, 284, 56);
  ComboBoxNF = new QComboBox(this);
  ComboBoxNF->setObjectName("ComboBoxNF");
  ComboBoxNF->setGeometry(68, 282, 110, 20);
  ComboBoxNF->addItem(QStringLiteral("Decadic"));
  ComboBoxNF->addItem(QStringLiteral("Hexadecimal"));
  LabelNowXBit->SetFocusControl(ComboBoxBitDepth);
  LabelFormat->SetFocusControl(ComboBoxNF);
  LabelDefault->SetFocusControl(PanelDefaultColor);
  LabelPrevious->SetFocusControl(PanelPrevious);
  LabelCurrent->SetFocusControl(PanelNowColor);
  PanelPrevious->OnClick = [this](TDButton&) { ColorChosen(CurColor); };
  PanelDefaultColor->OnClick = [this](TDButton&) { ColorChosen(DefColor); };
  PanelNowBitColor->OnClick = [this](TDButton&) { ColorChosen(ReducedColor()); };
  // A new depth changes only the reduced colour, so the edits are not rewritten. The current
  // colour is still reported through Apply.
  connect(ComboBoxBitDepth, &QComboBox::currentIndexChanged, this, [this] {
    RefreshColors();
    Apply();
  });
  connect(ComboBoxNF, &QComboBox::currentIndexChanged, this, [this] { RewriteEdits(); });

  // OK, Cancel and the hidden Apply, laid out from the bottom right.
  ButtonOk = button(u"ButtonOk", u"&OK", 0, 0, 76, 24);
  // OK, Cancel and Apply are placed from the right edge, 84 pixels apart, skipping hidden buttons.
  // With Apply hidden, Cancel is rightmost and OK sits beside it.
  ButtonCancel = button(u"ButtonCancel", u"&Cancel", 0, 0, 76, 24);
  ButtonApply = button(u"ButtonApply", u"&Apply", 0, 0, 76, 24);
  ButtonApply->hide();
  ButtonOk->setDefault(true);
  ButtonCancel->SetCancel(true);
  int x = width();
  for (TDButton* b : {ButtonApply, ButtonCancel, ButtonOk}) {
    if (b->isHidden()) continue;
    x -= 84;
    b->move(x, height() - 32);
  }
  ButtonOk->OnClick = [this](TDButton&) { accept(); };
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  ButtonApply->OnClick = [this](TDButton&) { Apply(); };

  // The system colours, each item showing its colour as the menu's one image.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");
  // One bitmap is redrawn for each item just before it is painted. The lambda captures a raw
  // pointer, because a shared_ptr stored in the list's own member would keep the list alive
  // forever.
  auto images = std::make_shared<TMenuImageList>();
  images->Images.push_back(std::make_shared<TDBitmap>());
  images->BeforeDraw = [list = images.get()](QAction* Item) {
    const TColor c = SystemColorOfTag(Item->data().toInt());
    TDBitmap& icon = *list->Images[0];
    icon.SetSize(16, 16, clNone);
    icon.Bar(clMenu, ef16);
    // For clNone, the border contrasts with the menu background instead.
    icon.Rec(0, 0, 15, 15, ContrastColor(c == clNone ? clMenu : c), ef16);
    icon.Bar(1, 1, 14, 14, c, ef16);
  };
  SetMenuImages(PopupMenu1, images);
  for (const TSystemColorItem& item : SystemColorMenu) {
    QAction* a = PopupMenu1->addAction(ToQString(item.Caption));
    a->setObjectName(ToQString(std::u16string(item.Caption) + u"1"));
    a->setData(item.Tag);
    SetMenuItemImageIndex(a, 0);
    connect(a, &QAction::triggered, this,
            [this, tag = item.Tag] { ColorChosen(SystemColorOfTag(tag)); });
  }
  OwnerDrawMenu(PopupMenu1);
  const auto popup = [this](QWidget* W) {
    W->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(W, &QWidget::customContextMenuRequested, this,
            [this, W](const QPoint& P) { PopupMenu1->popup(W->mapToGlobal(P)); });
  };
  for (QWidget* w :
       std::initializer_list<QWidget*>{this, PanelDefaultColor, PanelPrevious, PanelNowColor,
                                       PanelNowBitColor, ComboBoxBitDepth, ComboBoxNF})
    popup(w);
}

void TfGColor::RWSettings(bool Save) {
  if (!AppSettings) return;
  for (QComboBox* box : {ComboBoxBitDepth, ComboBoxNF}) {
    // Signals are blocked so that loading an index does not trigger refreshes or Apply. An
    // out-of-range stored index is ignored.
    const QSignalBlocker block(box);
    int32_t index = box->currentIndex();
    AppSettings->RWNum(Section, ControlNameToText(FromQString(box->objectName())), index, Save);
    if (!Save && index >= 0 && index < box->count()) box->setCurrentIndex(index);
  }
}

void TfGColor::done(int Result) {
  // QDialog's accept and reject both end here, so the combo settings are saved however the form
  // closes.
  RWSettings(true);
  TDForm::done(Result);
}

bool TfGColor::Execute(const std::u16string& Caption, TColor& Color, TColor DefaultColor,
                       TOnApplyColor Apply) {
  // The Apply button is enabled only when there is a callback to receive the colour.
  OnApply = std::move(Apply);
  ButtonApply->setEnabled(bool(OnApply));
  CurColor = Color;
  DefColor = DefaultColor;
  SetCaption(TranslateText(Caption));
  SetNowColor(Color);
  for (auto [panel, c] :
       {std::pair{PanelPrevious, CurColor}, std::pair{PanelDefaultColor, DefColor}}) {
    panel->SetColor(c);
    panel->SetTextColor(c == clNone ? clWindowText : ContrastColor(c));
    panel->SetCaption(ColorToString(c));
  }
  // No edit is being typed in, so RewriteEdits fills all of them. this->Apply is needed because
  // the parameter named Apply hides the member.
  FTyping = nullptr;
  RefreshColors();
  RewriteEdits();
  this->Apply();
  const bool live = bool(OnApply);
  // The flag is changed only when it differs, because changing window flags on a shown widget
  // hides it again.
  if (live != bool(windowFlags() & Qt::WindowStaysOnTopHint))
    setWindowFlag(Qt::WindowStaysOnTopHint, live);
  if (live) {
    setModal(false);
    show();
    raise();
    activateWindow();
    // In live mode the call returns at once, and Color is not written. The caller sees the colour
    // through OnApply.
    return true;
  }
  if (exec() != Accepted) return false;
  Color = FNowColor;
  return true;
}

TColor TfGColor::ReducedColor() const {
  const int index = ComboBoxBitDepth->currentIndex();
  // 32 bits is used when no depth is selected.
  return ReduceColor(FNowRGB, index >= 0 && index < BitDepthCount ? BitDepths[index] : 32);
}

void TfGColor::SetNowColor(TColor Value) {
  FNowColor = Value;
  // FNowColor keeps the caller's value, which may be a system colour or clNone. RGB and HLS hold
  // its resolved 24-bit colour. Nothing is refreshed here.
  FNowRGB = ColorToRGB(Value) & 0xFFFFFF;
  FNowHLS = ColorToHLS(FNowRGB);
}

void TfGColor::SetByRGB(TColor Value) {
  Value &= 0xFFFFFF;
  // An unchanged colour returns early, so a redundant edit or drag does not trigger Changed and
  // Apply.
  if (Value == FNowColor) return;
  FNowColor = FNowRGB = Value;
  FNowHLS = ColorToHLS(Value);
  Changed();
}

void TfGColor::SetByHLS(uint32_t Value) {
  // Compared in packed form, so a hue, lightness or saturation that is unchanged does nothing.
  if (Value == FNowHLS) return;
  FNowHLS = Value;
  FNowColor = FNowRGB = HLSToColor(Value);
  Changed();
}

void TfGColor::Changed() {
  RefreshColors();
  RewriteEdits();
  Apply();
}

void TfGColor::ColorChosen(TColor Value) {
  SetNowColor(Value);
  FTyping = nullptr;
  Changed();
}

void TfGColor::Apply() {
  if (OnApply) OnApply(FNowColor);
}

void TfGColor::RefreshColors() {
  const auto show = [](TDButton* Panel, TColor C) {
    Panel->SetColor(C);
    Panel->SetTextColor(C == clNone ? clWindowText : ContrastColor(C));
    Panel->SetCaption(ColorToString(C));
  };
  show(PanelNowColor, FNowColor);
  show(PanelNowBitColor, ReducedColor());
  for (TDImage* bar : Bars) bar->Invalidate();
  ShapeBorder->hide();
  // The ring goes to the first swatch whose colour equals FNowColor exactly, and stays hidden when
  // none does. Lowering it puts the swatch itself on top, so only the ring's outer pixels show.
  for (TDLabel* swatch : PanelColor)
    if (swatch->Color() == FNowColor) {
      ShapeBorder->move(swatch->x() - 2, swatch->y() - 2);
      ShapeBorder->show();
      ShapeBorder->lower();
      break;
    }
}

void TfGColor::RewriteEdits() {
  // Index 1 is "Hexadecimal".
  const bool hex = ComboBoxNF->currentIndex() == 1;
  const THLSColor hls = UnpackHLS(FNowHLS);
  const struct {
    TDEdit* Edit;
    int64_t Value;
  } fields[] = {{EditR, ByteOf(FNowRGB, 0)},
                {EditG, ByteOf(FNowRGB, 1)},
                {EditB, ByteOf(FNowRGB, 2)},
                {EditH, hls.H},
                {EditL, hls.L},
                {EditS, hls.S},
                {EditRGBA, int64_t(uint32_t(FNowColor))}};
  for (const auto& f : fields) {
    // The edit being typed in is left alone, so its text and caret stay as the user left them.
    if (f.Edit == FTyping) continue;
    const QSignalBlocker block(f.Edit);
    f.Edit->setText(ToQString(NumberText(f.Value, hex)));
  }
}

void TfGColor::EditChange(TDEdit* Edit) {
  // FTyping is set for the whole call, so the Changed that follows rewrites every other edit but
  // not this one.
  FTyping = Edit;
  const std::u16string text = FromQString(Edit->text());
  const THLSColor hls = UnpackHLS(FNowHLS);
  TParserMessages* m = Messages.get();
  if (Edit == EditR || Edit == EditG || Edit == EditB) {
    const int k = Edit == EditR ? 0 : Edit == EditG ? 1 : 2;
    // The current byte is passed along with the text. Messages are shown beside the edit and then
    // cleared for the next edit.
    const uint8_t v = TextToByte(text, ifDisplay, uint8_t(ByteOf(FNowRGB, k)), m);
    ShowEditMessages(Edit, m);
    m->Clear();
    SetByRGB(WithByte(FNowRGB, k, v));
  } else if (Edit == EditRGBA) {
    // Both signed and unsigned 32-bit readings are accepted. The cast keeps the same bits, so -1
    // becomes 0xFFFFFFFF.
    const int64_t v = TextToInt64(text, ifDisplay, m, -(int64_t(1) << 31),
                                  int64_t(uint32_t(FNowColor)), (int64_t(1) << 32) - 1, 1);
    ShowEditMessages(Edit, m);
    m->Clear();
    // The whole value may name a system colour or clNone.
    const TColor c = TColor(uint32_t(uint64_t(v)));
    if (c != FNowColor) {
      SetNowColor(c);
      Changed();
    }
  } else if (Edit == EditH) {
    const int32_t v = TextToInt(text, ifDisplay, -1, hls.H, 1529, 1, m);
    ShowEditMessages(Edit, m);
    m->Clear();
    SetByHLS(PackHLS(v, hls.L, hls.S));
  } else {
    const bool light = Edit == EditL;
    const uint8_t v = TextToByte(text, ifDisplay, light ? hls.L : hls.S, m);
    ShowEditMessages(Edit, m);
    m->Clear();
    SetByHLS(light ? PackHLS(hls.H, v, hls.S) : PackHLS(hls.H, hls.L, v));
  }
  FTyping = nullptr;
}

void TfGColor::FillBar(TDImage& Bar, TColorBar Kind) {
  TDBitmap& b = Bar.Bitmap();
  const int w = b.Width(), h = b.Height();
  for (int x = 0; x < w; ++x)
    b.Bar(x, 0, x, h - 1, ColorBarColumn(Kind, x, w, FNowRGB, FNowHLS), ef16);
  const int mark = ColorBarMark(Kind, w, FNowRGB, FNowHLS);
  // A negative mark means the bar draws no marker line.
  if (mark >= 0) b.Bar(mark, 0, mark, h - 1, ContrastColor(FNowColor), ef16);
}

void TfGColor::BarMouse(TColorBar Bar, int X, int Width) {
  const int v = ColorBarValue(Bar, X, Width);
  const THLSColor hls = UnpackHLS(FNowHLS);
  FTyping = nullptr;
  switch (Bar) {
  case cbRed:
  case cbGreen:
  case cbBlue:
    // Relies on cbRed, cbGreen and cbBlue being 0, 1 and 2, matching the bytes of FNowRGB.
    SetByRGB(WithByte(FNowRGB, int(Bar), v));
    break;
  case cbHue:
    SetByHLS(PackHLS(v, hls.L, hls.S));
    break;
  case cbLightness:
    SetByHLS(PackHLS(hls.H, v, hls.S));
    break;
  case cbSaturation:
    SetByHLS(PackHLS(hls.H, hls.L, v));
    break;
  }
}

bool TfGColor::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::MouseButtonPress || type == QEvent::MouseMove) {
    auto* mouse = static_cast<QMouseEvent*>(Event);
    const bool left = mouse->buttons() & Qt::LeftButton;
    for (int i = 0; i < ColorBarCount; ++i)
      if (Watched == Bars[i] && left) {
        // In the bar's bitmap pixels, as it is drawn.
        const double r = Bars[i]->devicePixelRatioF();
        BarMouse(TColorBar(i), int(mouse->position().x() * r),
                 int(std::lround(Bars[i]->width() * r)));
        // Returning false lets the bar still handle the event itself.
        return false;
      }
    if (type == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
      for (TDLabel* swatch : PanelColor)
        if (Watched == swatch) {
          ColorChosen(swatch->Color());
          return true;
        }
  }
  return TDForm::eventFilter(Watched, Event);
}

void TfGColor::accept() {
  // Reports the final colour before closing, so a live caller ends with what was shown.
  Apply();
  TDForm::accept();
}

void TfGColor::reject() {
  // A live caller gets its starting colour back.
  if (OnApply && FNowColor != CurColor) OnApply(CurColor);
  // In modal use OnApply is empty, so nothing is reported.
  TDForm::reject();
}

TfGColor* ColorDialog() {
  // Null until the first GetColor, and again after the form is destroyed.
  return Dialog;
}

bool GetColor(const std::u16string& Caption, TColor& Color, TColor DefaultColor,
              TOnApplyColor Apply) {
  // Created on demand with the main form as its parent, then reused on every call.
  if (!Dialog) Dialog = new TfGColor(Controls.MainForm);
  return Dialog->Execute(Caption, Color, DefaultColor, std::move(Apply));
}

} // namespace lentiva
