/*
 * Builds the options dialog from a caller's table of TOption entries and runs it against the
 * caller's stored params. The constructor makes the template list, then one row per option (label,
 * an editor chosen by kind, and optional "..." and "<<" buttons), laid out in columns that fit the
 * monitor's work area, and finally shows the stored values. Each editor's change signal leads to
 * Refresh, which reads every editor back with ReadEditor and compares it with FParams to show or
 * hide the "<<" buttons and enable Apply. Apply writes changed values into FParams, calls the
 * change callback for each index and redisplays what was stored. ShowValue blocks the editor's
 * signals while filling it, so callers call Refresh once afterwards.
 */
#include "windows/ufOptions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

#include "controls/uDButton.h"
#include "controls/uDEdit.h"
#include "controls/uDIniFileControls.h"
#include "controls/uDMemo.h"
#include "controls/uFileDialogs.h"
#include "controls/uGColor.h"
#include "controls/uTranslateForm.h"
#include "expr/uInputFormat.h"
#include "expr/uOutputFormat.h"
#include "expr/uParserMsg.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "graphics/uGColorModel.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Layout sizes in pixels. Rows are 32 high and columns start 318 apart, although CreateRows may
// widen that. Buttons step 84 apart, which leaves 8 pixels between 76-wide buttons.
constexpr int RowHeight = 32;
constexpr int ColumnWidth = 318;
constexpr int ColumnLeft = 8;
// From a column's left edge to the right end of its editor (or "..." button).
constexpr int EditorRight = 274;
constexpr int SmallButton = 20;
constexpr int LabelGap = 8;
constexpr int BevelBottom = 36;
constexpr int ButtonWidth = 76;
constexpr int ButtonHeight = 24;
constexpr int ButtonStep = 84;

// Kinds whose editor holds free text; HasDialog is the only caller.
bool IsText(TVisualStyle Kind) {
  return Kind == vsString || Kind == vsFilename || Kind == vsDirectory || Kind == vsStrings;
}

// Kinds that get a "..." button beside the editor; check boxes, combos and buttons get none.
bool HasDialog(TVisualStyle Kind) {
  return Kind == vsSpin || Kind == vsFloat || IsText(Kind) || Kind == vsTime || Kind == vsColor;
}

// Kinds whose hint ends with a "[low..high]" range taken from Minimum and Maximum.
bool HasRange(TVisualStyle Kind) {
  return Kind == vsSpin || Kind == vsFloat || Kind == vsTime;
}

// Letters, digits and "_" of the name, starting with a letter or "_".
QString EditorName(const std::u16string& Name) {
  // Keeps only ASCII letters, digits and "_", so "Start Menu" gives "StartMenu". A leading digit
  // or an empty result gets an "N" in front: "3D" gives "N3D" and "" gives "N".
  QString n;
  for (char16_t c : Name)
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
        c == u'_')
      n += QChar(c);
  if (n.isEmpty() || !(n[0].isLetter() || n[0] == u'_')) n.prepend(u'N');
  return n;
}

// The next search starts after the inserted text, so a To that contains From cannot loop. For
// example, "\n" to "\r\n" on "a\nb" finds index 1, replaces it and searches on from 3.
std::u16string Replace(std::u16string Text, std::u16string_view From, std::u16string_view To) {
  for (size_t i = Text.find(From); i != std::u16string::npos; i = Text.find(From, i + To.size()))
    Text.replace(i, From.size(), To);
  return Text;
}

// Formats milliseconds the same way for time editors and their hints, so a value typed back in
// reads like the one shown.
std::u16string DurationText(int32_t Ms) {
  return MsToText(Ms, tdDays, -3, false, ofDisplay);
}

