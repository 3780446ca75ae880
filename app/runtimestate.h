// RuntimeState: the engine state object, the process-wide record of the editor's run-time state
// that is not a setting: the loaded engine library and the editor job handle, the deferred-command
// queue, the open documents and tab sets, the five text inserters, the file-type table, the Batch
// Wizard's target list and HTTP requests, the program's temporary folder for this run, the command
// line, and the flag word that coordinates start-up, quiet runs and quitting.
//
// The temporary folder: a folder of the user's ($XDG_RUNTIME_DIR/orvane, else
// ${TMPDIR:-/tmp}/orvane-<uid>), mode 0700, accepted only as a real directory owned by the user
// without group or other rights; in it one folder per running instance (tempFolder), removed with
// everything in it when the object is destroyed.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/appservices.h"
#include "core/smallstrw.h"
#include "core/stringarraystorew.h"
#include "core/strstorew.h"

class QWidget;
class SchemeDocument;
class PrinterComponent;
class EditViewPrintTask;
struct ControlPairRecord;
struct FileTypeEntry;
using FileTypeList = PointerArrayManagerT<FileTypeEntry>;

// The tab-set records are plain records; the list deletes them.
using ControlPairList = PointerArrayManagerT<ControlPairRecord>;
template <>
struct PointerArrayElementTraits<ControlPairRecord> {
  static void destroy(ControlPairRecord* item);
};

class RuntimeState {
 public:
  // Bits of stateFlags.
  static constexpr uint32_t kFirstStartAfterInstall = 0x001;
  static constexpr uint32_t kUpdateCheckWanted = 0x002;
  static constexpr uint32_t kTemplatesMenuBuilt = 0x004;
  static constexpr uint32_t kQuit = 0x008;
  static constexpr uint32_t kStartingUp = 0x010;
  static constexpr uint32_t kScratchPadsLoaded = 0x020;
  static constexpr uint32_t kQuietRun = 0x040;
  static constexpr uint32_t kSkipPreviewRefresh = 0x080;
  static constexpr uint32_t kRunQueueThenClose = 0x100;
  static constexpr uint32_t kStartedMinimized = 0x200;

  // Post flags of postCommand.
  static constexpr int kPostFront = 0x1;
  static constexpr int kPostUnique = 0x2;
  static constexpr int kPostFromOutside = 0x4;  // came from outside the process (second instance)

  uint8_t viewSettingsGate = 0;
  int32_t fullScreenState = -1;
  uint8_t savedWindowState = 0;
  StrStoreW documentationFolder{0, size_t(64)};
  StrStoreW tempFolder{0, size_t(0)};
  StrStoreW templatesFolder{0, size_t(64)};
  StrStoreW userTemplatesFolder{0, size_t(128)};
  StrStoreW convertSourceFile{0, size_t(0)};
  // The file a file-mode validation or text tool works on; its caller fills it just before.
  StrStoreW toolFileName{0, size_t(0)};
  uint8_t commandLineHasText = 0;
  uint8_t normalPlacementValid = 0;
  int32_t normalLeft = 0, normalTop = 0, normalWidth = 0, normalHeight = 0;
  std::atomic<int32_t> editorJobHandle{-1};
  StringArrayStoreW commandQueue;
  std::atomic<uint8_t> startupFinished{0};
  void* engineModule = nullptr;
  int32_t engineVersion = 0;
  AppOwnedList* openDocuments = nullptr;
  ControlPairList* tabSets = nullptr;
  std::atomic<uint8_t> shuttingDown{0};
  QWidget* nextDialogParent = nullptr;
  AppOwnedList* inserters = nullptr;
  std::atomic<uint32_t> stateFlags{kStartingUp};
  FileTypeList* fileTypes = nullptr;
  StrStoreW engineLibraryName{u"libqelvalidatorV180.so"};
  StrStoreW engineLibraryFallbackName{u"libqelvalidator.so"};
  // The documents last handed to the Batch Wizard (not owned; refilled by each hand-over).
  AppOwnedList* batchWizardDocuments = nullptr;
  AppOwned* batchTargetList = nullptr;
  PointerArrayManagerT<SmallStrW>* endTagElements = nullptr;
  int32_t programRuns = 0;
  void* askQuestionItem = nullptr;
  void* onlineHelpItem = nullptr;
  StrStoreW* instanceChannelName = nullptr;
  StrStoreW commandLine{0, size_t(0)};
  StrStoreW optionsFileName{u"qeloptions.ini", StrStoreW::exactSize};
  AppOwned* editorMarkers = nullptr;
  AppOwnedList* httpRequests = nullptr;
  // Set by a "-Quit" that came from outside the process: the exit asks about unsaved work as a
  // close from the user does.
  std::atomic<bool> quitFromOutside{false};
  // The editor's loaded syntax and colour schemes (filled by loadParserSchemes); every edit
  // document's lexer is made from them.
  std::unique_ptr<SchemeDocument> schemeDocument;

