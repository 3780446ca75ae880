#include "app/startup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/instancechannel.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/splashwindow.h"
#include "app/updatestate.h"
#include "core/registrykeychain.h"
#include "core/strcut.h"
#include "engine/include/qelvalidator.h"
#include "platform/registry.h"
#include "platform/utf8text.h"

namespace {

std::function<void(QWidget*)>& associationRemover() {
  static std::function<void(QWidget*)> remover;
  return remover;
}
std::function<bool()>& instanceHandover() {
  static std::function<bool()> handover;
  return handover;
}
std::function<bool()>& engineWindowsOpenCheck() {
  static std::function<bool()> check;
  return check;
}

UpdateStateLink& noUpdateLink() {
  static UpdateStateLink link;
  return link;
}
UpdateStateLink* gUpdateLink = nullptr;

bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == u'\v'; }

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The first whole-word occurrence of word (any case): bounded by white space or the ends of the
// text; npos when there is none.
size_t findWholeWord(std::u16string_view text, std::u16string_view word) {
  for (size_t at = 0; at + word.size() <= text.size(); ++at) {
    if (at > 0 && !isBlank(text[at - 1])) continue;
    const size_t end = at + word.size();
    if (end < text.size() && !isBlank(text[end])) continue;
    if (equalNoCase(text.substr(at, word.size()), word)) return at;
  }
  return std::u16string_view::npos;
}

// Cuts a whole word out with the white space after it, and a quote directly before it.
bool cutSwitch(std::u16string& text, std::u16string_view word) {
  const size_t at = findWholeWord(text, word);
  if (at == std::u16string::npos) return false;
  size_t from = at;
  if (from > 0 && (text[from - 1] == u'"' || text[from - 1] == u'\'')) --from;
  size_t to = at + word.size();
  while (to < text.size() && isBlank(text[to])) ++to;
  text.erase(from, to - from);
  return true;
}

void splashStatus(const char16_t* text) { startupServices()->setSplashStatus(text, 0); }

bool fileExists(const StrStoreW& path) {
  const auto bytes = orvane::platform::utf16ToUtf8(path.view());
  if (!bytes || bytes->empty()) return false;
  std::error_code error;
  return std::filesystem::is_regular_file(std::filesystem::path(*bytes), error);
}

std::u16string settingsFilePath() {
  try {
    return orvane::platform::utf8ToUtf16(orvane::platform::registryFilePath(HKEY_CURRENT_USER));
  } catch (const ERegistryException&) {
    return u"(no settings folder)";
  }
}

}  // namespace

