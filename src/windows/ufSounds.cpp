/*
 * Runs the sound events dialog: a list of each program sound with its description, enabled state,
 * file and length, plus buttons and a popup menu. Buttons and menu items carry the same TSoundItem
 * tag and both go through RunItem, which acts on every selected row. Edits change the working copy
 * in SoundState.DSounds, which Init reloads on each show, and Apply hands it on with
 * ApplySoundsWorkingCopy. The dialog registers itself in SoundState.SoundsDialog while it exists.
 * The sound quality controls are created but kept hidden.
 */
#include "windows/ufSounds.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>

#include "controls/uDButton.h"
#include "controls/uDIniFileControls.h"
#include "controls/uDView.h"
#include "controls/uFileDialogs.h"
#include "controls/uMenus.h"
#include "controls/uTranslateForm.h"
#include "expr/uOutputFormat.h"
#include "framework/uDIniFile.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "platform/uSoundPlayer.h"
#include "sound/uWave.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// The column order must match the AddColumns list in the constructor, because OnGetData switches
// on the column index.
enum TSoundColumn { scEvent, scDescription, scEnabled, scFileName, scLength };
// One tag per action, shared by the popup menu items and the action buttons.
enum TSoundItem { siPreview, siEnable, siDisable, siSelect, siSetDefault, siSetBeep };

constexpr int Margin = 8;
constexpr int ButtonWidth = 76, ButtonHeight = 24;

TDButton* NewButton(QWidget* Parent, const char16_t* Name, const char16_t* Caption) {
  auto* b = new TDButton(Name, Caption, Parent);
  b->resize(ButtonWidth, ButtonHeight);
  return b;
}

// Wide enough for its caption in the chosen language.
int FittingWidth(const TDButton* B) {
  // The "&" mnemonic marker is removed before measuring, and 16 pixels are added for the button's
  // border.
  return std::max(ButtonWidth, B->fontMetrics().horizontalAdvance(B->text().remove(u'&')) + 16);
}

// An empty file name or a missing file gives Exists false and a length of 0; otherwise the length
// is read from the wave file.
void RefreshFile(TDSound& D) {
  const std::u16string full = D.FileName.empty() ? u"" : SoundFileFullName(D.FileName);
  D.Exists = !full.empty() && FileExistsEx(full);
  D.Length = D.Exists ? WaveLength(full) : 0;
}

} // namespace

