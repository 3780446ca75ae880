// Recording bases of the application layer's seams, one per interface: every member answers as if
// the window or record did not exist (null, false, 0, -1) and notes its name in seamCalls. A test's
// fake derives from the base and overrides only what its test needs. The document and editor
// layers' seams have theirs in recordingwindows.h.
#pragma once

#include <QFont>
#include <QRect>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/appservices.h"
#include "app/deferredcommands.h"
#include "app/exitsequence.h"
#include "app/printeroptions.h"
#include "core/intstorew.h"
#include "core/stringarraystorew.h"

namespace orvane::test {

// The names of the members called, in order.
class SeamCallLog {
 public:
  mutable std::vector<std::string> seamCalls;
  int callCount(const std::string& name) const { return int(std::count(seamCalls.begin(), seamCalls.end(), name)); }

 protected:
  void noteCall(const char* name) const { seamCalls.emplace_back(name); }
};

// An interface with the call log.
template <class Interface>
class WithCallLog : public Interface, public SeamCallLog {};

// MainWindowServices over any interface that extends it (the window exists, shows nothing).
template <class Base>
class RecordingWindowServicesT : public Base {
 public:
  bool mainWindowExists() const override { return true; }
  QWidget* mainWidget() override { return nullptr; }
  int& engineDialogCount() override { return dialogCount_; }
  std::unique_ptr<PrinterComponent>& printerSlot() override { return printer_; }
  std::unique_ptr<EditViewPrintTask>& printTaskSlot() override { return printTask_; }
  int setStatusBarText(const char16_t*, int) override {
    this->noteCall("setStatusBarText");
    return 0;
  }
  bool isMainWindowActive() const override { return false; }
  int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                  MessageBoxRequest* request) override {
    this->noteCall("showMessage");
    return showOwnerlessMessage(text, caption, flags, instruction, request);
  }

 private:
  int dialogCount_ = 0;
  std::unique_ptr<PrinterComponent> printer_;
  std::unique_ptr<EditViewPrintTask> printTask_;
};

using RecordingMainWindowServices = RecordingWindowServicesT<WithCallLog<MainWindowServices>>;

// BatchWizardState's members over any interface that extends it (no Batch Wizard window).
template <class Base>
class RecordingBatchWizardT : public Base {
 public:
  bool windowExists() const override { return false; }
  bool hasJob() const override { return false; }
  bool isRunning() const override { return false; }
  StringArrayStoreW* heldCommands() override { return &held_; }
  bool targetListPresent() const override { return false; }
  bool targetListUnsaved() const override { return false; }
  QWidget* windowWidget() override { return nullptr; }
  QWidget* createWindow(QWidget*) override {
    this->noteCall("createWindow");
    return nullptr;
  }
  void restoreWindow(bool restoreIfMinimized) override {
    this->noteCall("restoreFormWindow");
    restoreMinimizedWindow(windowWidget(), restoreIfMinimized);
  }
  void setWindowFlagBits(uint32_t) override { this->noteCall("setWindowFlagBits"); }
  int openTargetList(QObject*, const StrStoreW*, int) override {
    this->noteCall("openTargetList");
    return -1;
  }
  void goProcess(QObject*, const AppOwnedList*, const std::vector<BatchWizardHandOff>&, int) override {
    this->noteCall("goProcess");
  }

 private:
  StringArrayStoreW held_;
};

using RecordingBatchWizardState = RecordingBatchWizardT<WithCallLog<BatchWizardState>>;

