// The seams through which the application object and the engine state reach the subsystems built
// above them: the main window's status bar, the Batch Wizard window's state, the documents' saved
// state, and the factories of the records those subsystems own. Each is installed by its subsystem
// (or by a fake in tests); while one is missing the application layer behaves as if that window or
// record did not exist.
#pragma once

#include <cstdint>
#include <functional>

#include "core/pointerarray.h"

class StringArrayStoreW;
class RegistryKeyChain;
class volatileclass;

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

// Installs the implementations (null removes one); the caller keeps them alive while installed.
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
struct InserterSpec {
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
  std::function<AppOwned*(const InserterSpec& spec)> inserter;
};
