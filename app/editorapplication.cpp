#include "app/editorapplication.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <QVariant>
#include <QWidget>
#include <cstdlib>
#include <string>

#include "app/runtimestate.h"
#include "core/hash.h"
#include "core/registrykeychain.h"
#include "core/stringarraystorew.h"
#include "platform/utf8text.h"

EditorApplication* editorApplication = nullptr;

namespace {

constexpr char16_t kSettingsRoot[] = u"Software\\Kestrune\\Tarnwick v4";

StrStoreW& setFromUtf8(StrStoreW& out, const std::string& bytes) {
  const std::u16string text = orvane::platform::utf8ToUtf16(bytes);
  out.setStringAndStringLength(text.c_str(), static_cast<int>(text.size()));
  return out;
}

// The folder of the running executable, without a trailing "/".
std::string executableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string() : path.substr(0, slash);
}

// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share; empty without either.
std::string userDataHome() {
  if (const char* v = std::getenv("XDG_DATA_HOME"); v && v[0] == '/') return v;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return std::string(home) + "/.local/share";
  return {};
}

uint32_t leadingNumber(const char*& p) {
  uint32_t n = 0;
  while (*p >= '0' && *p <= '9') n = n * 10 + uint32_t(*p++ - '0');
  return n;
}

template <class T>
void destroyOwned(T*& p) noexcept {
  delete p;
  p = nullptr;
}

}  // namespace

EditorApplication::EditorApplication(EditorApplication** global, const AppFactories& factories) : global_(global) {
  initCore();
  requestListLock = new std::recursive_mutex;
  commandQueueLock = new std::recursive_mutex;
  if (global_) *global_ = this;
  try {
    initFolders();
    engineState = new RuntimeState(factories.inserter);
    toolSettings = new ToolSettings;
    if (factories.editorOptions) editorOptions = factories.editorOptions();
    if (factories.updateCheck) updateCheck = factories.updateCheck();
    if (factories.settings) settings = factories.settings(registry, engineState);
    if (factories.batchJobOptions) batchJobOptions = factories.batchJobOptions();
  } catch (...) {
    // Nothing may keep pointing at a half-built object.
    destroyRecords();
    freeStrings();
    if (global_ && *global_ == this) *global_ = nullptr;
    throw;
  }
}

EditorApplication::~EditorApplication() {
  destroyRecords();
  freeStrings();
  if (global_ && *global_ == this) *global_ = nullptr;
}

void EditorApplication::destroyRecords() noexcept {
  destroyOwned(settings);
  destroyOwned(editorOptions);
  destroyOwned(toolSettings);
  destroyOwned(updateCheck);
  destroyOwned(batchJobOptions);
  destroyOwned(requestListLock);
  destroyOwned(commandQueueLock);
  destroyOwned(engineState);
}

void EditorApplication::freeMembers() {
  destroyOwned(batchJobOptions);
  destroyOwned(engineState);
  destroyOwned(settings);
  destroyOwned(editorOptions);
  destroyOwned(toolSettings);
}

uint64_t EditorApplication::tickCount() const { return getTickCount64 ? getTickCount64() : ::getTickCount64(); }

void EditorApplication::initCore() {
  registry = nullptr;
  flags = 0;
  debugLogPath = nullptr;
  struct utsname names {};
  if (::uname(&names) == 0) {
    setFromUtf8(osVersion.release, names.release);
    const char* p = names.release;
    osVersion.majorVersion = leadingNumber(p);
    if (*p == '.') osVersion.minorVersion = leadingNumber(++p);
    if (*p == '.') osVersion.buildNumber = leadingNumber(++p);
  }
  getTickCount64 = &::getTickCount64;
}

void EditorApplication::initFolders() {
  setFromUtf8(programFolder, executableFolder());

  // The per-user data folder can be switched off with "AppDataFolder" = "none" (any case).
  bool switchedOff = false;
  {
    RegistryKeyChain probe(false);
    StrStoreW value(0, size_t(0));
    if (probe.openKeyReadOnly(kSettingsRoot)) probe.readString(u"AppDataFolder", &value, 0);
    probe.closeKey();
    switchedOff = value.length == 4 && value.equalsNoCase(u"none");
  }
  userFolderInUse = 0;
  if (!switchedOff) {
    const std::string dataHome = userDataHome();
    if (!dataHome.empty()) {
      setFromUtf8(appDataFolder, dataHome);
      while (appDataFolder.length > 1 && appDataFolder.buffer[appDataFolder.length - 1] == u'/')
        appDataFolder.setStringLength(appDataFolder.length);
      userFolder.setString(appDataFolder.c_str());
      userFolder.append(u"/orvane");
      userFolderInUse = 1;
    }
  }
  registry = new RegistryKeyChain(true);
}

void EditorApplication::freeStrings() {
  if (debugLogPath) destroyOwned(debugLogPath);
  if (registry) destroyOwned(registry);
  programFolder.setString(nullptr);
  userFolder.setString(nullptr);
  appDataFolder.setString(nullptr);
}

RegistryKeyChain* userRegistryAccessor(std::unique_ptr<RegistryKeyChain>& own) {
  EditorApplication* app = editorApplication;
  RegistryKeyChain* registry = app ? app->registry : nullptr;
  if (!registry) {
    own = std::make_unique<RegistryKeyChain>(false);
    registry = own.get();
  }
  registry->reset(false);
  registry->registry->setRootKey(HKEY_CURRENT_USER);
  registry->closeKey();
  return registry;
}

bool isBatchWizardBusy() {
  BatchWizardState* wizard = batchWizardState();
  if (!wizard || !wizard->windowExists()) return false;
  if (wizard->hasJob() || wizard->isRunning()) return true;
  const StringArrayStoreW* held = wizard->heldCommands();
  return held && held->inarray > 0;
}

bool isSafeToInstallUpdate(EditorApplication* application) {
  if (application && application->engineState &&
      !areAllDocumentsSaved(application->engineState->openDocuments))
    return false;
  BatchWizardState* wizard = batchWizardState();
  if (!wizard || !wizard->windowExists()) return true;
  if (isBatchWizardBusy()) return false;
  if (!wizard->targetListPresent()) return true;
  return !wizard->targetListUnsaved();
}

void initControlPairRecord(ControlPairRecord* record, QWidget* tabControl, QWidget* panel) {
  record->documents = nullptr;
  record->tabControl = tabControl;
  record->panel = panel;
  record->editView = nullptr;
}

void clearHeldComponentTag(ControlPairRecord* record) {
  if (record && record->tabControl) record->tabControl->setProperty("tag", QVariant());
}
