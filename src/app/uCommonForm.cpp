#include "app/uCommonForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/uGetInt.h"
#include "app/uGetStr.h"
#include "app/uGetTime.h"
#include "controls/uDForm.h"
#include "controls/uDImage.h"
#include "controls/uDWinControl.h"
#include "controls/uMenus.h"
#include "controls/uTranslateForm.h"
#include "framework/uCommon.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "framework/uMsg.h"
#include "framework/uProjectInfo.h"
#include "framework/uShortcuts.h"
#include "platform/uUIPort.h"
#include "platform/uUnicode.h"
#include "toolkit/uQtText.h"
#include "windows/uMsgDlg.h"
#include "windows/ufOptions.h"

namespace lentiva {

namespace {

QString MenuCaption(const std::u16string& Caption) {
  return ToQString(Caption);
}

void AddItems(QMenu* Menu, const std::vector<TCommonMenuItem>& Items) {
  QActionGroup* group = nullptr;
  for (const TCommonMenuItem& item : Items) {
    if (item.Caption == u"-") {
      Menu->addSeparator();
      continue;
    }
    if (!item.Items.empty()) {
      QMenu* sub = Menu->addMenu(MenuCaption(item.Caption));
      sub->setObjectName(ToQString(item.Name));
      sub->menuAction()->setObjectName(ToQString(item.Name));
      AddItems(sub, item.Items);
      continue;
    }
    QAction* a = Menu->addAction(MenuCaption(item.Caption));
    a->setObjectName(ToQString(item.Name));
    a->setData(item.Tag);
    QList<QKeySequence> keys;
    for (const std::u16string& key : item.ShortCuts) keys.append(QKeySequence(ToQString(key)));
    a->setShortcuts(keys);
    if (item.Radio) {
      if (!group) {
        group = new QActionGroup(Menu);
        group->setExclusive(true);
      }
      a->setCheckable(true);
      a->setChecked(item.Checked);
      group->addAction(a);
    }
    if (item.Action) QObject::connect(a, &QAction::triggered, a, item.Action);
    if (item.Name == u"CheckForUpdate1") {
      QPointer<QAction> entry(a);
      CommonMenu->SetCheckForUpdateEnabled = [entry](bool Enabled) {
        if (entry) entry->setEnabled(Enabled);
      };
    }
  }
}

// Both presenters show in the user-interface thread, reached through the port.
class TUIPresenter : public TMessagePresenter {
public:
  bool IsUIThread() const override { return lentiva::IsUIThread(); }
  void RunInUIThread(const std::function<void()>& Proc) override { Synchronize(Proc); }
};

// Without a display every message goes to the terminal; questions stay
// unanswered, as when the dialog's countdown runs out.
class TTerminalPresenter : public TUIPresenter {
public:
  bool Visible() const override { return false; }
  void Show(size_t Index) override {
    TIgnore m;
    if (!GetMessage(Index, m)) return;
    std::fprintf(stderr, "%s: %s\n", ToUtf8(MessageLevelNames[m.MsgType]).c_str(),
                 ToUtf8(ReplaceParams(m.Text, m.Param)).c_str());
    std::fflush(stderr);
  }
};

// Never destroyed: a background thread still ending after the shutdown may
// have taken the pointer just before it was removed.
TTerminalPresenter& TerminalPresenter() {
  static auto* presenter = new TTerminalPresenter;
  return *presenter;
}

// The dictionary's "Language" submenu: English, then each language file; the
// language of the user's locale marked as the default. A choice is stored
// and takes full effect at the next start.
void AddLanguageMenu(QMenu* Menu) {
  TDictionary* d = AppDictionary;
  if (!d || d->AvailableLanguageCount() == 0) return;
  QMenu* sub = Menu->addMenu(QStringLiteral("Language"));
  sub->setObjectName("Language1");
  sub->menuAction()->setObjectName("Language1");
  auto* group = new QActionGroup(sub);
  group->setExclusive(true);
  for (int32_t i = -1; i < d->AvailableLanguageCount(); ++i) {
    std::u16string caption = d->LanguageName(i);
    if (i == d->DefaultLanguageIndex) caption += u" (" + TranslateText(u"Default") + u")";
    QAction* a = sub->addAction(ToQString(caption));
    a->setCheckable(true);
    a->setData(i);
    a->setChecked(i == d->LanguageIndex);
    group->addAction(a);
    QObject::connect(a, &QAction::triggered, a, [i] {
      if (!AppDictionary || AppDictionary->LanguageIndex == i) return;
      AppDictionary->ChooseLanguage(i);
      Information(u"The chosen language takes full effect when the program starts again.");
    });
  }
  QPointer<QActionGroup> items(group);
  d->OnLanguageChanged = [items] {
    if (!items || !AppDictionary) return;
    for (QAction* a : items->actions())
      if (a->data().toInt() == AppDictionary->LanguageIndex) a->setChecked(true);
  };
  QObject::connect(group, &QObject::destroyed, group, [d] {
    if (AppDictionary == d) d->OnLanguageChanged = nullptr;
  });
}

} // namespace

void CreateCommonMenu(QMenuBar* Menu) {
  for (QAction* top : Menu->actions()) {
    QMenu* sub = top->menu();
    if (!sub) continue;
    if (sub->objectName() == "Options1") AddLanguageMenu(sub);
    const auto items = CommonMenu->Items(FromQString(sub->objectName()), !sub->actions().isEmpty());
    AddItems(sub, items);
  }
}

void ApplyWindowOptions() {
  Controls.WindowOptions.BackgroundTexture =
      Framework.GlobalParams[goWindowBackgroundTexture].Num != 0;
  Controls.WindowOptions.BackgroundColor =
      TColor(uint32_t(Framework.GlobalParams[goWindowBackgroundColor].Num));
}

void WindowOptionChanged(int Option) {
  ApplyWindowOptions();
  const TColor color = Controls.WindowOptions.BackgroundColor;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
      if (auto* form = dynamic_cast<TDForm*>(w)) {
        if (Option == goWindowBackgroundColor) form->SetColor(color);
        if (form->Background() != baUser && form->Background() != baOpenGLBitmap)
          form->UpdateBackground(true);
      }
      // The drawn controls keep their faces until told to draw them again.
      if (auto* control = dynamic_cast<TDWinControl*>(w))
        control->Invalidate();
      else
        w->update();
    }
  }
}