  // inserterFactory makes the five inserters from their table rows; without it their slots stay null.
  explicit RuntimeState(const std::function<AppOwned*(const InserterEntry&)>& inserterFactory = {});
  ~RuntimeState();
  RuntimeState(const RuntimeState&) = delete;
  RuntimeState& operator=(const RuntimeState&) = delete;

  // Queues a command text (any thread): flags kPostFront at the front, kPostUnique removes other
  // equal entries afterwards, kPostFromOutside marks it as coming from outside. While the Batch
  // Wizard is busy the queue moves into its held list and the text goes there. A null or empty text
  // queues nothing. "-Quit" (any case) shows "Quit signal received." in the status bar.
  static void postCommand(RuntimeState* state, const char16_t* text, int flags);
  // Drops everything queued, queues "-Quit" and sets kRunQueueThenClose.
  static void requestQuit(RuntimeState* state);
  // Destroys every open document; the list object stays, without slots.
  static void freeDocuments(RuntimeState* state);

  // Loads the engine library (the program's folder, then the installation's library folder; the
  // primary name, then the fallback), binds its entry points, announces the editor, checks the
  // version and hands over the callbacks. 0 on success; -1 not loadable, -2 entry points missing,
  // -3 too old: then one message is shown and the program asked to quit.
  static int loadEngineDLL(RuntimeState* state, QWidget* ownerWindow);
  // loadEngineDLL's work once the entry points are bound: announces the editor, checks the
  // version and hands over the callbacks (0, or -3 when the engine is too old).
  static int announceEditorToEngine(RuntimeState* state, QWidget* ownerWindow);
  // Makes a new editor job handle (freeing the previous one) with the stored options and the
  // configuration loaded; the handle, also when the configuration failed to load, or -1. Raises
  // "volatileclass::loadDLLConfig(): DLL missing or bad" when the library cannot be loaded. Runs
  // under one lock, so that two threads never make two handles.
  static int loadDLLConfig(RuntimeState* state);
  // The editor job handle, made through loadDLLConfig when there is none (looked at again under its
  // lock, so a handle another thread just made is taken).
  static int editorJobHandleOrNew(RuntimeState* state);

  // The main window's printer, made with its defaults and the stored settings on the first call
  // (a stored text that cannot be read is erased). Raises an Exception when it cannot be made.
  static PrinterComponent* GetPrinter(RuntimeState* state);
  // The main window's print task on the printer, made on the first call; raises likewise.
  static EditViewPrintTask* GetPrintTask(RuntimeState* state);
  // Called every five minutes and at exit; there is nothing to save at those moments.
  static void periodicSave(RuntimeState* state) {}

  void setStateFlags(uint32_t bits) { stateFlags.fetch_or(bits); }
  void clearStateFlags(uint32_t bits) { stateFlags.fetch_and(~bits); }
  bool hasStateFlags(uint32_t bits) const { return (stateFlags.load() & bits) != 0; }

  // The instance folder that the destructor removes; empty when none could be made.
  const StrStoreW& instanceFolder() const { return instanceFolder_; }

 private:
  void setUpTempFolder();
  void release() noexcept;
  void unloadEngineLibrary() noexcept;

  std::recursive_timed_mutex configurationLock_;

  StrStoreW instanceFolder_{0, size_t(0)};
};

// The table of the five text inserters, in slot order.
extern const InserterEntry kInserterTable[5];

// Releases the end-tag element-name set's items and slot storage (the list object stays).
void releaseEndTagElementSet(PointerArrayManagerT<SmallStrW>* set);

// The hint shown in place of an empty result view: 1 messages, 2 links, 3 structure; else empty.
const char16_t* getValidateFirstHint(int kind);
