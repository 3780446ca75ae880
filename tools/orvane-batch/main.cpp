// orvane-batch: runs one Batch Wizard job without a window, over a target-list file or the targets
// given, on the validator engine library; its log lines go to standard output as they are logged
// and Ctrl+C stops it as the window's Stop does (the target in hand ends at its next report row and
// the report is compiled from the targets done). A spell check uses the program's spell checker as the window does. Exit status:
// 0 done (a Ctrl+C while the report is written, once every target was processed, finishes it), 1
// stopped with work left undone, 2 a usage or start-up error, 3 a report file that could not be
// written, 4 a run in which every target failed or that found nothing to process.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/filetypes.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/spellcheck.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/jobthread.h"
#include "batch/targetlistfile.h"
#include "core/errorstorew.h"
#include "platform/spellchecker.h"
#include "platform/utf8text.h"

// The engine library the tool loads when no --engine is given: its build names the one it was built
// beside; built on its own, the library by its installed name, found as the program finds it.
#ifndef ORVANE_ENGINE_LIBRARY
#define ORVANE_ENGINE_LIBRARY "libqelvalidatorV180.so"
#endif

namespace {

using orvane::platform::utf16ToUtf8;
using orvane::platform::utf8ToUtf16;

const char kUsage[] =
    "usage: orvane-batch [options] (--list FILE | TARGET...)\n"
    "Runs one Batch Wizard job and prints its log.\n"
    "  --list FILE          the targets and list options of a target-list file (.lst)\n"
    "  TARGET               a file, a folder (with its subfolders) or an http/https address\n"
    "  --tool N             the tool: 1 Validate (default), 7 Link check, 8 Spell check, others as\n"
    "                       the Batch Wizard numbers them\n"
    "  --report PATH        the report file (default: batchreport.html in the data folder)\n"
    "  --follow DEPTH       follow the links of the given targets to this depth (-1: no limit)\n"
    "  --link-check on|off  check the links of the targets (default: the options')\n"
    "  --multiple-pages on|off  a multiple page report, or the whole report as one file (default: on)\n"
    "  --max-requests N     the most HTTP requests at a time (MaxConcurrentHTTPRequests)\n"
    "  --target-limit N     the most targets of the job\n"
    "  --download-timeout S seconds before a download that has not ended is given up\n"
    "  --verbosity minimum|moderate|maximum\n"
    "  --stop-after N       stop as Ctrl+C does once N targets were checked\n"
    "  --engine PATH        the validator engine library (default: the build's)\n"
    "Exit status: 0 done (also after a Ctrl+C that came while the report was written, once every\n"
    "target was processed: the report is finished whole), 1 stopped before every target was\n"
    "processed or every link checked, 2 a usage or start-up error (a report folder that is missing\n"
    "or cannot be written, a target too long to use), 3 a report file could not be written,\n"
    "4 every target failed, or there was nothing to process.\n";

// How often the log lines a job has not handed over yet are printed.
constexpr int kLogPrintMs = 200;

// The job options' first flag word: the report spread over numbered pages, or one file.
constexpr uint32_t kMultiplePageReport = 0x10;

std::u16string wide(const std::string& text) { return utf8ToUtf16(text); }
std::string narrow(std::u16string_view text) { return utf16ToUtf8(text).value_or(std::string()); }

std::atomic<uint32_t>* gControl = nullptr;

void onInterrupt(int) {
  // Stop: the abort request, the pause let go. A second Ctrl+C ends the program at once.
  if (gControl) {
    gControl->fetch_or(job_control::kAbort);
    gControl->fetch_and(~job_control::kPaused);
  }
  std::signal(SIGINT, SIG_DFL);
}

// The window of a console run: the log on standard output, boxes on standard error.
class ConsoleJobWindow final : public BatchJobWindow, public MessageBoxPresenter {
 public:
  std::atomic<uint32_t>& controlWord() override { return control_; }
  void setCurrentJob(BatchJob* job) override { job_ = job; }
  BatchJob* currentJob() const override { return job_; }
  // There is no window thread: the job's requests run in turn on the thread that asks.
  void runOnMainThread(const std::function<void()>& work) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    work();
  }
  void updateFromJob(BatchJob& job) override {
    job.takePendingLines([&job](const StrStoreW& text, uint32_t flags) {
      if (flags & 0x04) return;  // the abort notice's own record; its text is logged with it
      // Errors and important lines go to the job's list too, as the window's log does: the
      // Important Messages report and the end-of-run count are made from it.
      job.collectImportantLine(text, flags);
      std::string line = narrow(text.view());
      if (flags & 0x800) line = "User: " + line;
      std::fprintf(stdout, "%s\n", line.c_str());
    });
    std::fflush(stdout);
  }
  void returnResultsToEditor(BatchJob&) override {
    // A console run is never a run over editor documents.
  }
  bool editTargetProperties(BatchTarget&) override { return false; }
  // The console shows no target list.
  void sortTargetList() override {}
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return nullptr; }

  // Prints the lines the job has logged so far, as the window's idle refresh shows them: the job
  // hands its lines over itself only in batches, so a pass whose targets log little would stay
  // silent until the end. Skipped while the job holds its status lock (it then hands them over
  // itself, taking this window's lock the other way round).
  void printPendingLines() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (!job_) return;
    std::unique_lock<std::recursive_timed_mutex> status(job_->statusLock, std::try_to_lock);
    if (status.owns_lock() && job_->pendingLineCount.load() > 0) updateFromJob(*job_);
  }

  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned, const char16_t*,
              MessageBoxRequest*) override {
    std::fprintf(stderr, "%s: %s\n", narrow(caption ? caption : u"").c_str(), narrow(content ? content : u"").c_str());
    return mb::kIdOk;
  }

 private:
  std::atomic<uint32_t> control_{0};
  BatchJob* job_ = nullptr;
  std::recursive_mutex lock_;
};

