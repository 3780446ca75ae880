// The main window's side of the Batch Wizard window: it makes the window with the installed
// factory on first demand, owns it, and forwards the application's and the deferred commands'
// questions to it.
#include <QWidget>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "editor/mainwindow.h"

BatchWizardWindow* TQELQEForm::batchWizardWindowObject() const {
  // The window is a child of this one; once Qt destroyed it the pointer is stale.
  return batchWizardWidget_ ? batchWizard_ : nullptr;
}

void TQELQEForm::releaseBatchWizardWindow() {
  if (batchWizardState() == this) setBatchWizardState(nullptr);
  if (QWidget* window = batchWizardWidget_.data()) delete window;
  batchWizard_ = nullptr;
}

bool TQELQEForm::windowExists() const { return batchWizardWindowObject() != nullptr; }
bool TQELQEForm::hasJob() const {
  const BatchWizardWindow* window = batchWizardWindowObject();
  return window && window->hasJob();
}
bool TQELQEForm::isRunning() const {
  const BatchWizardWindow* window = batchWizardWindowObject();
  return window && window->isRunning();
}
StringArrayStoreW* TQELQEForm::heldCommands() {
  BatchWizardWindow* window = batchWizardWindowObject();
  return window ? window->heldCommands() : nullptr;
}
bool TQELQEForm::targetListPresent() const {
  const BatchWizardWindow* window = batchWizardWindowObject();
  return window && window->targetListPresent();
}
bool TQELQEForm::targetListUnsaved() const {
  const BatchWizardWindow* window = batchWizardWindowObject();
  return window && window->targetListUnsaved();
}
int TQELQEForm::promptSaveTargetList() {
  BatchWizardWindow* window = batchWizardWindowObject();
  return window ? window->promptSaveTargetList() : 0;
}
QWidget* TQELQEForm::batchWizardWindow() { return batchWizardWidget_.data(); }
QWidget* TQELQEForm::windowWidget() { return batchWizardWidget_.data(); }

QWidget* TQELQEForm::createWindow(QWidget* owner) {
  if (windowWidget()) return windowWidget();
  const BatchWizardWindowFactory& factory = batchWizardWindowFactory();
  if (!factory) return nullptr;
  BatchWizardWindow* window = factory(owner ? owner : this);
  if (!window) return nullptr;
  batchWizard_ = window;
  batchWizardWidget_ = window->widget();
  return batchWizardWidget_.data();
}

void TQELQEForm::setWindowFlagBits(uint32_t bits) {
  if (BatchWizardWindow* window = batchWizardWindowObject()) window->setWindowFlagBits(bits);
}

int TQELQEForm::openTargetList(QObject*, const StrStoreW* path, int flags) {
  BatchWizardWindow* window = batchWizardWindowObject();
  return window ? window->openTargetList(path, flags) : -1;
}

bool TQELQEForm::batchWizardExists() { return windowExists(); }
bool TQELQEForm::batchWizardRunning() { return isRunning(); }
bool TQELQEForm::batchWizardWindowExists() const { return windowExists(); }

void TQELQEForm::bringBatchWizardToFront(int flags) {
  QWidget* window = windowWidget();
  if (!window) return;
  restoreMinimizedWindow(window, (flags & 0x01) != 0);
  window->show();
  window->raise();
  window->activateWindow();
}

void TQELQEForm::showBatchWizardStatus(const StrStoreW& text) {
  if (BatchWizardWindow* window = batchWizardWindowObject()) window->getJobSummaryText(&text, 2);
}

void TQELQEForm::refreshBatchJobSummary() {
  if (BatchWizardWindow* window = batchWizardWindowObject()) window->getJobSummaryText(nullptr, 1);
}

void TQELQEForm::setBatchJobTool(int tool) {
  if (BatchWizardJobOptions* options = appBatchJobOptions(); options && tool >= 1 && tool <= 11) options->tool = tool;
}

int TQELQEForm::openTargetList(const StrStoreW& path) {
  BatchWizardWindow* window = batchWizardWindowObject();
  return window ? window->openTargetList(&path, 4) : -1;
}

QObject* TQELQEForm::batchWizardHelpAbout() {
  BatchWizardWindow* window = batchWizardWindowObject();
  return window ? window->helpAboutItem() : nullptr;
}

void TQELQEForm::showBatchWizard() {
  if (QWidget* window = windowWidget()) window->show();
}

void TQELQEForm::batchWizardFileExitClick() {
  if (BatchWizardWindow* window = batchWizardWindowObject()) window->fileExitClick();
}

void TQELQEForm::setBatchWizardEnabled(bool enabled) {
  if (QWidget* window = windowWidget()) window->setEnabled(enabled);
}

void TQELQEForm::goProcess(QObject*, const AppOwnedList* documents, const std::vector<BatchWizardHandOff>&, int flags) {
  // The window describes the documents itself (with their addresses, titles and credentials).
  if (BatchWizardWindow* window = batchWizardWindowObject())
    window->goProcess(BatchWizardWindow::StartOrigin::MainWindow, documents, flags);
}

void TQELQEForm::startBatchProcessing() {
  if (BatchWizardWindow* window = batchWizardWindowObject())
    window->goProcess(BatchWizardWindow::StartOrigin::CommandLine, nullptr, 0);
}

void TQELQEForm::destroyBatchWizard() {
  if (QWidget* window = batchWizardWidget_.data()) delete window;
  batchWizard_ = nullptr;
}
