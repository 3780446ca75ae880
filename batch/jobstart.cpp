// The first phase of a batch run: the job's copies of the options, the start time, the banner, the
// report file (checked, named, old pages deleted), the user functions, the style sheet copied
// beside the report, the footer, the target list's string lists and the temporary target list;
// and, at the very end of a job, the documents the user functions asked to open in the editor.
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/batchjoboptions.h"
#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/productfacts.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/report/reportpages.h"
#include "core/datetimetext.h"
#include "core/pathprocessorw.h"
#include "core/strcut.h"
#include "platform/atomicfile.h"
#include "platform/utf8text.h"
#include "script/variablearraystore.h"

namespace {

std::u16string decimal(uint64_t n) {
  const std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end());
}

// The number of entries of a list (all slots in indexed mode).
template <class T>
uint64_t entryCount(const PointerArrayManagerT<T>& list) {
  return list.indexedMode ? list.allocated : list.inarray;
}

std::string nativePath(std::u16string_view path) {
  return orvane::platform::utf16ToUtf8(path).value_or(std::string());
}

// A file that exists (links followed) and is a regular file.
bool fileExists(const std::string& path, struct stat* info) {
  return !path.empty() && ::stat(path.c_str(), info) == 0 && S_ISREG(info->st_mode);
}

bool readWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) return false;
  bytes = std::move(out).str();
  return true;
}

}  // namespace

bool BatchJob::verbosityMaximum() const {
  return (optionFlags.load() & BatchWizardJobOptions::kFlags40VerbosityMaximum) != 0;
}

bool BatchJob::verbosityMinimum() const {
  return (optionFlags2.load() & BatchWizardJobOptions::kFlags2VerbosityMinimum) != 0;
}

void BatchJob::takeOptionSnapshot() {
  auto copy = [this] {
    auto options = std::make_unique<BatchWizardJobOptions>();
    if (BatchWizardJobOptions* global = appBatchJobOptions()) {
      options->copyFrom(*global);
      // What copyFrom leaves out but the report pages of a run read.
      options->defaultReportScripts = global->defaultReportScripts;
      options->fallbackReportScripts = global->fallbackReportScripts;
    }
    options->resetCachedText(BatchWizardJobOptions::kResolveValidationMode);
    std::unique_ptr<TargetListOptions> list;
    if (currentTargetListOptions) {
      list = std::make_unique<TargetListOptions>();
      *list = *currentTargetListOptions;
    }
    takeFolderExtensions(options->tool);
    jobOptions = std::move(options);
    listOptions = std::move(list);
  };
  if (window_)
    window_->runOnMainThread(copy);
  else
    copy();
}