// The value in the form an editor shows.
std::u16string DisplayText(const TOption& Option, const TParam& Value) {
  // Numbers, durations and colours are held in Num or Float and turned into text here. Every other
  // kind shows Str unchanged.
  switch (Option.Typ) {
  case vsSpin:
    return IntToText(Value.Num, 0, ofDisplay);
  case vsFloat:
    return RealToText(Value.Float, ofDisplay);
  case vsTime:
    return DurationText(Value.Num);
  case vsColor:
    return ColorToString(TColor(uint32_t(Value.Num)));
  default:
    return Value.Str;
  }
}

// "Default: " and the default in display form, with the range for numbers.
std::u16string DefaultHint(const TOption& Option) {
  // SetDefaultParam fills d with the option's default, which is then shown in the form its editor
  // would use.
  TParam d;
  SetDefaultParam(Option, d);
  std::u16string value;
  switch (Option.Typ) {
  case vsCheck:
    value = d.Num ? u"true" : u"false";
    break;
  case vsCombo: {
    const auto items = OptionChoices(Option.DefaultStr);
    // A combo's stored value is its item index plus Minimum. With Minimum 1 and Default 3 the hint
    // shows item 2; an index outside the list shows the bare number instead.
    const int32_t index = Option.Default - Option.Minimum;
    value = index >= 0 && size_t(index) < items.size() ? TranslateText(items[size_t(index)])
                                                       : IntToText(Option.Default, ofDisplay);
    break;
  }
  case vsButton:
    break;
  default:
    value = DisplayText(Option, d);
  }
  std::u16string hint;
  if (!Option.Hint.empty()) hint = TranslateText(Option.Hint) + u"\n";
  // A button has no value, so its hint is only the translated Hint, without the trailing newline,
  // or empty when there is none.
  if (Option.Typ == vsButton) return hint.empty() ? hint : hint.substr(0, hint.size() - 1);
  hint += TranslateText(u"Default") + u": " + value;
  // A float option puts its bounds into Float and the other kinds into Num, so DisplayText formats
  // them like the value. For example, a time option from 0 to 60000 shows both ends as durations.
  if (HasRange(Option.Typ)) {
    TParam low, high;
    if (Option.Typ == vsFloat) {
      low.Float = Option.Minimum;
      high.Float = Option.Maximum;
    } else {
      low.Num = Option.Minimum;
      high.Num = Option.Maximum;
    }
    hint += u" [" + DisplayText(Option, low) + u".." + DisplayText(Option, high) + u"]";
  }
  return hint;
}

// Clicking a label focuses its editor.
class TLabelClick : public QObject {
public:
  using QObject::QObject;

protected:
  // Returns false so the label still receives the press as usual; the filter only moves focus to
  // its buddy editor.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress)
      if (auto* label = qobject_cast<QLabel*>(Watched); label && label->buddy())
        label->buddy()->setFocus(Qt::MouseFocusReason);
    return false;
  }
};

// The frame the window manager puts around a window, taken from the owner's
// window while it shows (an unshown window has none yet); the style's title
// bar otherwise.
QSize FrameSize(const QWidget* Parent, const QStyle* Style) {
  // The frame is the difference between the window's outer and inner geometry. A height of 0 means
  // no decoration is known yet, so the title bar height is used instead.
  const QWidget* w = Parent ? Parent->window() : nullptr;
  if (w && w->isVisible()) {
    const QSize frame = w->frameGeometry().size() - w->geometry().size();
    if (frame.height() > 0) return frame;
  }
  return QSize(0, Style->pixelMetric(QStyle::PM_TitleBarHeight));
}

