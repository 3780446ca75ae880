// The Options menu: the engine's log file (the Logging submenu and View > View Validation Log), the
// engine's Configuration Editor and its file commands, the engine's options window with its quick
// switches and the editing of its configuration files, the offline switch, the Editor Options dialog
// with what follows its OK, the syntax highlighting switch, the main toolbar's Options button and
// the results window's Refresh View.
#pragma once

#include <cstddef>
#include <vector>

#include "editor/windowframe.h"

class QAction;
class QMenu;
class QToolBar;

class OptionsCommands : public CommandFamily {
 public:
  explicit OptionsCommands(WindowFrame& frame);

  // Makes the Options menu's items and submenus, View > View Validation Log, and Refresh View and
  // More Options... in the results window's tabs' pop-up menu (resultsTabsPopup).
  void makeItems(QMenu* resultsTabsPopup);
  // Makes the main toolbar's Options button, whose drop-down shows the engine options' items, and
  // the Default Validation Mode submenu those items get at their first opening.
  void makeOptionsButton(QToolBar* mainToolbar);

  // The Logging submenu: the Enable Logging check from the engine.
  void updateLoggingMenu();
  void toggleLogging();
  // Opens the engine's log file in a tab (View Log, View Validation Log).
  void viewLog();
  void deleteLog();

  // The Configuration Editor submenu: the advanced items shown as the option says.
  void updateConfigurationEditorMenu();
  void openConfigurationEditor();
  void loadConfiguration();
  void saveConfiguration();
  void saveConfigurationAs();
  void cleanConfiguration();
  void resetConfiguration();
  void toggleAdvancedConfiguration();
  void exportPrograms();
  void importPrograms();

  // The engine options' submenu: the switches' checks from the engine, and at its first opening the
  // Default Validation Mode submenu.
  void updateEngineOptionsMenu();
  void openEngineOptions();
  // Writes the check of a switch of the engine options' submenu (its row there) to the engine.
  void writeEngineSwitch(size_t row);
  // The JSLint switch writes its check to the engine's job flags.
  void toggleJavaScriptLint();
  // The engine's configuration files opened in tabs, and the message IDs read again.
  void editLinkCheckerConfiguration();
  void editTidyProfiles();
  void editMessageIdConfiguration();
  void reloadMessageIdConfiguration();

  // The Options menu's checks: the offline switch from the engine, syntax highlighting and the
  // items of other command families from the settings.
  void updateOptionsMenu();
  void toggleOfflineMode();
  // Shows the Editor Options dialog (flags 1: on its File Types page, 2: on its Results Window
  // page) and applies the settings after OK. 0; 1 when nothing was shown.
  int showEditorOptions(int flags = 0);
  void destroyEditorOptionsDialog();
  void toggleSyntaxHighlighting();
  // Refresh View: the results window's messages again (their line numbers up to date).
  void refreshResultsView();

  QMenu* OptionsLogging = nullptr;
  QAction* OptionsLoggingEnable = nullptr;
  QMenu* OptionsHTMLConfigurationEditor = nullptr;
  QAction* OptionsConfigurationShowAdvanced = nullptr;
  QAction* OptionsHTMLConfigExportPrograms = nullptr;
  QAction* OptionsHTMLConfigImportPrograms = nullptr;
  QMenu* OptionsZarerizuzEngineOptions = nullptr;
  QMenu* OptionsEditConfigurationFiles = nullptr;
  QMenu* defaultValidationModeItem = nullptr;
  QAction* OptionsOfflineMode = nullptr;
  QAction* OptionsSyntaxHighlighting = nullptr;
  QAction* OptionsBtn = nullptr;
  QAction* OptionsEnableJSLint = nullptr;

 private:
  // The switches of the engine options' submenu, in the order of their rows.
  std::vector<QAction*> engineSwitches_;
  // The Default Validation Mode submenu was added to the engine options' submenu.
  bool engineOptionsItemsAdded_ = false;
};