void BatchJob::beginJobProcessing(const std::vector<EditorDocumentTarget>* documents,
                                             uint32_t flags) {
  try {
    // 1-3: control word, start flags, start tick; the run's copies of the options. A Stop the
    // window took while the job was starting stays: every bit but the abort request is cleared.
    if (controlWord) controlWord->fetch_and(job_control::kAbort);
    startFlags = flags;
    const bool documentRun = (flags & kDocumentRun) != 0;
    startTick = editorApplication ? editorApplication->tickCount()
                                  : static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::steady_clock::now().time_since_epoch())
                                                              .count());
    takeOptionSnapshot();
    BatchWizardJobOptions& options = *jobOptions;
    tool = options.tool;

    // 4: the start's date and time for the footer and the user functions.
    char16_t stamp[64];
    formatDateToBuffer(nullptr, stamp, 64);
    {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      jobVariable().arraySetString(stamp, u"startdate", 0);
    }
    formatTimeToBuffer(nullptr, stamp, 64);
    {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      jobVariable().arraySetString(stamp, u"starttime", 0);
    }

    // 5-6: the banner; the job's own flag words, mode and limit.
    optionFlags = options.Flags40.load();
    optionFlags2 = options.Flags2.load();
    validationMode = options.validationModeIndex;
    if (targetLimit == 0) targetLimit = static_cast<uint32_t>(options.targetListLimit);
    {
      char16_t time[256], date[256];
      formatTimeToBuffer(nullptr, time, 256);
      formatDateToBuffer(nullptr, date, 256);
      std::u16string line = u"Begin processing at ";
      line += time;
      line += u" on ";
      line += date;
      line += u" with ";
      line += product::kName;
      line += u" v";
      line += product::kVersionText;
      line += u". Verbose messages are ";
      line += verbosityMaximum() ? u"enabled." : u"disabled.";
      addJobMessage(1, line.c_str(), 0x1);
    }

    // 7: user functions and the engine options file of the target list.
    if (!listOptions) {
      userFunctionsActive = false;
    } else {
      userFunctionsActive = !listOptions->functionsFileName.isEmpty() && !documentRun;
      if (!listOptions->engineOptionsFileName.isEmpty()) {
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        jobVeoFileMember().setUnicodeStringValue(listOptions->engineOptionsFileName.view());
      }
    }

    // 8: the target list's file name, plain and escaped.
    if (documentRun || options.currentListFile.isEmpty()) {
      targetListName.setString(u"");
      targetListNameHtml.setString(u"");
    } else {
      getFileNamePart(targetListName, options.currentListFile.c_str(), false);
      targetListNameHtml.htmlEscape(targetListName, nullptr, 0);
    }

    // 9: the report file.
    if (tool == 1 || tool == 7 || tool == 8 || documentRun) {
      const int selector = documentRun ? BatchWizardJobOptions::kGetReportFile
                                       : BatchWizardJobOptions::kGetReportFile | BatchWizardJobOptions::kGetPreferList;
      StrStoreW name = *options.getString(selector, listOptions.get());
      if (reportsEnabled && name.removeSuffixNoCase(u".xml")) name += u".html";
      if (!reportsEnabled || checkReportFile(name)) {
        if (reportsEnabled) {
          // The program's record changes on the GUI thread only.
          const StrStoreW last = name;
          auto record = [last] {
            if (BatchWizardJobOptions* global = appBatchJobOptions()) global->setLastReportFile(last);
          };
          if (window_)
            window_->runOnMainThread(record);
          else
            record();
        }
        setReportFilename(name);
        if (reportsEnabled) removeLeftReportTempFiles();
        if ((optionFlags2.load() & 0x4) && reportsEnabled) deleteOldReportFiles(name, 1);
      }
    }

    // 10: user functions (also after a failed report check).
    if (userFunctionsActive.load()) {
      ErrorStoreW errors;
      const StrStoreW files = listOptions->functionsFileName;
      {
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        interpreter.loadUserFunctions(errors, files, 1);
      }
      if (errors.isSet) {
        std::u16string line = u"Cannot properly initialize the user functions file(s) \"" + files.toU16String() +
                              u"\". Aborting...";
        addJobMessage(1, line.c_str(), 0x2);
        StrStoreW error(u"ERROR: ");
        ErrorStoreW::format(errors, error);
        addJobMessage(1, error.c_str(), 0x2);
        setControlBits(job_control::kAbort | job_control::kNoReports);
        userFunctionsActive = false;
      } else {
        if (verbosityMaximum()) {
          const std::u16string line = u"Successfully loaded the functions file \"" + files.toU16String() + u"\".";
          addJobMessage(3, line.c_str(), 0x1);
        }
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        runEventFunction(u"onFunctionsLoad", -1, nullptr, 0x10);
      }
    }

    // 11: the external style sheet beside the report.
    if (abortRequested()) return;
    jobFlags2.fetch_and(~kStyleSheetInUse);
    if (reportsEnabled && (tool == 1 || tool == 7 || tool == 8)) copyStyleSheet();

    // 12: the footer.
    if (abortRequested()) return;
    loadReportFooter();

    // 13: where the targets come from, and the string lists.
    if (abortRequested()) return;
    uint64_t initialCount = 0;
    if (documentRun) {
      originalTargets = nullptr;
      tool = 1;
      initialCount = documents ? documents->size() : 0;
    } else {
      using O = BatchWizardJobOptions;
      setFilterStrings(1, options.getString(O::kGetListExcludeStrings, listOptions.get())->c_str());
      setFilterStrings(
          2, options.getString(O::kGetCaseInsensitiveStrings | O::kGetPreferList, listOptions.get())->c_str());
      setFilterStrings(3, options.getString(O::kGetListExcludeLinkStrings, listOptions.get())->c_str());
      setFilterStrings(4, options.getString(O::kGetListCheckOnlyLinkStrings, listOptions.get())->c_str());
      setFilterStrings(5, options.getString(O::kGetListProcessOnlyStrings, listOptions.get())->c_str());
      originalTargets = currentBatchTargetList();
      initialCount = originalTargets ? entryCount(originalTargets->targets) : 0;
      tool = options.tool;
      if (tool == 7) optionFlags.fetch_or(0x08 | 0x20);
    }
    {
      const std::u16string line = decimal(initialCount) + u" initial " +
                                  pluralizeWord(u"target", static_cast<int>(initialCount)).toU16String() +
                                  u" to process.";
      addJobMessage(1, line.c_str(), 0x1);
    }

    // 14: the temporary target list.
    if (abortRequested()) return;
    if (verbosityMaximum()) addJobMessage(3, u"Generating a temporary list of targets to process...", 0x1);
    if (documentRun) {
      if (documents) addEditorDocumentsAsTargets(this, *documents);
    } else {
      if (verbosityMaximum())
        addJobMessage(3,
                      u"Adding targets with process set to 'Yes' (active targets) to the temporary list (excluding "
                      u"URLs if not using the validator, targets flagged 'N' if using the validator, and targets "
                      u"matching exclude strings)...",
                      0x1);
      addActiveTargetsToTemporaryList(this, originalTargets);
    }
    if (!verbosityMinimum()) {
      const uint64_t added = temporaryTargets ? entryCount(*temporaryTargets) : 0;
      const std::u16string line = decimal(added) + u" active " +
                                  pluralizeWord(u"target", static_cast<int>(added)).toU16String() +
                                  u" added to the temporary list.";
      addJobMessage(2, line.c_str(), 0x1);
    }

    // 15: the records of the duplicate title and description reports.
    if (abortRequested()) return;
    if (tool == 1 && (optionFlags2.load() & (0x80 | 0x100)) && !titleDescriptionRecords)
      titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>(true);
  } catch (const Exception& e) {
    StrStoreW line(u"2011061700: ");
    line.appendObjectText(e);
    addJobMessage(1, line.c_str(), 0x83);
    throw;
  }
}

