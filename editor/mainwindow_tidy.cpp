// The engine's Pretty Print/Fix HTML tool (HTML Tidy) on the current document, with or without the
// engine's dialog, from the Tools menu and the main toolbar's split button; the engine's Tidy
// profiles listed in two menus (the Tools menu's "Select Current Profile" and the button's
// drop-down), rebuilt when the engine's names change, with the current profile marked; choosing,
// reloading, the tool's help and the switch of the validator's Tidy messages.
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/texttools.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"

namespace {

// Engine keys of the profiles and operations.
constexpr int32_t kProfileName = 11002;
constexpr int32_t kProfileHint = 11003;
constexpr int32_t kCurrentProfile = 7092;
constexpr uint32_t kReloadProfiles = 0x200000;
constexpr int32_t kTidyMessagesSet = 1029;
// Tools handed to the text-tool runner.
constexpr int kTidyWithDialog = 12;
constexpr int kTidyWithoutDialog = 13;

// The hint prefix of profile items, and the tag of the button's other run-time items.
const QString kProfileHintPrefix = QStringLiteral("Profile hint: ");
constexpr qlonglong kRunTimeTag = 2010021804;
constexpr const char* kTagProperty = "tag";

bool startupComplete() {
  RuntimeState* state = appEngineState();
  return editorApplication && state && state->startupFinished.load();
}

// The engine's profile names in its order, up to the first it does not give.
std::vector<std::u16string> engineProfileNames() {
  std::vector<std::u16string> names;
  if (!QEL.QELGetString2W) return names;
  const int32_t handle = editorEngineHandle();
  for (int32_t i = 0;; ++i) {
    const char16_t* name = QEL.QELGetString2W(handle, kProfileName, i);
    if (!name) break;
    names.emplace_back(name);
  }
  return names;
}

bool isProfileItem(const QAction* item) { return item->statusTip().startsWith(kProfileHintPrefix); }

}  // namespace

void MainWindow::setUpTidyCommands() {
  const QString hint = tr("Fix, format (pretty print), and clean up the page with HTML Tidy. Uses the HTML Tidy Tool "
                          "dialog box. (Ctrl+F11)");
  const QString noDialogHint = tr("Fix, format (pretty print), and clean up the page with HTML Tidy. (Ctrl+F12)");
  const QIcon icon = imageOrStandard(V11EditorIcons, 43, QStyle::SP_FileDialogDetailedView);
  auto item = [this](QWidget* where, const char* name, const QString& caption, const QString& hint) {
    auto* action = new QAction(caption, where);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint.isEmpty() ? caption : hint);
    action->setStatusTip(hint);
    where->addAction(action);
    return action;
  };
  ToolsMenu->addSeparator();
  ToolsTidy = item(ToolsMenu, "ToolsTidy", tr("Pretty Print/Fix Dialog..."), hint);
  ToolsTidy->setIcon(icon);
  ToolsTidy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
  ToolsTidyNoDialog = item(ToolsMenu, "ToolsTidyNoDialog", tr("Pretty Print/Fix"), noDialogHint);
  ToolsTidyNoDialog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
  ToolsTidyProfilesSubmenu = new QMenu(tr("Select Current Profile"), ToolsMenu);
  ToolsTidyProfilesSubmenu->setObjectName(QStringLiteral("ToolsTidyProfilesSubmenu"));
  ToolsMenu->addMenu(ToolsTidyProfilesSubmenu);
  ToolsMenu->addSeparator();
  connect(ToolsTidyProfilesSubmenu, &QMenu::aboutToShow, this, [this] { ToolsTidyProfilesSubmenuPopup(); });

  // The toolbar's split button: a click runs the tool with its dialog, the drop-down offers both
  // runs, the profiles and the help. The menu's own items show the keys the Tools menu's carry.
  TidyBtnMenu = new QMenu(this);
  TidyBtnMenu->setObjectName(QStringLiteral("TidyBtnMenu"));
  QAction* withDialog = item(TidyBtnMenu, "TidyWithDialogBtn", tr("Pretty Print/Fix Dialog...") + QStringLiteral("\tCtrl+F11"), hint);
  withDialog->setIcon(icon);
  QAction* noDialog = item(TidyBtnMenu, "TidyNoDialogBtn", tr("Pretty Print/Fix") + QStringLiteral("\tCtrl+F12"), noDialogHint);
  TidyBtnMenu->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem9"));
  TidyToolbarSeparator = TidyBtnMenu->addSeparator();
  TidyToolbarSeparator->setObjectName(QStringLiteral("TidyToolbarSeparator"));
  QAction* help = item(TidyBtnMenu, "TidyHelpBtn", tr("Help"), QString());
  help->setIcon(imageOrStandard(V11EditorIcons, 73, QStyle::SP_MessageBoxQuestion));
  connect(TidyBtnMenu, &QMenu::aboutToShow, this, [this] { ToolsTidyProfilesSubmenuPopup(); });
  for (QAction* run : {ToolsTidy, ToolsTidyNoDialog, withDialog, noDialog})
    connect(run, &QAction::triggered, this, [this, run] { ToolsTidyClick(run); });
  connect(help, &QAction::triggered, this, [this] { TidyHelpBtnClick(); });
  if (QAction* button = commandItem("TidyBtn")) {
    button->setText(tr("Pretty Print and Fix"));
    button->setToolTip(hint);
    button->setStatusTip(hint);
    button->setIcon(icon);
    button->setMenu(TidyBtnMenu);
    connect(button, &QAction::triggered, this, [this, button] { ToolsTidyClick(button); });
    if (auto* tool = qobject_cast<QToolButton*>(MainToolbarSPX->widgetForAction(button)))
      tool->setPopupMode(QToolButton::MenuButtonPopup);
  }
}