TfSounds::TfSounds(QWidget* Parent) : TDForm(u"fSounds", Parent) {
  SetCaption(u"Sounds");
  SetBackground(baGradient);
  setMinimumSize(458, 160);

  DViewSounds = new TDView(this);
  DViewSounds->setObjectName("DViewSounds");
  PopupMenuSounds = new QMenu(this);
  PopupMenuSounds->setObjectName("PopupMenuSounds");
  // The tag is kept in the action's data and passed to RunItem when the item is triggered.
  const auto item = [this](const char* Name, const char* Caption, int Tag) {
    QAction* a = PopupMenuSounds->addAction(QString::fromUtf8(Caption));
    a->setObjectName(Name);
    a->setData(Tag);
    connect(a, &QAction::triggered, this, [this, Tag] { RunItem(Tag); });
    return a;
  };
  Preview1 = item("Preview1", "Preview", siPreview);
  PopupMenuSounds->setDefaultAction(Preview1);
  PopupMenuSounds->addSeparator();
  Enable1 = item("Enable1", "Enable", siEnable);
  Disable1 = item("Disable1", "Disable", siDisable);
  Enable1->setCheckable(true);
  Disable1->setCheckable(true);
  PopupMenuSounds->addSeparator();
  Select1 = item("Select1", "Select...", siSelect);
  SetDefault1 = item("SetDefault1", "Set Default", siSetDefault);
  SetBeep1 = item("SetBeep1", "Set Beep", siSetBeep);
  // The Enable and Disable checks are refreshed from the row under the cursor each time the menu
  // opens.
  connect(PopupMenuSounds, &QMenu::aboutToShow, this, [this] { UpdatePopup(); });
  OwnerDrawMenu(PopupMenuSounds);
  DViewSounds->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(DViewSounds, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& P) { PopupMenuSounds->popup(DViewSounds->mapToGlobal(P)); });

  ButtonOK = NewButton(this, u"ButtonOK", u"&OK");
  ButtonOK->setDefault(true);
  // Unlike Apply in the options dialog, OK here always applies, changed or not.
  ButtonOK->OnClick = [this](TDButton&) {
    Apply();
    accept();
  };
  ButtonCancel = NewButton(this, u"ButtonCancel", u"&Cancel");
  ButtonCancel->SetCancel(true);
  ButtonCancel->OnClick = [this](TDButton&) { reject(); };
  ButtonApply = NewButton(this, u"ButtonApply", u"&Apply");
  ButtonApply->OnClick = [this](TDButton&) { Apply(); };

  const auto action = [this](const char16_t* Name, const char16_t* Caption, int Tag) {
    TDButton* b = NewButton(this, Name, Caption);
    // Action buttons never become the default, so Enter stays with OK.
    b->setAutoDefault(false);
    b->OnClick = [this, Tag](TDButton&) { RunItem(Tag); };
    return b;
  };
  ButtonPreview = action(u"ButtonPreview", u"Pre&view", siPreview);
  ButtonEnable = action(u"ButtonEnable", u"&Enable", siEnable);
  ButtonDisable = action(u"ButtonDisable", u"D&isable", siDisable);
  ButtonSelect = action(u"ButtonSelect", u"Se&lect...", siSelect);
  ButtonSetDefault = action(u"ButtonSetDefault", u"Set De&fault", siSetDefault);
  ButtonSetBeep = action(u"ButtonSetBeep", u"Set &Beep", siSetBeep);
  LabelNoOutput = new QLabel("There is no sound output: nothing can be heard.", this);
  LabelNoOutput->setObjectName("LabelNoOutput");
  LabelNoOutput->hide();

  LabelSQ = new QLabel("&Sound Quality:", this);
  LabelSQ->setObjectName("LabelSQ");
  BevelSQ = new QFrame(this);
  BevelSQ->setObjectName("BevelSQ");
  BevelSQ->setFrameShape(QFrame::HLine);
  ButtonReduce = NewButton(this, u"ButtonReduce", u"&Reduce More Sounds at Time");
  ButtonStereo = NewButton(this, u"ButtonStereo", u"&Stereo Channels");
  Button16bits = NewButton(this, u"Button16bits", u"&Use 16 bits Samples");
  LabelFrequency = new QLabel("Frequency", this);
  LabelFrequency->setObjectName("LabelFrequency");
  ComboBoxFrequency = new QComboBox(this);
  ComboBoxFrequency->setObjectName("ComboBoxFrequency");
  ComboBoxFrequency->addItems({"11025", "22050", "33075", "44100", "48000", "96000", "192000"});
  ButtonSounds = NewButton(this, u"ButtonSounds", u"&Sounds");
  ButtonMusic = NewButton(this, u"ButtonMusic", u"&Music");
  for (QWidget* w : std::initializer_list<QWidget*>{LabelSQ, BevelSQ, ButtonReduce, ButtonStereo,
                                                    Button16bits, LabelFrequency, ComboBoxFrequency,
                                                    ButtonSounds, ButtonMusic})
    w->hide();

  // The size is set before the columns, because the file name column takes the width left over.
  // Example: 560 - 16 - 384 = 160, and never less than 64.
  resize(560, 260);
  DViewSounds->AddColumns({{u"Event", 90},
                           {u"Description", 150},
                           {u"Enabled", 56},
                           {u"File Name", std::max(width() - 2 * Margin - 384, 64)},
                           {u"Length", 64}});
  DViewSounds->OnGetData = [](TDView& View, std::u16string& Data, int32_t Col, int32_t Row,
                              const TRect&) {
    // Rows past the end of either list give no text.
    if (Row < 0 || Row >= int32_t(SoundState.DSounds.size()) ||
        Row >= int32_t(SoundState.Sounds.size()))
      return;
    const TDSound& d = SoundState.DSounds[size_t(Row)];
    switch (Col) {
    case scEvent:
      Data = SoundState.Sounds[size_t(Row)].Name;
      // A disabled event is struck out in the Event column, and a missing file is struck out in
      // the File Name column.
      if (!d.Enabled) View.CellFont().setStrikeOut(true);
      break;
    case scDescription:
      Data = TranslateText(SoundState.Sounds[size_t(Row)].Description);
      break;
    case scEnabled:
      Data = TranslateText(d.Enabled ? u"Yes" : u"No");
      break;
    case scFileName:
      Data = d.FileName;
      if (!d.Exists) View.CellFont().setStrikeOut(true);
      break;
    case scLength:
      Data = MsToText(d.Length, tdSeconds, 3, false, ofDisplay);
      break;
    default:
      break;
    }
  };
  // A double-click on a row plays it, like Preview; clicks elsewhere in the view do nothing.
  DViewSounds->OnDblClick = [this](TDView& View) {
    if (View.Where == vaRow) RunItem(siPreview);
  };

  if (AppSettings) AppSettings->RegisterRW(this, [this](bool Save) { RWOptions(Save); });
  TranslateForm(this);
  SoundState.SoundsDialog = this;
}

