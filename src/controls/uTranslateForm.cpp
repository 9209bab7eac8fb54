/*
 * Translates the captions, titles, hints, combo items, column headers and menu items of windows
 * through the application dictionary, and gives each translated caption that had a keyboard
 * accelerator a new one. A TTranslator walks a form, a component or a menu. Each caption is either
 * translated and queued in a TScope, or left as it is with its accelerator letter reserved in that
 * scope. Finish then assigns the letters, so translated captions avoid every reserved letter
 * whatever the order of the controls. A window's controls and its menu bar share one scope, and
 * each popup has its own.
 */
#include "controls/uTranslateForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "controls/uDButton.h"
#include "controls/uDForm.h"
#include "controls/uDLabel.h"
#include "controls/uDView.h"
#include "framework/uDictionary.h"
#include "toolkit/uQtText.h"

namespace lentiva {

namespace {

// Set on a form once it is translated, so that TranslateForm translates each form only once.
const char* const TranslatedMark = "lentivaTranslated";

bool Active() {
  return AppDictionary && AppDictionary->Translating();
}

// The translation of Text, or nothing when it stays as it is.
std::optional<QString> Translated(const QString& Text) {
  // Empty text, text that is already a translation, and text the dictionary leaves unchanged all
  // give nothing, so no text is translated twice.
  if (Text.isEmpty()) return std::nullopt;
  const std::u16string s = FromQString(Text);
  if (AppDictionary->IsTranslation(s)) return std::nullopt;
  const std::u16string t = AppDictionary->Translate(s);
  if (t == s) return std::nullopt;
  return ToQString(t);
}

// The letter after the caption's accelerator mark, or a null character.
QChar AcceleratorOf(const QString& Caption) {
  // Doubled "&" pairs are skipped and a trailing "&" marks nothing, so "R&&D &Tools" gives "T".
  for (qsizetype i = 0; i + 1 < Caption.size(); ++i)
    if (Caption[i] == u'&') {
      if (Caption[i + 1] != u'&') return Caption[i + 1].toUpper();
      ++i;
    }
  return QChar();
}

// A window of its own, translated as a form: a dialog or a main window, not
// a menu's popup or a control shown alone.
bool IsForm(const QWidget* Widget) {
  return Widget && Widget->isWindow() &&
         (qobject_cast<const QDialog*>(Widget) || qobject_cast<const QMainWindow*>(Widget));
}

bool IsArrowCaption(const QString& Text) {
  return Text == "Up" || Text == "Left" || Text == "Down" || Text == "Right";
}

// Widens a control that no layout sizes when its caption needs more room; a
// right-aligned one keeps its right edge.
void Widen(QWidget* Control) {
  // A control that a layout manages is left to its layout.
  if (Control->testAttribute(Qt::WA_LaidOut)) return;
  const int need = Control->sizeHint().width();
  if (need <= Control->width()) return;
  const auto* label = qobject_cast<QLabel*>(Control);
  // A right-aligned label moves left by the amount it grows: a label 60 wide that needs 80 moves
  // 20 to the left and becomes 80 wide.
  if (label && label->alignment().testFlag(Qt::AlignRight))
    Control->move(Control->x() - (need - Control->width()), Control->y());
  Control->resize(need, Control->height());
}

// Captions that share keyboard accelerators: a window's controls, or one menu.
class TScope {
public:
  // Holds the letters of captions that stay as they are, stored in upper case.
  void Reserve(QChar Letter) {
    if (!Letter.isNull()) FUsed.insert(Letter.toUpper());
  }
  // Text is the translation without marks; Set receives it ready for a
  // control that reads "&" as a mark.
  void Add(const QString& Text, bool Accelerator, std::function<void(const QString&)> Set) {
    FItems.push_back({Text, Accelerator, std::move(Set)});
  }
  void Assign() {
    for (TItem& item : FItems) {
      QString text = item.Text;
      // Ampersands in a translation are escaped so they show as such; a mark is then inserted
      // before the chosen letter.
      text.replace("&", "&&");
      if (item.Accelerator) {
        // Only captions that had an accelerator get one, and a caption with no free letter gets
        // none.
        const qsizetype at = FreeLetter(text);
        if (at >= 0) {
          FUsed.insert(text[at].toUpper());
          text.insert(at, u'&');
        }
      }
      item.Set(text);
    }
    // Cleared so that each Set runs only once.
    FItems.clear();
  }

private:
  struct TItem {
    QString Text;
    bool Accelerator;
    std::function<void(const QString&)> Set;
  };
  QSet<QChar> FUsed;
  std::vector<TItem> FItems;

