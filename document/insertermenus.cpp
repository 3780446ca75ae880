#include "document/insertermenus.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <vector>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/exceptions.h"
#include "document/inserters.h"

namespace {

constexpr char kInserterProperty[] = "orvaneInserter";
constexpr char kItemProperty[] = "orvaneInserterItem";

InserterHost*& hostSlot() {
  static InserterHost* host = nullptr;
  return host;
}

InserterItemRunner& runnerSlot() {
  static InserterItemRunner runner;
  return runner;
}

QString qs(std::u16string_view text) { return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())); }
QString qs(const StrStoreW* text) { return text ? qs(text->view()) : QString(); }
QString qs(const SmallStrW* text) { return text ? qs(text->view()) : QString(); }

EditorSettings* editorSettings() {
  return editorApplication ? dynamic_cast<EditorSettings*>(editorApplication->settings) : nullptr;
}

void holdItem(QAction* action, InserterItem* item) {
  action->setProperty(kItemProperty, QVariant::fromValue(static_cast<void*>(item)));
}

// The inserter toolbar that holds object (an action or menu below it); null for none.
QToolBar* toolbarAbove(const QObject* object) {
  for (const QObject* o = object; o; o = o->parent()) {
    auto* toolbar = qobject_cast<QToolBar*>(const_cast<QObject*>(o));
    if (toolbar && inserterOfToolbar(toolbar)) return toolbar;
  }
  return nullptr;
}

// Selecting an entry of the menu shows its hint in the toolbar's caption; closing the menu puts
// the caption back.
void wireMenu(QMenu* menu) {
  menu->setToolTipsVisible(true);
  QObject::connect(menu, &QMenu::hovered, menu, [](QAction* action) { inserterItemSelect(action, true); });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [menu] { inserterItemSelect(menu->menuAction(), false); });
}

QMenu* findLevelOneMenu(QToolBar* toolbar, const QString& caption) {
  for (QAction* action : toolbar->actions()) {
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action));
    if (button && button->menu() && button->menu()->title() == caption) return button->menu();
  }
  return nullptr;
}

QMenu* addLevelOneMenu(QToolBar* toolbar, const QString& caption) {
  auto* button = new QToolButton(toolbar);
  button->setText(caption);
  button->setPopupMode(QToolButton::InstantPopup);
  button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  auto* menu = new QMenu(caption, button);
  wireMenu(menu);
  button->setMenu(menu);
  toolbar->addWidget(button);
  return menu;
}

// Removes every menu and button of the toolbar (the menus' actions go with them).
void clearToolbar(QToolBar* toolbar) {
  std::vector<QPointer<QWidget>> widgets;
  const QList<QAction*> actions = toolbar->actions();
  for (QAction* action : actions)
    if (QWidget* widget = toolbar->widgetForAction(action)) widgets.emplace_back(widget);
  toolbar->clear();
  for (QAction* action : actions)
    if (action->parent() == toolbar) delete action;
  for (QPointer<QWidget>& widget : widgets) delete widget.data();
}

// A menu's own entry, and its level-1 button when it is one, dressed with an item's hint and icon.
void dressMenu(QMenu* menu, InserterItem* item, QAction* iconSource) {
  auto* button = qobject_cast<QToolButton*>(menu->parent());
  if (item->hint && item->hint->length != 0) {
    QAction* own = menu->menuAction();
    own->setToolTip(qs(item->hint));
    own->setStatusTip(qs(item->hint));
    holdItem(own, item);
    if (button) button->setToolTip(qs(item->hint));
  }
  if (iconSource) {
    menu->menuAction()->setIcon(iconSource->icon());
    menu->setIcon(iconSource->icon());
    if (button) button->setIcon(iconSource->icon());
  }
}

QAction* iconSourceFor(int image) {
  switch (image) {
    case 1:
    case 2:
    case 3:
    case 21:
    case 41:
      return hostSlot() ? hostSlot()->inserterIconSource(image) : nullptr;
    default:
      return nullptr;
  }
}

void addCloseButton(QToolBar* toolbar) {
  auto* close = new QToolButton(toolbar);
  close->setIcon(toolbar->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  close->setToolTip(QStringLiteral("Close"));
  close->setAutoRaise(true);
  QObject::connect(close, &QToolButton::clicked, toolbar, [toolbar] { inserterToolbarClose(toolbar); });
  toolbar->addWidget(close);
}

void reportLoadFailure(TextInserter& inserter, const ErrorStoreW& errors, QMainWindow* window) {
  StrStoreW content(u"Failed to load inserter configuration file \"");
  content += inserter.configFile;
  content += u"\".\n\nMake sure that the file exists and that it is in the correct format.";
  if (errors.isSet) {
    StrStoreW text(0, size_t(0));
    content += u"\n\nError(s): ";
    content += ErrorStoreW::getFormatted(errors, text);
  }
  showMessageBox(window, content.c_str(), u"Orvane: Failed to Load Inserter Configuration", mb::kErrorBox,
                 u"Error loading inserter configuration file.", nullptr);
}

}  // namespace

