// Loading the engine library into the engine state: finding it by absolute path, binding it,
// announcing the editor, the version check, the callbacks, the editor job handle, and unloading.
#include <QCoreApplication>
#include <QThread>
#include <charconv>
#include <chrono>

#include "app/editorapplication.h"
#include "app/enginebinding.h"
#include "app/enginebackground.h"
#include "app/enginecallbacks.h"
#include "app/enginecalls.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "core/httpdefaults.h"
#include "platform/utf8text.h"

namespace {

const HttpEngineServices kHttpEngineServices{[](int32_t h, int32_t id) { return QEL.QELGetIntegerEZ(h, id); },
                                             [](int32_t h, int32_t id) { return QEL.QELGetStringW(h, id); }};

std::string utf8(const StrStoreW& text) { return orvane::platform::utf16ToUtf8(text.view()).value_or(std::string()); }

void showLoadMessage(QWidget* owner, const char16_t* caption, const char16_t* instruction, const StrStoreW& content) {
  MessageBoxRequest request;
  request.flags = MessageBoxRequest::kLinks;
  request.defaultButton = -1;
  request.inputType = MessageBoxRequest::kInputNone;
  request.ownerWindow = owner;
  request.useOwnerWindow = 1;
  showMessageBox(nullptr, content.c_str(), caption, mb::kErrorBox, instruction, &request);
}

// "Is "<primary>" or "<fallback>"" as the load messages name the two files.
void appendBothNames(StrStoreW& text, const RuntimeState* state) {
  text += state->engineLibraryName;
  text += u"\" or \"";
  text += state->engineLibraryFallbackName;
}

int failLoad(RuntimeState* state, int result) {
  RuntimeState::requestQuit(state);
  return result;
}

// The version as the engine reports it, times 10000, written with four decimals whatever the locale.
std::u16string versionText(int32_t version) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, version / 10000.0, std::chars_format::fixed, 4);
  return std::u16string(buffer, r.ptr);
}

}  // namespace

int RuntimeState::loadEngineDLL(RuntimeState* state, QWidget* ownerWindow) {
  if (!state) return -1;
  StartupServices* startup = startupServices();
  startup->setSplashStatus(u"Loading DLL...", 1);
  if (state->engineModule) state->unloadEngineLibrary();

  EditorApplication* app = editorApplication;
  const std::string programFolder = app ? utf8(app->programFolder) : std::string();
  void* module = nullptr;
  for (const std::string& folder : engineLibraryFolders(programFolder)) {
    for (const StrStoreW* name : {&state->engineLibraryName, &state->engineLibraryFallbackName}) {
      if (name->isEmpty()) continue;
      module = openEngineLibrary(folder + "/" + utf8(*name));
      if (module) break;
    }
    if (module) break;
  }
  if (!module) {
    StrStoreW content(u"Is \"");
    appendBothNames(content, state);
    content += u"\" on your system?\n\nReinstalling this software using the setup program may correct the problem.";
    showLoadMessage(ownerWindow, u"Orvane: Can't Load Required DLL", u"Can't load a required DLL.", content);
    return failLoad(state, -1);
  }
  state->engineModule = module;

  startup->setSplashStatus(u"Initializing DLL pointers...", 0);
  if (bindEngineEntryPoints(module) < 0) {
    StrStoreW content(u"Cannot initialize DLL pointers. This is usually caused by an older version of \"");
    appendBothNames(content, state);
    content += u"\" on your system.\n\nPlease try reinstalling and/or upgrading to the latest version so that the DLL is "
               u"updated.";
    showLoadMessage(ownerWindow, u"Orvane: DLL Pointer Initialization Error", u"Can't initialize DLL pointers.",
                    content);
    return failLoad(state, -2);
  }
  return announceEditorToEngine(state, ownerWindow);
}

