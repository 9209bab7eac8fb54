/*
 * Tests the RW helpers, which write a control's state into an INI file when their flag is true and
 * read it back into the control when it is false. The key is derived from the control's object
 * name. Each test writes, calls Reopen to save and reload the file, checks the stored strings,
 * then reads into freshly built controls. It checks both the restored state and that TFired
 * counted no change signals during the read. The helpers cover combo boxes, edits, check boxes,
 * toggle buttons, form placement and window state, list view columns, list box selections, and
 * menu items with their sub-menus.
 */
#include "controls/uDIniFileControls.h"

#include <gtest/gtest.h>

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
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <string>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "platform/uUnicode.h"
#include "support/TestEnv.h"
#include "toolkit/uQtText.h"

namespace lentiva {
namespace {

const std::u16string Section = u"Options";

enum TSpeed : uint8_t { ssSlow, ssMedium, ssFast };
const char16_t* const SpeedNames[3] = {u"ssSlow", u"ssMedium", u"ssFast"};
// Gives RWEnumM the names to store, so ssFast is written as the text "ssFast" rather than its
// number.
const TEnumTypeInfo SpeedInfo = {u"TSpeed", SpeedNames, 3};

// Counts every call of a change handler connected through it.
struct TFired {
  int Count = 0;
  std::function<void()> Handler() {
    // The handler keeps a pointer to this object, so each test declares its TFired before the
    // controls whose signals it counts.
    return [this] { ++Count; };
  }
};

class IniControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    Path = FromUtf8(test::MakeTempDir("rwctl") + "Test.ini");
    Ini = std::make_unique<TDIniFile>(Path);
  }
  // Writes the file and starts again from it, as the next start of the program does.
  void Reopen() {
    // Once saved, a fresh TDIniFile sees only what reached the file, so later checks read what was
    // written to disk.
    ASSERT_TRUE(Ini->Save());
    Ini = std::make_unique<TDIniFile>(Path);
  }
  std::u16string Value(const std::u16string& Sec, const std::u16string& Key) {
    // The "<missing>" default tells an absent key apart from a stored empty string.
    return Ini->ReadString(Sec, Key, u"<missing>");
  }

  std::u16string Path;
  std::unique_ptr<TDIniFile> Ini;
};

TEST_F(IniControlsTest, ComboBoxesKeepIndexOrText) {
  const auto make = [](const char* Name, bool Editable, TFired& Fired) {
    auto c = std::make_unique<QComboBox>();
    c->setObjectName(Name);
    c->setEditable(Editable);
    c->addItems({"a", "b", "c"});
    QObject::connect(c.get(), &QComboBox::currentIndexChanged, Fired.Handler());
    QObject::connect(c.get(), &QComboBox::currentTextChanged, Fired.Handler());
    // An editable combo also reports typing through its line edit, so that signal is counted too.
    if (Editable) QObject::connect(c->lineEdit(), &QLineEdit::textChanged, Fired.Handler());
    return c;
  };
  TFired fired;
  {
    auto list = make("ComboBoxMode", false, fired);
    auto edit = make("cbSpeed3", true, fired);
    list->setCurrentIndex(2);
    edit->setEditText("fast");
    // The fixed list stores its index (2); the editable combo stores its text ("fast"), which is
    // not one of its items. The keys come out as "Mode" and "cbSpeed".
    RWComboBox(*Ini, Section, list.get(), true);
    RWComboBox(*Ini, Section, edit.get(), true);
  }
  Reopen();
  EXPECT_EQ(Value(Section, u"Mode"), u"2");
  EXPECT_EQ(Value(Section, u"cbSpeed"), u"fast");

  // Building the controls and setting their values fired handlers, so the count restarts before
  // the reads, which must fire none.
  fired.Count = 0;
  auto list = make("ComboBoxMode", false, fired);
  auto edit = make("cbSpeed3", true, fired);
  RWComboBox(*Ini, Section, list.get(), false);
  RWComboBox(*Ini, Section, edit.get(), false);
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(edit->currentText(), "fast");
  EXPECT_EQ(fired.Count, 0);
}