void setInserterHost(InserterHost* host) { hostSlot() = host; }
InserterHost* inserterHost() { return hostSlot(); }
void setInserterItemRunner(InserterItemRunner runner) { runnerSlot() = std::move(runner); }

InserterItem* inserterItemOf(const QAction* action) {
  return action ? static_cast<InserterItem*>(action->property(kItemProperty).value<void*>()) : nullptr;
}

TextInserter* inserterOfToolbar(const QToolBar* toolbar) {
  return toolbar ? static_cast<TextInserter*>(toolbar->property(kInserterProperty).value<void*>()) : nullptr;
}

void runInserterItem(QAction* action) {
  InserterItem* item = inserterItemOf(action);
  if (!item) return;
  if (QToolBar* toolbar = toolbarAbove(action); toolbar && toolbar->isVisible())
    toolbar->setWindowTitle(qs(inserterOfToolbar(toolbar)->caption.view()));
  if (runnerSlot()) runnerSlot()(action, item);
}

void inserterItemSelect(QAction* action, bool selected) {
  QToolBar* toolbar = toolbarAbove(action);
  if (!toolbar) return;
  InserterItem* item = inserterItemOf(action);
  if (selected && item && item->hint)
    toolbar->setWindowTitle(qs(item->hint));
  else
    toolbar->setWindowTitle(qs(inserterOfToolbar(toolbar)->caption.view()));
}

void inserterToolbarClose(QToolBar* toolbar) {
  TextInserter* inserter = inserterOfToolbar(toolbar);
  if (inserter && hostSlot()) hostSlot()->openOrReloadInserter(inserter->id, 16);
}

StrStoreW* ticlass::getItemCaption(InserterItem* item, StrStoreW* out) {
  if (!out) return out;
  if (item && item->shiftPrependText && item->shiftPrependText->length != 0) {
    out->setString(u"\u2022 ");
    if (item->caption) *out += *item->caption;
  } else {
    out->setString(item && item->caption ? item->caption->c_str() : u"");
  }
  return out;
}

StrStoreW* ticlass::getItemHint(InserterItem* item, StrStoreW* work) {
  if (!item) return work;
  // Qt shows hints as plain text, so the hint is shown as it stands.
  if (!item->displayHint) item->displayHint = item->hint;
  if (item->shiftPrependText && item->shiftPrependText->length != 0 && work) {
    work->setString(item->displayHint ? item->displayHint->c_str() : u"");
    if (work->length != 0) *work += u" ";
    *work += u"(SHIFT prepends \"";
    *work += *item->shiftPrependText;
    *work += u"\")";
    return work;
  }
  return item->displayHint;
}

QMenu* ticlass::findOrAddSubmenu(QMenu* parent, StrStoreW* path, InserterItem*) {
  if (!parent || !path) return parent;
  for (;;) {
    std::u16string_view rest = path->view();
    if (rest.substr(0, 2) == u"->") {
      const std::u16string tail(rest.substr(2));
      path->setStringAndStringLength(tail.data(), static_cast<int>(tail.size()));
      if (path->length == 0) return parent;
      continue;
    }
    const size_t separator = rest.find(u"->");
    const QString head = qs(rest.substr(0, separator));
    const std::u16string tail = separator == std::u16string_view::npos ? std::u16string()
                                                                       : std::u16string(rest.substr(separator + 2));
    path->setStringAndStringLength(tail.data(), static_cast<int>(tail.size()));
    QMenu* submenu = nullptr;
    for (QAction* action : parent->actions()) {
      if (action->menu() && action->menu()->title() == head) {
        submenu = action->menu();
        break;
      }
    }
    if (!submenu) {
      submenu = new QMenu(head, parent);
      wireMenu(submenu);
      parent->addMenu(submenu);
    }
    if (path->length == 0) return submenu;
    parent = submenu;
  }
}

