// The main window's Options menu: the engine's log file (Logging submenu, View > View Validation
// Log), the engine's Configuration Editor and its file commands, the engine's options window and
// quick switches with their check marks, the offline switch, the Editor Options dialog with what
// follows its OK, the syntax highlighting switch, and the results window's Refresh View.
//
// Engine switches live in the engine's configuration; the menus read them each time they open.
// A switch whose state the engine cannot tell (a negative answer) is shown unchecked and disabled,
// and the offline switch does not act on such a state but reports the failure.
#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

#include "app/cursorguard.h"
#include "app/editorapplication.h"
#include "app/editoroptionsdialogbase.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/enginelogcheck.h"
#include "app/windowplacement.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "document/document.h"
#include "document/documentstate.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/messagelines.h"
#include "editor/mainenginecalls.h"
#include "editor/mainwindow.h"
#include "editor/tidy/tidycommands.h"
#include "editor/validation/validationcommands.h"

namespace {

bool hasStarted() {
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

void writeSwitch(QAction* item, int32_t set, uint32_t mask) {
  if (item) engineSetOptionFlag(set, mask, item->isChecked());
}

// The engine's log file path, or empty.
std::u16string engineLogPath() {
  const char16_t* path = engineConfigurationText(main_engine::kEngineLogFile);
  return path ? std::u16string(path) : std::u16string();
}

}  // namespace

void MainWindow::buildOptionsMenuItems() {
  // A submenu that another command family has already placed keeps its place.
  const auto submenu = [this](QMenu* parent, const char* name, const QString& caption) {
    if (auto* placed = findChild<QMenu*>(QString::fromLatin1(name))) return placed;
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
  };

  // Logging.
  OptionsLogging = submenu(OptionsMenu, "OptionsLogging", tr("&Logging"));
  connect(OptionsLogging, &QMenu::aboutToShow, this, &MainWindow::OptionsLoggingPopup);
  OptionsLoggingEnable = addCommandItem(OptionsLogging, "OptionsLoggingEnable", tr("&Enable Logging"),
                                        tr("Turn the validator's log file on or off. (Alt+F5)"));
  OptionsLoggingEnable->setCheckable(true);
  OptionsLoggingEnable->setShortcut(QKeySequence(Qt::ALT | Qt::Key_F5));
  connect(OptionsLoggingEnable, &QAction::triggered, this, &MainWindow::OptionsLoggingEnableClick);
  connect(addCommandItem(OptionsLogging, "OptionsLoggingView", tr("&View Log"),
                         tr("Open the validator's log file.")),
          &QAction::triggered, this, &MainWindow::OptionsLoggingViewClick);
  connect(addCommandItem(OptionsLogging, "OptionsLoggingDelete", tr("&Delete Log"),
                         tr("Delete the validator's log file.")),
          &QAction::triggered, this, &MainWindow::OptionsLoggingDeleteClick);
  connect(
      addCommandItem(ViewMenu, "ViewLog", tr("&View Validation Log"), tr("Open the validator's log file.")),
      &QAction::triggered, this, &MainWindow::OptionsLoggingViewClick);

  // The engine's Configuration Editor.
  OptionsHTMLConfigurationEditor =
      submenu(OptionsMenu, "OptionsHTMLConfigurationEditor", tr("C&onfiguration Editor"));
  connect(OptionsHTMLConfigurationEditor, &QMenu::aboutToShow, this,
          &MainWindow::OptionsHTMLConfigurationEditorPopup);
  QAction* edit = addCommandItem(OptionsHTMLConfigurationEditor, "TBXItem3", tr("&Edit Configuration..."),
                                 tr("Open the Configuration Editor."));
  connect(edit, &QAction::triggered, this, [this, edit] { OptionsHTMLConfigurationEditorClick(edit); });
  OptionsHTMLConfigurationEditor->addSeparator();
  connect(addCommandItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigLoad1", tr("&Load..."),
                         tr("Load a configuration.")),
          &QAction::triggered, this, &MainWindow::SettingsHTMLConfigLoad1Click);
  connect(addCommandItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigSave1", tr("&Save"),
                         tr("Save the configuration.")),
          &QAction::triggered, this, &MainWindow::SettingsHTMLConfigSave1Click);
  connect(addCommandItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigSaveAs1", tr("Save &As..."),
                         tr("Save the configuration under another name.")),
          &QAction::triggered, this, &MainWindow::SettingsHTMLConfigSaveAs1Click);
  connect(addCommandItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigClean1", tr("&Clean"),
                         tr("Clean the configuration.")),
          &QAction::triggered, this, &MainWindow::SettingsHTMLConfigClean1Click);
  connect(addCommandItem(OptionsHTMLConfigurationEditor, "SettingsHTMLConfigReset1", tr("&Reset"),
                         tr("Reset the configuration to its defaults.")),
          &QAction::triggered, this, &MainWindow::SettingsHTMLConfigReset1Click);
  OptionsHTMLConfigurationEditor->addSeparator();
  OptionsConfigurationShowAdvanced =
      addCommandItem(OptionsHTMLConfigurationEditor, "OptionsConfigurationShowAdvanced",
                     tr("Show Advanced Options"), tr("Show the advanced items of this menu."));
  OptionsConfigurationShowAdvanced->setCheckable(true);
  connect(OptionsConfigurationShowAdvanced, &QAction::triggered, this,
          &MainWindow::OptionsConfigurationShowAdvancedClick);
  OptionsHTMLConfigExportPrograms =
      addCommandItem(OptionsHTMLConfigurationEditor, "OptionsHTMLConfigExportPrograms",
                     tr("Export programs to file"), tr("Export tag name programs to file."));
  connect(OptionsHTMLConfigExportPrograms, &QAction::triggered, this,
          &MainWindow::OptionsHTMLConfigExportProgramsClick);
  OptionsHTMLConfigImportPrograms =
      addCommandItem(OptionsHTMLConfigurationEditor, "OptionsHTMLConfigImportPrograms",
                     tr("Import programs from file"), tr("Import tag name programs from file."));
  connect(OptionsHTMLConfigImportPrograms, &QAction::triggered, this,
          &MainWindow::OptionsHTMLConfigImportProgramsClick);
  OptionsHTMLConfigExportPrograms->setVisible(false);
  OptionsHTMLConfigImportPrograms->setVisible(false);

  // The engine's options window and its quick switches.
  OptionsZarerizuzEngineOptions =
      submenu(OptionsMenu, "OptionsZarerizuzEngineOptions", tr("&Zarerizuz Engine Options"));
  connect(OptionsZarerizuzEngineOptions, &QMenu::aboutToShow, this,
          &MainWindow::OptionsZarerizuzEngineOptionsPopup);
  connect(addCommandItem(OptionsZarerizuzEngineOptions, "OptionsZarerizuzEngineOptions2",
                         tr("Zarerizuz Engine &Options..."), tr("Open the Zarerizuz Engine Options.")),
          &QAction::triggered, this, &MainWindow::OptionsZarerizuzEngineOptionsClick);
  OptionsZarerizuzEngineOptions->addSeparator();
  for (const EngineSwitch& row : kEngineSwitches) {
    QAction* item = addCommandItem(OptionsZarerizuzEngineOptions, row.name, tr(row.caption), tr(row.hint));
    item->setCheckable(true);
    const std::string_view name = row.name;
    if (name == "OptionsEnableJavaScript") {
      item->setVisible(false);
      connect(item, &QAction::triggered, this, &MainWindow::OptionsEnableJavaScriptClick);
    } else if (name == "OptionsEnablePHP") {
      connect(item, &QAction::triggered, this, &MainWindow::OptionsEnablePHPClick);
    } else if (name == "OptionsEnableCSSChecking") {
      connect(item, &QAction::triggered, this, &MainWindow::OptionsEnableCSSCheckingClick);
    } else if (name == "OptionsEnableAccessibilityChecking") {
      connect(item, &QAction::triggered, this, &MainWindow::OptionsEnableAccessibilityCheckingClick);
    } else if (name == "OptionsEnableHTMLTidy") {
      connect(item, &QAction::triggered, tidy_, &TidyCommands::enableTidyMessages);
    } else if (name == "OptionsEnableJSLint") {
      // Its own handler (OptionsEnableJSLintClick) is connected with the results pages' commands.
    } else {
      // The other switches write the state the click has just given them, as these four do.
      connect(item, &QAction::triggered, this, [item, row] { writeSwitch(item, row.set, row.mask); });
    }
  }

  OptionsOfflineMode = addCommandItem(OptionsMenu, "OptionsOfflineMode", tr("O&ffline Mode"),
                                      tr("Work offline: the validator does not go to the network."));
  OptionsOfflineMode->setCheckable(true);
  connect(OptionsOfflineMode, &QAction::triggered, this,
          [this] { OptionsOfflineModeClick(OptionsOfflineMode); });
  OptionsMenu->addSeparator();
  QAction* editorOptions = addCommandItem(OptionsMenu, "OptionsEditorOptions", tr("&Editor Options..."),
                                          tr("Set the editor's options."));
  connect(editorOptions, &QAction::triggered, this,
          [this, editorOptions] { OptionsEditorOptionsClick(editorOptions); });
  OptionsSyntaxHighlighting =
      addCommandItem(OptionsMenu, "OptionsSyntaxHighlighting", tr("&Syntax Highlighting"),
                     tr("Turn syntax highlighting on or off."));
  OptionsSyntaxHighlighting->setCheckable(true);
  connect(OptionsSyntaxHighlighting, &QAction::triggered, this, &MainWindow::OptionsSyntaxHighlightingClick);
  connect(OptionsMenu, &QMenu::aboutToShow, this, &MainWindow::OptionsPopup);

  // The results window's pop-up menu.
  connect(addCommandItem(ResultsTabsPopup, "ResultsListRefresh", tr("&Refresh View"),
                         tr("Refresh results window (update message line numbers).")),
          &QAction::triggered, this, &MainWindow::ResultsListRefreshClick);
  QAction* moreOptions = addCommandItem(ResultsTabsPopup, "SpTBXItem9", tr("More &Options..."),
                                        tr("Open the Results Window page in the Editor Options."));
  connect(moreOptions, &QAction::triggered, this, [this, moreOptions] { showEditorOptions(moreOptions, 2); });
}