TEST_F(IniControlsTest, EditCheckBoxAndButton) {
  TFired fired;
  QLineEdit edit;
  edit.setObjectName("EditUser1");
  QCheckBox check;
  check.setObjectName("CheckBox1");
  TDButton button(u"DButtonSound", u"Sound");
  QObject::connect(&edit, &QLineEdit::textChanged, fired.Handler());
  QObject::connect(&check, &QCheckBox::toggled, fired.Handler());
  QObject::connect(&button, &QPushButton::toggled, fired.Handler());
  // A click handler is counted as well, so a click caused by restoring the button's down state
  // during the read would show.
  button.OnClick = [&](TDButton&) { ++fired.Count; };

  edit.setText("Ann = 1");
  check.setChecked(true);
  button.SetDown(true);
  RWEdit(*Ini, Section, &edit, true);
  RWCheckBox(*Ini, Section, &check, true);
  RWButton(*Ini, Section, &button, true);
  Reopen();
  // A prefix takes precedence over trailing digits; without one the digits go.
  EXPECT_EQ(Value(Section, u"User1"), u"Ann = 1");
  EXPECT_EQ(Value(Section, u"CheckBox"), u"1");
  EXPECT_EQ(Value(Section, u"Sound"), u"1");

  // The controls are changed away from the stored values first, so the checks below can only pass
  // if the reads restore them.
  edit.clear();
  check.setChecked(false);
  button.SetDown(false);
  fired.Count = 0;
  RWEdit(*Ini, Section, &edit, false);
  RWCheckBox(*Ini, Section, &check, false);
  RWButton(*Ini, Section, &button, false);
  EXPECT_EQ(edit.text(), "Ann = 1");
  EXPECT_TRUE(check.isChecked());
  EXPECT_TRUE(button.Down());
  EXPECT_EQ(fired.Count, 0);
}

class FormPosTest : public IniControlsTest {
protected:
  std::unique_ptr<TDForm> NewForm(bool Resizable) {
    auto f = std::make_unique<TDForm>(u"fTest");
    f->resize(300, 200);
    // A fixed size marks the form as not resizable, which decides whether its size is stored.
    if (!Resizable) f->setFixedSize(300, 200);
    return f;
  }
};

TEST_F(FormPosTest, FirstStartCentresAndBoundsComeBack) {
  auto form = NewForm(true);
  // The file is still empty, so the read centres the form and leaves its size alone.
  RWFormPos(*Ini, form.get(), false);
  EXPECT_EQ(form->pos(), form->CenterPoint());
  EXPECT_EQ(form->size(), QSize(300, 200));

  form->move(40, 60);
  form->resize(420, 310);
  RWFormPos(*Ini, form.get(), true);
  Reopen();
  EXPECT_EQ(Value(u"fTest", u"WindowState"), u"wsNormal");
  EXPECT_EQ(Value(u"fTest", u"Left"), u"40");
  EXPECT_EQ(Value(u"fTest", u"Height"), u"310");

  auto again = NewForm(true);
  RWFormPos(*Ini, again.get(), false);
  EXPECT_EQ(again->pos(), QPoint(40, 60));
  EXPECT_EQ(again->size(), QSize(420, 310));
  EXPECT_EQ(StoredWindowState(again.get()), wsNormal);
}