namespace {

// The style sheet option names "batchreporttemplate.css" in the data folder unless the user chose
// another; a new installation has no such file yet. The first run that asks for it puts the
// report's own style there, for the user to change, instead of reporting it missing on every run.
void placeDefaultStyleSheet(std::u16string_view source) {
  if (!editorApplication) return;
  const StrStoreW& folder =
      editorApplication->userFolder.length ? editorApplication->userFolder : editorApplication->programFolder;
  if (folder.length == 0) return;
  const std::u16string expected = folder.toU16String() + u"/batchreporttemplate.css";
  if (source != expected) return;
  const std::string path = nativePath(source);
  std::error_code error;
  if (std::filesystem::exists(path, error) || error) return;
  // The default style block without its <style> element lines.
  std::u16string_view style(kDefaultReportStyle);
  const size_t first = style.find(u'\n');
  const size_t end = style.rfind(u"</style>");
  const size_t last = end == std::u16string_view::npos ? end : style.rfind(u'\n', end);
  if (first == std::u16string_view::npos || last == std::u16string_view::npos || last <= first) return;
  const std::optional<std::string> bytes = orvane::platform::utf16ToUtf8(style.substr(first + 1, last - first));
  if (!bytes) return;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // A failure leaves the file missing, which the caller reports as before. The mode is set as
  // given, without the umask: writable by its owner only.
  (void)orvane::platform::writeFileAtomically(path, *bytes, 0644);
}

}  // namespace