  // Word starts first, then any letter or digit.
  qsizetype FreeLetter(const QString& Text) const {
    // With F taken, "File" finds no free word start and takes "i" on the second pass, giving
    // "F&ile".
    for (int pass = 0; pass < 2; ++pass)
      for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (!c.isLetterOrNumber() || FUsed.contains(c.toUpper())) continue;
        // A character straight after an "&" is passed over.
        if (i > 0 && Text[i - 1] == u'&') continue;
        if (pass == 0 && i > 0 && Text[i - 1].isLetterOrNumber()) continue;
        return i;
      }
    return -1;
  }
};

class TTranslator {
public:
  void Form(QWidget* Form) {
    Form->setProperty(TranslatedMark, true);
    // The main window's title stays as it is, but its controls are still translated.
    if (Form->objectName() != "fMain") {
      if (auto* form = dynamic_cast<TDForm*>(Form)) {
        if (auto t = Translated(ToQString(form->Caption()))) form->SetCaption(FromQString(*t));
      } else if (auto t = Translated(Form->windowTitle())) {
        Form->setWindowTitle(*t);
      }
    }
    Children(Form);
  }

  void Children(QObject* Parent) {
    for (QObject* child : Parent->children()) {
      auto* widget = qobject_cast<QWidget*>(child);
      // A nested dialog or main window is translated as a form of its own, with its own scope and
      // mark, and is not walked here.
      if (IsForm(widget)) {
        TranslateForm(widget);
        continue;
      }
      Component(child);
      Children(child);
    }
  }

