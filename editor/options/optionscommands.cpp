// The Options menu: the engine's log file (Logging submenu, View > View Validation Log), the
// engine's Configuration Editor and its file commands, the engine's options window and quick
// switches with their check marks, the editing of the engine's configuration files, the offline
// switch, the Editor Options dialog with what follows its OK, the syntax highlighting switch, the
// main toolbar's Options button and the results window's Refresh View.
//
// Engine switches live in the engine's configuration; the menus read them each time they open.
// A switch whose state the engine cannot tell (a negative answer) is shown unchecked and disabled,
// and the offline switch does not act on such a state but reports the failure.
#include "editor/options/optionscommands.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <iterator>
#include <string>
#include <string_view>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsdialogbase.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginecalls.h"
#include "app/enginebinding.h"
#include "app/enginedialogs.h"
#include "app/enginelogcheck.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/tips.h"
#include "app/windowplacement.h"
#include "core/strstorew.h"
#include "document/documentstate.h"
#include "document/editadapter.h"
#include "document/editview.h"
#include "document/messagelines.h"
#include "editor/mainenginecalls.h"

namespace {

bool optionsMayStart() {
  RuntimeState* state = appEngineState();
  return state && state->startupFinished.load();
}

// An engine switch of the Zarerizuz Engine Options submenu: its item, flag set and mask.
struct EngineSwitch {
  const char* name;
  const char* caption;
  const char* hint;
  int32_t set;
  uint32_t mask;
};

// In the order the submenu's pop-up reads them.
constexpr EngineSwitch kEngineSwitches[] = {
    {"OptionsEnableAccessibilityChecking", "Enable &Accessibility Checking",
     "Quickly toggle accessibility checking without having to open the options dialog box.", 1021, 0x100000},
    {"OptionsEnableCSSChecking", "Enable &CSS Syntax Checking",
     "Quickly toggle CSS syntax checking without having to open the options dialog box.", 1022, 0x1},
    {"OptionsEnableHTMLTidy", "Enable HTML &Tidy Messages",
     "Quickly toggle HTML Tidy messages without having to open the options dialog box.", 1029, 0x1},
    {"OptionsEnableJavaScript", "Enable Ja&vaScript Lint Messages",
     "Quickly toggle JavaScript Lint messages without having to open the options dialog box.", 1032, 0x10000},
    {"OptionsEnableJSHint", "Enable JS&Hint Messages",
     "Quickly toggle JSHint messages without having to open the options dialog box.", 1042, 0x1},
    {"OptionsEnableJSLint", "Enable &JSLint Messages",
     "Quickly toggle JSLint messages without having to open the options dialog box.", 1037, 0x1},
    {"OptionsEnableMobile", "Enable &Mobile Messages",
     "Quickly toggle mobile messages without having to open the options dialog box.", 1040, 0x10000},
    {"OptionsEnableNsgmls", "Enable &Nsgmls Messages",
     "Quickly toggle nsgmls messages without having to open the options dialog box.", 1030, 0x1},
    {"OptionsEnablePHP", "Enable &PHP Syntax Messages",
     "Quickly toggle PHP syntax messages without having to open the options dialog box.", 1031, 0x1},
    {"OptionsEnableSEO", "Enable SEO Messages",
     "Quickly toggle general search engine (SEO) messages without having to open the options dialog box.",
     1034, 0x20000},
    {"OptionsEnableExtendedMessages", "Enable E&xtended Messages",
     "Enable extra information in some validator messages. Uncheck for shorter messages.", 1001, 0x200},
};

constexpr int32_t kOfflineSet = 1004;
constexpr uint32_t kOfflineMask = 0x20000;
constexpr int32_t kLoggingSet = 1006;
constexpr uint32_t kLoggingMask = 0x8;
constexpr uint32_t kAdvancedConfiguration = 0x4000;  // Flags2V45
constexpr uint32_t kValidateAllMessage = 0x800000;   // Flags4
constexpr uint32_t kWrapAtMargin = 0x200000;         // Flags40 of the settings
constexpr uint32_t kExportPrograms = 0x8000;
constexpr uint32_t kImportPrograms = 0x10000;

// Sets a switch's check from the engine's answer: a failed read leaves it unchecked and disabled.
void showEngineSwitch(QAction* item, int32_t answer) {
  if (!item) return;
  item->setEnabled(answer >= 0);
  item->setChecked(answer > 0);
}

// The engine's log file path, or empty.
std::u16string engineLogPath() {
  const char16_t* path = engineConfigurationText(main_engine::kEngineLogFile);
  return path ? std::u16string(path) : std::u16string();
}

}  // namespace

