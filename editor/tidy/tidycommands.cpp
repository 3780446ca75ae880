// The engine's Pretty Print/Fix HTML tool (HTML Tidy) on the current document, with or without the
// engine's dialog, from the Tools menu and the main toolbar's split button; the engine's Tidy
// profiles listed in two menus (the Tools menu's "Select Current Profile" and the button's
// drop-down), rebuilt when the engine's names change, with the current profile marked; choosing,
// reloading, the tool's help and the switch of the validator's Tidy messages.
#include "editor/tidy/tidycommands.h"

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

// A toolbar button for the item that runs it on a click and opens its drop-down from the arrow.
void makeSplitButton(QAction* item) {
  for (QObject* place : item->associatedObjects())
    if (auto* bar = qobject_cast<QToolBar*>(place))
      if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(item)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
}

}  // namespace

TidyCommands::TidyCommands(WindowFrame& frame) : CommandFamily(frame, "TidyCommands") {}

TidyCommands::~TidyCommands() = default;

void TidyCommands::makeItems() {
  const QString hint = tr("Fix, format (pretty print), and clean up the page with HTML Tidy. Uses the HTML Tidy Tool "
                          "dialog box. (Ctrl+F11)");
  const QString noDialogHint = tr("Fix, format (pretty print), and clean up the page with HTML Tidy. (Ctrl+F12)");
  const QIcon icon = frame_.editorIcon(43, QStyle::SP_FileDialogDetailedView);
  // The drop-down's items show their caption as their tool tip when they have no hint.
  auto item = [this](QMenu* menu, const char* name, const QString& caption, const QString& hint) {
    QAction* action = makeMenuItem(menu, name, caption, hint);
    if (hint.isEmpty()) action->setToolTip(caption);
    return action;
  };
  QMenu* tools = frame_.containerMenu(Container::ToolsMenu);
  tools->addSeparator();
  ToolsTidy = item(tools, "ToolsTidy", tr("Pretty Print/Fix Dialog..."), hint);
  ToolsTidy->setIcon(icon);
  ToolsTidy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F11));
  connect(ToolsTidy, &QAction::triggered, this, &TidyCommands::prettyPrintWithDialog);
  ToolsTidyNoDialog = item(tools, "ToolsTidyNoDialog", tr("Pretty Print/Fix"), noDialogHint);
  ToolsTidyNoDialog->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
  connect(ToolsTidyNoDialog, &QAction::triggered, this, &TidyCommands::prettyPrint);
  ToolsTidyProfilesSubmenu = new QMenu(tr("Select Current Profile"), tools);
  ToolsTidyProfilesSubmenu->setObjectName(QStringLiteral("ToolsTidyProfilesSubmenu"));
  tools->addMenu(ToolsTidyProfilesSubmenu);
  tools->addSeparator();
  connect(ToolsTidyProfilesSubmenu, &QMenu::aboutToShow, this, &TidyCommands::updateProfileMenus);

  // The toolbar's split button: a click runs the tool with its dialog, the drop-down offers both
  // runs, the profiles and the help. The menu's own items show the keys the Tools menu's carry.
  TidyBtnMenu = new QMenu(frame_.frameWidget());
  TidyBtnMenu->setObjectName(QStringLiteral("TidyBtnMenu"));
  QAction* withDialog =
      item(TidyBtnMenu, "TidyWithDialogBtn", tr("Pretty Print/Fix Dialog...") + QStringLiteral("\tCtrl+F11"), hint);
  withDialog->setIcon(icon);
  connect(withDialog, &QAction::triggered, this, &TidyCommands::prettyPrintWithDialog);
  QAction* noDialog =
      item(TidyBtnMenu, "TidyNoDialogBtn", tr("Pretty Print/Fix") + QStringLiteral("\tCtrl+F12"), noDialogHint);
  connect(noDialog, &QAction::triggered, this, &TidyCommands::prettyPrint);
  TidyBtnMenu->addSeparator()->setObjectName(QStringLiteral("SpTBXSeparatorItem9"));
  TidyToolbarSeparator = TidyBtnMenu->addSeparator();
  TidyToolbarSeparator->setObjectName(QStringLiteral("TidyToolbarSeparator"));
  QAction* help = item(TidyBtnMenu, "TidyHelpBtn", tr("Help"), QString());
  help->setIcon(frame_.editorIcon(73, QStyle::SP_MessageBoxQuestion));
  connect(help, &QAction::triggered, this, &TidyCommands::showTidyHelp);
  connect(TidyBtnMenu, &QMenu::aboutToShow, this, &TidyCommands::updateProfileMenus);
  TidyBtn = makeItem(Container::MainToolbar, "TidyBtn", tr("Pretty Print and Fix"), hint);
  TidyBtn->setIcon(icon);
  TidyBtn->setMenu(TidyBtnMenu);
  makeSplitButton(TidyBtn);
  connect(TidyBtn, &QAction::triggered, this, &TidyCommands::prettyPrintWithDialog);
}

void TidyCommands::updateItems(bool hasText) {
  if (TidyBtn) TidyBtn->setEnabled(hasText);
}

void TidyCommands::prettyPrintWithDialog() { runTool(true); }

void TidyCommands::prettyPrint() { runTool(false); }

void TidyCommands::runTool(bool withDialog) {
  if (!startupComplete()) return;
  runTextTool(reinterpret_cast<intptr_t>(frame_.frameWidget()), withDialog ? kTidyWithDialog : kTidyWithoutDialog,
              text_tool_flags::kApply);
  frame_.refreshMainCaption();
}

void TidyCommands::enableTidyMessages(bool on) { engineSetOptionFlag(kTidyMessagesSet, 0x1, on); }

void TidyCommands::showTidyHelp() {
  engineDisplayHelp(frame_.frameWidget(), main_engine::kHelpTopic, u"html_tidy_tool.htm");
}

void TidyCommands::updateProfileMenus() {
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
        connect(item, &QAction::triggered, this, [this, item] { chooseProfile(item); });
        if (menu == TidyBtnMenu)
          menu->insertAction(TidyToolbarSeparator, item);
        else
          menu->addAction(item);
      }
    }
    // Reload Profiles below the profiles, after a separator, in both menus.
    auto reload = [this](QMenu* menu) {
      auto* item = new QAction(frame_.editorIcon(76, QStyle::SP_BrowserReload), tr("Reload Profiles"), menu);
      item->setToolTip(tr("Reload the Pretty Print/Fix HTML Tool profiles."));
      item->setStatusTip(item->toolTip());
      connect(item, &QAction::triggered, this, &TidyCommands::reloadProfiles);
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
  checkCurrentProfileItem();
}

void TidyCommands::checkCurrentProfileItem() {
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

void TidyCommands::chooseProfile(QAction* item) {
  if (!item || !tidyProfileNames) return;
  // The check the click gave is not the engine's: the marks follow the engine at the next popup.
  item->setChecked(!item->isChecked());
  const int index = item->data().toInt();
  if (index < 0 || uint32_t(index) >= tidyProfileNames->inarray || !tidyProfileNames->items[index]) return;
  if (QEL.QELSetStringW)
    QEL.QELSetStringW(editorEngineHandle(), kCurrentProfile, tidyProfileNames->items[index]->text.c_str());
}

void TidyCommands::reloadProfiles() {
  if (QEL.QELHTMLConfiguration) QEL.QELHTMLConfiguration(reinterpret_cast<intptr_t>(frame_.frameWidget()), editorEngineHandle(), kReloadProfiles);
  if (tidyProfileNames) tidyProfileNames->clear();
}