  void Component(QObject* Object) {
    auto* widget = qobject_cast<QWidget*>(Object);
    if (!widget) return;
    // Any widget's tooltip is translated; what else is translated depends on the kind of widget.
    if (auto t = Translated(widget->toolTip())) widget->setToolTip(*t);
    if (auto* label = dynamic_cast<TDLabel*>(widget)) {
      Caption(FWindow, ToQString(label->Caption()),
              [label](const QString& Text) { label->SetCaption(FromQString(Text)); });
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A label with a buddy carries that control's accelerator, so it joins the window scope; a
      // label without one is only translated.
      if (label->buddy()) {
        Caption(FWindow, label->text(), [label](const QString& Text) {
          label->setText(Text);
          Widen(label);
        });
      } else if (auto t = Translated(label->text())) {
        label->setText(*t);
        Widen(label);
      }
    } else if (auto* button = dynamic_cast<TDButton*>(widget)) {
      Button(button);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      Caption(FWindow, button->text(), [button](const QString& Text) {
        button->setText(Text);
        // Push buttons are not widened.
        if (!qobject_cast<QPushButton*>(button)) Widen(button);
      });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      Caption(FWindow, group->title(), [group](const QString& Text) { group->setTitle(Text); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      ComboItems(combo);
    } else if (auto* view = dynamic_cast<TDView*>(widget)) {
      for (TColumn& c : view->Columns())
        if (auto t = Translated(ToQString(c.Caption))) c.Caption = FromQString(*t);
      // The view is repainted to show the new column captions.
      view->Invalidate();
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      QTreeWidgetItem* header = tree->headerItem();
      for (int i = 0; header && i < header->columnCount(); ++i)
        if (auto t = Translated(header->text(i))) header->setText(i, *t);
    } else if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
      // The bar's items share the window's accelerators; each of their sub-menus gets a scope of
      // its own.
      for (QAction* a : bar->actions()) Item(FWindow, a);
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
      Menu(menu);
    }
  }

  void Menu(QMenu* Menu) {
    // A menu reached both as a child and through an item is translated once.
    if (!Menu || FMenusDone.contains(Menu)) return;
    FMenusDone.insert(Menu);
    TScope& scope = FMenus[Menu];
    for (QAction* a : Menu->actions()) Item(scope, a);
  }

  void Finish() {
    // The window scope is assigned first, then each menu's scope.
    FWindow.Assign();
    for (auto& [menu, scope] : FMenus) scope.Assign();
  }

private:
  TScope FWindow;
  std::map<QMenu*, TScope> FMenus;
  QSet<QMenu*> FMenusDone;
  QSet<QAction*> FActionsDone;

  // A caption whose "&" marks the accelerator.
  static void Caption(TScope& Scope, const QString& Text, std::function<void(const QString&)> Set) {
    // A caption left as it is reserves its letter; a translated caption gets a letter only if the
    // original had one.
    const QChar accelerator = AcceleratorOf(Text);
    if (auto t = Translated(Text))
      Scope.Add(*t, !accelerator.isNull(), std::move(Set));
    else
      Scope.Reserve(accelerator);
  }

  void Item(TScope& Scope, QAction* Action) {
    // Separators have no caption, and an action that sits in several menus is translated once.
    if (Action->isSeparator() || FActionsDone.contains(Action)) return;
    FActionsDone.insert(Action);
    Caption(Scope, Action->text(), [Action](const QString& Text) { Action->setText(Text); });
    if (Action->menu()) Menu(Action->menu());
  }

  // The program's buttons put the accelerator on the first letter themselves.
  void Button(TDButton* Button) {
    // Arrow buttons are skipped.
    if (IsArrowCaption(Button->text())) return;
    if (auto t = Translated(Button->text())) {
      QString text = *t;
      // Every "&" of the translation is escaped; the letter that the button's caption then marks
      // is reserved for the window.
      Button->SetCaption(FromQString(text.replace("&", "&&")));
    }
    FWindow.Reserve(AcceleratorOf(ToQString(Button->Caption())));
  }

  static void ComboItems(QComboBox* Combo) {
    // Signals are blocked so the rewrite fires no change handlers; the selection and any typed
    // text are restored afterwards.
    const QSignalBlocker blocked(Combo);
    const int index = Combo->currentIndex();
    const QString edit = Combo->isEditable() ? Combo->currentText() : QString();
    for (int i = 0; i < Combo->count(); ++i)
      if (auto t = Translated(Combo->itemText(i))) Combo->setItemText(i, *t);
    Combo->setCurrentIndex(index);
    if (Combo->isEditable()) Combo->setEditText(edit);
  }
};

} // namespace

void TranslateForm(QWidget* Form) {
  // Nothing happens without an active translation, or for a form that is already done.
  if (!Form || !Active() || Form->property(TranslatedMark).toBool()) return;
  TTranslator t;
  t.Form(Form);
  t.Finish();
  // The layout is activated so that resized captions take their room at once.
  if (Form->layout()) Form->layout()->activate();
}

void TranslateComponent(QObject* Component) {
  if (!Component || !Active()) return;
  auto* widget = qobject_cast<QWidget*>(Component);
  // A form is translated whole. Any other component is translated only itself, without a walk of
  // its children, although a menu or a bar brings its items.
  if (IsForm(widget)) {
    TranslateForm(widget);
    return;
  }
  TTranslator t;
  t.Component(Component);
  t.Finish();
}

void TranslateMenu(QMenu* Menu) {
  if (!Menu || !Active()) return;
  TTranslator t;
  t.Menu(Menu);
  t.Finish();
}

} // namespace lentiva
