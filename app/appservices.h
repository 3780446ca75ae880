// The seams through which the application object and the engine state reach the subsystems built
// above them: the main window's status bar, the Batch Wizard window's state, the documents' saved
// state, and the factories of the records those subsystems own. Each is installed by its subsystem
// (or by a fake in tests); while one is missing the application layer behaves as if that window or
// record did not exist.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/pointerarray.h"

class QObject;
class QWidget;
class StrStoreW;
class StringArrayStoreW;
class PrinterComponent;
class EditViewPrintTask;
class RegistryKeyChain;
class RuntimeState;
struct MessageBoxRequest;
struct DocumentJobSnapshot;

// An object of a higher subsystem that the application object or the engine state owns (settings,
// options, documents, inserters, the Batch Wizard's target list, HTTP requests in flight, editor
// markers). Deleting it through this base runs its subsystem's own destructor.
class AppOwned {
 public:
  virtual ~AppOwned() = default;
};

using AppOwnedList = PointerArrayManagerT<AppOwned>;

// An owned object that a copy of its holder does not share: a copy starts empty, an assignment
// keeps what the target holds.
template <class T>
struct OwnedSlot {
  std::unique_ptr<T> object;
  OwnedSlot() = default;
  OwnedSlot(const OwnedSlot&) {}
  OwnedSlot& operator=(const OwnedSlot&) { return *this; }
};

// The main window, as the application layer sees it.
class MainWindowServices {
 public:
  virtual ~MainWindowServices();
  virtual bool mainWindowExists() const = 0;
  // The main window's widget (the owner of its dialogs), or null.
  virtual QWidget* mainWidget() = 0;
  // The one count of modal work on the main window: engine dialogs, printing and the print
  // preview. While it is not zero the automatic preview refresh and the browser panel hold back.
  virtual int& engineDialogCount() = 0;
  // The main window's printer and print task, made on first use and owned by the main window.
  virtual std::unique_ptr<PrinterComponent>& printerSlot() = 0;
  virtual std::unique_ptr<EditViewPrintTask>& printTaskSlot() = 0;
  // Shows text in the status bar; flags choose how (4 progress, 8 notice).
  virtual int setStatusBarText(const char16_t* text, int flags) = 0;
  // Whether the main window is the active window.
  virtual bool isMainWindowActive() const = 0;
  // The main window's message box (flags bit 0: error icon); answers the pressed button.
  virtual int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                          MessageBoxRequest* request) = 0;
};

// The message box of a window that has none of its own: a task dialog without owner (flags bit 0:
// error icon, else brought to the foreground); answers the pressed button.
int showOwnerlessMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                         MessageBoxRequest* request);

// One open document handed to the Batch Wizard's job: the id that names the document while the job
// runs (its address may be freed meanwhile) and the copy of what the job reads of it, taken on the
// GUI thread when it was handed over.
struct BatchWizardHandOff {
  uint64_t documentId = 0;
  std::shared_ptr<const DocumentJobSnapshot> snapshot;
};

// The Batch Wizard window, as the application layer sees it. heldCommands is the window's list of
// commands held while it is busy; it is changed only under the application's commandQueueLock.
class BatchWizardState {
 public:
  virtual ~BatchWizardState() = default;
  virtual bool windowExists() const = 0;
  virtual bool hasJob() const = 0;
  virtual bool isRunning() const = 0;
  virtual StringArrayStoreW* heldCommands() = 0;
  virtual bool targetListPresent() const = 0;
  virtual bool targetListUnsaved() const = 0;

