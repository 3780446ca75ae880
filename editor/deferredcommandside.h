// DeferredCommandSide: the main window as the deferred-command queue reaches it. The queue's
// commands ("-BringToFront", "-SearchNext", "-2", "-b2 list.lst", "-LinkCheckMessage 101", ...)
// act on the window, its documents, its command families and its Batch Wizard window through this
// handler; the window owns it, installs it for the queue while it lives, and gives it to the status
// text, which mirrors the hints on the Batch Wizard's status line through it. What is also another
// seam's member, what tests stand in for on the window, or what the window's own code runs stays on
// the window, and the handler forwards to it.
#pragma once

#include <cstdint>

#include "app/deferredcommands.h"

class MainWindow;

class DeferredCommandSide final : public DeferredCommandHandler {
 public:
  explicit DeferredCommandSide(MainWindow& window);

  // The window's own commands: raising it, "-SearchNext", the engine's and the editor's options,
  // the desktop integration ("-6", "-x"), the update check, the changes on disk,
  // "-maximizeBrowserDock" and "-FileExit".
  bool mainWindowExists() override { return true; }
  void bringMainWindowToFront(int flags) override;
  void searchFindAgain() override;
  void openZarerizuzEngineOptions(int page) override;
  void openConfigurationEditor() override;
  void openEditorOptions() override;
  void showEditorOptions(int flags) override;
  void addEditFileAssociations() override;
  void removeShellIntegration() override;
  void checkForUpdatesNow(int flags) override;
  void checkFilesChangedOnDisk(int flags) override;
  void maximizeWebBrowserPanel() override;
  void fileExit() override;
  // The queue's documents, opened into new tabs, and the link-check completion
  // ("-LinkCheckMessage 101") on the current document.
  void openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) override;
  bool hasCurrentDocument() override;
  void updateCurrentStatusIcon(int flags) override;
  void updateCurrentLinksResults(int flags) override;
  void updateLinkCheckCommands() override;
  // The Batch Wizard window the main window owns (none until the installed factory made it).
  bool batchWizardExists() override;
  bool batchWizardRunning() override;
  void showBatchWizard(int flags) override;
  void bringBatchWizardToFront(int flags) override;
  void openBatchWizardOptions() override;
  void showBatchWizardStatus(const StrStoreW& text) override;
  void refreshBatchJobSummary() override;
  void setBatchJobTool(int tool) override;
  int openTargetList(const StrStoreW& path) override;
  void startBatchProcessing() override;
  // The settings record's tip-flag word.
  uint32_t* tipFlags() override;

 private:
  MainWindow& window_;
};
