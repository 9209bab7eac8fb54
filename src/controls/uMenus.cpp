/*
 * Draws the program's popup menus through a proxy style, and keeps item pictures, large pictures,
 * menu image lists and image indexes as dynamic properties that hold shared pointers.
 * OwnerDrawMenu installs the single style on each popup and loads icons from the graphics folder.
 * From then on Qt asks the style for item sizes, the panel, the frame and each item. DrawItem
 * renders each item into one shared bitmap at the screen's device pixels and copies it to the
 * painter. FillToolPanel walks the menus to build buttons that trigger their items, CopyMenuItems
 * builds a mirror tree whose items trigger the source's, and SyncMenuItems later copies state into
 * such a mirror.
 */
#include "controls/uMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <map>

#include "controls/uDButton.h"
#include "controls/uDWinControl.h"
#include "controls/uDrawText.h"
#include "framework/uDictionary.h"
#include "framework/uFiles.h"
#include "graphics/uMenuDraw.h"
#include "toolkit/uQtBitmap.h"
#include "toolkit/uQtText.h"
#include "util/uStrings.h"

// Lets QVariant hold these shared pointers, so the dynamic properties below can own an item's
// pictures and a menu's image list.
Q_DECLARE_METATYPE(std::shared_ptr<lentiva::TDBitmap>)
Q_DECLARE_METATYPE(std::shared_ptr<lentiva::TMenuImageList>)

namespace lentiva {

namespace {

// Dynamic property keys under which each action or menu keeps its picture, its large picture, its
// image list and its image index.
constexpr char BitmapProperty[] = "lentivaMenuBitmap";
constexpr char LargeBitmapProperty[] = "lentivaMenuLargeBitmap";
constexpr char ImagesProperty[] = "lentivaMenuImages";
constexpr char ImageIndexProperty[] = "lentivaImageIndex";

// The item's caption as shown ("&&" is one "&", a single "&" marks the
// accelerator) and its shortcut text.
std::u16string PlainCaption(const QString& Text) {
  // Everything from the tab on is the shortcut. For example "Save &As\tCtrl+S" gives "Save As",
  // "R&&D" gives "R&D", and a trailing lone "&" is dropped.
  QString s = Text;
  const qsizetype tab = s.indexOf(u'\t');
  if (tab >= 0) s.truncate(tab);
  QString out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    // At a doubled "&", one "&" is written and both are consumed; at a single one the "&" is
    // skipped and the next character is kept as plain text.
    if (s[i] == u'&') {
      if (i + 1 < s.size() && s[i + 1] == u'&') out += u'&';
      ++i;
      if (i < s.size() && s[i] != u'&') out += s[i];
      continue;
    }
    out += s[i];
  }
  return FromQString(out);
}

QString ShortcutText(const QAction* Item) {
  // Text after a tab wins over the action's key sequence, matching how the item draws its
  // shortcut.
  const qsizetype tab = Item->text().indexOf(u'\t');
  if (tab >= 0) return Item->text().mid(tab + 1);
  return Item->shortcut().toString(QKeySequence::NativeText);
}

// The shared bitmap every item is drawn in.
TDBitmap& ItemBitmap() {
  // One bitmap is reused for every item of every menu; DrawItem resizes it before each item, so
  // nothing drawn in it outlives that call.
  static TDBitmap bitmap;
  return bitmap;
}

// The visible items of a menu and the one drawn at Rect with its position.
QAction* ItemAt(const QMenu& Menu, const QRect& Rect, int& Index, int& Count) {
  // Index is the found item's position among visible items only, and Count is their number; with
  // no item at Rect the result is null and Index stays 0.
  QAction* found = nullptr;
  Index = 0;
  Count = 0;
  for (QAction* a : Menu.actions()) {
    if (!a->isVisible()) continue;
    // Only the first item with exactly that geometry counts.
    if (!found && Menu.actionGeometry(a) == Rect) {
      found = a;
      Index = Count;
    }
    ++Count;
  }
  return found;
}

class TMenuStyle final : public QProxyStyle {
public:
  // The check mark width added to each measured popup item.
  static constexpr int MenuCheckWidth = 15;

