// The main window's side of the Batch Wizard window: it makes the window with the installed
// factory on first demand, owns it, and forwards the application's and the exit sequence's
// questions to it (the deferred commands reach it through batchWizardWindowObject).
#include <QWidget>

#include "app/enginedialogs.h"
#include "editor/mainwindow.h"

BatchWizardWindowInterface* MainWindow::batchWizardWindowObject() const {
  // The window is a child of this one; once Qt destroyed it the pointer is stale.
  return batchWizardWidget_ ? batchWizard_ : nullptr;
}

void MainWindow::releaseBatchWizardWindow() {
  if (batchWizardState() == this) setBatchWizardState(nullptr);
  if (QWidget* window = batchWizardWidget_.data()) delete window;
  batchWizard_ = nullptr;
}

bool MainWindow::windowExists() const { return batchWizardWindowObject() != nullptr; }
bool MainWindow::hasJob() const {
  const BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window && window->hasJob();
}
bool MainWindow::isRunning() const {
  const BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window && window->isRunning();
}
StringArrayStoreW* MainWindow::heldCommands() {
  BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window ? window->heldCommands() : nullptr;
}
bool MainWindow::targetListPresent() const {
  const BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window && window->targetListPresent();
}
bool MainWindow::targetListUnsaved() const {
  const BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window && window->targetListUnsaved();
}
int MainWindow::promptSaveTargetList() {
  BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window ? window->promptSaveTargetList() : 0;
}
QWidget* MainWindow::wizardPropertiesDialog() {
  BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window ? window->propertiesDialogWidget() : nullptr;
}
QWidget* MainWindow::batchWizardWindow() { return batchWizardWidget_.data(); }
QWidget* MainWindow::windowWidget() { return batchWizardWidget_.data(); }

QWidget* MainWindow::createWindow(QWidget* owner) {
  if (windowWidget()) return windowWidget();
  const BatchWizardWindowFactory& factory = batchWizardWindowFactory();
  if (!factory) return nullptr;
  BatchWizardWindowInterface* window = factory(owner ? owner : this);
  if (!window) return nullptr;
  batchWizard_ = window;
  batchWizardWidget_ = window->widget();
  return batchWizardWidget_.data();
}

void MainWindow::setWindowFlagBits(uint32_t bits) {
  if (BatchWizardWindowInterface* window = batchWizardWindowObject()) window->setWindowFlagBits(bits);
}

int MainWindow::openTargetList(QObject*, const StrStoreW* path, int flags) {
  BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window ? window->openTargetList(path, flags) : -1;
}

bool MainWindow::batchWizardWindowExists() const { return windowExists(); }

QObject* MainWindow::batchWizardHelpAbout() {
  BatchWizardWindowInterface* window = batchWizardWindowObject();
  return window ? window->helpAboutItem() : nullptr;
}

void MainWindow::showBatchWizard() {
  if (QWidget* window = windowWidget()) window->show();
}

void MainWindow::closeBatchWizard() {
  if (BatchWizardWindowInterface* window = batchWizardWindowObject()) window->fileExitClick();
}

void MainWindow::setBatchWizardEnabled(bool enabled) {
  if (QWidget* window = windowWidget()) window->setEnabled(enabled);
}

void MainWindow::goProcess(QObject*, const AppOwnedList* documents, const std::vector<BatchWizardHandOff>&, int flags) {
  // The window describes the documents itself (with their addresses, titles and credentials).
  if (BatchWizardWindowInterface* window = batchWizardWindowObject())
    window->goProcess(BatchWizardWindowInterface::StartOrigin::MainWindow, documents, flags);
}

void MainWindow::destroyBatchWizard() {
  if (QWidget* window = batchWizardWidget_.data()) delete window;
  batchWizard_ = nullptr;
}