void MainWindow::ToolsTidyClick(QObject* sender) {
  if (!startupComplete()) return;
  const bool noDialog = sender && (sender == ToolsTidyNoDialog || sender->objectName() == QLatin1String("TidyNoDialogBtn"));
  runTextTool(ownerWindow(), noDialog ? kTidyWithoutDialog : kTidyWithDialog, text_tool_flags::kApply);
  std::u16string caption;
  if (updateMainCaption(&caption)) setCaption(caption.c_str());
}

void MainWindow::OptionsEnableHTMLTidyClick() {
  if (auto* item = findChild<QAction*>(QStringLiteral("OptionsEnableHTMLTidy")))
    engineSetOptionFlag(kTidyMessagesSet, 0x1, item->isChecked());
}

void MainWindow::TidyHelpBtnClick() { engineDisplayHelp(this, main_engine::kHelpTopic, u"html_tidy_tool.htm"); }

void MainWindow::ToolsTidyProfilesSubmenuPopup() {
  // The names the menus show, empty before the first opening.
  if (!tidyProfileNames) tidyProfileNames = std::make_unique<StringArrayStoreW>();
  // The menus are rebuilt only when the engine's names differ from those they show. An
  // empty remembered list (after Reload Profiles) while profile items remain counts as a change.
  const std::vector<std::u16string> names = engineProfileNames();
  bool same = names.size() == tidyProfileNames->inarray;
  for (uint32_t i = 0; same && i < tidyProfileNames->inarray; ++i) {
    const StringArrayItemW* entry = tidyProfileNames->items[i];
    same = entry && entry->text.view() == std::u16string_view(names[i]);
  }
  if (same && tidyProfileNames->inarray == 0)
    for (QAction* item : ToolsTidyProfilesSubmenu->actions())
      if (isProfileItem(item)) same = false;
  if (!same) {
    // The names remembered: one entry per engine index, an empty name included.
    tidyProfileNames->clear();
    for (const std::u16string& name : names)
      tidyProfileNames->addStringEx2(name.c_str(), StringArrayStoreW::kPtrText, nullptr,
                                     StringArrayStoreW::kAddAtEnd | StringArrayStoreW::kAddEmpty |
                                         StringArrayStoreW::kAddNoMaxCount | StringArrayStoreW::kAddEmptyIsSuccess);
    // The button's run-time items go; the items it is built with stay.
    for (QAction* item : TidyBtnMenu->actions()) {
      if (isProfileItem(item) || item->property(kTagProperty).toLongLong() == kRunTimeTag) {
        TidyBtnMenu->removeAction(item);
        item->deleteLater();
      }
    }
    // The Tools submenu's items all go.
    for (QAction* item : ToolsTidyProfilesSubmenu->actions()) {
      ToolsTidyProfilesSubmenu->removeAction(item);
      item->deleteLater();
    }
    // One radio item per profile in both menus, with the engine's hint.
    const int32_t handle = editorEngineHandle();
    for (size_t i = 0; i < names.size(); ++i) {
      const char16_t* engineHint = QEL.QELGetString2W ? QEL.QELGetString2W(handle, kProfileHint, int32_t(i)) : nullptr;
      const QString hint = kProfileHintPrefix + ((engineHint && *engineHint) ? QString::fromUtf16(engineHint)
                                                                              : QStringLiteral("(not available)"));
      QString caption = QString::fromStdU16String(names[i]);
      caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
      for (QMenu* menu : {ToolsTidyProfilesSubmenu, TidyBtnMenu}) {
        auto* item = new QAction(caption, menu);
        item->setCheckable(true);  // a radio mark, set only from the engine
        item->setProperty("radio", true);
        item->setData(int(i));
        item->setToolTip(hint);
        item->setStatusTip(hint);
        connect(item, &QAction::triggered, this, [this, item] { TidyProfileItemClick(item); });
        if (menu == TidyBtnMenu)
          menu->insertAction(TidyToolbarSeparator, item);
        else
          menu->addAction(item);
      }
    }
    // Reload Profiles below the profiles, after a separator, in both menus.
    auto reload = [this](QMenu* menu) {
      auto* item = new QAction(imageOrStandard(V11EditorIcons, 76, QStyle::SP_BrowserReload), tr("Reload Profiles"), menu);
      item->setToolTip(tr("Reload the Pretty Print/Fix HTML Tool profiles."));
      item->setStatusTip(item->toolTip());
      connect(item, &QAction::triggered, this, [this] { TidyReloadProfilesClick(); });
      return item;
    };
    ToolsTidyProfilesSubmenu->addSeparator();
    ToolsTidyProfilesSubmenu->addAction(reload(ToolsTidyProfilesSubmenu));
    QAction* separator = new QAction(TidyBtnMenu);
    separator->setSeparator(true);
    separator->setProperty(kTagProperty, kRunTimeTag);
    TidyBtnMenu->insertAction(TidyToolbarSeparator, separator);
    QAction* twin = reload(TidyBtnMenu);
    twin->setProperty(kTagProperty, kRunTimeTag);
    TidyBtnMenu->insertAction(TidyToolbarSeparator, twin);
  }
  // The engine's current profile marked, whether or not the menus were rebuilt.
  checkCurrentTidyProfileItem();
}