TEST_F(FormPosTest, MaximisedKeepsNormalBoundsAndMinimisedReopensNormal) {
  auto form = NewForm(true);
  form->move(50, 70);
  form->resize(330, 220);
  RWFormPos(*Ini, form.get(), true);
  form->show();
  // The form is maximised after its normal bounds were stored. The second write records
  // wsMaximized but keeps Left and Width from the normal bounds (50 and 330).
  form->setWindowState(Qt::WindowMaximized);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
  RWFormPos(*Ini, form.get(), true);
  Reopen();
  EXPECT_EQ(Value(u"fTest", u"WindowState"), u"wsMaximized");
  EXPECT_EQ(Value(u"fTest", u"Left"), u"50");
  EXPECT_EQ(Value(u"fTest", u"Width"), u"330");

  auto again = NewForm(true);
  RWFormPos(*Ini, again.get(), false);
  EXPECT_TRUE(again->windowState().testFlag(Qt::WindowMaximized));
  // Leaving the maximised state shows the normal bounds came back from the file.
  again->setWindowState(Qt::WindowNoState);
  EXPECT_EQ(again->pos(), QPoint(50, 70));
  EXPECT_EQ(again->size(), QSize(330, 220));

  form->setWindowState(Qt::WindowMinimized);
  // A minimised form is stored as wsNormal, so the next read opens it normally. This read uses the
  // file in memory without a Reopen.
  RWFormPos(*Ini, form.get(), true);
  EXPECT_EQ(Value(u"fTest", u"WindowState"), u"wsNormal");
  auto third = NewForm(true);
  RWFormPos(*Ini, third.get(), false);
  EXPECT_FALSE(third->windowState().testAnyFlags(Qt::WindowMinimized | Qt::WindowMaximized));
}

TEST_F(FormPosTest, FixedWindowKeepsOnlyItsPlaceAndVisibilityComesBack) {
  auto form = NewForm(false);
  form->move(12, 34);
  // RWFormPosV also stores whether the form is visible. For a fixed form only Left and Top are
  // written, with no state or size.
  RWFormPosV(*Ini, form.get(), true); // hidden
  Reopen();
  EXPECT_EQ(Value(u"fTest", u"Left"), u"12");
  EXPECT_EQ(Value(u"fTest", u"Top"), u"34");
  EXPECT_EQ(Value(u"fTest", u"Visible"), u"0");
  for (const char16_t* key : {u"WindowState", u"Width", u"Height"})
    EXPECT_FALSE(Ini->ValueExists(u"fTest", key)) << ToUtf8(key);

  auto again = NewForm(false);
  // The form is shown before the read, so its hidden state afterwards can only come from the
  // stored Visible=0.
  again->show();
  RWFormPosV(*Ini, again.get(), false);
  EXPECT_EQ(again->pos(), QPoint(12, 34));
  EXPECT_FALSE(again->isVisible());
}

std::unique_ptr<QTreeWidget> NewListView(bool Movable, TFired& Fired) {
  auto v = std::make_unique<QTreeWidget>();
  v->setObjectName("ListViewFiles");
  v->setHeaderLabels({"A", "B", "C", "D"});
  v->header()->setSectionsMovable(Movable);
  // With stretching off, the last column keeps the width given to it, so every width that is
  // written comes back exactly.
  v->header()->setStretchLastSection(false);
  for (int i = 0; i < 4; ++i) v->header()->resizeSection(i, 50);
  QObject::connect(v->header(), &QHeaderView::sectionMoved, Fired.Handler());
  QObject::connect(v->header(), &QHeaderView::sectionResized, Fired.Handler());
  return v;
}