OptionsCommands::OptionsCommands(WindowFrame& frame) : CommandFamily(frame, "OptionsCommands") {}

void OptionsCommands::makeItems(QMenu* resultsTabsPopup) {
  QMenu* optionsMenu = frame_.containerMenu(Container::OptionsMenu);
  // A submenu of the Options menu, put at its place there.
  const auto submenu = [this, optionsMenu](const char* name, const QString& caption) {
    auto* menu = new QMenu(caption, optionsMenu);
    menu->setObjectName(QString::fromLatin1(name));
    frame_.place(Container::OptionsMenu, menu->menuAction());
    return menu;
  };

  // Logging.
  OptionsLogging = submenu("OptionsLogging", tr("&Logging"));
  connect(OptionsLogging, &QMenu::aboutToShow, this, &OptionsCommands::updateLoggingMenu);
  OptionsLoggingEnable = makeMenuItem(OptionsLogging, "OptionsLoggingEnable", tr("&Enable Logging"),
                                      tr("Turn the validator's log file on or off. (Alt+F5)"),
                                      QKeySequence(Qt::ALT | Qt::Key_F5));
  OptionsLoggingEnable->setCheckable(true);
  connect(OptionsLoggingEnable, &QAction::triggered, this, &OptionsCommands::toggleLogging);
  connect(makeMenuItem(OptionsLogging, "OptionsLoggingView", tr("&View Log"),
                       tr("Open the validator's log file.")),
          &QAction::triggered, this, &OptionsCommands::viewLog);
  connect(makeMenuItem(OptionsLogging, "OptionsLoggingDelete", tr("&Delete Log"),
                       tr("Delete the validator's log file.")),
          &QAction::triggered, this, &OptionsCommands::deleteLog);
  connect(makeItem(Container::ViewMenu, "ViewLog", tr("&View Validation Log"),
                   tr("Open the validator's log file.")),
          &QAction::triggered, this, &OptionsCommands::viewLog);

  // The engine's Configuration Editor.
  OptionsHTMLConfigurationEditor = submenu("OptionsHTMLConfigurationEditor", tr("C&onfiguration Editor"));
  connect(OptionsHTMLConfigurationEditor, &QMenu::aboutToShow, this,
          &OptionsCommands::updateConfigurationEditorMenu);
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "TBXItem3", tr("&Edit Configuration..."),
                       tr("Open the Configuration Editor.")),
          &QAction::triggered, this, &OptionsCommands::openConfigurationEditor);
  OptionsHTMLConfigurationEditor->addSeparator();
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigLoad1", tr("&Load..."),
                       tr("Load a configuration.")),
          &QAction::triggered, this, &OptionsCommands::loadConfiguration);
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigSave1", tr("&Save"),
                       tr("Save the configuration.")),
          &QAction::triggered, this, &OptionsCommands::saveConfiguration);
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigSaveAs1", tr("Save &As..."),
                       tr("Save the configuration under another name.")),
          &QAction::triggered, this, &OptionsCommands::saveConfigurationAs);
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigClean1", tr("&Clean"),
                       tr("Clean the configuration.")),
          &QAction::triggered, this, &OptionsCommands::cleanConfiguration);
  connect(makeMenuItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigReset1", tr("&Reset"),
                       tr("Reset the configuration to its defaults.")),
          &QAction::triggered, this, &OptionsCommands::resetConfiguration);
  OptionsHTMLConfigurationEditor->addSeparator();
  OptionsConfigurationShowAdvanced =
      makeMenuItem(OptionsHTMLConfigurationEditor, "OptionsConfigurationShowAdvanced",
                   tr("Show Advanced Options"), tr("Show the advanced items of this menu."));
  OptionsConfigurationShowAdvanced->setCheckable(true);
  connect(OptionsConfigurationShowAdvanced, &QAction::triggered, this,
          &OptionsCommands::toggleAdvancedConfiguration);
  OptionsHTMLConfigExportPrograms =
      makeMenuItem(OptionsHTMLConfigurationEditor, "OptionsHTMLConfigExportPrograms",
                   tr("Export programs to file"), tr("Export tag name programs to file."));
  connect(OptionsHTMLConfigExportPrograms, &QAction::triggered, this, &OptionsCommands::exportPrograms);
  OptionsHTMLConfigImportPrograms =
      makeMenuItem(OptionsHTMLConfigurationEditor, "OptionsHTMLConfigImportPrograms",
                   tr("Import programs from file"), tr("Import tag name programs from file."));
  connect(OptionsHTMLConfigImportPrograms, &QAction::triggered, this, &OptionsCommands::importPrograms);
  OptionsHTMLConfigExportPrograms->setVisible(false);
  OptionsHTMLConfigImportPrograms->setVisible(false);

  // The engine's options window and its quick switches.
  OptionsZarerizuzEngineOptions = submenu("OptionsZarerizuzEngineOptions", tr("&Zarerizuz Engine Options"));
  connect(OptionsZarerizuzEngineOptions, &QMenu::aboutToShow, this,
          &OptionsCommands::updateEngineOptionsMenu);
  connect(makeMenuItem(OptionsZarerizuzEngineOptions, "OptionsZarerizuzEngineOptions2",
                       tr("Zarerizuz Engine &Options..."), tr("Open the Zarerizuz Engine Options.")),
          &QAction::triggered, this, &OptionsCommands::openEngineOptions);
  OptionsZarerizuzEngineOptions->addSeparator();
  for (size_t row = 0; row < std::size(kEngineSwitches); ++row) {
    const EngineSwitch& engineSwitch = kEngineSwitches[row];
    QAction* item = makeMenuItem(OptionsZarerizuzEngineOptions, engineSwitch.name, tr(engineSwitch.caption),
                                 tr(engineSwitch.hint));
    item->setCheckable(true);
    engineSwitches_.push_back(item);
    const std::string_view name = engineSwitch.name;
    if (name == "OptionsEnableHTMLTidy") {
      // The switch of the Pretty Print/Fix commands' messages.
      connect(item, &QAction::triggered, this, [this](bool on) { frame_.enableTidyMessages(on); });
    } else if (name == "OptionsEnableJSLint") {
      // It writes the engine's job flags, not the configuration flags the other switches write.
      OptionsEnableJSLint = item;
      connect(item, &QAction::triggered, this, &OptionsCommands::toggleJavaScriptLint);
    } else {
      // The switches write the state the click has just given them.
      if (name == "OptionsEnableJavaScript") item->setVisible(false);
      connect(item, &QAction::triggered, this, [this, row] { writeEngineSwitch(row); });
    }
  }

  // The engine's configuration files.
  OptionsEditConfigurationFiles = OptionsZarerizuzEngineOptions->addMenu(tr("Edit Configuration &Files"));
  OptionsEditConfigurationFiles->setObjectName(QStringLiteral("OptionsEditConfigurationFiles"));
  connect(makeMenuItem(OptionsEditConfigurationFiles, "OptionsZarerizuzEngineOptionsEditLinkCheckerConfig",
                       tr("&Link Checker")),
          &QAction::triggered, this, &OptionsCommands::editLinkCheckerConfiguration);
  connect(makeMenuItem(OptionsEditConfigurationFiles, "OptionsZarerizuzEngineOptionsEditHTMLTidyProfiles",
                       tr("&HTML Tidy Profiles")),
          &QAction::triggered, this, &OptionsCommands::editTidyProfiles);
  connect(makeMenuItem(OptionsEditConfigurationFiles, "OptionsZarerizuzEngineOptionsEditMessageIDConfig",
                       tr("&Message ID")),
          &QAction::triggered, this, &OptionsCommands::editMessageIdConfiguration);
  connect(makeMenuItem(OptionsEditConfigurationFiles, "OptionsZarerizuzEngineOptionsReloadMessageIDConfig",
                       tr("&Reload Message ID Config")),
          &QAction::triggered, this, &OptionsCommands::reloadMessageIdConfiguration);

  OptionsOfflineMode = makeItem(Container::OptionsMenu, "OptionsOfflineMode", tr("O&ffline Mode"),
                                tr("Work offline: the validator does not go to the network."));
  OptionsOfflineMode->setCheckable(true);
  connect(OptionsOfflineMode, &QAction::triggered, this, &OptionsCommands::toggleOfflineMode);
  optionsMenu->addSeparator();
  connect(makeItem(Container::OptionsMenu, "OptionsEditorOptions", tr("&Editor Options..."),
                   tr("Set the editor's options.")),
          &QAction::triggered, this, [this] { showEditorOptions(0); });
  OptionsSyntaxHighlighting = makeItem(Container::OptionsMenu, "OptionsSyntaxHighlighting",
                                       tr("&Syntax Highlighting"), tr("Turn syntax highlighting on or off."));
  OptionsSyntaxHighlighting->setCheckable(true);
  connect(OptionsSyntaxHighlighting, &QAction::triggered, this, &OptionsCommands::toggleSyntaxHighlighting);
  connect(optionsMenu, &QMenu::aboutToShow, this, &OptionsCommands::updateOptionsMenu);

  // The results window's tabs' pop-up menu.
  connect(makeMenuItem(resultsTabsPopup, "ResultsListRefresh", tr("&Refresh View"),
                       tr("Refresh results window (update message line numbers).")),
          &QAction::triggered, this, &OptionsCommands::refreshResultsView);
  connect(makeMenuItem(resultsTabsPopup, "SpTBXItem9", tr("More &Options..."),
                       tr("Open the Results Window page in the Editor Options.")),
          &QAction::triggered, this, [this] { showEditorOptions(2); });
}

