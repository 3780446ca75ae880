// The end of a run's merge into the window's list and the auto-deselect, on a window whose GUI
// thread is a thread of its own: results climb the parent chains (a folder's files, a followed
// page under a URL), a target the run refused ends with no result, one not to process keeps its
// old results; clean targets are set to process 'No', one without a result is not. The whole last
// phase by tool, stop, option and link-check switch, with the total time of an injected clock.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <thread>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using T = BatchTarget;

// A window whose main thread is a worker: the job's work must reach the list there only.
class ThreadWindow : public BatchJobWindow {
 public:
  std::atomic<uint32_t>& controlWord() override { return control; }
  void setCurrentJob(BatchJob*) override {}
  BatchJob* currentJob() const override { return nullptr; }
  void runOnMainThread(const std::function<void()>& work) override {
    std::exception_ptr failure;
    std::thread gui([&] {
      guiThread = std::this_thread::get_id();
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
    });
    gui.join();
    ++runs;
    if (failure) std::rethrow_exception(failure);
  }
  void updateFromJob(BatchJob&) override {}
  void returnResultsToEditor(BatchJob&) override {}
  bool editTargetProperties(T&) override { return false; }
  void sortTargetList() override { ++sorts; }
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return nullptr; }
  std::atomic<uint32_t> control{0};
  std::thread::id guiThread;
  int runs = 0;
  int sorts = 0;
};

T* target(BatchTargetOwner* owner, uint32_t kind, const char* text, T* parent, int errors, int warnings) {
  auto* t = new T(owner);
  t->text.setString(QString::fromUtf8(text).toStdU16String().c_str());
  t->flags = kind | T::kProcess;
  t->rootTarget = parent;
  t->errors = errors;
  t->warnings = warnings;
  return t;
}

class EndOfRun : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    appBatchJobOptions()->setVerbosity(2);
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  ThreadWindow window;
};

TEST_F(EndOfRun, ResultsClimbTheParentChainsIntoTheWindowsList) {
  BatchJob job(&window);
  BatchWizardTargetList list;
  T* folder = target(nullptr, T::kFolder, "/site", nullptr, 7, 7);
  T* url = target(nullptr, T::kUrl, "http://site.test/", nullptr, 9, 9);
  T* refused = target(nullptr, T::kFile, "/refused.html", nullptr, 2, 2);
  T* notToProcess = target(nullptr, T::kFile, "/old.html", nullptr, 5, 6);
  notToProcess->flags &= ~T::kProcess;
  for (T* t : {folder, url, refused, notToProcess}) list.targets.add(t);

  BatchTargetArray& work = *job.temporaryTargets;
  T* folderCopy = target(&job, T::kFolder, "/site", folder, -1, -1);
  T* urlCopy = target(&job, T::kUrl, "http://site.test/", url, 0, 1);
  work.add(folderCopy);
  work.add(urlCopy);
  // The files found in the folder, listed before it, and a page followed from the URL.
  int errors[] = {2, 0, 1};
  for (int k = 0; k < 3; ++k)
    work.add(target(&job, T::kFile, ("/site/" + std::to_string(k) + ".html").c_str(), folderCopy, errors[k], 0));
  T* page = target(&job, T::kUrl, "http://site.test/page", urlCopy, 0, 4);
  page->badLinks = 2;
  work.add(page);

  job.updateArrayFromArray(job.temporaryTargets.get(), &list);
  EXPECT_EQ(window.runs, 1);
  EXPECT_EQ(folder->errors, 3);
  EXPECT_EQ(folder->warnings, 0);
  EXPECT_EQ(url->errors, 0);
  EXPECT_EQ(url->warnings, 5);
  EXPECT_EQ(url->badLinks, 2);
  EXPECT_EQ(refused->errors, -1);  // the run gave it nothing
  EXPECT_EQ(notToProcess->errors, 5);
  EXPECT_EQ(notToProcess->warnings, 6);
  EXPECT_EQ(list.targets.inarray, 4u);  // the files are not in the window's list

  // Missing lists are internal errors, logged and raised.
  EXPECT_THROW(job.updateArrayFromArray(nullptr, &list), Exception);
  std::vector<std::string> lines;
  {
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t) {
      lines.push_back(QString::fromStdU16String(std::u16string(text.view())).toStdString());
    });
  }
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            "2011120600 in updateArrayFromArray(): Exception: BatchWizTargetClass::updateArrayFromArray(): src or dest "
            "is NULL");
}