// Uses the owner's screen, then the primary screen, then a fixed 1024 by 768 area when no screen
// is reported.
QRect WorkArea(const QWidget* Parent) {
  QScreen* screen = Parent ? Parent->screen() : nullptr;
  if (!screen) screen = QGuiApplication::primaryScreen();
  return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

// Inserts a space only where an uppercase letter follows a lowercase one. "StartMenuIcon" gives
// "Start Menu Icon", and "HTTPProxy" stays unchanged because every capital there follows another
// capital.
std::u16string OptionLabel(const std::u16string& Name) {
  std::u16string label;
  for (size_t i = 0; i < Name.size(); ++i) {
    const char16_t c = Name[i];
    if (i > 0 && QChar(c).isUpper() && QChar(Name[i - 1]).isLower()) label += u' ';
    label += c;
  }
  return label;
}

// Starts with one column per 16 options, capped by how many columns fit across, and adds columns
// while a column would need as many rows as fit or more. Example: Count 20, 10 rows, 4 columns
// fit. That starts at 2 columns of 10, which is not below 10, so it becomes 3 columns of 7. Once
// the width limit is reached, columns may hold more rows than fit.
TOptionsLayout OptionsLayout(int Count, int AvailableHeight, int AvailableWidth, int Column) {
  const int rows = std::max(1, AvailableHeight / RowHeight);
  const int most = std::max(1, AvailableWidth / Column);
  int columns = std::min(most, std::max(1, Count / 16 + 1));
  const auto perColumn = [&](int C) { return std::max(1, (Count + C - 1) / C); };
  while (perColumn(columns) >= rows && columns < most) ++columns;
  return {columns, perColumn(columns)};
}

// Negative counts are treated as 0. The order of calls matters: CreateRows sizes BevelTop, which
// CreateTop makes, and creates ButtonApply, which the Refresh inside ShowParams enables or
// disables.
TfOptions::TfOptions(QWidget* Parent, const std::u16string& Caption, const TOption* Options,
                     int Count, int TemplateCount, const TOptionTemplate* Templates,
                     TOptionChanged OnChange, PParams Params)
    : TDForm(u"fOptions", Parent), FOptions(Options), FCount(std::max(0, Count)),
      FTemplateCount(std::max(0, TemplateCount)), FTemplates(Templates),
      FOnChange(std::move(OnChange)), FParams(Params),
      FMessages(std::make_unique<TParserMessages>()) {
  SetCaption(TranslateText(Caption));
  CreateTop();
  CreateRows();
  ShowParams(FParams);
  // The settings object calls back with Save to store or restore the window position. The
  // destructor unregisters the dialog again.
  if (AppSettings)
    AppSettings->RegisterRW(this, [this](bool Save) { RWFormPos(*AppSettings, this, Save); });
}

TfOptions::~TfOptions() {
  if (AppSettings) AppSettings->UnregisterRW(this);
}

void TfOptions::CreateTop() {
  BevelTop = new QFrame(this);
  BevelTop->setObjectName("BevelTop");
  BevelTop->setFrameShape(QFrame::Box);
  BevelTop->setFrameShadow(QFrame::Sunken);
  ComboBoxTemplate = new QComboBox(this);
  ComboBoxTemplate->setObjectName("ComboBoxTemplate");
  ComboBoxTemplate->addItem(ToQString(TranslateText(u"Previous")));
  ComboBoxTemplate->addItem(ToQString(TranslateText(u"Default")));
  for (int i = 0; i < FTemplateCount; ++i) ComboBoxTemplate->addItem(ToQString(FTemplates[i].Name));
  // Item 0 is "Previous", item 1 is "Default" and template n is item n + 2; TemplateChange relies
  // on this order. The activated signal fires only on a user's choice, not on this setCurrentIndex
  // call.
  ComboBoxTemplate->setCurrentIndex(0);
  ComboBoxTemplate->setGeometry(10, 8, 145, 22);
  connect(ComboBoxTemplate, &QComboBox::activated, this, [this](int I) { TemplateChange(I); });
  // Templates are fixed by the caller: adding and deleting stay off.
  ButtonAdd = new TDButton(u"ButtonAdd", TranslateText(u"&Add"), this);
  ButtonDelete = new TDButton(u"ButtonDelete", TranslateText(u"&Delete"), this);
  for (TDButton* b : {ButtonAdd, ButtonDelete}) {
    b->setVisible(false);
    b->setEnabled(false);
  }
}

// Each value editor reports its change signal to Changed. A button option holds no value and calls
// the change callback directly with its own index.
QWidget* TfOptions::CreateEditor(int Index) {
  const TOption& o = FOptions[Index];
  QWidget* editor = nullptr;
  switch (o.Typ) {
  case vsCheck: {
    auto* box = new QCheckBox(this);
    connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    editor = box;
    break;
  }
  case vsCombo: {
    auto* combo = new QComboBox(this);
    for (const std::u16string& c : OptionChoices(o.DefaultStr)) combo->addItem(ToQString(c));
    combo->setMaxVisibleItems(16);
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    editor = combo;
    break;
  }
  case vsButton: {
    auto* button =
        new TDButton(FromQString(EditorName(o.Name)), TranslateText(OptionLabel(o.Name)), this);
    button->OnClick = [this, Index](TDButton&) {
      if (FOnChange) FOnChange(Index);
    };
    editor = button;
    break;
  }
  case vsStrings: {
    auto* memo = new TDMemo(this);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(memo, &QPlainTextEdit::textChanged, this, [this] { Changed(); });
    editor = memo;
    break;
  }
  default: {
    auto* edit = new TDEdit(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    editor = edit;
  }
  }
  // The same name, with "Label" added, names the row's label, so both can be found by the option's
  // name.
  editor->setObjectName(EditorName(o.Name));
  return editor;
}

void TfOptions::CreateRows() {
  // As many rows as the monitor's work area holds below the top bevel and
  // above the buttons; more columns after that.
  const QSize frame = FrameSize(parentWidget(), style());
  const QRect work = WorkArea(parentWidget());
  // Vertical room left for rows: the work area minus the window frame, the top bevel, the button
  // row and a 24-pixel margin. clientHeight below adds the same parts back.
  const int height = work.height() - frame.height() - BevelBottom - ButtonHeight - 24;
  const int width = work.width() - frame.width() - ColumnLeft;
  const QFontMetrics metrics(font());
  // A column wide enough for its longest label beside an editor of use.
  int shown = 0;
  // First pass: find the editor end that the widest label needs. Hidden options are not counted;
  // buttons are counted as rows but have no label to measure.
  for (int i = 0; i < FCount; ++i) {
    const TOption& o = FOptions[i];
    if (o.Hidden) continue;
    ++shown;
    if (o.Typ == vsButton) continue;
    const int label = metrics.horizontalAdvance(ToQString(TranslateText(OptionLabel(o.Name)))) + 2;
    const int editor = o.Typ == vsCheck ? SmallButton : 3 * SmallButton;
    const int dialog = HasDialog(o.Typ) ? SmallButton : 0;
    // Example: a 150-wide label plus 8, a 60-wide editor and a 20-wide "..." needs 238, so the
    // starting 274 stays. A 220-wide label needs 308, so the columns grow by 34 to 352 apart.
    FEditorRight = std::max(FEditorRight, label + LabelGap + editor + dialog);
  }
  FColumnWidth = ColumnWidth + (FEditorRight - EditorRight);
  FLayout = OptionsLayout(shown, height, width, FColumnWidth);

  auto* labelClick = new TLabelClick(this);
  FRows.resize(size_t(FCount));
  int place = 0;
  for (int i = 0; i < FCount; ++i) {
    const TOption& o = FOptions[i];
    // Any kind after vsColor is rejected, because the editor, read and show switches only handle
    // the kinds up to it.
    if (o.Typ > vsColor) throw std::logic_error("Invalid option type.");
    TRow& row = FRows[size_t(i)];
    // Hidden options do not advance place; they all get the first cell and are hidden further
    // down. Example: with 10 rows per column, place 13 lands in column 1, row 3.
    const int at = o.Hidden ? 0 : place++;
    const int x = ColumnLeft + (at / FLayout.RowsPerColumn) * FColumnWidth;
    const int y = BevelBottom + (at % FLayout.RowsPerColumn) * RowHeight;
    const bool dialog = HasDialog(o.Typ);
    // The editor ends at right. A "..." button fills the next 20 pixels, and the "<<" button
    // starts at x + FEditorRight, just past it.
    const int right = x + FEditorRight - (dialog ? SmallButton : 0);
    row.Hint = DefaultHint(o);
    row.Editor = CreateEditor(i);
    int editorX = x;
    if (o.Typ != vsButton) {
      const QString text = ToQString(TranslateText(OptionLabel(o.Name)));
      // A label never leaves its editor less than a usable width.
      const int most = right - x - LabelGap - (o.Typ == vsCheck ? SmallButton : 3 * SmallButton);
      const int labelWidth = std::min(metrics.horizontalAdvance(text) + 2, std::max(0, most));
      row.Label = new QLabel(this);
      row.Label->setObjectName(EditorName(o.Name) + "Label");
      row.Label->setText(metrics.elidedText(text, Qt::ElideRight, labelWidth));
      row.Label->setGeometry(x, y, labelWidth, RowHeight);
      row.Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      row.Label->setBuddy(row.Editor);
      row.Label->installEventFilter(labelClick);
      editorX = x + labelWidth + LabelGap;
    }
    // A memo fills the whole row, a check box is 20 high, a button 24 and other editors 22; each
    // is centred vertically in the 32-pixel row.
    const int editorHeight = o.Typ == vsStrings  ? RowHeight
                             : o.Typ == vsCheck  ? SmallButton
                             : o.Typ == vsButton ? ButtonHeight
                                                 : 22;
    // A check box without a caption takes clicks on its box only: it is as
    // wide as that box, so that the row's empty rest does not look active.
    const int editorWidth = o.Typ == vsCheck
                                ? std::min(right - editorX, row.Editor->sizeHint().width())
                                : right - editorX;
    row.Editor->setGeometry(editorX, y + (RowHeight - editorHeight) / 2, editorWidth, editorHeight);
    if (dialog) {
      row.Dialog = new TDButton(u"Dialog" + FromQString(QString::number(i)), u"...", this);
      row.Dialog->setGeometry(right, y + (RowHeight - SmallButton) / 2, SmallButton, SmallButton);
      row.Dialog->setAutoDefault(false);
      // A real number has no value dialog, so its "..." button is present but disabled;
      // DialogClick has no case for vsFloat.
      row.Dialog->setEnabled(o.Typ != vsFloat);
      row.Dialog->OnClick = [this, i](TDButton&) { DialogClick(i); };
    }
    if (o.Typ != vsButton) {
      // Each "<<" button starts hidden; Refresh shows it while the editor's value is not the
      // default.
      row.Default = new TDButton(u"Default" + FromQString(QString::number(i)), u"<<", this);
      row.Default->setGeometry(x + FEditorRight, y + (RowHeight - SmallButton) / 2, SmallButton,
                               SmallButton);
      row.Default->setAutoDefault(false);
      row.Default->setVisible(false);
      row.Default->OnClick = [this, i](TDButton&) { DefaultClick(i); };
    }
    // The label, editor and both buttons share one hint. Error tooltips set later on the editor
    // are replaced by ShowDefaultHint once the value is valid again.
    for (QWidget* w : {static_cast<QWidget*>(row.Label), row.Editor,
                       static_cast<QWidget*>(row.Dialog), static_cast<QWidget*>(row.Default)})
      if (w) w->setToolTip(ToQString(row.Hint));
    // The "<<" button is not hidden here because Refresh never shows it for a hidden option.
    if (o.Hidden)
      for (QWidget* w :
           {static_cast<QWidget*>(row.Label), row.Editor, static_cast<QWidget*>(row.Dialog)})
        if (w) w->setVisible(false);
  }

  // The window is always wide enough for the three bottom buttons, even when it has a single
  // narrow column.
  const int clientWidth =
      std::max(ColumnLeft + FLayout.Columns * FColumnWidth, 3 * ButtonStep + 24);
  const int clientHeight = BevelBottom + FLayout.RowsPerColumn * RowHeight + ButtonHeight + 24;
  BevelTop->setGeometry(4, 4, clientWidth - 8, BevelBottom - 4);
  CreateButtons(clientWidth, clientHeight);
  setFixedSize(clientWidth, clientHeight);
}

// Lays out Apply, Cancel and OK from the right edge leftwards, each at least 76 wide and 8 apart.
// Example: with a width of 336 and 76-wide captions, Apply spans 252 to 328.
void TfOptions::CreateButtons(int ClientWidth, int ClientHeight) {
  const auto button = [this](const char16_t* Name, const char16_t* Caption) {
    auto* b = new TDButton(Name, TranslateText(Caption), this);
    b->resize(ButtonWidth, ButtonHeight);
    b->setAutoDefault(false);
    return b;
  };
  ButtonOk = button(u"ButtonOk", u"&OK");
  // Only OK is the default button; every button made here turns autoDefault off, so Enter always
  // means OK.
  ButtonOk->setDefault(true);
  ButtonOk->OnClick = [this](TDButton&) {
    // OK stores values only when Apply is enabled, that is when some editor differs from the
    // stored value.
    if (ButtonApply->isEnabled()) Apply();
    accept();
  };
  ButtonCancel = button(u"ButtonCancel", u"&Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  ButtonApply = button(u"ButtonApply", u"&Apply");
  ButtonApply->OnClick = [this](TDButton&) { Apply(); };
  // Wider where a caption in the chosen language needs it.
  int x = ClientWidth;
  for (TDButton* b : {ButtonApply, ButtonCancel, ButtonOk}) {
    const int w =
        std::max(ButtonWidth,
                 b->fontMetrics().horizontalAdvance(ToQString(TranslateText(b->Caption()))) + 16);
    x -= w + ButtonStep - ButtonWidth;
    b->setGeometry(x, ClientHeight - 8 - ButtonHeight, w, ButtonHeight);
  }
}

// Puts back the default hint after an error message had replaced the editor's tooltip.
void TfOptions::ShowDefaultHint(int Index) {
  FRows[size_t(Index)].Editor->setToolTip(ToQString(FRows[size_t(Index)].Hint));
}

bool TfOptions::ReadEditor(int Index, TParam& Value) {
  const TOption& o = FOptions[Index];
  const TParam& stored = FParams[Index];
  QWidget* editor = FRows[size_t(Index)].Editor;
  // Starting from the stored param keeps every field this kind does not edit equal to the stored
  // one.
  Value = stored;
  const auto text = [editor] { return FromQString(static_cast<QLineEdit*>(editor)->text()); };
  // Messages are cleared before each read, so only this editor's parse errors are shown on it. The
  // default hint comes back only when there were none.
  const auto readNumber = [&](auto Read) {
    FMessages->Clear();
    Read();
    ShowEditMessages(editor, FMessages.get());
    if (FMessages->Count() == 0) ShowDefaultHint(Index);
  };
  switch (o.Typ) {
  case vsCheck:
    // True is stored as -1, but the comparison is on truthiness, so a stored 1 still counts as
    // unchanged when the box is checked.
    Value.Num = static_cast<QCheckBox*>(editor)->isChecked() ? -1 : 0;
    return (Value.Num != 0) != (stored.Num != 0);
  case vsCombo:
    // The inverse of ShowValue: a stored value is the item index plus Minimum.
    Value.Num = static_cast<QComboBox*>(editor)->currentIndex() + o.Minimum;
    return Value.Num != stored.Num;
  case vsButton:
    return false;
  case vsString:
  case vsFilename:
  case vsDirectory:
    Value.Str = text();
    // An empty name chooses no file or folder; any other must exist.
    if (o.Typ != vsString)
      MarkEditInvalid(editor,
                      !Value.Str.empty() && !(o.Typ == vsFilename ? FileExistsEx(Value.Str)
                                                                  : DirectoryExistsEx(Value.Str)));
    return Value.Str != stored.Str;
  case vsStrings:
    // The memo uses "\n" line breaks, while the stored text uses "\r\n"; ShowValue converts back.
    Value.Str = Replace(FromQString(static_cast<TDMemo*>(editor)->toPlainText()), u"\n", u"\r\n");
    return Value.Str != stored.Str;
  case vsColor: {
    TColor c;
    const std::u16string t = text();
    const bool valid = StringToColor(t, c);
    // Text that is not a colour gives the option's default, marks the editor and replaces its
    // tooltip with an error message.
    Value.Num = valid ? int32_t(c) : o.Default;
    MarkEditInvalid(editor, !valid);
    if (valid)
      ShowDefaultHint(Index);
    else
      editor->setToolTip(
          ToQString(ReplaceParams(TranslateText(u"%1 is not a valid colour."), {t})));
    return Value.Num != stored.Num;
  }
  case vsSpin:
    readNumber([&] {
      Value.Num = TextToInt(text(), ifDisplay, o.Minimum, o.Default, o.Maximum, 1, FMessages.get());
    });
    return Value.Num != stored.Num;
  case vsFloat:
    readNumber([&] {
      Value.Float =
          double(TextToReal(text(), ifDisplay, FMessages.get(), o.Minimum, o.Default, o.Maximum));
    });
    return Value.Float != stored.Float;
  case vsTime:
    readNumber([&] {
      // Negative bounds and defaults become 0, because the duration reader takes unsigned
      // milliseconds.
      Value.Num = int32_t(TextToMs(text(), uint32_t(std::max(0, o.Minimum)),
                                   uint32_t(std::max(0, o.Default)),
                                   uint32_t(std::max(0, o.Maximum)), ifDisplay, FMessages.get()));
    });
    return Value.Num != stored.Num;
  default:
    throw std::logic_error("Invalid option type.");
  }
}

void TfOptions::ShowValue(int Index, const TParam& Value) {
  const TOption& o = FOptions[Index];
  QWidget* editor = FRows[size_t(Index)].Editor;
  // Blocking signals keeps a programmatic set from calling Changed; callers Refresh once
  // afterwards.
  const QSignalBlocker blocked(editor);
  switch (o.Typ) {
  case vsCheck:
    static_cast<QCheckBox*>(editor)->setChecked(Value.Num != 0);
    break;
  case vsCombo:
    static_cast<QComboBox*>(editor)->setCurrentIndex(Value.Num - o.Minimum);
    break;
  case vsButton:
    break;
  case vsStrings:
    static_cast<TDMemo*>(editor)->setPlainText(ToQString(Replace(Value.Str, u"\r\n", u"\n")));
    break;
  default:
    static_cast<QLineEdit*>(editor)->setText(ToQString(DisplayText(o, Value)));
  }
}

// A null Values shows the defaults. Each row starts from FParams[i], so fields that
// SetDefaultParam leaves alone keep their stored values.
void TfOptions::ShowParams(const TParam* Values) {
  for (int i = 0; i < FCount; ++i) {
    TParam v = FParams[i];
    if (Values)
      v = Values[i];
    else
      SetDefaultParam(FOptions[i], v);
    ShowValue(i, v);
  }
  Refresh();
}

void TfOptions::Refresh() {
  bool differs = false;
  for (int i = 0; i < FCount; ++i) {
    if (FOptions[i].Typ == vsButton) continue;
    TParam v;
    // ReadEditor is called before the || so it runs for every option even after a difference was
    // found. That way every editor's invalid mark and tooltip stay up to date.
    differs = ReadEditor(i, v) || differs;
    FRows[size_t(i)].Default->setVisible(!FOptions[i].Hidden && !IsDefaultParam(FOptions[i], v));
  }
  ButtonApply->setEnabled(differs);
}

void TfOptions::Changed() {
  Refresh();
}

// Only options whose editor differs from the stored param are written, and the callback gets each
// changed index once, in table order.
void TfOptions::Apply() {
  for (int i = 0; i < FCount; ++i) {
    if (FOptions[i].Typ == vsButton) continue;
    TParam v;
    if (!ReadEditor(i, v)) continue;
    FParams[i] = v;
    if (FOnChange) FOnChange(i);
    // The callback may find that the change could not be made.
    ShowValue(i, FParams[i]);
  }
  Refresh();
}

// Indexes follow ComboBoxTemplate: 0 shows the stored params, 1 the defaults, and 2 onwards a
// template's. An index past the templates does nothing.
void TfOptions::TemplateChange(int Index) {
  if (Index == 0)
    ShowParams(FParams);
  else if (Index == 1)
    ShowParams(nullptr);
  else if (Index - 2 < FTemplateCount)
    ShowParams(FTemplates[Index - 2].Params);
}

// Only the editor changes; the default is stored when Apply or OK is pressed.
void TfOptions::DefaultClick(int Index) {
  TParam v = FParams[Index];
  SetDefaultParam(FOptions[Index], v);
  ShowValue(Index, v);
  Refresh();
}

// The dialog starts from what the editor currently shows, not the stored value. A dialog function
// left unset counts as cancelled.
void TfOptions::DialogClick(int Index) {
  const TOption& o = FOptions[Index];
  const std::u16string caption = TranslateText(OptionLabel(o.Name));
  TParam v;
  ReadEditor(Index, v);
  bool chosen = false;
  switch (o.Typ) {
  case vsSpin:
    chosen = WindowsState.OptionDialogs.GetNumber &&
             WindowsState.OptionDialogs.GetNumber(caption, v.Num, o.Minimum, o.Default, o.Maximum);
    break;
  case vsTime:
    chosen = WindowsState.OptionDialogs.GetTime &&
             WindowsState.OptionDialogs.GetTime(caption, v.Num, o.Minimum, o.Default, o.Maximum);
    break;
  case vsString:
  case vsStrings:
    chosen = WindowsState.OptionDialogs.GetStr &&
             WindowsState.OptionDialogs.GetStr(caption, v.Str, o.DefaultStr);
    break;
  case vsFilename:
    chosen = WindowsState.OptionDialogs.SelectFile &&
             WindowsState.OptionDialogs.SelectFile(caption, v.Str);
    break;
  case vsDirectory:
    chosen = WindowsState.OptionDialogs.SelectFolder &&
             WindowsState.OptionDialogs.SelectFolder(caption, v.Str);
    break;
  case vsColor: {
    TColor c = TColor(uint32_t(v.Num));
    chosen = WindowsState.OptionDialogs.GetColor &&
             WindowsState.OptionDialogs.GetColor(caption, c, TColor(uint32_t(o.Default)));
    v.Num = int32_t(c);
    break;
  }
  default:
    break;
  }
  // A cancelled dialog leaves the editor alone; a chosen value is shown and then checked by
  // Refresh like typed input.
  if (!chosen) return;
  ShowValue(Index, v);
  Refresh();
}

// Runs modally over the main window after translating the dialog. Stored params change only
// through Apply, either from the Apply button or from OK.
bool ShowOptions(const std::u16string& Caption, const TOption* Options, int Count,
                 int TemplateCount, const TOptionTemplate* Templates, TOptionChanged OnChange,
                 PParams Params) {
  TfOptions dialog(Controls.MainForm, Caption, Options, Count, TemplateCount, Templates,
                   std::move(OnChange), Params);
  TranslateForm(&dialog);
  return dialog.exec() == QDialog::Accepted;
}

} // namespace lentiva