void OptionsCommands::makeOptionsButton(QToolBar* mainToolbar) {
  // The engine options' Default Validation Mode submenu, added to them at their first opening; made
  // before the button's drop-down, so that the toolbar's menus keep their order.
  defaultValidationModeItem = new QMenu(mainToolbar);
  defaultValidationModeItem->setObjectName(QStringLiteral("defaultValidationModeItem"));
  // The main toolbar's Options button shows the engine options' items.
  OptionsBtn = makeItem(Container::MainToolbar, "OptionsBtn", tr("Options"), tr("Zarerizuz Engine Options."));
  OptionsBtn->setMenu(mirrorMenu(OptionsZarerizuzEngineOptions, mainToolbar, this));
  if (auto* tool = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(OptionsBtn)))
    tool->setPopupMode(QToolButton::InstantPopup);
}

// ---- Logging ----

void OptionsCommands::updateLoggingMenu() {
  showEngineSwitch(OptionsLoggingEnable, engineOptionFlag(kLoggingSet, kLoggingMask));
}

void OptionsCommands::toggleLogging() {
  const int32_t on = engineOptionFlag(kLoggingSet, kLoggingMask);
  engineSetOptionFlag(kLoggingSet, kLoggingMask, on == 0);
  frame_.updateViewToggleChecks();
}