void MainWindow::checkCurrentTidyProfileItem() {
  const char16_t* current = QEL.QELGetStringW ? QEL.QELGetStringW(editorEngineHandle(), kCurrentProfile) : nullptr;
  const std::u16string name = current ? current : u"";
  for (QMenu* menu : {ToolsTidyProfilesSubmenu, TidyBtnMenu})
    for (QAction* item : menu->actions()) {
      if (!item->property("radio").toBool()) continue;
      // An engine that names no current profile marks none, not a profile without a name.
      if (!current) {
        item->setChecked(false);
        continue;
      }
      const int index = item->data().toInt();
      const StringArrayItemW* entry =
          tidyProfileNames && index >= 0 && uint32_t(index) < tidyProfileNames->inarray ? tidyProfileNames->items[index] : nullptr;
      item->setChecked(entry && entry->text.view() == std::u16string_view(name));
    }
}

void MainWindow::TidyProfileItemClick(QObject* sender) {
  auto* item = qobject_cast<QAction*>(sender);
  if (!item || !tidyProfileNames) return;
  // The check the click gave is not the engine's: the marks follow the engine at the next popup.
  item->setChecked(!item->isChecked());
  const int index = item->data().toInt();
  if (index < 0 || uint32_t(index) >= tidyProfileNames->inarray || !tidyProfileNames->items[index]) return;
  if (QEL.QELSetStringW)
    QEL.QELSetStringW(editorEngineHandle(), kCurrentProfile, tidyProfileNames->items[index]->text.c_str());
}

void MainWindow::TidyReloadProfilesClick() {
  if (QEL.QELHTMLConfiguration) QEL.QELHTMLConfiguration(ownerWindow(), editorEngineHandle(), kReloadProfiles);
  if (tidyProfileNames) tidyProfileNames->clear();
}