// Releases the waves that the Select action loaded into the working copy.
TfSounds::~TfSounds() {
  if (SoundState.SoundsDialog == this) SoundState.SoundsDialog = nullptr;
  if (AppSettings) AppSettings->UnregisterRW(this);
  for (TDSound& d : SoundState.DSounds) d.Wave.reset();
}

void TfSounds::RWOptions(bool Save) {
  RWFormPos(*AppSettings, this, Save);
  DViewSounds->Serialize(*AppSettings, Save);
}

void TfSounds::resizeEvent(QResizeEvent* Event) {
  TDForm::resizeEvent(Event);
  const int w = width(), h = height();
  // Layout from the bottom up: OK, Cancel and Apply sit on the last line, the action buttons on
  // the line above, and the list fills the rest.
  const int buttonsTop = h - Margin - ButtonHeight;
  const int actionsTop = buttonsTop - Margin - ButtonHeight;
  DViewSounds->setGeometry(Margin, Margin, w - 2 * Margin, actionsTop - 2 * Margin);
  int x = Margin;
  for (TDButton* b : {ButtonPreview, ButtonEnable, ButtonDisable, ButtonSelect, ButtonSetDefault,
                      ButtonSetBeep}) {
    b->setGeometry(x, actionsTop, FittingWidth(b), ButtonHeight);
    x += b->width() + 4;
  }
  // The right end of the action buttons plus the margin; the window may not get narrower than
  // this.
  const int actionsRight = x - 4 + Margin;
  x = w - Margin;
  for (TDButton* b : {ButtonApply, ButtonCancel, ButtonOK}) {
    b->setGeometry(x - FittingWidth(b), buttonsTop, FittingWidth(b), ButtonHeight);
    x -= b->width() + Margin;
  }
  // The no-output message fills the bottom line to the left of OK, Cancel and Apply.
  LabelNoOutput->setGeometry(Margin, buttonsTop, std::max(0, x - Margin), ButtonHeight);
  // Never narrower than its buttons.
  const int least = std::max(actionsRight, w - x + Margin + LabelNoOutput->sizeHint().width());
  // The minimum width only ever grows, and never below 458.
  if (minimumWidth() < least) setMinimumWidth(std::max(least, 458));
}

void TfSounds::showEvent(QShowEvent* Event) {
  TDForm::showEvent(Event);
  // Init runs on every show, so reopening the dialog reloads the working copy and drops edits that
  // were not applied.
  Init();
}

void TfSounds::Init() {
  ButtonSounds->SetDown(SoundState.SoundsEnabled);
  ButtonMusic->SetDown(SoundState.MusicEnabled);
  LoadSoundsWorkingCopy();
  // The working copy was just reloaded, so nothing is pending.
  FChanged = false;
  DViewSounds->SetRowCount(int32_t(SoundState.Sounds.size()));
  // The descriptions show whole, in the chosen language.
  const QFontMetrics fm(DViewSounds->font());
  // The column is at least 150 wide, widened to the longest translated description plus 12.
  int32_t description = 150;
  for (const TSound& sound : SoundState.Sounds)
    description = std::max<int32_t>(
        description, fm.horizontalAdvance(ToQString(TranslateText(sound.Description))) + 12);
  if (DViewSounds->ColumnCount() > scDescription)
    DViewSounds->Columns()[size_t(scDescription)].Width = description;
  DViewSounds->DataChanged();
  // The buttons act on the selected rows: a first row is selected from the
  // start, so that they act at once.
  bool any = false;
  for (int32_t i = 0; i < DViewSounds->RowCount() && !any; ++i) any = DViewSounds->IsSelected(i);
  if (!any && DViewSounds->RowCount() > 0) DViewSounds->SelectRow(0);
}

