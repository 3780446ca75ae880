// The engine's windows live in a library of their own (libqelvalidator-dialogs.so, beside the engine
// library), loaded when one is first asked for: Qt Widgets and Qt Gui, with the forty-odd libraries
// behind them, are then loaded only by a process that shows or answers a window, never by one that only
// validates. The two libraries meet through two tables of functions, made for each other by the same
// build: the engine hands the dialogs library its table of the engine functions the windows call (the
// windows' code calls them by their usual names; the dialogs library defines those names as calls
// through this table), and gets back the table of the windows (ui/dialogs.h).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialogs.h"

namespace qelengine {

class Configuration;
struct EngineState;
class LookupTables;
class SectionedFile;
struct Options;
struct TidyOutcome;

namespace ui {

// The engine functions the windows call, each as a plain function (a member function takes its object
// first).
struct EngineCalls {
  size_t size;  // sizeof(EngineCalls) of the engine's build: both libraries come from one build
  void (*configurationConstruct)(Configuration*);  // makes the object as the engine's constructor does
  int32_t (*configurationLoad)(Configuration*);
  int32_t (*configurationSave)(Configuration*);
  QByteArray (*configurationExportProgramFlags)(const Configuration*);
  bool (*configurationImportProgramFlags)(Configuration*, const QByteArray&, QString*);
  bool (*configurationLoadFromBytes)(Configuration*, const QByteArray&, QString*);
  QString (*configurationProgramFlagDescription)(const Configuration*, int32_t);
  bool (*configurationProgramFlagEnabled)(const Configuration*, int32_t);
  QString (*configurationProgramFlagHelp)(const Configuration*, int32_t);
  void (*configurationReplaceSection)(Configuration*, const QString&, const QStringList&);
  void (*configurationResetToShipped)(Configuration*);
  bool (*configurationSaveTo)(Configuration*, const QString&);
  void (*configurationSetMessageEnabled)(Configuration*, int32_t, bool);
  void (*configurationSetProgramFlagEnabled)(Configuration*, int32_t, bool);
  bool (*configurationSetTypeOverride)(Configuration*, int32_t, int32_t);
  std::pair<QString, QString> (*stateEditorConfigurationFacts)(const EngineState*);
  void (*stateRecordDisplayRequest)(EngineState*, const QString&);
  void (*stateSetEditorConfigurationFacts)(EngineState*, const QString&, const QString&);
  void (*stateSetEditorLookupTables)(EngineState*, std::shared_ptr<const LookupTables>);
  QStringList (*sectionedFilePlainLines)(const SectionedFile*, const QString&);
  const TidyProfile* (*tidyProfilesFind)(const TidyProfiles*, const QString&);
  int32_t (*addMainDictionary)(const QString&);
  void (*announceSpellingChange)();
  uint32_t (*changeFlag)(uint32_t, uint32_t, bool);
  EngineState& (*engineState)();
  QString (*existingDataFile)(const QString&);
  bool (*hasMainDictionary)(const QString&);
  QString (*logFilePath)();
  void (*logLine)(const QString&);
  std::vector<QString> (*mainDictionaries)();
  bool (*readOptionsStore)(Options*);
  int32_t (*removeMainDictionary)(const QString&);
  void (*setLoggingEnabled)(bool);
  QString (*shippedHelpDir)();
  TidyOutcome (*tidyText)(const std::u16string&, const TidyProfile*, size_t);
  bool (*writeFileAtomically)(const QString&, const QByteArray&);
  bool (*writeOptionsStore)(const Options&);
};

// The windows and display requests of ui/dialogs.h.
struct DialogCalls {
  int32_t (*openOptionsWindow)(intptr_t, const std::shared_ptr<ConfigurationHandle>&, int32_t);
  int32_t (*openConfigurationEditor)(intptr_t, const std::shared_ptr<ConfigurationHandle>&, int32_t);
  int32_t (*configurationFileDialog)(intptr_t, const std::shared_ptr<ConfigurationHandle>&, uint32_t);
  int32_t (*resetQuestion)(intptr_t, const std::shared_ptr<ConfigurationHandle>&);
  int32_t (*exitPrompt)(intptr_t, const std::shared_ptr<ConfigurationHandle>&);
  int32_t (*spellingOptions)(intptr_t);
  int32_t (*displayMessage)(intptr_t, int32_t, int32_t);
  int32_t (*programFlagHelp)(intptr_t, intptr_t, int32_t);
  int32_t (*displayRequest)(int32_t, const QString&, int32_t);
  TidyChoice (*tidyDialog)(intptr_t, const TidyProfiles&, const QString&, const std::vector<QString>&, TidyProfile*);
};

// The file name of the dialogs library, looked for in the engine library's folder.
constexpr char kDialogsLibraryName[] = "libqelvalidator-dialogs.so";
// Its one exported function: takes the engine's table (kept for the life of the process) and answers the
// windows' table, or null when the two tables are not of one build.
constexpr char kDialogsEntryName[] = "qelvalidator_dialogs_open";
using DialogsEntryFn = const DialogCalls* (*)(const EngineCalls*);

}  // namespace ui
}  // namespace qelengine