void ticlass::buildToolbarMenus(QToolBar* toolbar, InserterItemList* items) {
  if (!items) throw Exception(u"ticlass::ConstructMenu2(): array is NULL");
  if (!toolbar) throw Exception(u"ticlass::ConstructMenu2(): toolbar is NULL");
  clearToolbar(toolbar);
  QMenu* parent = nullptr;
  QString previousMenu, previousSubmenu;
  StrStoreW caption(0, size_t(0)), hintWork(0, size_t(0));
  const uint32_t slotCount = items->indexedMode ? items->allocated : items->inarray;
  for (uint32_t i = 0; i < slotCount; ++i) {
    InserterItem* item = items->items[i];
    if (!item) continue;
    const QString menuName = qs(item->menu);
    const QString submenu = qs(item->submenu);
    if (!(menuName == previousMenu && !submenu.isEmpty() && submenu == previousSubmenu && parent)) {
      QMenu* levelOne = findLevelOneMenu(toolbar, menuName);
      if (!levelOne) levelOne = addLevelOneMenu(toolbar, menuName);
      if (!submenu.isEmpty()) {
        StrStoreW path(item->submenu->view());
        parent = findOrAddSubmenu(levelOne, &path, item);
        if (!parent) return;
      } else {
        parent = levelOne;
      }
      previousMenu = menuName;
      previousSubmenu = submenu;
    }
    QAction* iconSource = iconSourceFor(item->image);
    if (item->flags & InserterItem::kSeparator) {
      parent->addSeparator();
    } else if (!item->caption || item->caption->length == 0) {
      dressMenu(parent, item, iconSource);
    } else {
      auto* action = new QAction(qs(getItemCaption(item, &caption)), parent);
      const QString hint = qs(getItemHint(item, &hintWork));
      action->setToolTip(hint);
      action->setStatusTip(hint);
      holdItem(action, item);
      if (iconSource) action->setIcon(iconSource->icon());
      QObject::connect(action, &QAction::triggered, action, [action] { runInserterItem(action); });
      parent->addAction(action);
    }
  }
}

int TextInserter::refreshToolbar(int flags) {
  EditorSettings* settings = editorSettings();
  InserterHost* host = hostSlot();
  QMainWindow* window = host ? host->inserterWindow() : nullptr;
  if ((flags & 1) && id > 0 && settings) {
    const bool on = (settings->TextInserterFlags & static_cast<uint32_t>(id)) != 0;
    if (on && toolbar) {
      toolbar->show();
    } else if (on && window) {
      CursorStateGuard cursor(window, CursorStateGuard::kScreenCursor);
      ErrorStoreW errors;
      if (ticlass::loadConfiguration(&items, this, &errors) < 0) {
        // Before the engine's editor job exists nothing is reported and the bit stays, so that a
        // later pass tries again.
        RuntimeState* state = editorApplication ? editorApplication->engineState : nullptr;
        if (state && state->editorJobHandle.load() >= 0 && (settings->TextInserterFlags & static_cast<uint32_t>(id))) {
          settings->TextInserterFlags &= ~static_cast<uint32_t>(id);
          reportLoadFailure(*this, errors, window);
          host->updateViewToggleChecks();
        }
      } else {
        window->setUpdatesEnabled(false);
        auto* bar = new QToolBar(qs(caption.view()), window);
        toolbar = bar;
        bar->setObjectName(qs(componentName.view()));
        bar->setProperty(kInserterProperty, QVariant::fromValue(static_cast<void*>(this)));
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        bar->setMovable(true);
        bar->setFloatable(true);
        window->addToolBarBreak(Qt::TopToolBarArea);
        window->addToolBar(Qt::TopToolBarArea, bar);
        QObject::connect(bar->toggleViewAction(), &QAction::triggered, bar, [bar](bool checked) {
          if (!checked) inserterToolbarClose(bar);
        });
        ticlass::buildToolbarMenus(bar, items);
        addCloseButton(bar);
        if (!(flags & 32)) host->loadInterfaceSettings(0);
        window->setUpdatesEnabled(true);
        bar->show();
      }
    } else if (!on && toolbar) {
      toolbar->hide();
    }
  }
  if ((flags & 4) && toolbar) {
    CursorStateGuard cursor(window, CursorStateGuard::kScreenCursor);
    const uint32_t remembered = settings ? settings->TextInserterFlags : 0;
    if (host) host->saveInterfaceSettings(0);
    QToolBar* bar = toolbar;
    toolbar = nullptr;
    if (window) window->removeToolBar(bar);
    delete bar;
    if (settings) settings->TextInserterFlags = remembered;
  }
  if ((flags & 16) && toolbar) toolbar->hide();
  return 0;
}