void OptionsCommands::viewLog() {
  if (!optionsMayStart()) return;
  if (EditorSettings* settings = appSettings())
    frame_.showTip(
        u"To enable or disable logging, go to the 'Logging' page in the Zarerizuz Engine Options. If logging "
        u"has never "
        u"been enabled, then the log file will not contain any logging information.\n\nLogging can be used "
        u"to keep a "
        u"record of validation activity in a text-based log file. The log file can include the number of "
        u"errors and "
        u"warnings generated for each document validated as well as the time and date of each validation "
        u"(and more).",
        &settings->TipFlags, 0x80);
  const std::u16string path = engineLogPath();
  if (!checkEngineLogFileExists(path.c_str())) return;
  frame_.openFileInNewTab(path.c_str());
}

void OptionsCommands::deleteLog() {
  const std::u16string path = engineLogPath();
  if (!checkEngineLogFileExists(path.c_str())) return;
  QWidget* window = frame_.frameWidget();
  if (showMessageBox(window, u"Are you sure you want to delete the log file?", u"Orvane: Delete Log File?",
                     mb::kQuestionBox, u"Delete log file?", nullptr) != mb::kIdYes)
    return;
  const StrStoreW logPath(path.c_str());
  QTabBar* tabs = nullptr;
  if (Document* open = frame_.findOpenDocumentByPath(logPath, &tabs)) {
    if (showMessageBox(window,
                       u"The log file is currently open in the editor. Deleting the log file will close it.",
                       u"Orvane: Log File Will Close", mb::kOkCancel | mb::kIconQuestion | mb::kSetForeground,
                       u"The log file will close when deleted.", nullptr) != mb::kIdOk)
      return;
    if (frame_.closeDocumentTab(tabs, open, 0x3) != 0) return;
  }
  if (!QFile::remove(QString::fromStdU16String(path)))
    frame_.showMessage(
        u"An error occurred while attempting to delete the log file. The log file could not be deleted.",
        u"Orvane: Error Deleting Log File", 1, u"Can't delete log file.", nullptr);
}

