// The batch job object: what construction leaves (_JOB, the event cache, the source context, the
// interpreter's options), what destruction frees and the window's current job, the message log
// and its hand-over to a window thread, the recap, the user-function events through the real
// interpreter, the pause, the request timer, and many threads logging and firing at once.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "batch/linkoptions.h"
#include "script/programstore.h"
#include "script/symboltable.h"
#include "script/variablearraystore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

// A Batch Wizard window whose "GUI thread" is a thread of its own: runOnMainThread posts the work
// there and waits for it, or runs it at once when called there.
class FakeJobWindow : public BatchJobWindow {
 public:
  FakeJobWindow() : gui_([this] { loop(); }) {}
  ~FakeJobWindow() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    gui_.join();
  }
  std::atomic<uint32_t>& controlWord() override { return control; }
  void setCurrentJob(BatchJob* job) override {
    EXPECT_EQ(std::this_thread::get_id(), gui_.get_id());
    current = job;
    ++currentJobChanges;
  }
  BatchJob* currentJob() const override { return current; }
  void runOnMainThread(const std::function<void()>& work) override {
    if (std::this_thread::get_id() == gui_.get_id()) return work();
    bool done = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back([&] {
        work();
        std::lock_guard<std::mutex> inner(lock_);
        done = true;
        wake_.notify_all();
      });
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> hold(lock_);
    wake_.wait(hold, [&] { return done; });
  }
  void updateFromJob(BatchJob& job) override {
    EXPECT_EQ(std::this_thread::get_id(), gui_.get_id());
    ++handOvers;
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      shown.push_back(narrow(text.view()));
      job.collectImportantLine(text, flags);
    });
  }
  void returnResultsToEditor(BatchJob&) override { ADD_FAILURE() << "not asked here"; }
  bool editTargetProperties(BatchTarget&) override { return false; }
  void sortTargetList() override {}
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return nullptr; }
  // Runs work on the GUI thread (as the window's own code would).
  void onGui(const std::function<void()>& work) { runOnMainThread(work); }

  std::atomic<uint32_t> control{0};
  BatchJob* current = nullptr;
  int currentJobChanges = 0;
  int handOvers = 0;  // GUI thread only
  std::vector<std::string> shown;  // GUI thread only

 private:
  void loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return stop_ || !queue_.empty(); });
      if (queue_.empty()) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      hold.unlock();
      work();
      hold.lock();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stop_ = false;
  std::thread gui_;
};

class BatchJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
  }
  BatchWizardJobOptions& options() { return *appBatchJobOptions(); }
  void setVerbosity(int level) { options().setVerbosity(level); }
  // Loads user functions into the job, as the job start does.
  void load(BatchJob& job, const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(program->errors && program->errors->isSet);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
  }
  static std::vector<std::string> lines(BatchJob& job) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(BatchJobTest, ConstructionLeavesJobVariableCacheAndOptions) {
  engine.answer("QELGetFlag", 1039, 1);
  struct Case {
    int32_t spread, context;
  } cases[] = {{0, 150}, {1, 1}, {5000, 5000}, {5001, 150}};
  for (const Case& c : cases) {
    options().reportSourceSpread = c.spread;
    BatchJob job(nullptr);
    EXPECT_EQ(job.sourceContextChars, c.context) << c.spread;
  }
  options().tool = 7;
  BatchJob job(nullptr);
  EXPECT_EQ(job.tool, 7);
  EXPECT_EQ(job.interpreter.options, 1u);  // destructive built-ins allowed by the engine
  EXPECT_FALSE(engine.callsOf("QELGetFlag(5, 1039").empty());
  for (auto& slot : job.eventFunctionIndex) EXPECT_EQ(slot.load(), -2);
  EXPECT_EQ(job.engineHandle.load(), -1);
  EXPECT_EQ(job.downloadByteLimit.load(), 1000000u);
  EXPECT_FALSE(job.userFunctionsActive.load());

  // _JOB: report (filenames undefined, filenameext ""), linkcheck, veofile, in this order.
  SymbolEntry* entry = job.interpreter.globals.findValue(u"_JOB", 4);
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->value.isArray());
  VariableArrayStore& members = *entry->value.array;
  ASSERT_EQ(members.keyCount(), 3u);
  EXPECT_EQ(narrow(members.keyAt(0)->name.view()), "report");
  EXPECT_EQ(narrow(members.keyAt(1)->name.view()), "linkcheck");
  EXPECT_EQ(narrow(members.keyAt(2)->name.view()), "veofile");
  VariableStore& report = job.jobReportMember();
  ASSERT_TRUE(report.isArray());
  EXPECT_EQ(job.jobReportFileNames().type, VariableStore::typeUndefined);
  EXPECT_EQ(job.reportFileNameExt().length, 0u);
  EXPECT_EQ(job.jobLinkCheckMember()->type, VariableStore::typeUndefined);
  EXPECT_EQ(job.jobVeoFileMember().type, VariableStore::typeUndefined);
  EXPECT_EQ(job.linkCheckSwitch(), 0);
}

