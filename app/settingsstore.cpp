#include "app/settingsstore.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QFileInfo>
#include <QStandardPaths>

#include <atomic>
#include <cstring>
#include <optional>
#include <type_traits>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/debuglog.h"
#include "app/desktopfonts.h"
#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "core/registrykeychain.h"

const char16_t* const kInserterValuePrefixes[5] = {u"TagInserter", u"CSSInserter", u"UserInserter",
                                                    u"JavaScriptInserter", u"PHPInserter"};

namespace {

std::function<void(int)>& inserterConfigLoader() {
  static std::function<void(int)> loader;
  return loader;
}
std::function<int()>& fileTypesWriter() {
  static std::function<int()> writer;
  return writer;
}
std::function<int()>& openFromWebCredentialsQuery() {
  static std::function<int()> query;
  return query;
}

// The records one load or save works on; a missing record skips its rows.
struct Records {
  EditorApplication* app = nullptr;
  EditorSettings* s = nullptr;
  EditorOptionsRecord* o = nullptr;
  BatchWizardJobOptions* b = nullptr;
  ToolSettings* t = nullptr;
  RuntimeState* state = nullptr;
  bool saving = false;
};

// AtomicNumber: a flag word that other threads read while it is set; its value is copied in and out.
enum class Kind { Number, Text, AtomicNumber };
enum class WriteBack { No, Yes, IfNotEmpty };
// Marks of a row.
constexpr unsigned kLoaderOnly = 1;  // read (and written back) by the loader; the saver skips it
enum class Rule {
  None,
  RaiseBelow,         // taken as unsigned: below a, it becomes b (a negative value stays)
  Range,              // outside a to b, it becomes c
  AtLeast,            // below a, it becomes a
  NegativeToZero,     // below 0, it becomes 0
  StoreIfPositive,    // read with 0 as its default; stored only when above 0
  DocumentsIfEmpty,   // empty after reading: the documents folder, else home
  LastOpenIfEmpty,    // empty after reading: a copy of LastOpenFileFolder
  TempFolderIfEmpty,  // empty after reading: the temporary folder; saved empty while equal to it
  LastReportSetter,   // stored through the job options' last-report setter
};

using FieldFn = void* (*)(Records&);

struct ValueRow {
  const char16_t* name;
  Kind kind;
  FieldFn field;
  WriteBack writeBack;
  Rule rule = Rule::None;
  int a = 0, b = 0, c = 0;
  unsigned marks = 0;
};

struct KeyGroup {
  const char16_t* path;  // below the settings root
  std::vector<ValueRow> rows;
};

template <auto Member>
void* settingsField(Records& r) {
  if (!r.s) return nullptr;
  auto& field = r.s->*Member;
  if constexpr (std::is_same_v<std::remove_reference_t<decltype(field)>, StrStoreExW>) return &field.text;
  else return &field;
}
template <auto Member>
void* optionsField(Records& r) {
  return r.o ? static_cast<void*>(&(r.o->*Member)) : nullptr;
}
template <auto Member>
void* batchField(Records& r) {
  return r.b ? static_cast<void*>(&(r.b->*Member)) : nullptr;
}
template <auto Member>
void* toolsField(Records& r) {
  return r.t ? static_cast<void*>(&(r.t->*Member)) : nullptr;
}
template <int Which>
void* batchText(Records& r) {
  return r.b ? static_cast<void*>(r.b->getString(Which)) : nullptr;
}
void* programRuns(Records& r) { return r.state ? &r.state->programRuns : nullptr; }
// Read into the list to reopen; written from the current target-list file.
void* listFile(Records& r) {
  if (!r.b) return nullptr;
  return r.saving ? &r.b->currentListFile : &r.b->listToReopen;
}
void* fontName(Records& r) { return r.o ? &r.o->EditorFont.name : nullptr; }
void* fontSize(Records& r) { return r.o ? &r.o->EditorFont.size : nullptr; }
void* fontStyle(Records& r) { return r.o ? &r.o->EditorFont.style : nullptr; }

using ES = EditorSettings;
using EO = EditorOptionsRecord;
using BJ = BatchWizardJobOptions;

constexpr auto N = Kind::Number;
constexpr auto AN = Kind::AtomicNumber;
constexpr auto T = Kind::Text;
constexpr auto Yes = WriteBack::Yes;
constexpr auto No = WriteBack::No;

// Row names standing for the tag inserters' values, expanded per inserter.
constexpr char16_t kInserterPositionsRow[] = u"<inserter positions>";
constexpr char16_t kInserterFilesRow[] = u"<inserter files>";
constexpr char16_t kOldWaitRow[] = u"PreRequestWait";

const std::vector<KeyGroup>& settingsTable() {
  static const std::vector<KeyGroup> table = {
      {u"Editor", {{u"ProgramRuns", N, &programRuns, Yes}}},
      {u"Editor\\Interface",
       {
           {u"MaxDocsWithMultilineTabs", N, &settingsField<&ES::MaxDocsWithMultilineTabs>, Yes,
            Rule::RaiseBelow, 5, 5},
           {u"ShellList1ColumnWidths", T, &settingsField<&ES::fileList1ColumnWidths>, Yes},
           {u"ShellList2ColumnWidths", T, &settingsField<&ES::fileList2ColumnWidths>, Yes},
           {u"MainFormTop", N, &settingsField<&ES::MainFormTop>, Yes},
           {u"MainFormLeft", N, &settingsField<&ES::MainFormLeft>, Yes},
           {u"MainFormWidth", N, &settingsField<&ES::MainFormWidth>, Yes},
           {u"MainFormHeight", N, &settingsField<&ES::MainFormHeight>, Yes},
           {u"PrintPreviewFormPosition", T, &settingsField<&ES::PrintPreviewFormPosition>, Yes},
           {u"EditorSearchDlgOptions", T, &settingsField<&ES::EditorSearchDlgOptions>, Yes},
           {u"EditorOptionsFormPosition", T, &settingsField<&ES::EditorOptionsFormPosition>, Yes},
           {u"BatchWizardFormPosition", T, &settingsField<&ES::BatchWizardFormPosition>, Yes},
           {u"BatchWizardOptionsFormPosition", T, &settingsField<&ES::BatchWizardOptionsFormPosition>, Yes},
           {u"BatchWizardPropertiesFormPosition", T, &settingsField<&ES::BatchWizardPropertiesFormPosition>,
            Yes},
           {u"StructureSplitPositionV16", N, &settingsField<&ES::StructureSplitPositionV16>, Yes, Rule::Range,
            5, 95, 40},
           {u"ScratchPadSplitPositionV16", N, &settingsField<&ES::ScratchPadSplitPositionV16>, Yes,
            Rule::Range, 5, 100, 50},
           {u"HorzSplit2PositionV16", N, &settingsField<&ES::HorzSplit2PositionV16>, Yes, Rule::Range, 5, 95,
            40},
           {u"HorzSplit2Position2V16", N, &settingsField<&ES::HorzSplit2Position2V16>, Yes, Rule::Range, 5,
            95, 40},
           {u"EditorSplitPositionV16", N, &settingsField<&ES::EditorSplitPositionV16>, Yes, Rule::Range, 5,
            95, 50},
           {u"OpenedFilesSortBy", N, &settingsField<&ES::OpenedFilesSortBy>, Yes},
           {u"OpenFromWebFormPosition", T, &settingsField<&ES::OpenFromWebFormPosition>, Yes},
           {u"HorzSplit1Position", N, &settingsField<&ES::HorzSplit1Position>, Yes},
           {kInserterPositionsRow, N, nullptr, Yes},
           {u"DragDropWindowTop", N, &settingsField<&ES::DragDropWindowTop>, Yes},
           {u"DragDropWindowLeft", N, &settingsField<&ES::DragDropWindowLeft>, Yes},
           {u"OpenFromWebProgressFormPosition", T, &settingsField<&ES::OpenFromWebProgressFormPosition>, Yes},
           {u"Flags40", N, &settingsField<&ES::Flags40>, Yes},
           {u"Flags2V45", N, &settingsField<&ES::Flags2V45>, Yes},
           {u"Flags3", N, &settingsField<&ES::Flags3>, Yes},
           {u"Flags4", N, &settingsField<&ES::Flags4>, Yes},
           {u"Flags5", N, &settingsField<&ES::Flags5>, Yes},
           {u"TipFlags", N, &settingsField<&ES::TipFlags>, Yes},
           {u"TipFlags2", N, &settingsField<&ES::TipFlags2>, Yes},
           {u"TipCurrentIndex", N, &settingsField<&ES::TipCurrentIndex>, Yes},
           {u"TipFormPosition", T, &settingsField<&ES::TipFormPosition>, Yes},
           {u"TextInserterFlags", N, &settingsField<&ES::TextInserterFlags>, Yes},
           {u"QuickUpdateCheckDays", N, &settingsField<&ES::QuickUpdateCheckDays>, Yes, Rule::NegativeToZero,
            0, 0, 0, kLoaderOnly},
           {u"QuickUpdateCheckLastDate_proV180", N, &settingsField<&ES::QuickUpdateCheckLastDate_proV180>,
            Yes},
           {u"QuickUpdateCheckLastMessage_proV180", T,
            &settingsField<&ES::QuickUpdateCheckLastMessage_proV180>, Yes},
           {u"QuickUpdateCheckLastMessageDays_proV180", N,
            &settingsField<&ES::QuickUpdateCheckLastMessageDays_proV180>, Yes, Rule::StoreIfPositive},
           {u"SelectedFolder", T, &settingsField<&ES::SelectedFolder>, No},
           {u"SelectedFolder2", T, &settingsField<&ES::SelectedFolder2>, No},
           {u"RightMargin", N, &optionsField<&EO::RightMargin>, Yes},
           {u"TabWidth", N, &optionsField<&EO::TabWidth>, Yes},
           {u"IndentWidth", N, &optionsField<&EO::IndentWidth>, Yes},
           {u"LastOpenFileFolder", T, &settingsField<&ES::LastOpenFileFolder>, No, Rule::DocumentsIfEmpty},
           {u"LastSaveFileFolder", T, &settingsField<&ES::LastSaveFileFolder>, No, Rule::LastOpenIfEmpty},
           {u"EditorFontName", T, &fontName, Yes},
           {u"EditorFontSize", N, &fontSize, Yes},
           {u"EditorFontStyle", N, &fontStyle, Yes},
           {u"EditorBackgroundColor", N, &optionsField<&EO::EditorBackgroundColor>, Yes},
           {u"EditorSelectedLineBgColor", N, &optionsField<&EO::EditorSelectedLineBgColor>, Yes},
           {u"EditorFocusLineBgColor", N, &optionsField<&EO::EditorFocusLineBgColor>, Yes},
           {u"EditorFocusTime", N, &optionsField<&EO::EditorFocusTime>, Yes},
           {u"EditorFontColor", N, &optionsField<&EO::EditorFontColor>, Yes},
           {u"EditorLineNumberColor", N, &optionsField<&EO::EditorLineNumberColor>, Yes},
           {u"ResultsWindowFontName", T, &settingsField<&ES::ResultsWindowFontName>, Yes},
           {u"EditorMaxLineLengthToParse", N, &settingsField<&ES::EditorMaxLineLengthToParse>, Yes,
            Rule::RaiseBelow, 256, 256},
           {u"DefaultValidationMode", T, &settingsField<&ES::DefaultValidationMode>, Yes},
           {u"EditorPreciseScrollbarsMaxSize", N, &settingsField<&ES::EditorPreciseScrollbarsMaxSize>, Yes,
            Rule::None, 0, 0, 0, kLoaderOnly},
       }},
      {u"Editor\\Options",
       {
           {u"Flags40", N, &optionsField<&EO::Flags40>, Yes},
           {u"PrintFlags", N, &optionsField<&EO::PrintFlags>, Yes},
           {u"BrowserPreviewExtensions", T, &optionsField<&EO::BrowserPreviewExtensions>, Yes},
           {u"DefaultFileExtension", T, &optionsField<&EO::DefaultFileExtension>, Yes},
           {u"NoExtensionFileTypeID", T, &optionsField<&EO::NoExtensionFileTypeID>, Yes},
           {kInserterFilesRow, T, nullptr, Yes, Rule::None, 0, 0, 0, kLoaderOnly},
           {u"DocChangeAction", N, &optionsField<&EO::DocChangeAction>, Yes},
           {u"SaveFileFormat", N, &optionsField<&EO::SaveFileFormat>, Yes},
           {u"ClipboardWatchTags", T, &optionsField<&EO::ClipboardWatchTags>, Yes},
           {u"ScratchPad1FileV180", T, &optionsField<&EO::ScratchPad1File>, No},
           {u"ScratchPad2FileV180", T, &optionsField<&EO::ScratchPad2File>, No},
       }},
      {u"Editor\\BatchWizard",
       {
           {u"Flags40", AN, &batchField<&BJ::Flags40>, Yes},
           {u"Flags2", AN, &batchField<&BJ::Flags2>, Yes},
           {u"Tool", N, &batchField<&BJ::tool>, Yes},
           {u"JobSubtype", T, &batchField<&BJ::validationModeName>, Yes},
           {u"DefaultCITargetStrings", T, &batchText<BJ::kGetCaseInsensitiveStrings>, Yes},
           {u"DefaultReportFileV180", T, &batchText<BJ::kGetReportFile>, No},
           {u"DefaultCSSFileV180", T, &batchText<BJ::kGetStyleSheetFile>, No},
           {u"DefaultHTMLFooterFileV180", T, &batchText<BJ::kGetFooterFile>, No},
           {u"DefaultHTMLScriptsV180", T, &batchField<&BJ::defaultReportScripts>, Yes, Rule::None, 0, 0, 0,
            kLoaderOnly},
           {u"LastReportFile", T, &batchText<BJ::kGetLastReportFile>, No, Rule::LastReportSetter},
           {u"LastOpenListFile", T, &listFile, No},
           {u"LastOpenDirectory", T, &batchField<&BJ::lastOpenedList>, No},
           {u"WorkingDirectory", T, &batchField<&BJ::workingFolder>, No, Rule::TempFolderIfEmpty},
           {u"LastAddFilesDirectory", T, &batchField<&BJ::lastAddFilesFolder>, No},
           {u"LastAddDirectory", T, &batchField<&BJ::lastAddFolderFolder>, No},
           {u"FollowLinksDefaultExt2", T, &batchField<&BJ::followLinksExtensions>, Yes},
           {u"FollowLinksDefaultNoFollowExt", T, &batchField<&BJ::noFollowExtensions>, Yes},
           {u"FollowLinksDefaultMIMETypes", T, &batchField<&BJ::followLinksMimeTypes>, Yes},
           {u"ReportsPerPage", N, &batchField<&BJ::reportsPerPage>, Yes, Rule::AtLeast, 1},
           {u"TargetListLimit", N, &batchField<&BJ::targetListLimit>, Yes},
           {u"TargetListLimitMaximum", N, &batchField<&BJ::targetListLimitMaximum>, Yes, Rule::None, 0, 0, 0,
            kLoaderOnly},
           {u"URLDownloadTimeout", N, &batchField<&BJ::urlDownloadTimeout>, Yes},
           {u"MaxConcurrentHTTPRequests", N, &batchField<&BJ::maxConcurrentHttpRequests>, Yes, Rule::AtLeast,
            1},
           {kOldWaitRow, N, &batchField<&BJ::preRequestWaitMs>, No, Rule::None, 0, 0, 0, kLoaderOnly},
           {u"PreRequestWait_ms", N, &batchField<&BJ::preRequestWaitMs>, Yes},
           {u"ReportNavSpread", N, &batchField<&BJ::reportNavSpread>, Yes},
           {u"ReportSourceSpread", N, &batchField<&BJ::reportSourceSpread>, Yes},
       }},
      {u"Editor\\Tools",
       {
           {u"Flags40", N, &toolsField<&ToolSettings::Flags40>, Yes},
           {u"DefaultDragAndDropTool", N, &toolsField<&ToolSettings::DefaultDragAndDropTool>, Yes},
           {u"LastToolFile", T, &toolsField<&ToolSettings::LastToolFile>, No},
           {u"LastValidateToolFile", T, &toolsField<&ToolSettings::LastValidateToolFile>, No},
       }},
      {u"Editor\\Shell\\FileFilters",
       {
           {u"ShellListFileFilter", N, &settingsField<&ES::fileBrowserFilter1>, Yes},
           {u"ShellListFileFilter2", N, &settingsField<&ES::fileBrowserFilter2>, Yes},
       }},
  };
  return table;
}

std::u16string keyPath(const char16_t* below) { return std::u16string(kSettingsRootKey) + u"\\" + below; }

Records currentRecords(bool saving) {
  Records r;
  r.app = editorApplication;
  if (!r.app) return r;
  r.s = appSettings();
  r.o = appEditorOptions();
  r.b = appBatchJobOptions();
  r.t = r.app->toolSettings;
  r.state = r.app->engineState;
  r.saving = saving;
  return r;
}

unsigned accessOf(WriteBack writeBack) {
  switch (writeBack) {
    case WriteBack::Yes:
      return RegistryKeyChain::WRITE_BACK;
    case WriteBack::IfNotEmpty:
      return RegistryKeyChain::WRITE_BACK | RegistryKeyChain::NO_EMPTY_WRITE_BACK;
    default:
      return 0;
  }
}

// A line in the debug log while it is on.
void logLine(const std::u16string& text) {
  EditorApplication* application = editorApplication;
  if (application && (application->flags & EditorApplication::kDebugLogOn)) writeDebugLog(application, text.c_str());
}

std::u16string withoutTrailingSlash(std::u16string text) {
  if (text.size() > 1 && text.back() == u'/') text.pop_back();
  return text;
}

// The user's documents folder when it exists, else home; empty when neither is known. A fresh
// home often has no "Documents" folder: the open and save dialogs would start in a folder that
// is not there.
std::u16string documentsFolder() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
  return folder.toStdU16String();
}