int RuntimeState::announceEditorToEngine(RuntimeState* state, QWidget* ownerWindow) {
  QEL.QELSetInteger3(qel::kEngIdentification, qel::kEditorIdentification);
  state->engineVersion = QEL.QELGetInteger3EZ(qel::kEngVersion);
  QEL.QELSetString3W(qel::kEngEditorVersionText, qel::kEditorVersionText);
  if (!(state->engineVersion + 50 > 180399)) {
    StrStoreW content(u"The validator DLL version (");
    content += versionText(state->engineVersion).c_str();
    content += u") is too old for this version of the integrated editor (";
    content += qel::kEditorVersionText;
    content += u"). Reinstalling this software using the setup program may correct the problem.";
    showLoadMessage(ownerWindow, u"Orvane: DLL Version Is Too Old", u"Zarerizuz DLL is too old.", content);
    return failLoad(state, -3);
  }
  QEL.QELSetFlag2(qel::kFlagsEngine, qel::kEngineInteractiveHost, 1);
  QEL.QELSetPointer(qel::kPtrSpellCheck, reinterpret_cast<intptr_t>(&spellCheckCallback));
  QEL.QELSetPointer(qel::kPtrDictionaryName, reinterpret_cast<intptr_t>(&engineDictionaryCallback));
  setHttpEngineServices(&kHttpEngineServices);
  return 0;
}

void RuntimeState::unloadEngineLibrary() noexcept {
  if (!engineModule) return;
  // A validation still running on a worker thread ends before the engine goes.
  waitForBackgroundEngineWork();
  // No HTTP request may reach the engine from here on.
  if (httpEngineServices() == &kHttpEngineServices) setHttpEngineServices(nullptr);
  if (QEL.QELFreeHandle) QEL.QELFreeHandle(0, qel::kFreeAllBeforeUnload);
  closeEngineLibrary(engineModule);
  clearEngineEntryPoints();
  engineModule = nullptr;
}

namespace {

// Takes the configuration lock; the GUI thread keeps handling events while it waits, so that a
// worker holding the lock can have its message boxes shown.
std::unique_lock<std::recursive_timed_mutex> lockConfiguration(std::recursive_timed_mutex& lock) {
  QCoreApplication* qtApp = QCoreApplication::instance();
  if (!qtApp || QThread::currentThread() != qtApp->thread()) return std::unique_lock<std::recursive_timed_mutex>(lock);
  std::unique_lock<std::recursive_timed_mutex> guard(lock, std::defer_lock);
  while (!guard.try_lock_for(std::chrono::milliseconds(10))) QCoreApplication::processEvents();
  return guard;
}

}  // namespace

int RuntimeState::loadDLLConfig(RuntimeState* state) {
  if (!state) return -1;
  auto guard = lockConfiguration(state->configurationLock_);
  if (!state->engineModule && loadEngineDLL(state, nullptr) < 0)
    throw Exception(u"volatileclass::loadDLLConfig(): DLL missing or bad");
  if (state->editorJobHandle >= 0) {
    QEL.QELFreeHandle(state->editorJobHandle, qel::kFreeOne);
    state->editorJobHandle = -1;
  }
  const int32_t handle = QEL.QELGetNewHandle(qel::kKindEditorConfiguration);
  if (handle < 0) {
    state->editorJobHandle = -1;
    return -1;
  }
  state->editorJobHandle = handle;
  QEL.QELSetStringW(handle, qel::kStrOwnerName, u"QELEditor");
  QEL.QELReadFromRegistry(handle, 0);
  if (QEL.QELHTMLConfiguration(0, handle, 1) < 0) {
    reportEngineFailure(engine_failure::kConfigurationFile, -1);
  } else {
    EditorApplication* app = editorApplication;
    if (auto* sink = app ? dynamic_cast<ConfigurationVersionSink*>(app->updateCheck) : nullptr) {
      const char16_t* version = QEL.QELGetStringW(handle, qel::kStrConfigurationVersion);
      sink->setConfigurationVersion(version ? version : u"");
    }
  }
  return handle;
}

int RuntimeState::editorJobHandleOrNew(RuntimeState* state) {
  if (!state) return -1;
  const int32_t handle = state->editorJobHandle;
  if (handle >= 0) return handle;
  auto guard = lockConfiguration(state->configurationLock_);
  if (state->editorJobHandle >= 0) return state->editorJobHandle;
  return loadDLLConfig(state);
}