void ShowGlobalOptions() {
  ShowOptions(u"Global Options", Framework.GlobalOptions, GlobalOptionCount, 0, nullptr,
              OptionChanged, Framework.GlobalParams);
}

void InstallApplicationIcon() {
  const QString id = ToQString(DesktopAppId());
  QGuiApplication::setDesktopFileName(id);
  QIcon icon = QIcon::fromTheme(id);
  if (icon.isNull()) {
    const std::u16string base = Folders.GraphicsDir + u"Icons/" + ProgramInternalName() + u"-";
    // Up to 128 pixels: the window system shows a window's icon in title
    // bars and switchers, and a 256-pixel picture would cost a quarter of a
    // megabyte for the whole run (and as much again to hand it over).
    for (int size : {16, 22, 24, 32, 48, 64, 128}) {
      const std::u16string file = base + FromUtf8(std::to_string(size)) + u".png";
      if (!FileExistsEx(file)) continue;
      // Read by Qt's own PNG reader: left to find the format, the reader
      // would first load every image format plugin with its libraries.
      QImageReader reader(ToQString(file), "png");
      reader.setAutoDetectImageFormat(false);
      const QImage image = reader.read();
      if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
    }
  }
  if (!icon.isNull()) QApplication::setWindowIcon(icon);
}

void PrepareFormMenu(QWidget* Form) {
  QWidget* menu = Form->findChild<QMenuBar*>();
  if (menu) CreateCommonMenu(static_cast<QMenuBar*>(menu));
  if (!menu) menu = Form->findChild<QMenu*>();
  if (!menu) return;
  OwnerDrawMenu(menu);
  if (auto* panel = Form->findChild<QWidget*>(QStringLiteral("PanelTool")))
    FillToolPanel(menu, panel);
}

void InitCommonFormUI(QWidget* Form) {
  InitCommonForm();
  PrepareFormMenu(Form);
  TranslateForm(Form);
  // Without a display nobody would answer it.
  if (FirstRun() && QGuiApplication::platformName() != QLatin1String("offscreen"))
    WhenNotMinimized(Form, [] {
      if (Framework.CommonHooks.ShowGlobalOptions) Framework.CommonHooks.ShowGlobalOptions();
    });
}

namespace {

// Runs its action once, the first time its window is not minimised.
class TWhenRestored : public QObject {
public:
  TWhenRestored(QWidget* Form, std::function<void()> Action)
      : QObject(Form), FForm(Form), FAction(std::move(Action)) {
    Form->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == FForm && Event->type() == QEvent::WindowStateChange && !FForm->isMinimized())
      QTimer::singleShot(0, FForm, [this] { Run(); });
    return false;
  }

private:
  void Run() {
    if (!FAction || FForm->isMinimized()) return;
    const std::function<void()> action = std::move(FAction);
    FAction = nullptr;
    deleteLater();
    action();
  }
  QWidget* FForm;
  std::function<void()> FAction;
};

} // namespace

void WhenNotMinimized(QWidget* Form, std::function<void()> Action) {
  QTimer::singleShot(0, Form, [Form, Action = std::move(Action)]() mutable {
    if (!Form->isMinimized())
      Action();
    else
      new TWhenRestored(Form, std::move(Action));
  });
}

void InstallDialogMessages() {
  SetMessagePresenter(nullptr);
  InstallMessageDialog();
}
void InstallTerminalMessages() {
  SetMessagePresenter(&TerminalPresenter());
}
void RemoveMessagePresenter() {
  RemoveMessageDialog();
  SetMessagePresenter(nullptr);
}

void ShowMessageHistory() {
  ShowMessages();
}

} // namespace lentiva