TEST_F(EndOfRun, CleanTargetsAreSetToProcessNo) {
  BatchJob job(&window);
  BatchWizardTargetList list;
  list.saved = true;
  T* clean = target(nullptr, T::kFile, "/clean.html", nullptr, 0, 0);
  T* misspelled = target(nullptr, T::kFile, "/misspelled.html", nullptr, 0, 0);
  misspelled->misspellings = 3;
  T* warned = target(nullptr, T::kFile, "/warned.html", nullptr, 0, 1);
  T* badLinks = target(nullptr, T::kFile, "/links.html", nullptr, 0, 0);
  badLinks->badLinks = 1;
  T* noResult = target(nullptr, T::kFile, "/none.html", nullptr, -1, -1);
  for (T* t : {clean, misspelled, warned, badLinks, noResult}) list.targets.add(t);
  job.originalTargets = &list;
  appBatchJobOptions()->sortWord = 4;
  job.setProcessFlag();
  EXPECT_EQ(clean->flags & T::kProcess, 0u);
  EXPECT_EQ(misspelled->flags & T::kProcess, 0u);
  EXPECT_NE(warned->flags & T::kProcess, 0u);
  EXPECT_NE(badLinks->flags & T::kProcess, 0u);
  EXPECT_NE(noResult->flags & T::kProcess, 0u);
  EXPECT_FALSE(list.saved);
  EXPECT_EQ(window.sorts, 1);
  EXPECT_EQ(window.runs, 1);
}

uint64_t gNow = 0;
uint64_t fakeNow() { return gNow; }

