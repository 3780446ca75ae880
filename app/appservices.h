// The seams through which the application object and the engine state reach the subsystems built
// above them: the main window's status bar, the Batch Wizard window's state, the documents' saved
// state, and the factories of the records those subsystems own. Each is installed by its subsystem
// (or by a fake in tests); while one is missing the application layer behaves as if that window or
// record did not exist.
#pragma once

#include <cstdint>
#include <functional>

#include "core/pointerarray.h"

class QWidget;
class StringArrayStoreW;
class RegistryKeyChain;
class volatileclass;
struct MessageBoxRequest;

// An object of a higher subsystem that the application object or the engine state owns (settings,
// options, documents, inserters, the Batch Wizard's target list, HTTP requests in flight, editor
// markers). Deleting it through this base runs its subsystem's own destructor.
class AppOwned {
 public:
  virtual ~AppOwned() = default;
};

using AppOwnedList = PointerArrayManagerT<AppOwned>;

// The main window, as the application layer sees it.
class MainWindowServices {
 public:
  virtual ~MainWindowServices() = default;
  virtual bool mainWindowExists() const = 0;
  // Shows text in the status bar; flags choose how (4 progress, 8 notice).
  virtual int setStatusBarText(const char16_t* text, int flags) = 0;
  // Whether the main window is the active window.
  virtual bool isActiveForm() const { return false; }
  // The main window's message box (flags bit 0: error icon); answers the pressed button.
  virtual int showMessage(const char16_t* text, const char16_t* caption, int flags, const char16_t* instruction,
                          MessageBoxRequest* request);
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
};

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
  std::function<AppOwned*(RegistryKeyChain* registry, volatileclass* engineState)> settings;
  std::function<AppOwned*()> editorOptions;
  std::function<AppOwned*()> updateCheck;
  std::function<AppOwned*()> batchJobOptions;
  std::function<AppOwned*(const InserterEntry& entry)> inserter;
};