TEST_F(BatchJobTest, TheLinkCheckSwitchReadsEveryKindOfValue) {
  BatchJob job(nullptr);
  struct Case {
    VariableStore value;
    int32_t expected;
  } cases[] = {
      {VariableStore::fromString(u"  12abc"), 12},     {VariableStore::fromString(u"-3"), -3},
      {VariableStore::fromString(u"word"), 0},         {VariableStore::fromString(u"99999999999"), 2147483647},
      {VariableStore::fromString(u"-99999999999"), -2147483647 - 1},
      {VariableStore::fromDouble(0.9), 0},             {VariableStore::fromDouble(-2.7), -2},
      {VariableStore::fromDouble(1e12), 2147483647},   {VariableStore::fromInt(4), 4},
      {VariableStore(), 0},
  };
  for (Case& c : cases) {
    *job.jobLinkCheckMember() = c.value;
    EXPECT_EQ(job.linkCheckSwitch(), c.expected);
  }
}

// A target that notes its destruction.
class CountedTarget : public BatchTarget {
 public:
  explicit CountedTarget(int* count) : BatchTarget(nullptr), count_(count) {}
  ~CountedTarget() override { ++*count_; }

 private:
  int* count_;
};

TEST_F(BatchJobTest, DestructionFreesTheJobsTargetsAndHandleAndClearsOnlyItsOwnCurrentJob) {
  FakeJobWindow window;
  int destroyed = 0;
  {
    auto job = std::make_unique<BatchJob>(&window);
    for (int i = 0; i < 3; ++i) job->pendingTargets->add(new CountedTarget(&destroyed));
    for (int i = 0; i < 4; ++i) {
      auto* t = new CountedTarget(&destroyed);
      job->temporaryTargets->add(t);
      job->workQueue.add(t);  // the queue points into the temporary list
    }
    job->masterLinkLists = std::make_unique<MasterLinkLists>();
    job->messageEntries = std::make_unique<ByMessageEntryList>();
    job->messageEntries->entries.add(new ByMessageEntry);
    job->titleDescriptionRecords = std::make_unique<PointerArrayManagerT<PageTextRecord>>();
    auto* record = new PageTextRecord;
    record->title = std::make_unique<StrStoreW>(u"Home");
    job->titleDescriptionRecords->add(record);
    job->credentials = std::make_unique<PointerArrayManagerT<LinkCredentialEntry>>();
    job->credentials->add(new LinkCredentialEntry);
    job->engineHandle = 8;
    job->attachToWindow();
    EXPECT_EQ(window.current, job.get());
    engine.clearCalls();
    job.reset();
  }
  EXPECT_EQ(destroyed, 7);  // each once: the queue owns none
  EXPECT_EQ(engine.callsOf("QELFreeHandle"), std::vector<std::string>{"QELFreeHandle(8, 0)"});
  EXPECT_EQ(window.current, nullptr);
  EXPECT_EQ(window.currentJobChanges, 2);

  // The window names another job, or none: left as it is; no handle, no free.
  BatchJob other(&window);
  {
    BatchJob job(&window);
    window.onGui([&] { window.setCurrentJob(&other); });
    engine.clearCalls();
  }
  EXPECT_EQ(window.current, &other);
  EXPECT_TRUE(engine.callsOf("QELFreeHandle").empty());
  window.onGui([&] { window.setCurrentJob(nullptr); });
}