TEST_F(EndOfRun, TheLastPhaseByCase) {
  // The window's list: a folder whose three files had 2, 0 and 1 errors, a URL whose followed page
  // had 4 warnings over its own 1, and a target the run refused; all to process, with old results.
  enum Link { kUndefined, kString0, kString1, kFloat1 };
  struct Case {
    const char* name;
    int tool;
    uint32_t control;  // the control word on entry
    uint32_t startFlags;
    bool autoDeselect;
    Link linkcheck;
    bool reports, merged, deselected, flagCall;
    bool everyTargetDone;  // the Stop came once every target was processed (while the report is written)
  } cases[] = {
      {"Validate", 1, 0, 0, false, kUndefined, true, true, false, false, true},
      {"Validate, auto-deselect", 1, 0, 0, true, kString0, true, true, true, false, true},
      {"Link check, auto-deselect", 7, 0, 0, true, kString1, true, true, false, true, true},
      {"Stop", 1, job_control::kAbort, 0, true, kFloat1, true, false, false, true, false},
      {"Stop, no reports", 1, job_control::kAbort | job_control::kNoReports, 0, false, kUndefined, false, false, false,
       false, false},
      // A complete run: the report finished, the results merged, no abort line.
      {"Stop after every target was processed", 1, job_control::kAbort, 0, true, kFloat1, true, true, true, true,
       true},
      {"Uppercase", 2, 0, 0, true, kUndefined, false, false, false, false, true},
      {"editor documents", 2, 0, BatchJob::kDocumentRun, false, kUndefined, true, false, false, false, true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchWizardTargetList list;
    T* folder = target(nullptr, T::kFolder, "/site", nullptr, 7, 7);
    T* url = target(nullptr, T::kUrl, "http://site.test/", nullptr, 9, 9);
    T* refused = target(nullptr, T::kFile, "/refused.html", nullptr, 5, 5);
    T* clean = target(nullptr, T::kFile, "/clean.html", nullptr, 3, 3);
    for (T* t : {folder, url, refused, clean}) list.targets.add(t);

    BatchJob job(&window);
    job.tool = c.tool;
    job.originalTargets = &list;
    job.setReportFilename(StrStoreW(QString::fromStdString((dir / "site.html").string()).toStdU16String().c_str()));
    job.controlWord->store(c.control);
    job.everyTargetDone = c.everyTargetDone;
    appBatchJobOptions()->Flags40 = c.autoDeselect ? 0x20000u : 0u;
    appBatchJobOptions()->sortWord = 4;
    BatchTargetArray& work = *job.temporaryTargets;
    T* folderCopy = target(&job, T::kFolder, "/site", folder, -1, -1);
    T* urlCopy = target(&job, T::kUrl, "http://site.test/", url, 0, 1);
    T* cleanCopy = target(&job, T::kFile, "/clean.html", clean, 0, 0);
    for (T* t : {folderCopy, urlCopy, cleanCopy}) work.add(t);
    int errors[] = {2, 0, 1};
    for (int k = 0; k < 3; ++k)
      work.add(target(&job, T::kFile, ("/site/" + std::to_string(k) + ".html").c_str(), folderCopy, errors[k], 0));
    work.add(target(&job, T::kUrl, "http://site.test/page", urlCopy, 0, 4));
    {
      std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
      VariableStore* member = job.jobLinkCheckMember();
      if (c.linkcheck == kString0) member->setUnicodeStringValue(u"0");
      if (c.linkcheck == kString1) member->setUnicodeStringValue(u"1");
      if (c.linkcheck == kFloat1) member->setFloat(1.0);
    }
    // A run of 2 hours, 3 minutes and 4.5 seconds.
    job.startTick = 1000;
    gNow = 1000 + 7384500;
    job.tickSource = fakeNow;
    window.runs = window.sorts = 0;
    engine.clearCalls();
    job.finishProcessing(c.startFlags);

    std::vector<std::string> lines;
    {
      std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
      job.takePendingLines([&](const StrStoreW& text, uint32_t) {
        lines.push_back(QString::fromStdU16String(std::u16string(text.view())).toStdString());
      });
    }
    auto logged = [&](const std::string& part) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(logged("Creating report"), c.reports) << ::testing::PrintToString(lines);
    EXPECT_TRUE(logged("Total processing time was 2 hours, 3 minutes, 4.50 seconds.")) << ::testing::PrintToString(lines);
    EXPECT_TRUE(logged("End processing at "));
    const bool stopped = (c.control & job_control::kAbort) && !c.everyTargetDone;
    EXPECT_EQ(job.stoppedBeforeEnd(), stopped);
    EXPECT_EQ(logged("*** Processing aborted"), stopped);
    EXPECT_EQ(logged("The stop came after every target was processed: the report was finished and is complete."),
              (c.control & job_control::kAbort) && c.everyTargetDone)
        << ::testing::PrintToString(lines);
    EXPECT_EQ((job.control() & job_control::kResultsMerged) != 0, c.merged);
    if (c.merged) {
      EXPECT_EQ(folder->errors, 3);
      EXPECT_EQ(url->warnings, 5);
      EXPECT_EQ(refused->errors, -1);
    } else {
      EXPECT_EQ(folder->errors, 7);  // the list keeps its earlier results
      EXPECT_EQ(refused->errors, 5);
    }
    EXPECT_EQ((clean->flags & T::kProcess) == 0, c.deselected);
    EXPECT_EQ(window.sorts, c.deselected ? 1 : 0);
    EXPECT_EQ(!engine.callsOf("QELSetFlag(5, 1041, 1, 0)").empty(), c.flagCall);
  }
  appBatchJobOptions()->Flags40 = 0;
}

}  // namespace
}  // namespace orvane::test