  int pixelMetric(PixelMetric Metric, const QStyleOption* Option,
                  const QWidget* Widget) const override {
    // Only menus get these metrics: a two-pixel panel that DrawFrame's two lines fill, no
    // horizontal margin, and one pixel above and below the items.
    if (qobject_cast<const QMenu*>(Widget)) switch (Metric) {
      case PM_MenuPanelWidth:
        return 2;
      case PM_MenuHMargin:
        return 0;
      case PM_MenuVMargin:
        return 1;
      default:
        break;
      }
    return QProxyStyle::pixelMetric(Metric, Option, Widget);
  }

  QSize sizeFromContents(ContentsType Type, const QStyleOption* Option, const QSize& Size,
                         const QWidget* Widget) const override {
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    if (Type != CT_MenuItem || !item || !qobject_cast<const QMenu*>(Widget))
      return QProxyStyle::sizeFromContents(Type, Option, Size, Widget);
    const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
    const QString text = item->text;
    // Only whether a shortcut exists is passed (0 or -1), not its width.
    const bool shortcut = text.indexOf(u'\t') >= 0;
    const QFontMetrics fm(item->font);
    // The menu adds the width of its widest shortcut to every item itself,
    // and, as the platform does for items drawn by their owner, the width of
    // a check mark, which keeps captions and shortcuts apart.
    const TPoint size = MenuItemSize(
        true, separator, fm.horizontalAdvance(ToQString(PlainCaption(text))), shortcut ? 0 : -1,
        item->menuItemType == QStyleOptionMenuItem::SubMenu, fm.height());
    return QSize(size.X + MenuCheckWidth, size.Y);
  }

  void drawPrimitive(PrimitiveElement Element, const QStyleOption* Option, QPainter* Painter,
                     const QWidget* Widget) const override {
    if (qobject_cast<const QMenu*>(Widget)) {
      if (Element == PE_PanelMenu) {
        // The menu's background fill, and the frame drawn by DrawFrame, replace the base style's.
        Painter->fillRect(Option->rect, ToQColor(clMenu));
        return;
      }
      if (Element == PE_FrameMenu) {
        DrawFrame(*Painter, Option->rect);
        return;
      }
    }
    QProxyStyle::drawPrimitive(Element, Option, Painter, Widget);
  }

  void drawControl(ControlElement Element, const QStyleOption* Option, QPainter* Painter,
                   const QWidget* Widget) const override {
    const auto* menu = qobject_cast<const QMenu*>(Widget);
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(Option);
    // Every item of a menu goes through DrawItem; other widgets and elements keep the base style.
    if (menu && item && Element == CE_MenuItem) {
      DrawItem(*menu, *item, *Painter);
      return;
    }
    if (menu && Element == CE_MenuEmptyArea) {
      Painter->fillRect(Option->rect, ToQColor(clMenu));
      return;
    }
    QProxyStyle::drawControl(Element, Option, Painter, Widget);
  }

private:
  // A raised frame of two lines, as the platform frames its popups.
  static void DrawFrame(QPainter& P, const QRect& R) {
    // Top and left edges take the light colour, bottom and right edges the dark one.
    const auto frame = [&](const QRect& F, TColor Light, TColor Dark) {
      P.setPen(ToQColor(Light));
      P.drawLine(F.topLeft(), F.topRight());
      P.drawLine(F.topLeft(), F.bottomLeft());
      P.setPen(ToQColor(Dark));
      P.drawLine(F.bottomLeft(), F.bottomRight());
      P.drawLine(F.topRight(), F.bottomRight());
    };
    frame(R, cl3DLight, cl3DDkShadow);
    // The inner line sits one pixel inside the outer one on every side, so the two lines fill the
    // two-pixel panel width.
    frame(R.adjusted(1, 1, -1, -1), clBtnHighlight, clBtnShadow);
  }