// "Consolas" when installed, else the family the desktop's fixed font is drawn with.
std::u16string defaultEditorFontName() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return u"monospace";
  return desktopFontFamily(QStringLiteral("Consolas"), QFontDatabase::FixedFont).toStdU16String();
}

// A value the reads cannot take counts as missing: it is noted in the debug log and, where the row
// writes back, replaced by what the field then holds.
bool skipUnreadable(RegistryKeyChain& chain, const char16_t* name, Kind kind, WriteBack writeBack) {
  if (!chain.holdsUnreadableValue(name, kind == Kind::Number)) return false;
  logLine(std::u16string(u"Settings: the value \"") + name + u"\" has a type that cannot be read; the default is used.");
  if (writeBack == WriteBack::No) return true;
  chain.deleteValue(name);
  return false;
}

void readNumberRow(RegistryKeyChain& chain, const ValueRow& row, int32_t* field) {
  if (skipUnreadable(chain, row.name, row.kind, row.writeBack)) return;
  int value = row.rule == Rule::StoreIfPositive ? 0 : *field;
  chain.readInteger(row.name, value, accessOf(row.writeBack));
  switch (row.rule) {
    case Rule::RaiseBelow:
      if (static_cast<uint32_t>(value) < static_cast<uint32_t>(row.a)) value = row.b;
      break;
    case Rule::Range:
      if (value < row.a || value > row.b) value = row.c;
      break;
    case Rule::AtLeast:
      if (value < row.a) value = row.a;
      break;
    case Rule::NegativeToZero:
      if (value < 0) value = 0;
      break;
    case Rule::StoreIfPositive:
      if (value <= 0) return;
      break;
    default:
      break;
  }
  *field = value;
}