// ---- Logging ----

void MainWindow::OptionsLoggingPopup() {
  showEngineSwitch(OptionsLoggingEnable, engineOptionFlag(kLoggingSet, kLoggingMask));
}

void MainWindow::OptionsLoggingEnableClick() {
  const int32_t on = engineOptionFlag(kLoggingSet, kLoggingMask);
  engineSetOptionFlag(kLoggingSet, kLoggingMask, on == 0);
  updateViewToggleChecks();
}

void MainWindow::OptionsLoggingViewClick() {
  if (!hasStarted()) return;
  if (EditorSettings* settings = appSettings())
    showTip(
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
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.c_str();
  AddNewFileTab(request);
}

void MainWindow::OptionsLoggingDeleteClick() {
  const std::u16string path = engineLogPath();
  if (!checkEngineLogFileExists(path.c_str())) return;
  if (showMessageBox(this, u"Are you sure you want to delete the log file?", u"Orvane: Delete Log File?",
                     mb::kQuestionBox, u"Delete log file?", nullptr) != mb::kIdYes)
    return;
  const StrStoreW logPath(path.c_str());
  QTabBar* tabs = nullptr;
  if (Document* open = findOpenDocumentByPath(logPath, &tabs)) {
    if (showMessageBox(this,
                       u"The log file is currently open in the editor. Deleting the log file will close it.",
                       u"Orvane: Log File Will Close", mb::kOkCancel | mb::kIconQuestion | mb::kSetForeground,
                       u"The log file will close when deleted.", nullptr) != mb::kIdOk)
      return;
    if (closeDocumentTab(tabs, open, 0x3) != 0) return;
  }
  if (!QFile::remove(QString::fromStdU16String(path)))
    showMessage(
        u"An error occurred while attempting to delete the log file. The log file could not be deleted.",
        u"Orvane: Error Deleting Log File", 1, u"Can't delete log file.", nullptr);
}

// ---- The engine's configuration ----

void MainWindow::OptionsHTMLConfigurationEditorClick(QObject* sender) {
  if (!hasStarted()) return;
  ::openConfigurationEditor(sender, 0, 0);
}

void MainWindow::SettingsHTMLConfigLoad1Click() {
  engineConfigurationOperation(this, main_engine::kConfigurationLoad);
}

void MainWindow::SettingsHTMLConfigSave1Click() {
  engineConfigurationOperation(this, main_engine::kConfigurationSave);
}

void MainWindow::SettingsHTMLConfigSaveAs1Click() {
  engineConfigurationOperation(this, main_engine::kConfigurationSaveAs);
}

void MainWindow::SettingsHTMLConfigClean1Click() {
  engineConfigurationOperation(this, main_engine::kConfigurationClean);
}

void MainWindow::SettingsHTMLConfigReset1Click() {
  if (!hasStarted()) return;
  if (engineConfigurationOperation(this, main_engine::kConfigurationReset) != 0)
    setStatusBarText(u"The configuration has been reset.", 4);
  else
    setStatusBarText(u"The configuration reset has been canceled.", 4);
}

void MainWindow::OptionsHTMLConfigExportProgramsClick() {
  engineConfigurationOperation(this, kExportPrograms);
}

void MainWindow::OptionsHTMLConfigImportProgramsClick() {
  engineConfigurationOperation(this, kImportPrograms);
}

void MainWindow::OptionsHTMLConfigurationEditorPopup() {
  EditorSettings* settings = appSettings();
  const bool advanced = settings && (settings->Flags2V45 & kAdvancedConfiguration);
  OptionsConfigurationShowAdvanced->setChecked(advanced);
  OptionsHTMLConfigExportPrograms->setVisible(advanced);
  OptionsHTMLConfigImportPrograms->setVisible(advanced);
}

void MainWindow::OptionsConfigurationShowAdvancedClick() {
  EditorSettings* settings = appSettings();
  if (!settings) return;
  settings->Flags2V45 ^= kAdvancedConfiguration;
  if (settings->Flags2V45 & kAdvancedConfiguration) setStatusBarText(u"Advanced options enabled.", 4);
}

void MainWindow::OptionsZarerizuzEngineOptionsClick() {
  if (!hasStarted()) return;
  ::openZarerizuzEngineOptions(ownerWindow(), 0);
}

// ---- Engine switches ----

void MainWindow::OptionsEnableJavaScriptClick() {
  writeSwitch(findChild<QAction*>(QStringLiteral("OptionsEnableJavaScript")), 1032, 0x10000);
}

void MainWindow::OptionsEnablePHPClick() {
  writeSwitch(findChild<QAction*>(QStringLiteral("OptionsEnablePHP")), 1031, 0x1);
}

void MainWindow::OptionsEnableCSSCheckingClick() {
  writeSwitch(findChild<QAction*>(QStringLiteral("OptionsEnableCSSChecking")), 1022, 0x1);
}

void MainWindow::OptionsEnableAccessibilityCheckingClick() {
  writeSwitch(findChild<QAction*>(QStringLiteral("OptionsEnableAccessibilityChecking")), 1021, 0x100000);
}

void MainWindow::buildOptionsButton() {
  // The main toolbar's Options button shows the engine options' items.
  OptionsBtn = mainToolbar->addAction(tr("Options"));
  OptionsBtn->setObjectName(QStringLiteral("OptionsBtn"));
  OptionsBtn->setToolTip(tr("Zarerizuz Engine Options."));
  OptionsBtn->setStatusTip(tr("Zarerizuz Engine Options."));
  OptionsBtn->setMenu(mirrorMenu(OptionsZarerizuzEngineOptions, mainToolbar));
  if (auto* tool = qobject_cast<QToolButton*>(mainToolbar->widgetForAction(OptionsBtn)))
    tool->setPopupMode(QToolButton::InstantPopup);
}

void MainWindow::OptionsZarerizuzEngineOptionsPopup() {
  for (const EngineSwitch& row : kEngineSwitches)
    showEngineSwitch(findChild<QAction*>(QString::fromLatin1(row.name)), engineOptionFlag(row.set, row.mask));
  // The "Validate All" results message switch belongs to the Validate commands; checked when present.
  EditorSettings* settings = appSettings();
  if (QAction* item = validation_->ValidateDisplayResultsMessage)
    item->setChecked(settings && (settings->Flags4 & kValidateAllMessage));
  if (mainWindowFlags & kEngineOptionsItemsAdded) return;
  mainWindowFlags |= kEngineOptionsItemsAdded;
  OptionsZarerizuzEngineOptions->addSeparator();
  if (!defaultValidationModeItem) {
    defaultValidationModeItem = new QMenu(this);
    defaultValidationModeItem->setObjectName(QStringLiteral("defaultValidationModeItem"));
  }
  defaultValidationModeItem->setTitle(tr("Default &Validation Mode"));
  defaultValidationModeItem->menuAction()->setToolTip(tr("Set the default validation mode."));
  defaultValidationModeItem->menuAction()->setStatusTip(tr("Set the default validation mode."));
  connect(defaultValidationModeItem, &QMenu::aboutToShow, this,
          [this] { validation_->updateDefaultValidationModeMenu(defaultValidationModeItem); });
  OptionsZarerizuzEngineOptions->addMenu(defaultValidationModeItem);
}

// ---- The Options menu and the offline switch ----

void MainWindow::OptionsPopup() {
  EditorSettings* settings = appSettings();
  // Items of other command families are checked when they are present.
  const auto check = [this](const char* name, bool on) {
    if (auto* item = findChild<QAction*>(QString::fromLatin1(name))) item->setChecked(on);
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

void MainWindow::OptionsOfflineModeClick(QObject* sender) {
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
    runLinkCheck(sender, 0x16);
}

// ---- Editor Options, syntax highlighting, the results view ----

void MainWindow::OptionsEditorOptionsClick(QObject* sender) {
  showEditorOptions(sender, 0);
}

int MainWindow::showEditorOptions(QObject* sender, int flags) {
  if (!hasStarted()) return 1;
  EditorOptionsDialogBase* dialog = ensureSharedEditorOptionsDialog(this);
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
    CursorStateGuard cursor(this, CursorStateGuard::kScreenCursor);
    cursor.showWaitCursor();
    saveEditorSettings();
    for (EditDocument* pad : {scratchPadDocument1, scratchPadDocument2}) applyMaxLineLengthToParse(pad, 1);
    if (RuntimeState* state = appEngineState()) refreshAllDocuments(state->openDocuments, 0);
    applyViewSettings(0x100012);
    if (hasStarted()) refreshResultsForDocument(nullptr, 0x27, 0);
  }
  setFocusIfAllowed(activeEditView_);
  return 0;
}

void MainWindow::destroyEditorOptionsDialog() {
  destroySharedEditorOptionsDialog();
}

void MainWindow::OptionsSyntaxHighlightingClick() {
  if (!hasStarted()) return;
  if (EditorOptionsRecord* options = appEditorOptions())
    options->Flags40 ^= EditorOptionsRecord::kSyntaxHighlighting;
  updateViewToggleChecks();
  if (RuntimeState* state = appEngineState()) refreshAllDocuments(state->openDocuments, 0);
}

void MainWindow::ResultsListRefreshClick() {
  if (!hasStarted()) return;
  refreshResultsForDocument(nullptr, 0x27, 0);
  setFocusIfAllowed(activeEditView_);
}

void MainWindow::showUnavailableMessage(int which) {
  if (which != 1) return;
  showMessage(u"There are no messages available.", u"Orvane: No Messages", 2, u"No messages available.",
              nullptr);
}