  void DrawItem(const QMenu& Menu, const QStyleOptionMenuItem& Item, QPainter& Painter) const {
    const QRect rect = Item.rect;
    // An empty rectangle would give an empty bitmap, so nothing is drawn.
    if (rect.isEmpty()) return;
    TMenuItemLook look;
    // The item is found by its geometry because the option carries no action; Index and Count go
    // into the look that the background is drawn from.
    QAction* action = ItemAt(Menu, rect, look.Index, look.Count);
    look.Separator = Item.menuItemType == QStyleOptionMenuItem::Separator;
    look.Selected = Item.state & State_Selected;
    look.Disabled = !(Item.state & State_Enabled);
    look.Radio = Item.checkType == QStyleOptionMenuItem::Exclusive;
    look.Checked = Item.checkType != QStyleOptionMenuItem::NotCheckable && Item.checked;
    look.Default = Item.menuItemType == QStyleOptionMenuItem::DefaultItem;

    // Drawn in the device pixels of the screen the menu shows on.
    const TPixelScale scale{PaintRatio(Painter)};
    TDBitmap& b = ItemBitmap();
    // The bitmap takes the item's size in device pixels, cleared to clNone, and is copied back at
    // the item's logical position with the same ratio.
    b.SetSize(scale.Edge(rect.width()), scale.Edge(rect.height()), clNone);
    DrawMenuItemBackground(b, look, Controls.WindowOptions.BackgroundTexture, scale);
    // A separator gets only its background.
    if (!look.Separator) DrawContent(Menu, action, Item, look, scale, b);
    DrawToDC(Painter, b, rect.x(), rect.y(), scale.Ratio);
  }

  void DrawContent(const QMenu& Menu, QAction* Action, const QStyleOptionMenuItem& Item,
                   const TMenuItemLook& Look, const TPixelScale& Scale, TDBitmap& B) const {
    TColor text, shadow;
    MenuItemColors(Look, text, shadow);
    const TDBitmap* image = nullptr;
    TMenuImageList* images = MenuImages(&Menu);
    // The image list is used only when the item's index falls inside it; BeforeDraw runs first, so
    // the list can update that picture for this item.
    const int index = Action ? MenuItemImageIndex(Action) : -1;
    if (images && index >= 0 && index < int(images->Images.size())) {
      if (images->BeforeDraw) images->BeforeDraw(Action);
      image = images->Images[size_t(index)].get();
    }
    const TDBitmap* bitmap = Action ? MenuItemBitmap(Action) : nullptr;
    // The kind decides which picture, if any, the icon cell shows; only an item's own picture can
    // bring a large version, never an image list's picture.
    const TMenuIconKind kind = MenuIconKind(Look, image != nullptr, bitmap && !bitmap->Empty());
    // Resized lives here, so a pointer that DevicePicture returns into it stays valid while the
    // cell is drawn.
    TDBitmap resized;
    const TDBitmap* picture =
        kind == mikImageList
            ? DevicePicture(image, nullptr, Scale, resized)
            : DevicePicture(bitmap, Action ? MenuItemLargeBitmap(Action) : nullptr, Scale, resized);
    // iconWidth is the width of the cell, and MenuTextLeft places the caption from it.
    const int32_t iconWidth = DrawMenuIconCell(B, Look, kind, picture, text, Scale);

    // The painter takes logical pixels.
    const int32_t w = Scale.Logical(B.Width()), h = Scale.Logical(B.Height());
    TBitmapPainter canvas(B, Scale.Ratio);
    canvas.setBackgroundMode(Qt::TransparentMode);
    QFont font = Item.font;
    canvas.setFont(font);
    canvas.setPen(ToQColor(text));
    // A checked radio item shows a filled circle and an unchecked one a hollow circle, centred in
    // the first 20 pixels in the mark font at the item font's pixel height; StoreFont and
    // RestoreFont bracket the font change.
    if (kind == mikRadio) {
      StoreFont(canvas);
      QFont mark(ToQString(Controls.MenuMarkFontFamily));
      mark.setPixelSize(FontHeight(font));
      canvas.setFont(mark);
      canvas.drawText(QRect(0, 0, 20, h), Qt::AlignCenter,
                      Look.Checked ? QStringLiteral("\u25CF") : QStringLiteral("\u25CB"));
      RestoreFont(canvas);
    }
    // Only the menu's default item is bold.
    font.setBold(Look.Default);
    canvas.setFont(font);
    const int32_t left = MenuTextLeft(Look, kind, iconWidth);
    // Inclusive right and bottom one pixel inside the item, moved down by one.
    const QRect textRect = QRect(QPoint(left, 0), QPoint(w - 2, h - 2)).translated(0, 1);
    // Mnemonic underlines follow the style hint, which is asked with the menu only while the menu
    // is visible.
    const int mnemonic = styleHint(SH_UnderlineShortcut, &Item, Menu.isVisible() ? &Menu : nullptr)
                             ? Qt::TextShowMnemonic
                             : Qt::TextHideMnemonic;
    // TextDontClip lets a caption run past its rectangle instead of being cut.
    const int flags = Qt::TextSingleLine | Qt::AlignVCenter | Qt::TextDontClip | mnemonic;
    // The caption is the part before the tab and the shortcut the part after it; with no tab there
    // is no shortcut.
    const qsizetype tab = Item.text.indexOf(u'\t');
    const QString caption = tab >= 0 ? Item.text.left(tab) : Item.text;
    const QString shortcut = tab >= 0 ? Item.text.mid(tab + 1) : QString();
    const auto texts = [&](const QRect& R, TColor Color) {
      canvas.setPen(ToQColor(Color));
      canvas.drawText(R, flags | Qt::AlignLeft, caption);
      // The shortcut is right-aligned 8 pixels in from the rectangle's right edge and never
      // underlines a letter.
      if (!shortcut.isEmpty())
        canvas.drawText(R.adjusted(0, 0, -8, 0), (flags & ~Qt::TextShowMnemonic) | Qt::AlignRight,
                        shortcut);
    };
    // With a shadow colour the text is drawn twice: the shadow in place, then the text one pixel
    // up and to the left over it.
    if (shadow != clNone) {
      texts(textRect, shadow);
      texts(textRect.translated(-1, -1), text);
    } else {
      texts(textRect, text);
    }
    // The painter is ended before the arrow is drawn straight into B.
    canvas.end();
    // The sub-menu arrow in the 8 pixels the item reserves for it.
    if (Item.menuItemType == QStyleOptionMenuItem::SubMenu) DrawMenuSubMenuArrow(B, text, Scale);
  }