TEST_F(BatchJobTest, LogLevelsFollowTheVerbosityLiveAndFlagsAct) {
  BatchJob job(nullptr);
  struct Case {
    int verbosity;
    std::vector<int> shownLevels;
  } cases[] = {{1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}};
  for (const Case& c : cases) {
    setVerbosity(c.verbosity);  // changed while the job lives: read live
    for (int level = 0; level <= 4; ++level)
      job.addJobMessage(level, (u"level " + std::u16string(1, char16_t(u'0' + level))).c_str(), 1);
    std::vector<std::string> expected;
    for (int level : c.shownLevels) expected.push_back("1 level " + std::to_string(level));
    EXPECT_EQ(lines(job), expected) << c.verbosity;
    for (int level = 0; level <= 4; ++level) EXPECT_EQ(job.isJobMessageLevelShown(level), std::find(c.shownLevels.begin(), c.shownLevels.end(), level) != c.shownLevels.end());
  }
  setVerbosity(2);
  job.addJobMessage(1, u"dropped", 0x20);
  job.addJobMessage(1, nullptr, 1);
  job.addJobMessage(1, u"Checking: 10% complete", 0x08);
  job.addJobMessage(1, u"Checking: 20% COMPLETE", 0x08);  // replaces the one before
  job.addJobMessage(1, u"a line", 1);
  job.addJobMessage(1, u"Checking: 30% complete", 0x08);  // its predecessor is no progress line
  job.addJobMessage(1, u"Done", 0x08);
  job.addJobMessage(1, u"Done again", 0x08);  // "Done" has no "% complete"
  job.addJobMessage(1, u"ignored", 0x04);
  job.addJobMessage(3, u"also ignored", 0x04);  // the abort line once only
  job.addJobMessage(1, u"after", 1);
  job.reportUserFunctionError(nullptr, nullptr);
  ErrorStoreW error;
  error.setError(7, u"bad");
  job.reportUserFunctionError(u"onTest", &error);
  EXPECT_EQ(lines(job), (std::vector<std::string>{
                            "8 Checking: 20% COMPLETE",
                            "1 a line",
                            "8 Done",
                            "8 Done again",
                            "2 *** Processing aborted due to problem or by user request. ***",
                            "1 after",
                            "2 An error occurred in the () user function: (no error text)",
                            "2 An error occurred in the onTest() user function: 7: bad",
                        }));
}

TEST_F(BatchJobTest, TheThirtiethLineAndAnUrgentLineGoToTheWindowThread) {
  setVerbosity(2);
  FakeJobWindow window;
  BatchJob job(&window);
  for (int i = 1; i <= 29; ++i) job.addJobMessage(1, u"line", 1);
  window.onGui([] {});
  EXPECT_EQ(window.handOvers, 0);  // without a job thread nothing is handed over ...
  job.addJobMessage(1, u"line 30", 1);
  EXPECT_EQ(window.handOvers, 0);  // ... the lines wait for the window's timer
  EXPECT_EQ(job.pendingLineCount.load(), 30);
  lines(job);

  job.jobThread = true;
  for (int i = 1; i <= 29; ++i) job.addJobMessage(1, u"line", 1);
  EXPECT_EQ(window.handOvers, 0);
  job.addJobMessage(1, u"line 30", 1);
  EXPECT_EQ(window.handOvers, 1);
  EXPECT_EQ(job.pendingLineCount.load(), 0);
  job.addJobMessage(1, u"urgent", 0x83);
  EXPECT_EQ(window.handOvers, 2);
  window.onGui([&] {
    ASSERT_EQ(window.shown.size(), 31u);
    EXPECT_EQ(window.shown[29], "line 30");
    EXPECT_EQ(window.shown[30], "urgent");
  });
  EXPECT_EQ(job.importantMessages.inarray, 1u);  // the error line was collected
  EXPECT_EQ(job.importantErrorCount, 1u);
}