bool engineWindowsOpen() {
  // The engine holds the lock while one of those windows is open; a lock we cannot take is held.
  const int fd = ::open(qel::engineWindowLockPath().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bool held = false;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
    ::flock(fd, LOCK_UN);
  else
    held = errno == EWOULDBLOCK;
  ::close(fd);
  return held;
}

void UpdateStateLink::forgetDownloadedUpdate(const StrStoreW&, int flags) {
  EditorApplication* application = editorApplication;
  if (!(flags & 1) || !application || !application->registry) return;
  application->registry->deleteValue(u"AutoUpdateFilename");
  application->registry->deleteValue(u"AutoUpdateVersion");
}

void setUpdateStateLink(UpdateStateLink* link) { gUpdateLink = link; }
UpdateStateLink* updateStateLink() { return gUpdateLink ? gUpdateLink : &noUpdateLink(); }

void setFileAssociationRemover(std::function<void(QWidget*)> remover) { associationRemover() = std::move(remover); }
void setInstanceHandover(std::function<bool()> handover) { instanceHandover() = std::move(handover); }
void setEngineWindowsOpenCheck(std::function<bool()> check) { engineWindowsOpenCheck() = std::move(check); }

void setInstanceChannelCaption(RuntimeState* state, const StrStoreW& value) {
  if (!state) return;
  delete state->instanceChannelName;
  state->instanceChannelName = nullptr;
  if (value.length != 0 && value.view() != std::u16string_view(kDefaultInstanceChannelCaption))
    state->instanceChannelName = new StrStoreW(value);
}

void parseCommandLine() {
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  if (!state || state->commandLine.length == 0) return;
  std::u16string text = state->commandLine.toU16String();

  bool quiet = false;
  bool minimize = false;
  if (text.find(u'-') != std::u16string::npos) {
    quiet = cutSwitch(text, u"-quietstart");
    minimize = cutSwitch(text, u"-minimize");
    if (cutSwitch(text, u"-debuglog")) {
      application->flags |= EditorApplication::kDebugLogOn;
      writeDebugLog(application, u"-debuglog option used to enable debug logging");
    }
  }

  // Named options, only at the start of the text.
  static const char16_t* const kOptionNames[] = {u"inifile", u"msgwindow", u""};
  StrStoreW line(text);
  StrStoreW name(0, size_t(0));
  StrStoreW value(0, size_t(0));
  while (parseDashOption(line, name, value, kOptionNames, 1)) {
    if (name.view() == std::u16string_view(u"inifile"))
      state->optionsFileName = value;
    else
      setInstanceChannelCaption(state, value);
  }
  text = line.toU16String();

  // A Batch Wizard command ("-b", "-b0" to "-b9" as a word) starts quietly too; it stays in the text.
  if (!quiet) quiet = findWholeWord(text, u"-b") != std::u16string::npos;
  for (char16_t digit = u'0'; digit <= u'9' && !quiet; ++digit) {
    const char16_t word[] = {u'-', u'b', digit, 0};
    quiet = findWholeWord(text, word) != std::u16string::npos;
  }
  if (quiet) state->setStateFlags(RuntimeState::kQuietRun);
  if (minimize) state->setStateFlags(RuntimeState::kStartedMinimized);

  size_t first = 0;
  while (first < text.size() && isBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && isBlank(text[last - 1])) --last;
  text = text.substr(first, last - first);
  state->commandLine.setString(text.c_str());
  state->commandLineHasText = text.empty() ? 0 : 1;
}

void readEarlyInterfaceFlags() {
  EditorApplication* application = editorApplication;
  EditorSettings* settings = appSettings();
  if (!application || !application->registry || !settings) return;
  RegistryKeyChain& chain = *application->registry;
  chain.reset(true);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  if (chain.openKey(std::u16string(kSettingsRootKey) + u"\\Editor\\Interface", true)) {
    for (auto [name, field] : {std::pair{u"Flags2V45", &settings->Flags2V45}, std::pair{u"Flags5", &settings->Flags5}}) {
      if (chain.holdsUnreadableValue(name, true)) continue;
      int value = static_cast<int>(*field);
      chain.readInteger(name, value, 0);
      *field = static_cast<uint32_t>(value);
    }
  }
  chain.closeKey();
}

bool processStartupCommandLine(QWidget* window, const StrStoreW& text) {
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  if (state) state->commandLineHasText = 1;
  if (text.length > 1 && text.buffer[0] == u'-' && (text.buffer[1] == u'x' || text.buffer[1] == u'X')) {
    if (associationRemover()) associationRemover()(window);
    return false;
  }
  RuntimeState::postCommand(state, text.c_str(), RuntimeState::kPostFront | RuntimeState::kPostFromOutside);
  return true;
}

int runStartup(bool* quit) {
  bool ignored = true;
  if (!quit) quit = &ignored;
  *quit = true;
  EditorApplication* application = editorApplication;
  RuntimeState* state = application ? application->engineState : nullptr;
  if (!application || !state) return kStartupSettingsUnreadable;

  if (instanceHandover() ? instanceHandover()() : handOverStartup()) return kStartupHandedOver;

  if (engineWindowsOpenCheck() ? engineWindowsOpenCheck()() : engineWindowsOpen()) {
    MessageBoxRequest request{};
    showMessageBox(
        nullptr,
        u"Before running Orvane Professional, both the options dialog box and Configuration Editor must be "
        u"closed.",
        u"Orvane: Close Window First", mb::kIconInformation | mb::kSetForeground, u"Please close window.",
        &request);
    return kStartupEngineWindowOpen;
  }

  if (state->commandLineHasText && !processStartupCommandLine(nullptr, state->commandLine))
    return kStartupAssociationsRemoved;

  splashStatus(u"Reading registry...");
  if (!loadEditorSettings()) {
    // Without its settings the program cannot run; say which file could not be read or written.
    const std::u16string content = u"The settings could not be read from or written to \"" + settingsFilePath() +
                                   u"\". Check that the folder exists and that you may write to it.";
    MessageBoxRequest request{};
    showMessageBox(nullptr, content.c_str(), u"Orvane", mb::kErrorBox, u"Settings cannot be read.", &request);
    return kStartupSettingsUnreadable;
  }

  EditorSettings* settings = appSettings();
  RegistryKeyChain& chain = *application->registry;
  chain.reset(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  if (chain.openKey(kSettingsRootKey, true)) {
    bool recorded = false;
    try {
      recorded = chain.valueExists(u"AutoUpdateFilename");
    } catch (const ERegistryException&) {
    }
    if (recorded) {
      splashStatus(u"Checking automatic update...");
      StrStoreW file(0, size_t(0));
      int version = 0;
      chain.readString(u"AutoUpdateFilename", &file, 0);
      if (!chain.holdsUnreadableValue(u"AutoUpdateVersion", true)) chain.readInteger(u"AutoUpdateVersion", version, 0);
      UpdateStateLink* link = updateStateLink();
      bool forget = true;
      if (version > kProgramVersionNumber && fileExists(file)) {
        link->setDownloadedUpdate(file, version);
        if (link->installDownloadedUpdate(2)) {
          chain.closeKey();
          return kStartupUpdateInstallerStarted;
        }
        forget = false;
      }
      if (forget) {
        if (version == kProgramVersionNumber && settings) settings->Flags5 &= ~EditorSettings::kOutOfDate;
        link->forgetDownloadedUpdate(file, 1);
      }
    }
  }
  chain.closeKey();
  // A download that was killed left its part file: it goes now, not when the next download starts.
  removeAbandonedUpdateDownloads();
  ++state->programRuns;
  if (settings) settings->Flags40 &= ~EditorSettings::kFullScreen;
  *quit = false;
  return kStartupNormal;
}

void StartupRoutine::parseCommandLine() { ::parseCommandLine(); }
void StartupRoutine::readEarlyInterfaceFlags() { ::readEarlyInterfaceFlags(); }
int StartupRoutine::runStartup(bool* quit) { return ::runStartup(quit); }

void StartupRoutine::setSplashStatus(const char16_t* text, int flags) { ::setSplashStatus(text, flags); }
void StartupRoutine::closeSplash() { destroySplashWindow(); }
void StartupRoutine::saveOnExit() {
  if (UpdateCheckState* state = updateCheckState()) state->saveOnExit();
}
