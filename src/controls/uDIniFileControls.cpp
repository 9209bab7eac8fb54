/*
 * Stores and loads control, menu-item and window settings through a TDIniFile, with one function
 * per control serving both directions. Each helper copies the control's current state into a local
 * and passes it to an RW call, which writes the local when Save is true and replaces it with the
 * stored value when Save is false. On load the local is then applied back to the control. The
 * value passed in is what loading keeps when the file has no entry, which the centring on first
 * start and the Visible default rely on. Signals stay blocked until the helper returns.
 */
#include "controls/uDIniFileControls.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScreen>
#include <QSignalBlocker>
#include <QTreeView>
#include <QWidget>

#include <vector>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "expr/uOutputFormat.h"
#include "platform/uUnicode.h"
#include "toolkit/uQtText.h"

namespace lentiva {

// Indexed by TWindowState, so the order must follow wsNormal, wsMinimized, wsMaximized; RWEnum
// stores the state by these identifiers.
const char16_t* const WindowStateNames[3] = {u"wsNormal", u"wsMinimized", u"wsMaximized"};
const TEnumTypeInfo WindowStateTypeInfo = {u"TWindowState", WindowStateNames, 3};

namespace {

// Blocks the signals of every object given, until it goes out of scope.
class TSignalsBlocked {
public:
  // Null objects are skipped, so callers can pass ComboBox->lineEdit(), which Qt returns as null
  // for a combo box that is not editable.
  void Add(QObject* Object) {
    if (Object) FBlockers.emplace_back(Object);
  }

private:
  // Each blocker restores its object's previous blocking state when the vector is destroyed at the
  // end of the owner's scope.
  std::vector<QSignalBlocker> FBlockers;
};

std::u16string ControlKey(const QObject* Control) {
  return ControlNameToText(FromQString(Control->objectName()));
}

// The raw objectName is used, without the text conversion that ControlKey applies.
std::u16string SectionOf(const QObject* Object) {
  return FromQString(Object->objectName());
}

bool IsMaximised(const QWidget* Form) {
  // A full-screen window counts as maximised, so it is stored and restored like a maximised one.
  return Form->windowState().testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen);
}

// The window's normal bounds: frame origin and client size.
QRect NormalBounds(const QWidget* Form) {
  // The remembered normal geometry is used only for a maximised window that has a valid one;
  // otherwise the present frame origin and client size are used.
  if (IsMaximised(Form) && Form->normalGeometry().isValid()) return Form->normalGeometry();
  return QRect(Form->pos(), Form->size());
}

// The top-left point that centres a window of Size where CenterPoint would
// put the window at its present size.
QPoint CentredAt(const QWidget* Form, const QSize& Size) {
  QPoint p;
  // A TDForm supplies its own centre point. Any other widget is centred in its screen's available
  // area.
  if (const auto* form = dynamic_cast<const TDForm*>(Form)) {
    p = form->CenterPoint();
  } else {
    const QScreen* s = Form->screen();
    // Without a screen the area is the window's own frame size at the origin, so p comes out at
    // (0, 0).
    const QRect area =
        s ? s->availableGeometry() : QRect(QPoint(0, 0), Form->frameGeometry().size());
    const QSize own = Form->frameGeometry().size();
    p = QPoint(area.left() + (area.width() - own.width()) / 2,
               area.top() + (area.height() - own.height()) / 2);
  }
  // Shifts by half the size difference so that a window of Size has the same centre. Example: a
  // form 400 wide loading Width 600 gets (400-600)/2 = -100, so its left edge moves 100 further
  // left.
  return p + QPoint((Form->width() - Size.width()) / 2, (Form->height() - Size.height()) / 2);
}

// Checks Item without running its handlers. An exclusive group hears of
// checks through its actions' signals, held here: the others are unchecked
// by hand, and adding the item again makes it the group's checked action.
void SetCheckedQuietly(QAction* Item, bool Checked) {
  QActionGroup* group = Item->actionGroup();
  // The blockers live until the function returns, so every change below, including the group's
  // re-adding, runs with the signals held.
  TSignalsBlocked blocked;
  blocked.Add(Item);
  // All of the group's actions are held, since unchecking them by hand would otherwise emit their
  // signals.
  if (group)
    for (QAction* a : group->actions()) blocked.Add(a);
  // Qt ignores setChecked(true) on an action that is not checkable, so the action is made
  // checkable first.
  if (Checked && !Item->isCheckable()) Item->setCheckable(true);
  if (Checked && group && group->isExclusive())
    for (QAction* a : group->actions())
      if (a != Item) a->setChecked(false);
  Item->setChecked(Checked);
  if (Checked && group) group->addAction(Item);
}

} // namespace

TWindowState StoredWindowState(const QWidget* Form) {
  // The minimised flag is tested first, so a window minimised from a maximised state is stored as
  // normal; RWFormPos therefore never writes wsMinimized.
  if (Form->windowState().testFlag(Qt::WindowMinimized)) return wsNormal;
  return IsMaximised(Form) ? wsMaximized : wsNormal;
}

