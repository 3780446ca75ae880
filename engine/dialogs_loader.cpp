// The engine's side of its windows (ui/dialogs.h): the first request loads the dialogs library from the
// engine library's folder, hands it the engine functions its windows call and takes its windows'
// table (ui/bridge.h); every request is then passed on. When the dialogs library cannot be loaded the
// engine says so in its log once and every request answers as a window that cannot be shown does:
// cancelled, nothing shown (the Tidy dialog: not shown, so the tool runs without it).
#include <dlfcn.h>

#include <QFile>
#include <QFileInfo>

#include <mutex>

#include "configuration.h"
#include "files.h"
#include "handles.h"
#include "log.h"
#include "options.h"
#include "spelling.h"
#include "tidy_output.h"
#include "ui/bridge.h"

namespace qelengine::ui {

namespace {

const EngineCalls kEngineCalls{
    sizeof(EngineCalls),
    [](Configuration* c) { *c = Configuration(); },
    [](Configuration* c) { return c->load(); },
    [](Configuration* c) { return c->save(); },
    [](const Configuration* c) { return c->exportProgramFlags(); },
    [](Configuration* c, const QByteArray& bytes, QString* why) { return c->importProgramFlags(bytes, why); },
    [](Configuration* c, const QByteArray& bytes, QString* why) { return c->loadFromBytes(bytes, why); },
    [](const Configuration* c, int32_t number) { return c->programFlagDescription(number); },
    [](const Configuration* c, int32_t number) { return c->programFlagEnabled(number); },
    [](const Configuration* c, int32_t number) { return c->programFlagHelp(number); },
    [](Configuration* c, const QString& name, const QStringList& lines) { c->replaceSection(name, lines); },
    [](Configuration* c) { c->resetToShipped(); },
    [](Configuration* c, const QString& path) { return c->saveTo(path); },
    [](Configuration* c, int32_t id, bool on) { c->setMessageEnabled(id, on); },
    [](Configuration* c, int32_t number, bool on) { c->setProgramFlagEnabled(number, on); },
    [](Configuration* c, int32_t id, int32_t type) { return c->setTypeOverride(id, type); },
    [](const EngineState* s) { return s->editorConfigurationFacts(); },
    [](EngineState* s, const QString& request) { s->recordDisplayRequest(request); },
    [](EngineState* s, const QString& file, const QString& version) { s->setEditorConfigurationFacts(file, version); },
    [](EngineState* s, std::shared_ptr<const LookupTables> tables) { s->setEditorLookupTables(std::move(tables)); },
    [](const SectionedFile* f, const QString& name) { return f->plainLines(name); },
    [](const TidyProfiles* p, const QString& name) { return p->find(name); },
    addMainDictionary,
    announceSpellingChange,
    changeFlag,
    engineState,
    existingDataFile,
    hasMainDictionary,
    logFilePath,
    logLine,
    mainDictionaries,
    readOptionsStore,
    removeMainDictionary,
    setLoggingEnabled,
    shippedHelpDir,
    tidyText,
    writeFileAtomically,
    writeOptionsStore,
};

// The windows' table; null when the dialogs library could not be loaded (then said once in the log).
const DialogCalls* dialogs() {
  static const DialogCalls* calls = []() -> const DialogCalls* {
    const QString path = QFileInfo(shippedDataDir()).absolutePath() + QLatin1Char('/') + QLatin1String(kDialogsLibraryName);
    void* module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    const auto entry = module ? reinterpret_cast<DialogsEntryFn>(dlsym(module, kDialogsEntryName)) : nullptr;
    const DialogCalls* table = entry ? entry(&kEngineCalls) : nullptr;
    if (!table) {
      const char* why = dlerror();
      logLine(QStringLiteral("The engine's windows cannot be shown: the library %1 could not be loaded%2.")
                  .arg(path, why ? QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(why)) : QString()));
    }
    return table;
  }();
  return calls;
}

}  // namespace

int32_t openOptionsWindow(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page) {
  return dialogs() ? dialogs()->openOptionsWindow(owner, h, page) : 0;
}

int32_t openConfigurationEditor(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, int32_t page) {
  return dialogs() ? dialogs()->openConfigurationEditor(owner, h, page) : 0;
}

int32_t configurationFileDialog(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h, uint32_t operation) {
  return dialogs() ? dialogs()->configurationFileDialog(owner, h, operation) : 0;
}

int32_t resetQuestion(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h) {
  return dialogs() ? dialogs()->resetQuestion(owner, h) : 0;
}

int32_t exitPrompt(intptr_t owner, const std::shared_ptr<ConfigurationHandle>& h) {
  return dialogs() ? dialogs()->exitPrompt(owner, h) : 0;
}

int32_t spellingOptions(intptr_t owner) { return dialogs() ? dialogs()->spellingOptions(owner) : 0; }

int32_t displayMessage(intptr_t owner, int32_t message, int32_t options) {
  return dialogs() ? dialogs()->displayMessage(owner, message, options) : 0;
}

int32_t programFlagHelp(intptr_t owner, intptr_t number, int32_t options) {
  return dialogs() ? dialogs()->programFlagHelp(owner, number, options) : 0;
}

int32_t displayRequest(int32_t request, const QString& text, int32_t options) {
  return dialogs() ? dialogs()->displayRequest(request, text, options) : 0;
}

TidyChoice tidyDialog(intptr_t owner, const TidyProfiles& profiles, const QString& currentProfile,
                      const std::vector<QString>& lines, TidyProfile* chosen) {
  return dialogs() ? dialogs()->tidyDialog(owner, profiles, currentProfile, lines, chosen) : TidyChoice::NotShown;
}

}  // namespace qelengine::ui