// ---- The engine's configuration ----

void OptionsCommands::openConfigurationEditor() {
  if (!optionsMayStart()) return;
  ::openConfigurationEditor(nullptr, 0, 0);
}

void OptionsCommands::loadConfiguration() {
  engineConfigurationOperation(frame_.frameWidget(), main_engine::kConfigurationLoad);
}

void OptionsCommands::saveConfiguration() {
  engineConfigurationOperation(frame_.frameWidget(), main_engine::kConfigurationSave);
}

void OptionsCommands::saveConfigurationAs() {
  engineConfigurationOperation(frame_.frameWidget(), main_engine::kConfigurationSaveAs);
}

void OptionsCommands::cleanConfiguration() {
  engineConfigurationOperation(frame_.frameWidget(), main_engine::kConfigurationClean);
}

void OptionsCommands::resetConfiguration() {
  if (!optionsMayStart()) return;
  if (engineConfigurationOperation(frame_.frameWidget(), main_engine::kConfigurationReset) != 0)
    frame_.setStatusBarText(u"The configuration has been reset.", 4);
  else
    frame_.setStatusBarText(u"The configuration reset has been canceled.", 4);
}

void OptionsCommands::exportPrograms() {
  engineConfigurationOperation(frame_.frameWidget(), kExportPrograms);
}

void OptionsCommands::importPrograms() {
  engineConfigurationOperation(frame_.frameWidget(), kImportPrograms);
}

void OptionsCommands::updateConfigurationEditorMenu() {
  EditorSettings* settings = appSettings();
  const bool advanced = settings && (settings->Flags2V45 & kAdvancedConfiguration);
  OptionsConfigurationShowAdvanced->setChecked(advanced);
  OptionsHTMLConfigExportPrograms->setVisible(advanced);
  OptionsHTMLConfigImportPrograms->setVisible(advanced);
}