void BatchJob::copyStyleSheet() {
  StrStoreW destination = reportBase;
  destination += u".css";
  cssFileName = destination;
  const StrStoreW source =
      *jobOptions->getString(BatchWizardJobOptions::kGetStyleSheetFile | BatchWizardJobOptions::kGetPreferList,
                             listOptions.get());
  const std::string from = nativePath(source.view());
  const std::string to = nativePath(destination.view());
  struct stat fromInfo {}, toInfo {};
  placeDefaultStyleSheet(source.view());
  if (!fileExists(from, &fromInfo)) {
    const std::u16string line = u"External CSS file \"" + source.toU16String() +
                                u"\" cannot be accessed. Does it exist? Falling back to using the internal default "
                                u"CSS instead.";
    addJobMessage(1, line.c_str(), 0x2);
    return;
  }
  // The same file, by name or through another name of it: copying it onto itself would empty it.
  const bool same = from == to || (::stat(to.c_str(), &toInfo) == 0 && toInfo.st_dev == fromInfo.st_dev &&
                                   toInfo.st_ino == fromInfo.st_ino);
  if (same) {
    if (verbosityMaximum()) {
      const std::u16string line = u"Not copying external CSS file \"" + source.toU16String() +
                                  u"\" to itself but still using this external stylesheet.";
      addJobMessage(3, line.c_str(), 0x1);
    }
  } else {
    std::string bytes;
    const bool copied =
        !to.empty() && readWholeFile(from, bytes) && !orvane::platform::writeFileAtomically(to, bytes, 0644);
    if (!copied) {
      const std::u16string line = u"Failed to copy external CSS file \"" + source.toU16String() + u"\" to \"" +
                                  destination.toU16String() +
                                  u"\". Falling back to using the internal default CSS instead.";
      addJobMessage(1, line.c_str(), 0x2);
      return;
    }
    if (verbosityMaximum()) {
      const std::u16string line = u"Successfully copied external CSS file \"" + source.toU16String() + u"\" to \"" +
                                  destination.toU16String() + u"\". Using this external stylesheet.";
      addJobMessage(3, line.c_str(), 0x1);
    }
  }
  getFileNamePart(cssFileName, destination.c_str(), false);
  jobFlags2.fetch_or(kStyleSheetInUse);
}

void BatchJob::openRequestedDocuments() {
  try {
    VariableStore& job = jobVariable();
    if (!job.isArray() || !job.array) return;
    uint32_t index = 0;
    if (!job.array->findKey(&index, u"openineditor", 0)) return;
    VariableStore* member = job.array->elementAt(index);
    if (!member || !member->isArray() || !member->array) return;
    VariableArrayStore& elements = *member->array;
    const uint32_t total = elements.length;
    uint32_t posted = 0;
    for (uint32_t i = 0; i < total; ++i) {
      VariableStore* element = elements.elementAt(i);
      if (!element || element->type != VariableStore::typeString) continue;
      const std::u16string_view text = element->stringView();
      if (text.empty()) continue;
      // One document per command, quoted so that the queue reads it back whole.
      bool control = false;
      for (char16_t c : text) control = control || c < 0x20 || c == 0x7F;
      if (control) {
        std::u16string shown(text);
        for (char16_t& c : shown)
          if (c < 0x20 || c == 0x7F) c = u'?';
        const std::u16string line =
            u"Not opening in editor: the document name \"" + shown + u"\" holds a control character.";
        addJobMessage(1, line.c_str(), 0x1);
        continue;
      }
      const std::u16string command = quoteCommandWord(text);
      if (verbosityMaximum()) {
        ++posted;
        const std::u16string line = u"Opening in editor (#" + decimal(posted) + u" of " + decimal(total) + u"): \"" +
                                    std::u16string(text) + u"\"";
        addJobMessage(3, line.c_str(), 0x1);
      }
      RuntimeState::postCommand(appEngineState(), command.c_str(), 0);
    }
  } catch (const Exception& e) {
    StrStoreW message(u"2018011502: ");
    message.appendObjectText(e);
    throw Exception(message.view());
  }
}