TEST_F(BatchJobTest, TheRecapRepeatsTheImportantLines) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::u16string, uint32_t>> collected;
    std::vector<std::string> log;
  } cases[] = {
      {"none",
       {{u"shown only", 0x42}, {u"plain", 0x01}},
       {"1 -----------", "1 No important messages or errors were generated for this job.", "1 -----------"}},
      {"one non-error",
       {{u"Remember this", 0x401}},
       {"1 -----------", "0 Error messages: 0 (out of 1 important message)",
        "1 The following is a repeat of the 1 important message (or error) that was generated:",
        "1 1: Remember this",
        "1 The above is a repeat of the 1 important message (or error) that was generated.", "1 -----------"}},
      {"two, one error",
       {{u"Failed", 0x83}, {u"Note", 0x401}},
       {"1 -----------", "66 Error messages: 1 (out of 2 important messages)",
        "1 The following is a repeat of the 2 important messages and errors that were generated:", "1 1: Failed",
        "1 2: Note", "1 The above is a repeat of 2 important messages and errors that were generated.",
        "1 -----------"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    for (const auto& [text, flags] : c.collected) job.collectImportantLine(StrStoreW(text), flags);
    job.repeatImportantMessages();
    EXPECT_EQ(lines(job), c.log);
  }
}

TEST_F(BatchJobTest, TargetEventsDefaultsAnswersAndErrors) {
  struct Case {
    const char* name;
    std::u16string program;  // empty: none loaded
    bool active;
    const char16_t* target;
    bool add;
    std::vector<std::string> log;
  } cases[] = {
      {"no program", u"", true, u"/site/a.pdf", false, {}},
      {"no program, allowed", u"", true, u"/site/a.html", true, {}},
      {"events off", u"function onTargetCanAdd() { $otca_add = 1; }", false, u"/site/a.pdf", false, {}},
      {"untouched", u"function onTargetCanAdd() { $seen = $otca_target; }", true, u"/site/a.pdf", false, {}},
      {"set to 1", u"function onTargetCanAdd() { $otca_add = 1; }", true, u"/site/a.pdf", true, {}},
      {"string 0", u"function onTargetCanAdd() { $otca_add = \"0\"; }", true, u"/a.html", false, {}},
      {"a word", u"function onTargetCanAdd() { $otca_add = \"yes\"; }", true, u"/a.html", false, {}},
      {"0.9", u"function onTargetCanAdd() { $otca_add = 0.9; }", true, u"/a.html", false, {}},
      {"removed", u"function onTargetCanAdd() { unDefine(\"otca_add\"); }", true, u"/a.pdf", true, {}},
      {"two of one name",
       u"function onTargetCanAdd() { $otca_add = 0; } function onTargetCanAdd() { $otca_add = $otca_add + 5; }",
       true, u"/a.html", true, {}},
      {"script error", u"function onTargetCanAdd() { $otca_add = 1; $x = $missing; }", true, u"/a.pdf", false,
       {"2 An error occurred in the onTargetCanAdd() user function: 2013101801: undefined variable '$missing'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    job.targetExcludeStrings.split(u"*.pdf", u';', 0);
    if (!c.program.empty()) load(job, c.program);
    job.userFunctionsActive = c.active;
    EXPECT_EQ(job.fireTargetCanAdd(StrStoreW(c.target)), c.add);
    std::vector<std::string> log = lines(job);
    ASSERT_EQ(log.size(), c.log.size());
    for (size_t i = 0; i < log.size(); ++i) EXPECT_EQ(log[i].substr(0, c.log[i].size()), c.log[i]);
    if (c.program.empty()) EXPECT_EQ(job.interpreter.globals.findValue(u"otca_add", 8), nullptr);
  }
}

TEST_F(BatchJobTest, TheFunctionIndexIsLookedUpOncePerJob) {
  BatchJob job(nullptr);
  job.userFunctionsActive = true;
  EXPECT_TRUE(job.fireTargetCanAdd(StrStoreW(u"/a.html")));  // no program: -1 cached
  EXPECT_EQ(job.eventFunctionIndex[kEventTargetCanAdd].load(), -1);
  load(job, u"function onTargetCanAdd() { $otca_add = 0; }");
  EXPECT_TRUE(job.fireTargetCanAdd(StrStoreW(u"/a.html")));  // the cache holds for the job
  BatchJob second(nullptr);
  load(second, u"function other() { } function onTargetCanAdd() { $otca_add = 0; }");
  EXPECT_FALSE(second.fireTargetCanAdd(StrStoreW(u"/a.html")));
  EXPECT_EQ(second.eventFunctionIndex[kEventTargetCanAdd].load(), 1);
  EXPECT_EQ(second.cachedEventIndex(kEventTargetProcessed, u"onTargetProcessed"), -1);
}

TEST_F(BatchJobTest, LinkEventsMoveTheOptionsIntoTheLink) {
  BatchJob job(nullptr);
  job.linkExcludeStrings.split(u"*.zip", u';', 0);
  // No function: the default, and the link marked when it is allowed.
  EditorLinkStore zip(u"https://site.example/a.zip", nullptr), page(u"https://site.example/b.html", nullptr);
  EXPECT_FALSE(job.fireLinkCanLinkCheck(&zip));
  EXPECT_EQ(zip.flags & EditorLinkStore::kVetoed, 0u);
  EXPECT_TRUE(job.fireLinkCanLinkCheck(&page));
  EXPECT_NE(page.flags & EditorLinkStore::kVetoed, 0u);

  BatchJob withFunction(nullptr);
  load(withFunction,
       u"function onLinkCanLinkCheck() { $olclc_check = 1; $olclc[\"useragent\"] = \"Bot/1 \" + $olclc_link; }");
  EditorLinkStore link(u"https://site.example/c.html", nullptr);
  EXPECT_TRUE(withFunction.fireLinkCanLinkCheck(&link));
  ASSERT_NE(link.options, nullptr);
  ASSERT_NE(link.getUserAgent(), nullptr);
  EXPECT_EQ(narrow(link.getUserAgent()->view()), "Bot/1 https://site.example/c.html");
  SymbolEntry* left = withFunction.interpreter.globals.findValue(u"olclc", 5);
  ASSERT_NE(left, nullptr);
  EXPECT_FALSE(left->value.isArray());  // moved out

  BatchJob refusing(nullptr);
  load(refusing, u"function onLinkCanLinkCheck() { $olclc_check = 0; $olclc[\"useragent\"] = \"x\"; }");
  EditorLinkStore kept(u"https://site.example/d.html", nullptr);
  kept.setOptions(std::make_unique<VariableLinkOptions>(*std::make_unique<VariableStore>()));
  LinkOptions* before = kept.options.get();
  EXPECT_FALSE(refusing.fireLinkCanLinkCheck(&kept));
  EXPECT_EQ(kept.options.get(), before);
  EXPECT_EQ(kept.flags & EditorLinkStore::kVetoed, 0u);

  // Credentials of the job's list that cover the link.
  EXPECT_EQ(job.findCredentialEntry(&page), nullptr);
  job.credentials = std::make_unique<PointerArrayManagerT<LinkCredentialEntry>>();
  auto* other = new LinkCredentialEntry;
  other->address.setString(u"https://other.example/");
  auto* site = new LinkCredentialEntry;
  site->address.setString(u"https://site.example/");
  job.credentials->add(other);
  job.credentials->add(site);
  EXPECT_EQ(job.findCredentialEntry(&page), site);
}

TEST_F(BatchJobTest, EventsAfterAScriptUndefinedTheJobVariable) {
  BatchJob job(nullptr);
  load(job, u"function onGone() { unDefine(\"_JOB\"); } function onBack() { $kind = isDefined(\"_JOB\"); }");
  EXPECT_TRUE(job.fireUserEventLocked(u"onGone", -1, nullptr, 0));
  EXPECT_EQ(job.interpreter.globals.findValue(u"_JOB", 4), nullptr);
  // The next use makes it again in its first shape.
  job.reportFileNameExt().setString(u"html");
  EXPECT_TRUE(job.jobVariable().isArray());
  EXPECT_EQ(job.jobLinkCheckMember()->type, VariableStore::typeUndefined);
  StrStoreW name(0, size_t(0));
  job.reportBaseName.setString(u"report");
  EXPECT_EQ(narrow(job.getReportPageFileName(name, 2, 1, 1).view()), "report2.html");
  job.reportBase.setString(u"/out/report");
  EXPECT_EQ(narrow(job.getReportPageFileName(name, 1, 1, 2).view()), "/out/report*.html");
  EXPECT_EQ(narrow(job.getReportPageFileName(name, 0, 1, 1).view()), "report.html");
  job.userFunctionsActive = false;
  EXPECT_FALSE(job.fireUserEventLocked(u"onBack", -1, nullptr, 0));
  EXPECT_FALSE(job.runEventFunction(u"onBack", -1, nullptr, 0));
}

TEST_F(BatchJobTest, PauseWaitsUntilResumedOrStopped) {
  FakeJobWindow window;
  BatchJob job(&window);
  static std::atomic<uint32_t>* control;
  static int sleeps;
  control = &window.control;
  sleeps = 0;
  job.pauseSleep = [](unsigned ms) {
    EXPECT_EQ(ms, 500u);
    if (++sleeps == 3) control->fetch_and(~job_control::kPaused);  // Start resumes
  };
  window.control = job_control::kPaused;
  job.waitWhilePaused();
  EXPECT_EQ(sleeps, 3);
  engine.answer("QELGetInteger3EZ", 16002, 4);
  window.control = job_control::kPaused;
  job.pauseSleep = [](unsigned) {
    ++sleeps;
    control->store(job_control::kAbort);  // Stop: paused cleared, abort set
  };
  job.waitWhilePaused();
  EXPECT_EQ(sleeps, 4);
  EXPECT_TRUE(job.abortRequested());
  EXPECT_EQ(lines(job), (std::vector<std::string>{
                            "385 Control thread paused.",
                            "385 Control thread paused. NOTE: The link checker cannot be paused and will continue in "
                            "the background.",
                        }));
}

TEST_F(BatchJobTest, RequestTimerStartsOnceAndMarks) {
  static uint64_t now;
  now = 10000;
  BatchHttpRequest request;
  request.tick = [] { return now; };
  request.startTimer();
  now = 11500;
  request.startTimer();  // the first start stays
  EXPECT_FLOAT_EQ(request.elapsedSeconds(), 1.5f);
  EXPECT_EQ(request.stateFlags, 0u);
  request.markTimedOut();
  request.markTimedOut();
  EXPECT_EQ(request.stateFlags, BatchHttpRequest::kTimedOut);
  request.markFinished();  // no client: only the mark
  EXPECT_EQ(request.stateFlags, BatchHttpRequest::kTimedOut | BatchHttpRequest::kFinished);
  void* reference = &request;
  BatchHttpRequest withClient;
  withClient.client = reinterpret_cast<BatchHttpClient*>(&reference);
  withClient.clientDownloadReference = &reference;
  withClient.markFinished();
  EXPECT_EQ(reference, nullptr);
}

TEST_F(BatchJobTest, ThreeThreadsLogAndFireWhileTheWindowDrains) {
  setVerbosity(2);
  FakeJobWindow window;
  BatchJob job(&window);
  job.jobThread = true;
  load(job, u"function onTargetCanAdd() { $otca_add = 1; ProgressMessage(\"event \" + $otca_target); }");
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        std::u16string text = u"t" + std::u16string(1, char16_t(u'0' + t)) + u" line";
        job.addJobMessage(1, text.c_str(), (i % 17 == 0) ? 0x81 : 1);
        EXPECT_TRUE(job.fireTargetCanAdd(StrStoreW(u"/x.html")));
      }
    });
  for (auto& th : threads) th.join();
  job.syncJobMessagesToUI();
  window.onGui([&] {
    size_t plain = 0, events = 0;
    for (const std::string& line : window.shown) {
      if (line.find(" line") != std::string::npos) ++plain;
      if (line.rfind("event /x.html", 0) == 0) ++events;
    }
    EXPECT_EQ(plain, 3u * kPerThread);
    EXPECT_EQ(events, 3u * kPerThread);
  });
}

