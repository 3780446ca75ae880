// The deferred-command queue's handler over the main window: each command runs the window's
// member, command family or Batch Wizard window that carries it out.
#include "editor/deferredcommandside.h"

#include <QApplication>
#include <QWidget>

#include "app/appservices.h"
#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/fileassociations.h"
#include "app/installfolder.h"
#include "document/document.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/options/optionscommands.h"
#include "editor/search/searchcommands.h"
#include "editor/tabs/windowtabs.h"
#include "editor/updates/updatecommands.h"

DeferredCommandSide::DeferredCommandSide(MainWindow& window) : window_(window) {}

// ---- The window's own commands ----

void DeferredCommandSide::bringMainWindowToFront(int flags) {
  bringWindowToFront(static_cast<QWidget*>(&window_), uint8_t(flags));
}

void DeferredCommandSide::searchFindAgain() { window_.searchCommands().findNext(nullptr); }

void DeferredCommandSide::openZarerizuzEngineOptions(int page) { ::openZarerizuzEngineOptions(0, page); }

void DeferredCommandSide::openConfigurationEditor() { window_.optionsCommands().openConfigurationEditor(); }

void DeferredCommandSide::openEditorOptions() { window_.optionsCommands().showEditorOptions(0); }

void DeferredCommandSide::showEditorOptions(int flags) { window_.optionsCommands().showEditorOptions(flags); }

void DeferredCommandSide::addEditFileAssociations() { ::addEditFileAssociations(window_.ownerWindow(), true, false); }

void DeferredCommandSide::removeShellIntegration() {
  removeFileAssociations(window_.ownerWindow(), false);
  restoreIESourceViewer(window_.ownerWindow(), 1);
}

void DeferredCommandSide::checkForUpdatesNow(int flags) {
  window_.updateCommands().checkForUpdatesNow(nullptr, uint32_t(flags));
}

void DeferredCommandSide::checkFilesChangedOnDisk(int flags) {
  // Not while a box or dialog is open: a reload question inside a question already asked (to save
  // the document, to overwrite its changed file) would undo the answer given there. The window is
  // activated again when the box closes, and that asks for the look again.
  if (QApplication::activeModalWidget()) return;
  window_.checkFilesChangedOnDisk(flags, nullptr);
}

void DeferredCommandSide::maximizeWebBrowserPanel() { window_.maximizeWebBrowserPanel(); }

void DeferredCommandSide::fileExit() { window_.fileCommands().exitProgram(); }

// ---- Documents and the link check ----

void DeferredCommandSide::openDocument(const StrStoreW& pathOrUrl, uint32_t afterOpen) {
  window_.windowTabs().openDocument(pathOrUrl, afterOpen);
}

bool DeferredCommandSide::hasCurrentDocument() { return window_.currentDocument() != nullptr; }

void DeferredCommandSide::updateCurrentStatusIcon(int flags) {
  if (Document* document = window_.currentDocument()) document->updateStatusIcon(flags);
}

void DeferredCommandSide::updateCurrentLinksResults(int flags) {
  if (Document* document = window_.currentDocument()) document->updateLinksResults(flags);
}

void DeferredCommandSide::updateLinkCheckCommands() { window_.updateLinkCheckCommands(); }

// ---- The Batch Wizard window ----

bool DeferredCommandSide::batchWizardExists() { return window_.windowExists(); }

bool DeferredCommandSide::batchWizardRunning() { return window_.isRunning(); }

void DeferredCommandSide::showBatchWizard(int flags) { window_.showBatchWizard(flags); }

void DeferredCommandSide::bringBatchWizardToFront(int flags) {
  QWidget* window = window_.windowWidget();
  if (!window) return;
  restoreMinimizedWindow(window, (flags & 0x01) != 0);
  window->show();
  window->raise();
  window->activateWindow();
}

void DeferredCommandSide::openBatchWizardOptions() {
  if (BatchWizardWindowInterface* window = window_.batchWizardWindowObject()) window->openOptionsDialog();
}

void DeferredCommandSide::showBatchWizardStatus(const StrStoreW& text) {
  if (BatchWizardWindowInterface* window = window_.batchWizardWindowObject()) window->getJobSummaryText(&text, 2);
}

void DeferredCommandSide::refreshBatchJobSummary() {
  if (BatchWizardWindowInterface* window = window_.batchWizardWindowObject()) window->getJobSummaryText(nullptr, 1);
}

void DeferredCommandSide::setBatchJobTool(int tool) {
  if (BatchWizardJobOptions* options = appBatchJobOptions(); options && tool >= 1 && tool <= 11) options->tool = tool;
}

int DeferredCommandSide::openTargetList(const StrStoreW& path) {
  BatchWizardWindowInterface* window = window_.batchWizardWindowObject();
  return window ? window->openTargetList(&path, 4) : -1;
}

void DeferredCommandSide::startBatchProcessing() {
  if (BatchWizardWindowInterface* window = window_.batchWizardWindowObject())
    window->goProcess(BatchWizardWindowInterface::StartOrigin::CommandLine, nullptr, 0);
}

uint32_t* DeferredCommandSide::tipFlags() {
  EditorSettings* settings = appSettings();
  return settings ? &settings->TipFlags : nullptr;
}
