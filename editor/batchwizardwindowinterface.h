// The Batch Wizard window as the main window sees it. The batch layer builds the window; the
// program installs its factory here (the editor layer cannot link the batch layer), and the main
// window's BatchWizardState members forward to the window it made.
#pragma once

#include <cstdint>
#include <functional>

class AppOwned;
template <class T>
class PointerArrayManagerT;
using AppOwnedList = PointerArrayManagerT<AppOwned>;
class QObject;
class QWidget;
class StrStoreW;
class StringArrayStoreW;

class BatchWizardWindowInterface {
 public:
  virtual ~BatchWizardWindowInterface() = default;
  // The window itself (a top-level window owned by the main window).
  virtual QWidget* widget() = 0;
  // A job object exists / a job thread was started and has not finished.
  virtual bool hasJob() const = 0;
  virtual bool isRunning() const = 0;
  // The editor's deferred commands held while the window is busy.
  virtual StringArrayStoreW* heldCommands() = 0;
  // Whether the target list exists, and whether it has unsaved changes.
  virtual bool targetListPresent() const = 0;
  virtual bool targetListUnsaved() const = 0;
  virtual void setWindowFlagBits(uint32_t bits) = 0;
  // The open command's road (flags 1 ask, 2 reopen once, 4 the given path); 0 when a list opened.
  virtual int openTargetList(const StrStoreW* path, int flags) = 0;
  // Asks to save an unsaved list: 1 when the user cancelled, else 0.
  virtual int promptSaveTargetList() = 0;
  // "E&xit Batch Wizard": hides the window.
  virtual void fileExitClick() = 0;
  // what 1: rebuild the job summary label; 2: show text in the status bar.
  virtual void getJobSummaryText(const StrStoreW* text, int what) = 0;
  // The window's About item (the sender the About box is told of).
  virtual QObject* helpAboutItem() = 0;
  // The Batch Wizard options dialog, shown modally over the window.
  virtual void openOptionsDialog() = 0;
  // The target properties dialog while it is shown, else null.
  virtual QWidget* propertiesDialogWidget() = 0;

  // Where a start comes from: only the window's own Start commands (menu, toolbar, pop-up) ask
  // to confirm the job.
  enum class StartOrigin { Menu, Toolbar, Popup, CommandLine, MainWindow };
  // Starts a job: flags 1 on the given editor documents (no confirmation), else on the target
  // list; nothing while a job is present or running.
  virtual void goProcess(StartOrigin origin, const AppOwnedList* documents, int flags) = 0;
  // The window's refresh on the main window's idle passes.
  virtual void refreshIdle() = 0;
};

// Makes the window with its owner; null when it cannot be made.
using BatchWizardWindowFactory = std::function<BatchWizardWindowInterface*(QWidget* owner)>;
void setBatchWizardWindowFactory(BatchWizardWindowFactory factory);
const BatchWizardWindowFactory& batchWizardWindowFactory();