void ApplyWindowState(QWidget* Form, TWindowState State) {
  // Only the minimised and maximised bits are cleared; other bits such as full screen stay as they
  // are.
  Qt::WindowStates s = Form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
  if (State == wsMinimized) s |= Qt::WindowMinimized;
  if (State == wsMaximized) s |= Qt::WindowMaximized;
  // setWindowState is called only when the state actually changes, so no needless state-change
  // event is sent.
  if (s != Form->windowState()) Form->setWindowState(s);
}

bool IsResizable(const QWidget* Form) {
  // A window with equal minimum and maximum sizes, or with the fixed-size dialog hint, is not
  // resizable, and then no state, Width or Height is kept for it.
  return Form->minimumSize() != Form->maximumSize() &&
         !Form->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void RWFormPos(TDIniFile& Ini, QWidget* Form, bool Save) {
  const std::u16string section = SectionOf(Form);
  const bool resizable = IsResizable(Form);
  TWindowState state = StoredWindowState(Form);
  // On load the current state is the default, and the value read is applied only at the end, after
  // the normal bounds are set.
  if (resizable) Ini.RWEnum(section, WindowStateTypeInfo, state, Save);
  // A maximised window keeps its normal bounds from before in the file.
  if (Save && IsMaximised(Form)) return;
  // Before loading, a maximised window is first made normal, so the bounds read and resized below
  // are its normal bounds rather than the maximised ones.
  if (!Save && resizable && IsMaximised(Form)) ApplyWindowState(Form, wsNormal);
  // These bounds are the defaults for every key that the file lacks.
  const QRect bounds = NormalBounds(Form);
  int32_t left = bounds.left(), top = bounds.top();
  int32_t width = bounds.width(), height = bounds.height();
  if (resizable) {
    Ini.RWNum(section, u"Width", width, Save);
    Ini.RWNum(section, u"Height", height, Save);
  }
  // Width and Height are read first, so the default position centres a window of the loaded size.
  // A stored Left or Top then overrides this centred point.
  if (!Save) {
    // A first start shows the window centred.
    const QPoint centre = CentredAt(Form, QSize(width, height));
    left = centre.x();
    top = centre.y();
  }
  Ini.RWNum(section, u"Left", left, Save);
  Ini.RWNum(section, u"Top", top, Save);
  if (Save) return;
  Form->move(left, top);
  // The size is applied before the window state, so a window that is maximised again keeps the
  // loaded size as its normal geometry.
  if (resizable) Form->resize(width, height);
  if (resizable) ApplyWindowState(Form, state);
}

void RWFormPosV(TDIniFile& Ini, QWidget* Form, bool Save) {
  RWFormPos(Ini, Form, Save);
  // On load the default is true, so a window with no Visible entry is shown.
  bool visible = Save ? Form->isVisible() : true;
  Ini.RWBool(SectionOf(Form), u"Visible", visible, Save);
  if (!Save) Form->setVisible(visible);
}

void RWComboBox(TDIniFile& Ini, const std::u16string& Section, QComboBox* ComboBox, bool Save) {
  TSignalsBlocked blocked;
  blocked.Add(ComboBox);
  // The line edit is held too, because an editable combo box changes its text through it.
  blocked.Add(ComboBox->lineEdit());
  const std::u16string key = ControlKey(ComboBox);
  if (!ComboBox->isEditable()) {
    // A combo box that is not editable stores its item index.
    int32_t index = ComboBox->currentIndex();
    Ini.RWNum(Section, key, index, Save);
    if (!Save) ComboBox->setCurrentIndex(index);
    return;
  }
  std::u16string text = FromQString(ComboBox->currentText());
  Ini.RWString(Section, key, text, Save);
  if (!Save) ComboBox->setEditText(ToQString(text));
}

void RWEdit(TDIniFile& Ini, const std::u16string& Section, QLineEdit* Edit, bool Save) {
  const QSignalBlocker blocked(Edit);
  std::u16string text = FromQString(Edit->text());
  Ini.RWString(Section, ControlKey(Edit), text, Save);
  if (!Save) Edit->setText(ToQString(text));
}

void RWButton(TDIniFile& Ini, const std::u16string& Section, TDButton* Button, bool Save) {
  const QSignalBlocker blocked(Button);
  bool down = Button->Down();
  Ini.RWBool(Section, ControlKey(Button), down, Save);
  if (!Save) Button->SetDown(down);
}

void RWCheckBox(TDIniFile& Ini, const std::u16string& Section, QCheckBox* CheckBox, bool Save) {
  const QSignalBlocker blocked(CheckBox);
  bool checked = CheckBox->isChecked();
  Ini.RWBool(Section, ControlKey(CheckBox), checked, Save);
  if (!Save) CheckBox->setChecked(checked);
}

void RWListView(TDIniFile& Ini, QTreeView* ListView, bool Save) {
  QHeaderView* header = ListView->header();
  const QSignalBlocker blocked(header);
  const std::u16string section = SectionOf(ListView);
  const int count = header->count();
  const bool movable = header->sectionsMovable();
  if (Save) {
    // Width i is the width of the column at visual position i: logicalIndex maps a position to its
    // column.
    for (int i = 0; i < count; ++i)
      Ini.WriteNum(section, u"Width" + Int64ToText(i, ofIO),
                   int32_t(header->sectionSize(header->logicalIndex(i))));
    if (movable)
      for (int i = 0; i < count; ++i)
        Ini.WriteNum(section, u"Index" + Int64ToText(i, ofIO), int32_t(header->logicalIndex(i)));
    return;
  }
  // The order first, so that each width goes to the column it was stored
  // for: the stored column is brought to each position in turn. A column
  // already placed further left stays (a file naming one twice).
  if (movable)
    for (int i = 0; i < count; ++i) {
      // The default is the column already at position i, so a missing key leaves that position
      // unchanged. Example: with three columns in order 0,1,2, a stored Index0=2 gives
      // visualIndex(2)=2 > 0, and moveSection(2,0) yields the order 2,0,1.
      int32_t column = header->logicalIndex(i);
      Ini.RWNum(section, u"Index" + Int64ToText(i, ofIO), column, false);
      if (column < 0 || column >= count) continue;
      const int from = header->visualIndex(column);
      if (from > i) header->moveSection(from, i);
    }
  // Widths are applied after the reordering, so position i now holds the column that was stored
  // there. A negative stored width is skipped.
  for (int i = 0; i < count; ++i) {
    const int column = header->logicalIndex(i);
    int32_t width = header->sectionSize(column);
    Ini.RWNum(section, u"Width" + Int64ToText(i, ofIO), width, false);
    if (width >= 0) header->resizeSection(column, width);
  }
}

void RWListBox(TDIniFile& Ini, QListWidget* ListBox, bool Save) {
  const std::u16string section = SectionOf(ListBox);
  {
    TSignalsBlocked blocked;
    blocked.Add(ListBox);
    // setSelected reports through the selection model, so the model is held as well.
    blocked.Add(ListBox->selectionModel());
    for (int i = 0; i < ListBox->count(); ++i) {
      QListWidgetItem* item = ListBox->item(i);
      bool selected = item->isSelected();
      // Keys follow the item index. Items without a stored entry keep their selection, and stored
      // indices beyond count() are never read.
      Ini.RWBool(section, u"Index" + Int64ToText(i, ofIO), selected, Save);
      if (!Save) item->setSelected(selected);
    }
  }
  // The view repaints on the selection model's signals, held above.
  if (!Save) ListBox->viewport()->update();
}

std::u16string MenuItemKey(const QAction* MenuItem) {
  QString name = MenuItem->objectName();
  // An unnamed action that has a sub-menu takes the sub-menu's objectName.
  if (name.isEmpty())
    if (const QMenu* sub = MenuItem->menu<QMenu*>()) name = sub->objectName();
  return MenuItemNameToText(FromQString(name));
}

void CheckSubItem(QAction* MenuItem, int64_t Position) {
  const QMenu* sub = MenuItem->menu<QMenu*>();
  if (!sub) return;
  const QList<QAction*> items = sub->actions();
  // Negative and out-of-range positions are ignored. The position is int64_t, so values from every
  // RWNum width fit.
  if (Position >= 0 && Position < items.size()) SetCheckedQuietly(items[qsizetype(Position)], true);
}

void RWMenuItem(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool Save) {
  bool checked = MenuItem->isChecked();
  Ini.RWBool(Section, MenuItemKey(MenuItem), checked, Save);
  // Loading false unchecks the item but leaves it checkable.
  if (!Save) SetCheckedQuietly(MenuItem, checked);
}

void RWBoolM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool Save) {
  RWMenuItem(Ini, Section, MenuItem, Save);
}

// With SubMenu, false checks sub-item 0 and true checks sub-item 1; the item itself is not
// touched.
void RWBoolM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem, bool& Value,
             bool Save, bool SubMenu) {
  Ini.RWBool(Section, MenuItemKey(MenuItem), Value, Save);
  if (Save) return;
  if (SubMenu)
    CheckSubItem(MenuItem, Value ? 1 : 0);
  else
    SetCheckedQuietly(MenuItem, Value);
}

void RWEnumM(TDIniFile& Ini, const std::u16string& Section, QAction* MenuItem,
             const TEnumTypeInfo& TypeInfo, uint8_t& Value, bool Save) {
  Ini.RWEnum(Section, MenuItemKey(MenuItem), TypeInfo, Value, Save);
  // The enum's ordinal is used as the sub-menu position, so the order of the sub-items must follow
  // the order of the enum.
  if (!Save) CheckSubItem(MenuItem, Value);
}

} // namespace lentiva