void readTextRow(RegistryKeyChain& chain, const ValueRow& row, StrStoreW* field, Records& r) {
  if (!skipUnreadable(chain, row.name, row.kind, row.writeBack)) chain.readString(row.name, field, accessOf(row.writeBack));
  switch (row.rule) {
    case Rule::DocumentsIfEmpty:
      if (field->length == 0) field->setString(documentsFolder().c_str());
      break;
    case Rule::LastOpenIfEmpty:
      if (field->length == 0 && r.s) *field = r.s->LastOpenFileFolder;
      break;
    case Rule::TempFolderIfEmpty:
      if (field->length == 0 && r.state)
        field->setString(withoutTrailingSlash(r.state->tempFolder.toU16String()).c_str());
      break;
    case Rule::LastReportSetter:
      if (r.b) r.b->setLastReportFile(StrStoreW(*field));
      break;
    default:
      break;
  }
}

InserterSettingsFields* inserterAt(Records& r, uint32_t i) {
  // The inserters sit in fixed slots (a slot may be empty).
  const AppOwnedList* list = r.state ? r.state->inserters : nullptr;
  if (!list || !list->items) return nullptr;
  const uint32_t slotCount = list->indexedMode ? list->allocated : list->inarray;
  if (i >= slotCount || !list->items[i]) return nullptr;
  return dynamic_cast<InserterSettingsFields*>(list->items[i]);
}