TEST_F(BatchJobTest, TheJobsEngineCallsAndTheInterpretersEngine) {
  engine.answer("QELGetNewHandle", 33, 12);
  engine.answer("QELSetStringW", FakeEngine::kAny, 0);
  engine.answer("QELReadFromRegistry", FakeEngine::kAny, 0);
  engine.answer("QELHTMLConfiguration", 1, 0);
  engine.clearCalls();
  EXPECT_EQ(jobEngineLoadOptionsFile(u"/home/ann/site.veo"), 12);
  EXPECT_EQ(engine.calls(), (std::vector<std::string>{
                                "QELGetNewHandle(33)", "QELSetStringW(12, 7091, \"QELBatchWizard\")",
                                "QELReadFromRegistry(12, 0)", "QELSetStringW(12, 7115, \"/home/ann/site.veo\")",
                                "QELHTMLConfiguration(0, 12, 1)"}));
  // A file the engine cannot load: the new handle is freed again.
  engine.answerOnly("QELHTMLConfiguration", 1, -4);
  engine.clearCalls();
  EXPECT_EQ(jobEngineLoadOptionsFile(u"/missing.veo"), -1);
  EXPECT_EQ(engine.callsOf("QELFreeHandle"), std::vector<std::string>{"QELFreeHandle(12, 0)"});
  engine.answerOnly("QELGetNewHandle", 33, -1);
  engine.clearCalls();
  EXPECT_EQ(jobEngineLoadOptionsFile(u"/x.veo"), -1);
  EXPECT_EQ(engine.calls(), std::vector<std::string>{"QELGetNewHandle(33)"});

  engine.clearCalls();
  jobEngineSetFlag1041(3, 2, true);
  jobEngineStartLinkQueue();
  jobEngineAbortLinkChecker();
  jobEngineSetLinkCheckWait(3);
  EXPECT_EQ(engine.calls(), (std::vector<std::string>{"QELSetFlag(3, 1041, 2, 1)", "QELSetInteger3(16006, 1)",
                                                      "QELSetFlag2(26000, 1, 1)", "QELSetInteger(3, 4004, 10)"}));

  // The job's interpreter reaches the engine through the program's table.
  BatchJob job(nullptr);
  engine.answer("QELGetIntegerEZ", 6000, 3);
  engine.answerText("QELGetStringW", 8000, u"page.html");
  EXPECT_EQ(job.interpreter.engineOrNone().getIntegerEZ(4, 6000), 3);
  EXPECT_EQ(job.interpreter.engineOrNone().getStringW(4, 8000), u"page.html");
  EXPECT_EQ(job.interpreter.engineOrNone().getStringW(4, 8001), u"");
}

}  // namespace
}  // namespace orvane::test