// ExitSequenceHost: nothing to wait for, save or free; every step is noted.
class RecordingExitSequenceHost
    : public RecordingBatchWizardT<RecordingWindowServicesT<WithCallLog<ExitSequenceHost>>> {
 public:
  QWidget* applicationWindow() override { return nullptr; }
  void destroyTipWindow() override { noteCall("destroyTipWindow"); }
  void freeUpdateCheckClients() override { noteCall("freeUpdateCheckClients"); }
  void freeUpdateCheckTimeoutTimer() override { noteCall("freeUpdateCheckTimeoutTimer"); }
  bool dynamicHelpTimerExists() const override { return false; }
  bool dynamicHelpTimerEnabled() const override { return false; }
  void setDynamicHelpTimerEnabled(bool) override { noteCall("setDynamicHelpTimerEnabled"); }
  void freeDynamicHelpTimer() override { noteCall("freeDynamicHelpTimer"); }
  void showBatchWizard() override { noteCall("showBatchWizard"); }
  int promptSaveTargetList() override {
    noteCall("promptSaveTargetList");
    return 0;
  }
  void closeBatchWizard() override { noteCall("closeBatchWizard"); }
  QWidget* batchWizardWindow() override { return nullptr; }
  QWidget* wizardPropertiesDialog() override { return nullptr; }
  void setBatchWizardEnabled(bool) override { noteCall("setBatchWizardEnabled"); }
  void destroyBatchWizard() override { noteCall("destroyBatchWizard"); }
  int CloseALLFiles(int) override {
    noteCall("CloseALLFiles");
    return 0;
  }
  void saveLastOpenFiles(int) override { noteCall("saveLastOpenFiles"); }
  void saveSearchHistory(int) override { noteCall("saveSearchHistory"); }
  void freePendingDocuments() override { noteCall("freePendingDocuments"); }
  void freeAllMajorChangeCopies() override { noteCall("freeAllMajorChangeCopies"); }
  void saveScratchPads() override { noteCall("saveScratchPads"); }
  SearchDialogValues searchDialogValues() const override { return {}; }
  IntStoreW* searchDialogOptionList() override { return &searchList_; }
  void saveInterfaceSettings(int) override { noteCall("saveInterfaceSettings"); }
  void saveLinksColumnSettings() override { noteCall("saveLinksColumnSettings"); }
  void savePrinterOptions() override { noteCall("savePrinterOptions"); }
  void saveWindowPlacement() override { noteCall("saveWindowPlacement"); }
  const QFont* activeEditViewFont() const override { return nullptr; }
  void setCaption(const char16_t*) override { noteCall("setCaption"); }
  void setMainWindowEnabled(bool) override { noteCall("setMainWindowEnabled"); }
  void setMainMenuEnabled(bool) override { noteCall("setMainMenuEnabled"); }
  void clearLineAttributeHooks() override { noteCall("clearLineAttributeHooks"); }
  void destroyEditorOptionsDialog() override { noteCall("destroyEditorOptionsDialog"); }
  void destroyWebBrowser() override { noteCall("destroyWebBrowser"); }
  void deleteOpenFromWebCredentials(int, int) override { noteCall("deleteOpenFromWebCredentials"); }
  void saveFileListColumns(int, StrStoreExW&) override { noteCall("saveShellListColumns"); }
  bool selectedFolder(int, StrStoreW&) const override { return false; }
  bool resultsPanelVisible() const override { return false; }
  int resultsPanelHeight() const override { return 0; }
  int structureSplitterPercent() const override { return 0; }
  int scratchSplitterPercent() const override { return 0; }
  QWidget* dragDropWindow() override { return nullptr; }
  bool isMaximized() const override { return false; }
  QRect windowBounds() const override { return {}; }

 private:
  IntStoreW searchList_;
};

// DeferredCommandHandler: a main window without documents or Batch Wizard; every command is noted.
class RecordingDeferredCommandHandler : public DeferredCommandHandler, public SeamCallLog {
 public:
  bool mainWindowExists() override { return true; }
  void bringMainWindowToFront(int) override { noteCall("bringMainWindowToFront"); }
  void searchFindAgain() override { noteCall("searchFindAgain"); }
  void openZarerizuzEngineOptions(int) override { noteCall("openZarerizuzEngineOptions"); }
  void openConfigurationEditor() override { noteCall("openConfigurationEditor"); }
  void openEditorOptions() override { noteCall("openEditorOptions"); }
  void showEditorOptions(int) override { noteCall("showEditorOptions"); }
  void addEditFileAssociations() override { noteCall("addEditFileAssociations"); }
  void removeShellIntegration() override { noteCall("removeShellIntegration"); }
  void checkForUpdatesNow(int) override { noteCall("checkForUpdatesNow"); }
  void checkFilesChangedOnDisk(int) override { noteCall("checkFilesChangedOnDisk"); }
  void maximizeWebBrowserPanel() override { noteCall("maximizeWebBrowserPanel"); }
  void fileExit() override { noteCall("fileExit"); }
  void openDocument(const StrStoreW&, uint32_t) override { noteCall("openDocument"); }
  bool hasCurrentDocument() override { return false; }
  void updateCurrentStatusIcon(int) override { noteCall("updateCurrentStatusIcon"); }
  void updateCurrentLinksResults(int) override { noteCall("updateCurrentLinksResults"); }
  void updateLinkCheckCommands() override { noteCall("updateLinkCheckCommands"); }
  bool batchWizardExists() override { return false; }
  bool batchWizardRunning() override { return false; }
  void showBatchWizard(int) override { noteCall("showBatchWizard"); }
  void bringBatchWizardToFront(int) override { noteCall("bringBatchWizardToFront"); }
  void openBatchWizardOptions() override { noteCall("openBatchWizardOptions"); }
  void showBatchWizardStatus(const StrStoreW&) override { noteCall("showBatchWizardStatus"); }
  void refreshBatchJobSummary() override { noteCall("refreshBatchJobSummary"); }
  void setBatchJobTool(int) override { noteCall("setBatchJobTool"); }
  int openTargetList(const StrStoreW&) override {
    noteCall("openTargetList");
    return -1;
  }
  void startBatchProcessing() override { noteCall("startBatchProcessing"); }
  uint32_t* tipFlags() override { return nullptr; }
};

}  // namespace orvane::test