void readGroup(RegistryKeyChain& chain, const KeyGroup& group, Records& r) {
  for (const ValueRow& row : group.rows) {
    if (row.name == kInserterPositionsRow) {
      for (uint32_t i = 0; i < 5; ++i) {
        InserterSettingsFields* inserter = inserterAt(r, i);
        if (!inserter) continue;
        const std::u16string prefix = kInserterValuePrefixes[i];
        for (auto [suffix, field] : {std::pair{u"Top", &inserter->top}, std::pair{u"Left", &inserter->left},
                                     std::pair{u"Width", &inserter->width}}) {
          ValueRow one = row;
          const std::u16string name = prefix + suffix;
          one.name = name.c_str();
          readNumberRow(chain, one, field);
        }
      }
      // The main window's normal placement starts from what was read so far.
      if (r.s && r.state) {
        r.state->normalLeft = r.s->MainFormLeft;
        r.state->normalTop = r.s->MainFormTop;
        r.state->normalWidth = r.s->MainFormWidth;
        r.state->normalHeight = r.s->MainFormHeight;
        r.state->normalPlacementValid = 1;
      }
      continue;
    }
    if (row.name == kInserterFilesRow) {
      for (uint32_t i = 0; i < 5; ++i) {
        InserterSettingsFields* inserter = inserterAt(r, i);
        if (!inserter) continue;
        const std::u16string name = std::u16string(kInserterValuePrefixes[i]) + u"ConfigFileV180";
        ValueRow one = row;
        one.name = name.c_str();
        readTextRow(chain, one, &inserter->configFile, r);
      }
      continue;
    }
    void* field = row.field ? row.field(r) : nullptr;
    if (!field) continue;
    if (row.name == kOldWaitRow) {
      // The older seconds value counts only while the milliseconds value is missing.
      bool haveMs = false;
      try {
        haveMs = chain.valueExists(u"PreRequestWait_ms");
      } catch (const ERegistryException&) {
      }
      if (haveMs || chain.holdsUnreadableValue(row.name, true)) continue;
      int seconds = -1;
      bool present = false;
      try {
        present = chain.valueExists(row.name);
      } catch (const ERegistryException&) {
      }
      if (!present) continue;
      chain.readInteger(row.name, seconds, 0);
      *static_cast<int32_t*>(field) = seconds * 1000;
      continue;
    }
    if (row.kind == Kind::AtomicNumber) {
      auto* word = static_cast<std::atomic<uint32_t>*>(field);
      ValueRow number = row;
      number.kind = Kind::Number;
      int32_t value = static_cast<int32_t>(word->load());
      readNumberRow(chain, number, &value);
      word->store(static_cast<uint32_t>(value));
    } else if (row.kind == Kind::Number)
      readNumberRow(chain, row, static_cast<int32_t*>(field));
    else
      readTextRow(chain, row, static_cast<StrStoreW*>(field), r);
  }
}

