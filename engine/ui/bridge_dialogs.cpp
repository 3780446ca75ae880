// The dialogs library's side of the meeting with the engine (ui/bridge.h): its one exported function,
// and the engine functions the windows call, defined here as calls through the engine's table.
#include "ui/bridge.h"

#include "configuration.h"
#include "files.h"
#include "handles.h"
#include "log.h"
#include "options.h"
#include "spelling.h"
#include "tidy_output.h"

namespace qelengine {

namespace {

const ui::EngineCalls* g_engine = nullptr;

const ui::EngineCalls& engine() { return *g_engine; }

}  // namespace

Configuration::Configuration() { engine().configurationConstruct(this); }
int32_t Configuration::load() { return engine().configurationLoad(this); }
int32_t Configuration::save() { return engine().configurationSave(this); }
QByteArray Configuration::exportProgramFlags() const { return engine().configurationExportProgramFlags(this); }
bool Configuration::importProgramFlags(const QByteArray& bytes, QString* why) {
  return engine().configurationImportProgramFlags(this, bytes, why);
}
bool Configuration::loadFromBytes(const QByteArray& bytes, QString* why) {
  return engine().configurationLoadFromBytes(this, bytes, why);
}
QString Configuration::programFlagDescription(int32_t number) const {
  return engine().configurationProgramFlagDescription(this, number);
}
bool Configuration::programFlagEnabled(int32_t number) const { return engine().configurationProgramFlagEnabled(this, number); }
QString Configuration::programFlagHelp(int32_t number) const { return engine().configurationProgramFlagHelp(this, number); }
void Configuration::replaceSection(const QString& name, const QStringList& lines) {
  engine().configurationReplaceSection(this, name, lines);
}
void Configuration::resetToShipped() { engine().configurationResetToShipped(this); }
bool Configuration::saveTo(const QString& path) { return engine().configurationSaveTo(this, path); }
void Configuration::setMessageEnabled(int32_t id, bool on) { engine().configurationSetMessageEnabled(this, id, on); }
void Configuration::setProgramFlagEnabled(int32_t number, bool on) {
  engine().configurationSetProgramFlagEnabled(this, number, on);
}
bool Configuration::setTypeOverride(int32_t id, int32_t type) { return engine().configurationSetTypeOverride(this, id, type); }

std::pair<QString, QString> EngineState::editorConfigurationFacts() const {
  return engine().stateEditorConfigurationFacts(this);
}
void EngineState::recordDisplayRequest(const QString& request) { engine().stateRecordDisplayRequest(this, request); }
void EngineState::setEditorConfigurationFacts(const QString& file, const QString& version) {
  engine().stateSetEditorConfigurationFacts(this, file, version);
}
void EngineState::setEditorLookupTables(std::shared_ptr<const LookupTables> tables) {
  engine().stateSetEditorLookupTables(this, std::move(tables));
}

QStringList SectionedFile::plainLines(const QString& name) const { return engine().sectionedFilePlainLines(this, name); }
const TidyProfile* TidyProfiles::find(const QString& name) const { return engine().tidyProfilesFind(this, name); }

int32_t addMainDictionary(const QString& name) { return engine().addMainDictionary(name); }
void announceSpellingChange() { engine().announceSpellingChange(); }
uint32_t changeFlag(uint32_t word, uint32_t mask, bool on) { return engine().changeFlag(word, mask, on); }
EngineState& engineState() { return engine().engineState(); }
QString existingDataFile(const QString& fileName) { return engine().existingDataFile(fileName); }
bool hasMainDictionary(const QString& name) { return engine().hasMainDictionary(name); }
QString logFilePath() { return engine().logFilePath(); }
void logLine(const QString& text) { engine().logLine(text); }
std::vector<QString> mainDictionaries() { return engine().mainDictionaries(); }
bool readOptionsStore(Options* into) { return engine().readOptionsStore(into); }
int32_t removeMainDictionary(const QString& name) { return engine().removeMainDictionary(name); }
void setLoggingEnabled(bool on) { engine().setLoggingEnabled(on); }
QString shippedHelpDir() { return engine().shippedHelpDir(); }
TidyOutcome tidyText(const std::u16string& text, const TidyProfile* profile, size_t memoryBudget) {
  return engine().tidyText(text, profile, memoryBudget);
}
bool writeFileAtomically(const QString& path, const QByteArray& bytes) { return engine().writeFileAtomically(path, bytes); }
bool writeOptionsStore(const Options& options) { return engine().writeOptionsStore(options); }

}  // namespace qelengine

extern "C" __attribute__((visibility("default"))) const qelengine::ui::DialogCalls* qelvalidator_dialogs_open(
    const qelengine::ui::EngineCalls* engine) {
  using namespace qelengine::ui;
  if (!engine || engine->size != sizeof(EngineCalls)) return nullptr;
  qelengine::g_engine = engine;
  static const DialogCalls calls{openOptionsWindow, openConfigurationEditor, configurationFileDialog, resetQuestion,
                                 exitPrompt, spellingOptions, displayMessage, programFlagHelp, displayRequest, tidyDialog};
  return &calls;
}