TEST_F(IniControlsTest, ListViewKeepsWidthsAndColumnOrder) {
  TFired fired;
  {
    auto view = NewListView(true, fired);
    QHeaderView* h = view->header();
    // Order B, A, D, C: pairs swapped, which a naive replay gets wrong.
    h->moveSection(1, 0);
    h->moveSection(3, 2);
    for (int column = 0; column < 4; ++column) h->resizeSection(column, 60 + 10 * column);
    RWListView(*Ini, view.get(), true);
  }
  Reopen();
  EXPECT_EQ(Value(u"ListViewFiles", u"Index0"), u"1");
  EXPECT_EQ(Value(u"ListViewFiles", u"Width0"), u"70"); // B at the first position

  fired.Count = 0;
  auto view = NewListView(true, fired);
  RWListView(*Ini, view.get(), false);
  const QHeaderView* h = view->header();
  const int order[] = {1, 0, 3, 2};
  // logicalIndex(i) names the column shown at position i, so the expected order is read position
  // by position.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(h->logicalIndex(i), order[i]) << i;
  for (int column = 0; column < 4; ++column) EXPECT_EQ(h->sectionSize(column), 60 + 10 * column);
  EXPECT_EQ(fired.Count, 0);

  // Columns that cannot be moved keep only their widths.
  auto fixed = NewListView(false, fired);
  // A separate name gives this view its own section apart from ListViewFiles.
  fixed->setObjectName("ListViewFixed");
  RWListView(*Ini, fixed.get(), true);
  EXPECT_TRUE(Ini->ValueExists(u"ListViewFixed", u"Width3"));
  EXPECT_FALSE(Ini->ValueExists(u"ListViewFixed", u"Index0"));
}

TEST_F(IniControlsTest, ListBoxKeepsSelectedItems) {
  TFired fired;
  const auto make = [&] {
    auto l = std::make_unique<QListWidget>();
    l->setObjectName("ListBoxItems");
    l->setSelectionMode(QAbstractItemView::MultiSelection);
    l->addItems({"w", "x", "y", "z"});
    QObject::connect(l.get(), &QListWidget::itemSelectionChanged, fired.Handler());
    QObject::connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, fired.Handler());
    return l;
  };
  {
    auto list = make();
    list->item(1)->setSelected(true);
    list->item(3)->setSelected(true);
    RWListBox(*Ini, list.get(), true);
  }
  Reopen();
  // Each item gets an Index<i> key set to 1 if it was selected and 0 if not; item 3 was selected.
  EXPECT_EQ(Value(u"ListBoxItems", u"Index0"), u"0");
  EXPECT_EQ(Value(u"ListBoxItems", u"Index3"), u"1");
  fired.Count = 0;
  auto list = make();
  // Item 0 is selected before the read, and the read clears it, leaving only items 1 and 3
  // selected.
  list->item(0)->setSelected(true);
  fired.Count = 0;
  RWListBox(*Ini, list.get(), false);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(list->item(i)->isSelected(), i == 1 || i == 3) << i;
  EXPECT_EQ(fired.Count, 0);
}

// A menu as a window builds it: a checkable item and three sub-menus, one of
// them a radio group.
struct TTestMenu {
  QMenu Menu;
  QAction* Sound;
  QAction* Zoom;
  QAction* Speed;
  QAction* Grid;

  explicit TTestMenu(TFired& Fired) {
    Sound = Menu.addAction("Sound");
    Sound->setObjectName("Sound1");
    Sound->setCheckable(true);
    Zoom = SubMenu("Zoom_2", {"1x", "-", "2x", "4x"}, true);
    Speed = SubMenu("Speed1", {"Slow", "Medium", "Fast"}, true);
    // The Grid items are neither checkable nor grouped.
    Grid = SubMenu("Grid1", {"Off", "On"}, false);
    // findChildren searches the whole tree, and the sub-menus are children of Menu, so every
    // sub-item's signals are counted as well.
    for (QAction* a : Menu.findChildren<QAction*>()) {
      QObject::connect(a, &QAction::toggled, Fired.Handler());
      QObject::connect(a, &QAction::triggered, Fired.Handler());
    }
  }
  QAction* SubMenu(const char* Name, const QStringList& Items, bool Radio) {
    QMenu* sub = Menu.addMenu(Name);
    sub->setObjectName(Name); // the item's key comes from the sub-menu's name
    // A QActionGroup is exclusive by default, so checking one of its items unchecks the one
    // checked before.
    auto* group = Radio ? new QActionGroup(sub) : nullptr;
    for (const QString& item : Items) {
      QAction* a = item == "-" ? sub->addSeparator() : sub->addAction(item);
      if (group && !a->isSeparator()) {
        a->setCheckable(true);
        group->addAction(a);
      }
    }
    // The helpers are handed the sub-menu's own action, from which they reach its items.
    return sub->menuAction();
  }
  bool Checked(QAction* Item, int Position) {
    // The position counts separators, so Zoom's "2x" is position 2.
    return Item->menu<QMenu*>()->actions()[Position]->isChecked();
  }
};