void OptionsCommands::toggleAdvancedConfiguration() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags2V45 ^= kAdvancedConfiguration;
  if (settings->Flags2V45 & kAdvancedConfiguration) frame_.setStatusBarText(u"Advanced options enabled.", 4);
}

void OptionsCommands::openEngineOptions() {
  if (!optionsMayStart()) return;
  ::openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(frame_.frameWidget()), 0);
}

// ---- Engine switches ----

void OptionsCommands::writeEngineSwitch(size_t row) {
  if (row >= engineSwitches_.size()) return;
  engineSetOptionFlag(kEngineSwitches[row].set, kEngineSwitches[row].mask, engineSwitches_[row]->isChecked());
}

void OptionsCommands::toggleJavaScriptLint() {
  RuntimeState* state = appEngineState();
  const int32_t handle = state ? RuntimeState::editorJobHandleOrNew(state) : -1;
  if (QEL.QELSetFlag) QEL.QELSetFlag(handle, 1037, 1, OptionsEnableJSLint->isChecked() ? 1 : 0);
}

void OptionsCommands::updateEngineOptionsMenu() {
  for (size_t row = 0; row < engineSwitches_.size(); ++row)
    showEngineSwitch(engineSwitches_[row],
                     engineOptionFlag(kEngineSwitches[row].set, kEngineSwitches[row].mask));
  // The "Validate All" results message switch belongs to the Validate commands; checked when present.
  EditorSettings* settings = appSettings();
  if (auto* item = frame_.frameWidget()->findChild<QAction*>(QStringLiteral("ValidateDisplayResultsMessage")))
    item->setChecked(settings && (settings->Flags4 & kValidateAllMessage));
  if (engineOptionsItemsAdded_) return;
  engineOptionsItemsAdded_ = true;
  OptionsZarerizuzEngineOptions->addSeparator();
  if (!defaultValidationModeItem) {
    defaultValidationModeItem = new QMenu(frame_.frameWidget());
    defaultValidationModeItem->setObjectName(QStringLiteral("defaultValidationModeItem"));
  }
  defaultValidationModeItem->setTitle(tr("Default &Validation Mode"));
  defaultValidationModeItem->menuAction()->setToolTip(tr("Set the default validation mode."));
  defaultValidationModeItem->menuAction()->setStatusTip(tr("Set the default validation mode."));
  connect(defaultValidationModeItem, &QMenu::aboutToShow, this,
          [this] { frame_.updateDefaultValidationModeMenu(defaultValidationModeItem); });
  OptionsZarerizuzEngineOptions->addMenu(defaultValidationModeItem);
}

// ---- The engine's configuration files ----

void OptionsCommands::editLinkCheckerConfiguration() {
  if (const char16_t* name = engineConfigurationText(main_engine::kLinkCheckerConfiguration); name && *name)
    frame_.openFileInNewTab(name);
}

void OptionsCommands::editTidyProfiles() {
  if (const char16_t* name = engineConfigurationText(main_engine::kTidyProfiles); name && *name)
    frame_.openFileInNewTab(name);
}

void OptionsCommands::editMessageIdConfiguration() {
  const char16_t* name = engineConfigurationText(main_engine::kMessageIdConfiguration);
  if (!name) return;
  // The engine's text may not outlive the tip's event loop.
  const std::u16string kept(name);
  if (EditorSettings* settings = appSettings())
    showDidYouKnowTip(
        nullptr,
        u"If changes are made to the message ID configuration file then be sure to save the file and "
        u"then reload it by choosing 'Options->Zarerizuz Engine Options->Edit Configuration "
        u"Files->Reload Message ID Config'.",
        &settings->TipFlags, 0x20000, 0);
  if (!kept.empty()) frame_.openFileInNewTab(kept.c_str());
}

void OptionsCommands::reloadMessageIdConfiguration() {
  engineConfigurationOperation(frame_.frameWidget(), main_engine::kReloadMessageIds);
}

// ---- The Options menu and the offline switch ----