// Checks again every 100 ms while Tries lasts: 20 gives 21 checks over about two seconds. Checking
// stops once the message is shown.
void TfSounds::CheckOutput(int Tries) {
  // The output opens on a thread of its own: a failure shows a moment later.
  if (!SoundOutputAvailable()) {
    LabelNoOutput->show();
    return;
  }
  if (Tries > 0) QTimer::singleShot(100, this, [this, Tries] { CheckOutput(Tries - 1); });
}

void TfSounds::Refresh() {
  DViewSounds->DataChanged();
}

void TfSounds::Close() {
  reject();
}

void TfSounds::UpdatePopup() {
  // The menu checks follow the row under the cursor, while the actions themselves apply to every
  // selected row.
  const int32_t row = DViewSounds->ActualRow();
  const bool valid = row >= 0 && row < int32_t(SoundState.DSounds.size());
  Enable1->setEnabled(valid);
  Disable1->setEnabled(valid);
  Enable1->setChecked(valid && SoundState.DSounds[size_t(row)].Enabled);
  Disable1->setChecked(valid && !SoundState.DSounds[size_t(row)].Enabled);
}

void TfSounds::RunItem(int Tag) {
  bool changed = false;
  // Only rows that exist both in the working copy and in the view are visited.
  const int32_t rows = std::min(int32_t(SoundState.DSounds.size()), DViewSounds->RowCount());
  for (int32_t i = 0; i < rows; ++i) {
    if (!DViewSounds->IsSelected(i)) continue;
    TDSound& d = SoundState.DSounds[size_t(i)];
    switch (Tag) {
    case siPreview:
      // A row without a file plays the ".Default" system sound, the same thing that Set Beep
      // leaves behind.
      if (d.FileName.empty())
        PlayWindowsSound(u".Default");
      else
        PlaySoundFile(SoundFileFullName(d.FileName));
      CheckOutput(20);
      break;
    case siEnable:
    case siDisable:
      d.Enabled = Tag == siEnable;
      changed = true;
      break;
    case siSelect: {
      // The dialog starts at the file in use, or in the sounds folder.
      std::u16string name = d.FileName.empty() ? Folders.SoundsDir : SoundFileFullName(d.FileName);
      if (SelectFile(name, u"", WaveFilter() + u"|" + AllFilesFilter())) {
        // A file of the program's sounds folder keeps the folder's short form,
        // which follows the program wherever it is installed.
        const std::u16string full = FullDir(name);
        if (!Folders.SoundsDir.empty() &&
            full.compare(0, Folders.SoundsDir.size(), Folders.SoundsDir) == 0)
          name = SoundsFolder + full.substr(Folders.SoundsDir.size());
        d.FileName = name;
        d.Wave = std::make_unique<TWave>();
        d.Wave->ReadFromFile(SoundFileFullName(name));
        RefreshFile(d);
        changed = true;
      }
      break;
    }
    case siSetDefault:
    case siSetBeep:
      // Set Default takes the event's default file; Set Beep clears the name. Both drop any loaded
      // wave and check the file again.
      d.FileName = Tag == siSetDefault ? SoundState.Sounds[size_t(i)].DefaultFileName : u"";
      d.Wave.reset();
      RefreshFile(d);
      changed = true;
      break;
    default:
      break;
    }
  }
  if (changed) {
    FChanged = true;
    // The list is repainted once, after all selected rows were changed.
    DViewSounds->DataChanged();
  }
}

void TfSounds::Apply() {
  // SoundsChanged is set only if some row was edited; the two toggle states are handed on every
  // time.
  if (FChanged) SoundState.SoundsChanged = true;
  FChanged = false;
  ApplySoundsWorkingCopy(ButtonSounds->Down(), ButtonMusic->Down());
}

void ShowSoundsDialog() {
  // Settings are loaded before the dialog is built; the dialog's Init then copies them into the
  // working copy when it shows.
  LoadSoundSettings();
  TfSounds dialog(ActiveForm());
  dialog.DViewSounds->SetRowCount(int32_t(SoundState.Sounds.size()));
  dialog.exec();
}

} // namespace lentiva