StrStoreW& appendPath(StrStoreW& folder, const char16_t* tail) {
  folder += tail;
  return folder;
}

}  // namespace

void setInserterConfigLoader(std::function<void(int)> loader) { inserterConfigLoader() = std::move(loader); }
void loadInserterConfigs(int option) {
  if (inserterConfigLoader()) inserterConfigLoader()(option);
}
void setFileTypesWriter(std::function<int()> writer) { fileTypesWriter() = std::move(writer); }
void setOpenFromWebCredentialsQuery(std::function<int()> query) { openFromWebCredentialsQuery() = std::move(query); }

bool loadEditorSettings() {
  Records r = currentRecords(false);
  if (!r.app || !r.app->registry) return false;
  // Every value found missing is written back: in one write of the store, not one each.
  orvane::platform::RegistryWriteBatch batch;
  RegistryKeyChain& chain = *r.app->registry;
  chain.reset(true);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  bool ok = chain.openKey(kSettingsRootKey, true);

  // The program folder; when no install folder is recorded, this program is recorded as the
  // installation, as a setup program would.
  bool installRecorded = false;
  try {
    installRecorded = chain.registry->valueExists(u"InstallDirV180") ||
                      ((chain.flags & RegistryKeyChain::MIRROR_OPEN) && chain.next &&
                       chain.next->registry->valueExists(u"InstallDirV180"));
  } catch (const ERegistryException&) {
  }
  EditorApplication& app = *r.app;
  if (!skipUnreadable(chain, u"InstallDirV180", Kind::Text, WriteBack::IfNotEmpty))
    chain.readString(u"InstallDirV180", &app.programFolder, accessOf(WriteBack::IfNotEmpty));
  if (app.programFolder.length > 1 && app.programFolder.buffer[app.programFolder.length - 1] == u'/')
    app.programFolder.setStringLength(app.programFolder.length);  // a size with room for the end mark
  if (!installRecorded) {
    chain.writeStringW(u"ZarerizuzEXE", kProgramExecutableName, 0);
    chain.writeStringW(u"EditorEXE", kProgramExecutableName, 0);
  }

  // Folders derived from it; without a per-user data folder the program folder stands in.
  if (app.userFolder.length == 0) app.userFolder = app.programFolder;
  const StrStoreW& data = app.userFolder;
  if (r.state) {
    r.state->documentationFolder = app.programFolder;
    appendPath(r.state->documentationFolder, u"/Documentation");
    r.state->templatesFolder = app.programFolder;
    appendPath(r.state->templatesFolder, u"/NewTemplates");
    r.state->userTemplatesFolder = data;
    appendPath(r.state->userTemplatesFolder, u"/NewTemplates");
  }
  auto inData = [&](const char16_t* name) {
    StrStoreW path(data);
    path += u"/";
    path += name;
    return path;
  };
  if (r.o) {
    if (r.o->ScratchPad1File.length == 0) r.o->ScratchPad1File = inData(u"scratchpad1.txt");
    if (r.o->ScratchPad2File.length == 0) r.o->ScratchPad2File = inData(u"scratchpad2.txt");
    if (r.o->EditorFont.name.length == 0) r.o->EditorFont.name.setString(defaultEditorFontName().c_str());
  }
  loadInserterConfigs(1);

  bool firstRun = true;
  if (chain.holdsUnreadableValue(u"FirstTimeAfterInstallEditorV180", true))
    chain.deleteValue(u"FirstTimeAfterInstallEditorV180");
  chain.readBool(u"FirstTimeAfterInstallEditorV180", &firstRun);
  chain.closeKey();

  for (const KeyGroup& group : settingsTable()) {
    if (group.path == std::u16string_view(u"Editor\\BatchWizard") && r.b) {
      if (r.b->getString(BJ::kGetReportFile)->length == 0)
        r.b->setString(inData(u"batchreport.html").c_str(), BJ::kSetReportFile);
      if (r.b->getString(BJ::kGetStyleSheetFile)->length == 0)
        r.b->setString(inData(u"batchreporttemplate.css").c_str(), BJ::kSetStyleSheetFile);
    }
    if (!chain.openKey(keyPath(group.path), true)) {
      ok = false;
      continue;
    }
    readGroup(chain, group, r);
    chain.closeKey();
    if (group.path == std::u16string_view(u"Editor\\Options")) loadInserterConfigs(1);
  }

  if (firstRun && ok) {
    if (r.state) r.state->setStateFlags(RuntimeState::kFirstStartAfterInstall);
    if (r.s) {
      r.s->Flags3 &= ~EditorSettings::kLargeToolbarIcons;
      r.s->Flags5 &= ~EditorSettings::kOutOfDate;
    }
    if (chain.openKey(kSettingsRootKey, true))
      ok = chain.writeInteger(u"FirstTimeAfterInstallEditorV180", 0) && ok;
    else
      ok = false;
  }
  ok = chain.closeKey() && ok;
  return batch.commit() && ok;
}