void OptionsCommands::updateOptionsMenu() {
  EditorSettings* settings = appSettings();
  // Items of other command families are checked when they are present.
  const auto check = [this](const char* name, bool on) {
    if (auto* item = frame_.frameWidget()->findChild<QAction*>(QString::fromLatin1(name)))
      item->setChecked(on);
  };
  check("OptionsLiveSpell", settings && (settings->Flags3 & EditorSettings::kLiveSpellCheck));
  showEngineSwitch(OptionsOfflineMode, engineOptionFlag(kOfflineSet, kOfflineMask));
  EditorOptionsRecord* options = appEditorOptions();
  OptionsSyntaxHighlighting->setChecked(options &&
                                        (options->Flags40 & EditorOptionsRecord::kSyntaxHighlighting));
  check("OptionsWordWrap", settings && (settings->Flags40 & EditorSettings::kWordWrap));
  check("OptionsWrapAtMargin", settings && (settings->Flags40 & kWrapAtMargin));
  // The Batch Wizard window checks its own offline item when its Options menu opens.
}

void OptionsCommands::toggleOfflineMode() {
  const int32_t was = engineOptionFlag(kOfflineSet, kOfflineMask);
  if (was < 0) {
    // The engine could not tell the state: switching it blindly could turn the network off.
    if (OptionsOfflineMode) showEngineSwitch(OptionsOfflineMode, was);
    reportEngineFailure(engine_failure::kGetFlag, -1);
    return;
  }
  engineSetOptionFlag(kOfflineSet, kOfflineMask, was != 1);
  if (OptionsOfflineMode) OptionsOfflineMode->setChecked(was != 1);
  EditorSettings* settings = appSettings();
  if (was == 1 && settings && (settings->Flags2V45 & EditorSettings::kAutoLinkCheck))
    frame_.runLinkCheck(OptionsOfflineMode, 0x16);
}

// ---- Editor Options, syntax highlighting, the results view ----

int OptionsCommands::showEditorOptions(int flags) {
  if (!optionsMayStart()) return 1;
  QWidget* window = frame_.frameWidget();
  EditorOptionsDialogBase* dialog = ensureSharedEditorOptionsDialog(window);
  if (!dialog) return 1;
  if (dialog->isVisible()) {
    bringWindowToFront(dialog, front::kShow | front::kForeground | front::kActivate);
    return 0;
  }
  moveWindowOntoScreen(dialog);
  if (flags & 1)
    dialog->pageRequest = 1;
  else if (flags & 2)
    dialog->pageRequest = 2;
  if (dialog->exec() != QDialog::Accepted) return 0;
  {
    CursorStateGuard cursor(window, CursorStateGuard::kScreenCursor);
    cursor.showWaitCursor();
    saveEditorSettings();
    for (int pad : {1, 2}) applyMaxLineLengthToParse(frame_.scratchPadDocument(pad), 1);
    if (RuntimeState* state = appEngineState()) refreshAllDocuments(state->openDocuments, 0);
    frame_.applyViewSettings(0x100012);
    if (optionsMayStart()) frame_.refreshResultsForDocument(nullptr, 0x27, 0);
  }
  setFocusIfAllowed(frame_.activeEditView());
  return 0;
}

void OptionsCommands::destroyEditorOptionsDialog() {
  destroySharedEditorOptionsDialog();
}

void OptionsCommands::toggleSyntaxHighlighting() {
  if (!optionsMayStart()) return;
  if (EditorOptionsRecord* options = appEditorOptions())
    options->Flags40 ^= EditorOptionsRecord::kSyntaxHighlighting;
  frame_.updateViewToggleChecks();
  if (RuntimeState* state = appEngineState()) refreshAllDocuments(state->openDocuments, 0);
}

void OptionsCommands::refreshResultsView() {
  if (!optionsMayStart()) return;
  frame_.refreshResultsForDocument(nullptr, 0x27, 0);
  setFocusIfAllowed(frame_.activeEditView());
}