TEST_F(IniControlsTest, MenuItemsAndSubMenus) {
  TFired fired;
  int16_t zoom = 2;
  TSpeed speed = ssFast;
  bool grid = true;
  {
    TTestMenu menu(fired);
    menu.Sound->setChecked(true);
    RWMenuItem(*Ini, Section, menu.Sound, true);
    RWNumM(*Ini, Section, menu.Zoom, zoom, true, true);
    RWEnumM(*Ini, Section, menu.Speed, SpeedInfo, speed, true);
    RWBoolM(*Ini, Section, menu.Grid, grid, true, true);
  }
  Reopen();
  EXPECT_EQ(Value(Section, u"Sound"), u"1");
  EXPECT_EQ(Value(Section, u"Zoom"), u"2");
  EXPECT_EQ(Value(Section, u"Speed"), u"ssFast");
  EXPECT_EQ(Value(Section, u"Grid"), u"1");

  TTestMenu menu(fired);
  // Item 0 is checked first, so the read must move the check to position 2 through the group.
  menu.Zoom->menu<QMenu*>()->actions()[0]->setChecked(true);
  fired.Count = 0;
  // The variables are reset, so the reads must fill them from the file.
  zoom = 0;
  speed = ssSlow;
  grid = false;
  RWMenuItem(*Ini, Section, menu.Sound, false);
  RWNumM(*Ini, Section, menu.Zoom, zoom, false, true);
  RWEnumM(*Ini, Section, menu.Speed, SpeedInfo, speed, false);
  RWBoolM(*Ini, Section, menu.Grid, grid, false, true);
  EXPECT_TRUE(menu.Sound->isChecked());
  EXPECT_EQ(zoom, 2);
  EXPECT_TRUE(menu.Checked(menu.Zoom, 2));  // the separator counts as a position
  EXPECT_FALSE(menu.Checked(menu.Zoom, 0)); // the group unchecked the other
  EXPECT_EQ(speed, ssFast);
  EXPECT_TRUE(menu.Checked(menu.Speed, 2));
  EXPECT_TRUE(grid);
  EXPECT_TRUE(menu.Checked(menu.Grid, 1));
  EXPECT_FALSE(menu.Checked(menu.Grid, 0));
  EXPECT_EQ(fired.Count, 0);
  // The group knows the loaded check: the user's next choice clears it.
  menu.Zoom->menu<QMenu*>()->actions()[3]->trigger();
  EXPECT_FALSE(menu.Checked(menu.Zoom, 2));
  EXPECT_TRUE(menu.Checked(menu.Zoom, 3));

  // A number beyond the sub-items changes no check; an unknown identifier
  // leaves the value as it is.
  Ini->WriteString(Section, u"Zoom", u"9");
  Ini->WriteString(Section, u"Speed", u"Warp");
  // Zoom reads as 9 although the sub-menu has only four positions, so the check stays on position
  // 3 from the trigger above. "Warp" matches none of SpeedNames, so speed keeps ssFast.
  RWNumM(*Ini, Section, menu.Zoom, zoom, false, true);
  RWEnumM(*Ini, Section, menu.Speed, SpeedInfo, speed, false);
  EXPECT_EQ(zoom, 9);
  EXPECT_TRUE(menu.Checked(menu.Zoom, 3));
  EXPECT_EQ(speed, ssFast);
}

} // namespace
} // namespace lentiva