  // Bit of the window's flag word: do not offer the one-time "What would you like to do?" prompt
  // for an empty target list.
  static constexpr uint32_t kNoEmptyListPrompt = 0x20;
  // The window's widget, or null while it does not exist.
  virtual QWidget* windowWidget() = 0;
  // Makes the window with the given owner (the Batch Wizard window's factory); null when it cannot
  // be made.
  virtual QWidget* createWindow(QWidget* owner) = 0;
  // Updates the window's state and restores it when it is minimized (and restoreIfMinimized).
  virtual void restoreWindow(bool restoreIfMinimized) = 0;
  // Sets bits of the window's flag word.
  virtual void setWindowFlagBits(uint32_t bits) = 0;
  // Asks to save the current list when needed, then opens the target list (no path with flags 2:
  // the remembered list, once in the window's life); 0 when a list was opened.
  virtual int openTargetList(QObject* sender, const StrStoreW* path, int flags) = 0;
  // With flags 1 and documents: starts a job at once on exactly those documents (no confirmation
  // box) with the window's current options; nothing while a job is present or running, or without
  // documents. The job reads only the hand-off's snapshots; at its end each result goes back on the
  // GUI thread to the open document of its id, a closed document's result being dropped.
  virtual void goProcess(QObject* sender, const AppOwnedList* documents, const std::vector<BatchWizardHandOff>& handOff,
                         int flags) = 0;
};

// Restores a minimized window (restoreWindow's common part); nothing for null.
void restoreMinimizedWindow(QWidget* window, bool restoreIfMinimized);

// The start-up and shutdown steps of the settings subsystem, as the program's entry calls them.
class StartupServices {
 public:
  virtual ~StartupServices() = default;
  // Takes the switches out of the engine state's command line.
  virtual void parseCommandLine() {}
  // Reads the interface flags needed while the main window is built.
  virtual void readEarlyInterfaceFlags() {}
  // Decides whether start-up goes on: *quit false to go on; the result is the exit code otherwise.
  virtual int runStartup(bool* quit) {
    *quit = false;
    return 0;
  }
  // Shows a start-up status text (flags bit 0: also in the status bar while started).
  virtual void setSplashStatus(const char16_t* text, int flags) {}
  // Closes and destroys the splash window when one exists.
  virtual void closeSplash() {}
  // Saves the update-check and tip state once per run.
  virtual void saveOnExit() {}
  // Empty the web request options' and the batch targets' shared text pools.
  virtual void releaseRequestTextPools() {}
  virtual void releaseTargetTextPools() {}
};

// Makes the main window (may throw) and wires it after it exists.
class MainWindowFactory {
 public:
  virtual ~MainWindowFactory() = default;
  virtual QWidget* createMainWindow() = 0;
  virtual void setUpMainWindowAtStart(QWidget* window) {}
};

// Installs the implementations (null removes one); the caller keeps them alive while installed.
void setStartupServices(StartupServices* services);
// The installed start-up services, or ones that do nothing.
StartupServices* startupServices();
void setMainWindowServices(MainWindowServices* services);
MainWindowServices* mainWindowServices();
void setBatchWizardState(BatchWizardState* state);
BatchWizardState* batchWizardState();

// Whether every open document is saved; installed by the document model. Without it there are no
// documents that could be unsaved.
using AllDocumentsSavedCheck = std::function<bool(const AppOwnedList* documents)>;
void setAllDocumentsSavedCheck(AllDocumentsSavedCheck check);
bool areAllDocumentsSaved(const AppOwnedList* documents);

// One row of the engine state's inserter table: the defaults of a text inserter.
struct InserterEntry {
  int32_t id;
  const char16_t* caption;
  const char16_t* toolbarName;
  const char16_t* menuName;
  int32_t top;
  int32_t left;
  int32_t width;
};

// Factories of the owned records, passed in by the program's entry. An absent factory leaves its
// slot null, which every release skips.
struct AppFactories {
  std::function<AppOwned*(RegistryKeyChain* registry, RuntimeState* engineState)> settings;
  std::function<AppOwned*()> editorOptions;
  std::function<AppOwned*()> updateCheck;
  std::function<AppOwned*()> batchJobOptions;
  std::function<AppOwned*(const InserterEntry& entry)> inserter;
};