bool saveEditorSettings() {
  Records r = currentRecords(true);
  if (!r.app || !r.app->registry) return false;
  // Every setting is a value: the store is written once for the whole save.
  orvane::platform::RegistryWriteBatch oneWrite;
  RegistryKeyChain& chain = *r.app->registry;
  chain.reset(false);
  chain.registry->setRootKey(HKEY_CURRENT_USER);
  chain.closeKey();
  bool ok = true;

  if (r.s) {
    if (openFromWebCredentialsQuery()) {
      const int box = openFromWebCredentialsQuery()();
      if (box == 1) r.s->Flags40 |= EditorSettings::kOpenFromWebUseCredentials;
      if (box == 0) r.s->Flags40 &= ~EditorSettings::kOpenFromWebUseCredentials;
    }
    // An update notice is forgotten three weeks after it was first shown.
    if (todayDayNumber() - r.s->QuickUpdateCheckLastMessageDays_proV180 >= 21) stampStatusText(r.s, u"");
  }

  // A value already stored as it would be written is left alone: most of a save changes nothing,
  // and every store write rewrites the whole file.
  auto stored = [&](const char16_t* name) -> std::optional<RegistryValue> {
    try {
      return chain.registry->readValue(name);
    } catch (const ERegistryException&) {
      return std::nullopt;
    }
  };
  auto writeNumber = [&](const char16_t* name, int32_t value) {
    const auto old = stored(name);
    if (old && old->type == RegistryValueType::rdInteger && old->number == static_cast<uint32_t>(value))
      return;
    try {
      if (!chain.writeInteger(name, value)) ok = false;
    } catch (const ERegistryException&) {
      ok = false;
    }
  };
  auto writeText = [&](const char16_t* name, const char16_t* text) {
    const auto old = stored(name);
    if (old && old->type == RegistryValueType::rdString &&
        old->text == std::u16string_view(text ? text : u""))
      return;
    try {
      if (!chain.writeStringW(name, text, 0)) ok = false;
    } catch (const ERegistryException&) {
      ok = false;
    }
  };

  for (const KeyGroup& group : settingsTable()) {
    bool opened = false;
    try {
      opened = chain.openKey(keyPath(group.path), true);
    } catch (const ERegistryException&) {
    }
    if (!opened) {
      ok = false;
      continue;
    }
    for (const ValueRow& row : group.rows) {
      if (row.marks & kLoaderOnly) continue;
      if (row.name == kInserterPositionsRow) {
        for (uint32_t i = 0; i < 5; ++i) {
          InserterSettingsFields* inserter = inserterAt(r, i);
          if (!inserter) continue;
          const std::u16string prefix = kInserterValuePrefixes[i];
          writeNumber((prefix + u"Top").c_str(), inserter->top);
          writeNumber((prefix + u"Left").c_str(), inserter->left);
          writeNumber((prefix + u"Width").c_str(), inserter->width);
        }
        continue;
      }
      void* field = row.field ? row.field(r) : nullptr;
      if (!field) continue;
      if (row.kind == Kind::Number) {
        writeNumber(row.name, *static_cast<int32_t*>(field));
        continue;
      }
      if (row.kind == Kind::AtomicNumber) {
        writeNumber(row.name, static_cast<int32_t>(static_cast<std::atomic<uint32_t>*>(field)->load()));
        continue;
      }
      const StrStoreW& text = *static_cast<StrStoreW*>(field);
      if (row.rule == Rule::TempFolderIfEmpty && r.state &&
          text.view() == withoutTrailingSlash(r.state->tempFolder.toU16String()))
        writeText(row.name, u"");
      else
        writeText(row.name, text.c_str());
    }
    chain.closeKey();
  }
  if (!chain.closeKey()) ok = false;
  if (fileTypesWriter() && fileTypesWriter()() < 0) ok = false;
  return oneWrite.commit() && ok;
}