  // A picture of logical size in the device pixels of Scale: its version of
  // twice the resolution where it has one, else the picture itself, resized
  // (into Resized) unless it has that size already.
  static const TDBitmap* DevicePicture(const TDBitmap* Picture, const TDBitmap* Large,
                                       const TPixelScale& Scale, TDBitmap& Resized) {
    // A null or empty picture, or a ratio of 1, needs no device version.
    if (!Picture || Picture->Empty() || Scale.Ratio == 1) return Picture;
    const int32_t w = Scale.Edge(Picture->Width()), h = Scale.Edge(Picture->Height());
    // A large version that is not exactly the device size is still preferred as the source of the
    // resize.
    const TDBitmap* source = Large && !Large->Empty() ? Large : Picture;
    if (source->Width() == w && source->Height() == h) return source;
    // The caller owns Resized, so the returned pointer lasts as long as the caller's local.
    Resized.Resize(w, h, nullptr, source);
    return &Resized;
  }
};

QStyle* MenuStyle() {
  // One style serves all menus and is owned by the application; the guarded pointer lets it be
  // made again if it was destroyed.
  static QPointer<TMenuStyle> style;
  if (!style) {
    style = new TMenuStyle;
    style->setParent(qApp);
  }
  return style;
}

// Whether anything besides the item's own menus and group listens to its
// triggered signal. QObject keeps the count of listeners to itself; reading
// it is harmless.
bool HasClickHandler(const QAction* Item) {
  // receivers is protected in QObject; TPeek re-exposes it so that a member pointer can call it on
  // any action.
  struct TPeek : QObject {
    using QObject::receivers;
  };
  static const auto receivers = &TPeek::receivers;
  // own counts the listeners the framework attaches itself, starting with one for an action group.
  int own = Item->actionGroup() ? 1 : 0;
  // A popup listens to each item, unless a menu bar made the item itself.
  for (const QObject* o : Item->associatedObjects())
    if (qobject_cast<const QMenu*>(o) && !qobject_cast<const QMenuBar*>(Item->parent())) ++own;
  // Example: an item in a group and in one popup has own 2, so with three listeners it has a
  // handler of its own.
  return (Item->*receivers)(SIGNAL(triggered(bool))) > own;
}

int MenuItemTag(const QAction* Item) {
  // An item whose data is not a number has tag 0.
  return Item->data().toInt();
}

std::u16string MenuName(const QWidget* Menu) {
  if (!Menu) return {};
  // A popup without a name takes the name of its menu action.
  if (auto* m = qobject_cast<const QMenu*>(Menu))
    if (m->objectName().isEmpty()) return FromQString(m->menuAction()->objectName());
  return FromQString(Menu->objectName());
}

void FillLevel(QWidget* Menu, QWidget* Panel) {
  // first is kept per level, so each level that adds a button to a panel that already has children
  // starts with a bevel.
  bool first = true;
  for (QAction* a : Menu->actions()) {
    if (a->isSeparator()) continue;
    if (QMenu* sub = a->menu()) {
      // Help menus (an item or a menu named Help1) and everything below them get no buttons.
      if (MenuItemName(a) != u"Help1" && sub->objectName() != QStringLiteral("Help1"))
        FillLevel(sub, Panel);
      continue;
    }
    if (!qobject_cast<QMenu*>(Menu)) continue; // items of a bar itself get no button
    const std::u16string name = MenuItemName(a);
    const TDBitmap* bitmap = MenuItemBitmap(a);
    // An item gets a button only when it has a name, is visible, has a click handler of its own,
    // has a non-empty picture and ToolPanelAccepts approves its name.
    if (name.empty() || !a->isVisible() || !HasClickHandler(a) || !bitmap || bitmap->Empty() ||
        !ToolPanelAccepts(name))
      continue;
    // Without a layout, each widget goes to the right of the rightmost direct child, at the top.
    const auto place = [Panel](QWidget* W) {
      if (Panel->layout()) {
        Panel->layout()->addWidget(W);
        return;
      }
      int x = 0;
      for (QWidget* c : Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (c != W) x = std::max(x, c->geometry().right() + 1);
      W->move(x, 0);
    };
    // An empty panel gets no leading bevel.
    if (first && !Panel->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
      auto* bevel = new QFrame(Panel);
      bevel->setObjectName(ToQString(MenuName(Menu) + u"Bevel"));
      bevel->setFixedSize(22, 7);
      bevel->setFrameShape(QFrame::VLine);
      bevel->setFrameShadow(QFrame::Sunken);
      place(bevel);
      bevel->show();
    }
    first = false;
    // The button is named after the item plus "I". It takes the panel's colour where the panel has
    // one, copies the item's tag, and gets its own copy of the picture.
    auto* button = new TDButton(name + u"I", u"", Panel);
    button->setFixedSize(22, 22);
    if (auto* control = dynamic_cast<TDWinControl*>(Panel)) button->SetColor(control->Color());
    button->SetHighlight(hlNone);
    button->setProperty("Tag", MenuItemTag(a));
    auto glyph = std::make_unique<TDBitmap>();
    glyph->FromBitmap(*bitmap);
    glyph->Transparent = bitmap->Transparent;
    glyph->TransparentColor = bitmap->TransparentColor;
    button->SetGlyph(std::move(glyph));
    QPointer<QAction> item(a);
    // The guarded pointer makes a click do nothing once the item is gone.
    button->OnClick = [item](TDButton&) {
      if (item) item->trigger();
    };
    // The tip is the translated caption without marks, followed by the shortcut in brackets, as in
    // "Open (Ctrl+O)".
    std::u16string hint = TranslateText(PlainCaption(a->text()));
    const QString shortcut = a->shortcut().toString(QKeySequence::NativeText);
    if (!shortcut.isEmpty()) hint += u" (" + FromQString(shortcut) + u")";
    button->setToolTip(ToQString(hint));
    place(button);
    button->show();
  }
}

void CopyLevel(QWidget* Source, QWidget* Target) {
  auto* targetMenu = qobject_cast<QMenu*>(Target);
  const auto* sourceMenu = qobject_cast<const QMenu*>(Source);
  // Each source group maps to a new group under Target, so items that share a group in the source
  // share one in the copy, with the same exclusion policy.
  std::map<QActionGroup*, QActionGroup*> groups;
  for (QAction* a : Source->actions()) {
    if (a->isSeparator()) {
      // Separators are copied as new separators in the same place.
      QAction* s = new QAction(Target);
      s->setSeparator(true);
      Target->addAction(s);
      continue;
    }
    QAction* copy = new QAction(a->text(), Target);
    const std::u16string name = MenuItemName(a);
    if (!name.empty()) copy->setObjectName(ToQString(name + u"1"));
    if (QActionGroup* g = a->actionGroup()) {
      QActionGroup*& own = groups[g];
      if (!own) {
        own = new QActionGroup(Target);
        own->setExclusionPolicy(g->exclusionPolicy());
      }
      own->addAction(copy);
    }
    copy->setCheckable(a->isCheckable());
    copy->setChecked(a->isChecked());
    copy->setData(a->data());
    copy->setShortcut(a->shortcut());
    copy->setToolTip(a->toolTip());
    copy->setStatusTip(a->statusTip());
    copy->setEnabled(a->isEnabled());
    copy->setVisible(a->isVisible());
    // Pictures are copied, not shared. The large one is copied only when there is a picture, and
    // after it, because setting the picture clears the large one.
    if (const TDBitmap* bitmap = MenuItemBitmap(a)) {
      auto own = std::make_shared<TDBitmap>();
      own->FromBitmap(*bitmap);
      own->Transparent = bitmap->Transparent;
      own->TransparentColor = bitmap->TransparentColor;
      SetMenuItemBitmap(copy, own);
      if (const TDBitmap* large = MenuItemLargeBitmap(a)) {
        auto ownLarge = std::make_shared<TDBitmap>();
        ownLarge->FromBitmap(*large);
        ownLarge->Transparent = large->Transparent;
        ownLarge->TransparentColor = large->TransparentColor;
        SetMenuItemLargeBitmap(copy, ownLarge);
      }
    }
    // Triggering the copy triggers the source for as long as the source exists.
    QPointer<QAction> source(a);
    QObject::connect(copy, &QAction::triggered, copy, [source] {
      if (source) source->trigger();
    });
    if (QMenu* sub = a->menu()) {
      // A sub-menu copy is a new popup captioned and named like its item, and is filled
      // recursively.
      auto* subCopy = new QMenu(a->text(), Target);
      if (!name.empty()) subCopy->setObjectName(ToQString(name + u"1"));
      copy->setMenu(subCopy);
      CopyLevel(sub, subCopy);
    }
    Target->addAction(copy);
    // The default item is carried over only when both source and target are popups.
    if (sourceMenu && targetMenu && sourceMenu->defaultAction() == a)
      targetMenu->setDefaultAction(copy);
  }
}

} // namespace

std::u16string MenuItemName(const QAction* Item) {
  if (!Item) return {};
  // An unnamed item with a sub-menu takes the sub-menu's name; otherwise the item's own name is
  // used, which may be empty.
  if (!Item->objectName().isEmpty() || !Item->menu()) return FromQString(Item->objectName());
  return FromQString(Item->menu()->objectName());
}

TDBitmap* MenuItemBitmap(const QAction* Item) {
  if (!Item) return nullptr;
  // The property keeps its own shared pointer, so the raw pointer stays valid until the picture is
  // replaced or the item is destroyed.
  return Item->property(BitmapProperty).value<std::shared_ptr<TDBitmap>>().get();
}

void SetMenuItemBitmap(QAction* Item, const std::shared_ptr<TDBitmap>& Bitmap) {
  Item->setProperty(BitmapProperty, QVariant::fromValue(Bitmap));
  // A large version of a former picture would show on scaled screens.
  Item->setProperty(LargeBitmapProperty, QVariant());
}

TDBitmap* MenuItemLargeBitmap(const QAction* Item) {
  if (!Item) return nullptr;
  return Item->property(LargeBitmapProperty).value<std::shared_ptr<TDBitmap>>().get();
}

void SetMenuItemLargeBitmap(QAction* Item, const std::shared_ptr<TDBitmap>& Bitmap) {
  Item->setProperty(LargeBitmapProperty, QVariant::fromValue(Bitmap));
}

void SetMenuImages(QMenu* Menu, const std::shared_ptr<TMenuImageList>& Images) {
  Menu->setProperty(ImagesProperty, QVariant::fromValue(Images));
}

TMenuImageList* MenuImages(const QMenu* Menu) {
  if (!Menu) return nullptr;
  return Menu->property(ImagesProperty).value<std::shared_ptr<TMenuImageList>>().get();
}

int MenuItemImageIndex(const QAction* Item) {
  const QVariant v = Item->property(ImageIndexProperty);
  // Gives -1 when the index was never set.
  return v.isValid() ? v.toInt() : -1;
}

void SetMenuItemImageIndex(QAction* Item, int Index) {
  Item->setProperty(ImageIndexProperty, Index);
}

QSize MeasureMenuItem(const QAction* Item, const QFont& Font, bool Popup) {
  const QFontMetrics fm(Font);
  const QString shortcut = ShortcutText(Item);
  // Unlike the style's measure, this passes the shortcut's real width (-1 for none) and adds no
  // check mark width.
  const TPoint size = MenuItemSize(Popup, Item->isSeparator(),
                                   fm.horizontalAdvance(ToQString(PlainCaption(Item->text()))),
                                   shortcut.isEmpty() ? -1 : fm.horizontalAdvance(shortcut),
                                   Item->menu() != nullptr, fm.height());
  return QSize(size.X, size.Y);
}

void OwnerDrawMenu(QWidget* MenuOrBar) {
  if (!MenuOrBar) return;
  auto* menu = qobject_cast<QMenu*>(MenuOrBar);
  // Only popups get the style; a bar keeps its own look, but its sub-menus are still walked.
  if (menu) menu->setStyle(MenuStyle());
  for (QAction* a : MenuOrBar->actions()) {
    if (a->isSeparator()) continue;
    // Icons are loaded only for popup items that have neither a picture nor an image index.
    if (menu && !MenuItemBitmap(a) && MenuItemImageIndex(a) < 0) LoadMenuIcon(a);
    if (QMenu* sub = a->menu()) OwnerDrawMenu(sub);
  }
}

bool LoadMenuIcon(QAction* Item) {
  // The first candidate whose file exists decides: if that file fails to load or is empty, the
  // search stops with false.
  for (const std::u16string& base : MenuIconCandidates(MenuItemName(Item))) {
    const std::u16string file = Folders.GraphicsDir + u"Images/" + base + u".png";
    if (!FileExistsEx(file)) continue;
    auto icon = std::make_shared<TDBitmap>();
    if (!icon->LoadFromFile(file) || icon->Empty()) return false;
    PrepareMenuIcon(*icon);
    // The picture is set before the large one, because setting it clears the large one.
    SetMenuItemBitmap(Item, icon);
    // Scaled screens show the picture drawn for twice the resolution, when
    // there is one beside it.
    const std::u16string large =
        Folders.GraphicsDir + u"Images/" + base + MenuIconLargeSuffix + u".png";
    auto largeIcon = std::make_shared<TDBitmap>();
    if (FileExistsEx(large) && largeIcon->LoadFromFile(large) && !largeIcon->Empty()) {
      // The large version is prepared at twice the icon size; without it the picture alone serves.
      PrepareMenuIcon(*largeIcon, 2 * MenuIconSize);
      SetMenuItemLargeBitmap(Item, largeIcon);
    }
    return true;
  }
  return false;
}

void FillToolPanel(QWidget* MenuOrBar, QWidget* Panel) {
  if (MenuOrBar && Panel) FillLevel(MenuOrBar, Panel);
}

void CopyMenuItems(QWidget* Source, QWidget* Target) {
  if (Source && Target) CopyLevel(Source, Target);
}

void SyncMenuItems(QWidget* Source, QWidget* Target) {
  if (!Source || !Target) return;
  const QList<QAction*> s = Source->actions(), t = Target->actions();
  // Items pair from the end, so extra items at the front of either menu are left alone: with 3
  // source items and 5 target items, source items 0 to 2 go to target items 2 to 4.
  for (qsizetype i = s.size() - 1, j = t.size() - 1; i >= 0 && j >= 0; --i, --j) {
    QAction* from = s[i];
    QAction* to = t[j];
    to->setText(from->text());
    // A checked source makes the target checkable; an unchecked source leaves the target's
    // checkability as it is.
    if (from->isChecked()) to->setCheckable(true);
    to->setChecked(from->isChecked());
    to->setEnabled(from->isEnabled());
    to->setVisible(from->isVisible());
    // Sub-menus are synced only where both items have one.
    if (from->menu() && to->menu()) SyncMenuItems(from->menu(), to->menu());
  }
}

} // namespace lentiva