struct Options {
  std::string list;
  std::vector<std::string> targets;
  int tool = 1;
  std::string report;
  int follow = -2;  // -2: not asked
  int linkCheck = -1;
  int multiplePages = -1;
  int maxRequests = -1;
  int targetLimit = -1;
  int downloadTimeout = -1;
  int verbosity = -1;
  long stopAfter = -1;
  std::string engine;
};

bool parseNumber(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end || errno || value < low || value > high) return false;
  out = value;
  return true;
}

// 0 parsed; 2 a usage error (written to standard error); 3 help asked for.
int parse(int argc, char** argv, Options& o) {
  auto fail = [](const std::string& why) {
    std::fprintf(stderr, "orvane-batch: %s\n%s", why.c_str(), kUsage);
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") return 3;
    if (arg.rfind("--", 0) != 0) {
      o.targets.push_back(arg);
      continue;
    }
    if (i + 1 >= argc) return fail("missing value after " + arg);
    const std::string value = argv[++i];
    long n = 0;
    if (arg == "--list") {
      o.list = value;
    } else if (arg == "--report") {
      o.report = value;
    } else if (arg == "--engine") {
      o.engine = value;
    } else if (arg == "--tool") {
      if (!parseNumber(value, 1, 11, n)) return fail("the tool is a number from 1 to 11");
      o.tool = int(n);
    } else if (arg == "--follow") {
      if (!parseNumber(value, -1, 1000, n)) return fail("the depth is a number from -1 to 1000");
      o.follow = int(n);
    } else if (arg == "--link-check") {
      if (value != "on" && value != "off") return fail("--link-check takes on or off");
      o.linkCheck = value == "on";
    } else if (arg == "--multiple-pages") {
      if (value != "on" && value != "off") return fail("--multiple-pages takes on or off");
      o.multiplePages = value == "on";
    } else if (arg == "--max-requests") {
      if (!parseNumber(value, 1, 100, n)) return fail("the requests at a time are a number from 1 to 100");
      o.maxRequests = int(n);
    } else if (arg == "--target-limit") {
      if (!parseNumber(value, 1, 1000000, n)) return fail("the target limit is a number from 1 to 1000000");
      o.targetLimit = int(n);
    } else if (arg == "--download-timeout") {
      if (!parseNumber(value, 1, 86400, n)) return fail("the download time-out is a number of seconds from 1 to 86400");
      o.downloadTimeout = int(n);
    } else if (arg == "--verbosity") {
      if (value == "minimum") o.verbosity = BatchWizardJobOptions::kVerbosityMinimum;
      else if (value == "moderate") o.verbosity = BatchWizardJobOptions::kVerbosityModerate;
      else if (value == "maximum") o.verbosity = BatchWizardJobOptions::kVerbosityMaximum;
      else return fail("--verbosity takes minimum, moderate or maximum");
    } else if (arg == "--stop-after") {
      if (!parseNumber(value, 0, 100000000, n)) return fail("--stop-after takes a number of targets");
      o.stopAfter = n;
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (o.list.empty() == o.targets.empty()) return fail("give either --list FILE or targets");
  return 0;
}

// Loads the engine library at path and hands it the program's callbacks; false with a line on
// standard error.
bool loadEngine(RuntimeState* state, const std::string& path) {
  const std::string absolute = std::filesystem::absolute(path).string();
  void* module = openEngineLibrary(absolute);
  if (!module) {
    std::fprintf(stderr, "orvane-batch: cannot load the engine library \"%s\"\n", absolute.c_str());
    return false;
  }
  state->engineModule = module;
  if (bindEngineEntryPoints(module) < 0 || RuntimeState::announceEditorToEngine(state, nullptr) != 0) {
    std::fprintf(stderr, "orvane-batch: the engine library \"%s\" cannot be used\n", absolute.c_str());
    return false;
  }
  return true;
}

// Why the report file's folder cannot take the report (empty: it can): it must exist, be a
// folder, and be one this user may write in.
std::string reportFolderProblem(const std::string& report) {
  if (report.empty()) return {};
  const std::filesystem::path folder = std::filesystem::absolute(report).parent_path();
  std::error_code error;
  if (!std::filesystem::exists(folder, error))
    return "the report folder \"" + folder.string() + "\" does not exist";
  if (!std::filesystem::is_directory(folder, error))
    return "the report folder \"" + folder.string() + "\" is not a folder";
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "the report folder \"" + folder.string() + "\" cannot be written to";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  const int parsed = parse(argc, argv, o);
  if (parsed == 3) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (parsed) return parsed;
  if (o.engine.empty()) o.engine = ORVANE_ENGINE_LIBRARY;

  AppFactories factories;
  addSettingsFactories(factories);
  EditorApplication application(&editorApplication, factories);
  RuntimeState* state = application.engineState;
  if (!state || !loadEngine(state, o.engine)) return 2;
  addBuiltInFileTypes(state->fileTypes);

  ConsoleJobWindow window;
  setMessageBoxPresenter(&window);
  BatchWizardJobOptions& options = *appBatchJobOptions();
  options.tool = o.tool;
  // A run reads no stored settings, so its report file and style sheet start as the program's
  // settings load leaves them for a new installation: in the data folder.
  const StrStoreW& dataFolder = application.userFolder.length ? application.userFolder : application.programFolder;
  if (dataFolder.length) {
    const std::u16string folder(dataFolder.view());
    std::error_code ignored;  // a folder that cannot be made is named by the report's own message
    std::filesystem::create_directories(narrow(folder), ignored);
    if (options.getString(BatchWizardJobOptions::kGetReportFile)->length == 0)
      options.setString((folder + u"/batchreport.html").c_str(), BatchWizardJobOptions::kSetReportFile);
    if (options.getString(BatchWizardJobOptions::kGetStyleSheetFile)->length == 0)
      options.setString((folder + u"/batchreporttemplate.css").c_str(), BatchWizardJobOptions::kSetStyleSheetFile);
  }
  if (o.verbosity > 0) options.setVerbosity(o.verbosity);
  if (o.maxRequests > 0) options.maxConcurrentHttpRequests = o.maxRequests;
  if (o.targetLimit > 0) options.targetListLimit = o.targetLimit;
  if (o.downloadTimeout > 0) options.urlDownloadTimeout = o.downloadTimeout;
  if (o.linkCheck >= 0) {
    if (o.linkCheck)
      options.Flags40.fetch_or(0x20);
    else
      options.Flags40.fetch_and(~0x20u);
  }

  if (o.multiplePages >= 0) {
    if (o.multiplePages)
      options.Flags40.fetch_or(kMultiplePageReport);
    else
      options.Flags40.fetch_and(~kMultiplePageReport);
  }

  BatchWizardTargetList* list = ensureBatchTargetList();
  if (!o.list.empty()) {
    ErrorStoreW error;
    const int loaded = list->loadTargetListFile(StrStoreW(wide(o.list)), nullptr, &error);
    if (loaded != 0) {
      std::fprintf(stderr, "orvane-batch: %s\n", narrow(target_list_load::failureSentence(loaded, wide(o.list))).c_str());
      // The reader's own account, when it has one (the line and what it found there).
      if (error.isSet) {
        StrStoreW why(0, size_t(0));
        ErrorStoreW::format(error, why);
        std::fprintf(stderr, "orvane-batch: %s\n", narrow(why.view()).c_str());
      }
      return 2;
    }
    for (const std::u16string& refused : list->refusedEntries)
      std::fprintf(stderr, "orvane-batch: %s\n", narrow(refused).c_str());
    options.currentListFile.setString(wide(o.list).c_str());
    // --follow reaches the list's targets too; a "Limit to" the list sets is kept.
    if (o.follow != -2)
      for (uint32_t i = 0; i < list->targets.inarray; ++i)
        if (BatchTarget* target = list->targets.items[i]) {
          target->applyDefaultFollowSettings(BatchTarget::kFollowLinks, true, 1);
          target->depthLimit = o.follow;
        }
  } else {
    if (!currentTargetListOptions) setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
    for (const std::string& text : o.targets) {
      const bool url = text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
      const unsigned how = (url ? BatchJob::kAddUrl
                                : BatchJob::kAddFileOrFolder) |
                           BatchJob::kAddNoRow | BatchJob::kAddReturnTarget;
      const std::u16string target = url ? wide(text) : wide(std::filesystem::absolute(text).string());
      auto* made = reinterpret_cast<BatchTarget*>(
          BatchJob::addTargetChecked(nullptr, list, target.c_str(), how));
      if (!made) {
        std::fprintf(stderr, "orvane-batch: the target \"%s\" cannot be added (a duplicate, or nothing there)\n",
                     text.c_str());
        continue;
      }
      // A folder is walked with its subfolders: the file-or-folder kind carries no subfolder flag
      // of its own, so the target is given it once it is known to be a folder.
      if ((made->flags & BatchTarget::kKindMask) == BatchTarget::kFolder)
        made->flags |= BatchTarget::kIncludeSubfolders;
      if (o.follow != -2) {
        // As the window gives a new target: follow links, limited to the target's own base
        // address, so a crawl never wanders off to other servers.
        made->applyDefaultFollowSettings(BatchTarget::kFollowLinks, true, 1);
        made->depthLimit = o.follow;
      }
    }
  }
  if (!o.report.empty())
    options.setString(wide(std::filesystem::absolute(o.report).string()).c_str(),
                      BatchWizardJobOptions::kSetReportFile | BatchWizardJobOptions::kSetListReportFile);

  // Targets the job could not use are refused now, before anything runs.
  for (uint32_t i = 0; i < list->targets.inarray; ++i) {
    const BatchTarget* target = list->targets.items[i];
    if (!target) continue;
    const std::u16string why = target->textTooLongReason();
    if (why.empty()) continue;
    std::fprintf(stderr, "orvane-batch: %s\n", narrow(why).c_str());
    return 2;
  }
  // A report folder that is missing or cannot be written is a start-up error too.
  if (o.tool == 1 || o.tool == 7 || o.tool == 8) {
    const StrStoreW* name = options.getString(
        BatchWizardJobOptions::kGetReportFile | BatchWizardJobOptions::kGetPreferList, currentTargetListOptions);
    const std::string report = name ? narrow(name->view()) : std::string();
    if (const std::string why = reportFolderProblem(report); !why.empty()) {
      std::fprintf(stderr, "orvane-batch: %s\n", why.c_str());
      return 2;
    }
  }

  // A spell check asks the engine's spell callback, which answers through the program's checker:
  // the one the window registers, over the same dictionaries and stored configuration.
  std::unique_ptr<orvane::platform::SpellChecker> speller;
  if (o.tool == 8) {
    speller = std::make_unique<orvane::platform::SpellChecker>();
    speller->setConfiguration(programSpellConfiguration(narrow(application.userFolder.view()),
                                                        narrow(application.programFolder.view())));
    speller->setup();
    registerSpellChecker(speller.get());
  }

  gControl = &window.controlWord();
  std::signal(SIGINT, onInterrupt);
  BatchJobThread thread(window, 0);
  if (o.stopAfter >= 0) {
    const uint32_t after = static_cast<uint32_t>(o.stopAfter);
    thread.prepareJob = [after](BatchJob& job) {
      // Looked at whenever the job thread lets its downloads run, before each target of a pass
      // among them; the request then reaches the job as Ctrl+C's does.
      job.messagePump = [&job, after] {
        if (job.validatedTargetCount.load() >= after) {
          job.setControlBits(job_control::kAbort);
          job.clearControlBits(job_control::kPaused);
        }
        job.pumpJobThread();
      };
    };
  }
  thread.start();
  while (!thread.finished()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(kLogPrintMs));
    window.printPendingLines();
  }
  thread.join();
  if (speller) registerSpellChecker(nullptr);
  setMessageBoxPresenter(nullptr);
  // A Ctrl+C that came once every target was processed (while the report was written) leaves a
  // complete run and its whole report.
  if (thread.stoppedBeforeEnd()) return 1;
  // The report the run was for is not all there.
  if (!thread.reportWriteFailures().empty()) return 3;
  if (thread.everyTargetFailed()) return 4;
  return 0;
}
