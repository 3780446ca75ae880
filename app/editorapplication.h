// EditorApplication: the one process-wide object of the editor, reached through the global pointer
// editorApplication. It holds the program's folders, the registry accessor, the system version,
// the tick counter, the application flag word and the two process-wide locks, and owns the
// long-lived records of the other subsystems (settings, engine state, options, tool settings, the
// Batch Wizard's default job options, the update-check state). Also the tab-set record and the
// small checks of whether the Batch Wizard is busy and whether an update may be installed now.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "app/appservices.h"
#include "core/strstorew.h"

class QWidget;
class RegistryKeyChain;
class RuntimeState;

// The tool settings, kept under "Software\Kestrune\Tarnwick v4\Editor\Tools" by the settings code.
struct ToolSettings {
  int32_t DefaultDragAndDropTool = 1;
  uint32_t Flags40 = 0x3FFF0001;
  StrStoreW LastToolFile{0, size_t(0)};
  StrStoreW LastValidateToolFile{0, size_t(0)};
};

// The running system's version: the kernel release and its leading numbers.
struct OsVersionInfo {
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;
  StrStoreW release{0, size_t(0)};
};

// One of the main window's two tab sets: the documents it shows, its tab control, its edit view
// and the panel holding them. The tab control's "tag" property points back at the record.
struct ControlPairRecord {
  AppOwnedList* documents = nullptr;
  QWidget* tabControl = nullptr;
  QWidget* editView = nullptr;
  QWidget* panel = nullptr;
};

class EditorApplication {
 public:
  // Application flag word.
  static constexpr uint32_t kDebugLogOn = 0x1;

  OsVersionInfo osVersion;
  uint64_t (*getTickCount64)() = nullptr;
  RegistryKeyChain* registry = nullptr;
  uint8_t userFolderInUse = 0;
  StrStoreW appDataFolder{0, size_t(0)};
  StrStoreW userFolder{0, size_t(128)};
  StrStoreW programFolder{0, size_t(64)};
  uint32_t flags = 0;
  StrStoreW* debugLogPath = nullptr;
  AppOwned* settings = nullptr;
  RuntimeState* engineState = nullptr;
  AppOwned* editorOptions = nullptr;
  ToolSettings* toolSettings = nullptr;
  AppOwned* batchJobOptions = nullptr;
  AppOwned* updateCheck = nullptr;
  std::recursive_mutex* requestListLock = nullptr;
  std::recursive_mutex* commandQueueLock = nullptr;

  // Builds the object and stores it through global (the address of editorApplication) before the
  // owned records are built, so that they may reach it. An exception while a record is built
  // releases what was built, clears the global pointer and passes on.
  explicit EditorApplication(EditorApplication** global, const AppFactories& factories = {});
  ~EditorApplication();
  EditorApplication(const EditorApplication&) = delete;
  EditorApplication& operator=(const EditorApplication&) = delete;

  // Destroys the Batch Wizard options, engine state, settings, editor options and tool settings
  // early (the main window's destructor); the destructor then skips them.
  void freeMembers();

  // The current tick count in milliseconds.
  uint64_t tickCount() const;

 private:
  void initCore();
  void initFolders();
  void freeStrings();
  void destroyRecords() noexcept;

  EditorApplication** global_;
};

// The one application object; null before the entry builds it and after shutdown.
extern EditorApplication* editorApplication;
// The application's engine state, or null without an application.
inline RuntimeState* appEngineState() { return editorApplication ? editorApplication->engineState : nullptr; }

// The application object's registry accessor (without one: a new accessor kept in own), reset to
// HKEY_CURRENT_USER without the mirror and with its keys closed.
RegistryKeyChain* userRegistryAccessor(std::unique_ptr<RegistryKeyChain>& own);

// True when the Batch Wizard window exists and has a job, runs, or holds commands.
bool isBatchWizardBusy();
// Whether a downloaded update may be installed now (all documents saved, Batch Wizard idle and its
// target list saved).
bool isSafeToInstallUpdate(EditorApplication* application);
// Fills a tab-set record: no documents and no edit view yet.
void initControlPairRecord(ControlPairRecord* record, QWidget* tabControl, QWidget* panel);
// Clears the tab control's pointer back at the record before the record is deleted.
void clearHeldComponentTag(ControlPairRecord* record);
