// The engine side of a batch job: the work queue and its throttle, the work thread, one target's
// engine run against the recording fake engine, the link checker's start and wait, and the memory
// probe. Waits and the clock are the job's injected ones; no test sleeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/targetrun.h"
#include "core/qzalloc.h"
#include "script/programstore.h"
#include "document/document.h"
#include "document/webrequest.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/appfakes.h"
#include "tests/batch/batchtestsupport.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

uint64_t fakeNow = 0;
uint64_t fakeTick() { return fakeNow; }

class EngineWork : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    for (const char* call : {"QELSetInteger", "QELSetFlag", "QELSetStringW"}) engine.answer(call, FakeEngine::kAny, 0);
    appBatchJobOptions()->setVerbosity(3);
    fakeNow = 0;
  }
  void TearDown() override { EXPECT_TRUE(boxes.boxes.empty()) << narrow(boxes.boxes.front().content); }
  static std::vector<std::string> lines(BatchJob& job) {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  // A target of the job's working list.
  static BatchTarget* target(BatchJob& job, const char16_t* text, uint32_t flags) {
    auto* t = new BatchTarget(&job);
    t->text.setString(text);
    t->flags = flags;
    job.temporaryTargets->add(t);
    return t;
  }
  // Records each wait's limit and answers whether its condition holds.
  void recordWaits(BatchJob& job, std::function<void()> during = {}) {
    job.waitHook = [this, during](unsigned ms, const std::function<bool()>& done) {
      waits.push_back(ms);
      if (during) during();
      return done();
    };
  }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  std::vector<unsigned> waits;
};

constexpr uint32_t kFile = BatchTarget::kFile | BatchTarget::kProcess;

TEST_F(EngineWork, WhatGoesIntoTheQueueAndWhatIsMarkedHandled) {
  BatchJob job(nullptr);
  struct Case {
    const char* name;
    uint32_t flags, flags2;
    bool queued, handledAfter;
    uint32_t counted;
  } cases[] = {
      {"file to process", kFile, 0, true, false, 0},
      {"folder", BatchTarget::kFolder | BatchTarget::kProcess, 0, false, true, 1},
      {"file not to process", BatchTarget::kFile, 0, false, true, 1},
      {"URL not requested", BatchTarget::kUrl | BatchTarget::kProcess, 0, false, false, 0},
      {"URL requested",
       BatchTarget::kUrl | BatchTarget::kProcess | BatchTarget::kDownloadStarted, 0, true,
       false, 0},
      {"queued already", kFile, BatchTarget::kQueued, false, false, 0},
      {"handled already", kFile | BatchTarget::kHandled, 0, false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchTarget* t = target(job, u"x", c.flags);
    t->flags2 = c.flags2;
    job.processedTargetCount = 0;
    EXPECT_EQ(BatchJob::isTargetToQueue(t), c.queued);
    EXPECT_EQ((t->flags & BatchTarget::kHandled) != 0, c.handledAfter);
    EXPECT_EQ(job.processedTargetCount.load(), c.counted);
    EXPECT_FALSE(BatchJob::isTargetToQueue(c.queued ? nullptr : t));  // a second test counts no more
    EXPECT_EQ(job.processedTargetCount.load(), c.counted);
  }
  EXPECT_FALSE(BatchJob::isTargetToQueue(nullptr));

  // A file adds no bytes; a download adds its body's size.
  BatchTarget* file = target(job, u"/a.html", kFile);
  BatchTarget* url = target(job, u"https://a.example/", kFile);
  url->requestOptions = std::make_unique<WebRequest>();
  url->requestOptions->receivedStream = std::make_unique<MemoryStream>();
  url->requestOptions->receivedStream->setSize(1234);
  job.queueDLLJob(file, false);
  EXPECT_EQ(job.queuedBytes.load(), 0u);
  EXPECT_TRUE(file->flags2 & BatchTarget::kQueued);
  job.queueDLLJob(url, false);
  EXPECT_EQ(job.queuedBytes.load(), 1234u);
  EXPECT_EQ(job.getWorkQueueCount(), 2);
}

TEST_F(EngineWork, TakesFollowTheSlotsAndTheAbortEmptiesTheQueue) {
  BatchJob job(nullptr);
  job.workThread = true;
  recordWaits(job);
  BatchTarget* a = target(job, u"A", kFile);
  BatchTarget* b = target(job, u"B", kFile);
  BatchTarget* c = target(job, u"C", kFile);
  BatchTarget* d = target(job, u"D", kFile);
  job.jobFlags |= BatchJob::kQueueEmpty;
  for (auto* t : {a, b, c}) job.queueDLLJob(t, false);
  EXPECT_FALSE(job.jobFlags & BatchJob::kQueueEmpty);
  EXPECT_EQ(job.dequeueWorkItem(), a);
  EXPECT_TRUE(job.workQueue.indexedMode);
  job.queueDLLJob(d, false);
  EXPECT_EQ(job.workQueue.items[0], d);  // A's slot
  EXPECT_EQ(job.dequeueWorkItem(), d);
  EXPECT_EQ(job.dequeueWorkItem(), b);
  EXPECT_EQ(job.dequeueWorkItem(), c);
  EXPECT_EQ(job.readyforDLL_q_count.load(), 0);
  EXPECT_TRUE(waits.empty());

  // An empty take waits a quarter second at a time until Stop, then answers null.
  int rounds = 0;
  recordWaits(job, [&] {
    if (++rounds == 3) job.setControlBits(job_control::kAbort);
  });
  EXPECT_EQ(job.dequeueWorkItem(), nullptr);
  EXPECT_EQ(waits, (std::vector<unsigned>{250, 250, 250}));
  EXPECT_TRUE(job.jobFlags & BatchJob::kQueueEmpty);
  // With Stop set already: one scan, no wait.
  waits.clear();
  EXPECT_EQ(job.dequeueWorkItem(), nullptr);
  EXPECT_TRUE(waits.empty());
  job.clearControlBits(job_control::kAbort);

  // The abort empties the queue into count mode: the next put goes to slot 0.
  job.queueDLLJob(a, false);
  job.queueDLLJob(b, false);
  EXPECT_EQ(job.workQueue.items[1], b);
  job.abortJob();
  EXPECT_TRUE(job.jobFlags & BatchJob::kAborting);
  EXPECT_FALSE(job.workQueue.indexedMode);
  EXPECT_EQ(job.workQueue.inarray, 0u);
  EXPECT_EQ(job.readyforDLL_q_count.load(), 0);
  EXPECT_EQ(job.queuedBytes.load(), 0u);
  job.queueDLLJob(c, false);
  EXPECT_EQ(job.workQueue.items[0], c);
  EXPECT_EQ(job.dequeueWorkItem(), c);  // the aborting bit stops only empty takes
}

TEST_F(EngineWork, TheThrottleHoldsBackByWaitingTargetsAndBytes) {
  struct Case {
    const char* name;
    int waiting;
    uint64_t bytes;
    std::vector<unsigned> waits;
    std::string line;
    int left;  // targets waiting afterwards (each 500 ms step lets the engine take 10)
  } cases[] = {
      {"100", 100, 0, {}, "", 100},
      {"101", 101, 0, {1000}, "", 101},
      {"200", 200, 0, {1000}, "", 200},
      {"201", 201, 0, {3000}, "", 201},
      {"300", 300, 0, {3000}, "", 300},
      {"301", 301, 0, {500, 500, 500}, "129 Taking a break because over 300 jobs (301) to work on in the job queue.", 271},
      {"25,000,000 bytes", 1, 25000000, {}, "", 1},
      {"25,000,001 bytes", 1, 25000001, {500},
       "129 Taking a break because over 25,000,000 bytes (25000001) to work on in the job queue.", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    job.workThread = true;
    for (int i = 0; i < c.waiting; ++i) job.queueDLLJob(target(job, u"t", kFile), false);
    job.queuedBytes = c.bytes;  // the byte hold ends with the queue, whatever the count says
    int pumps = 0;
    job.messagePump = [&] { ++pumps; };
    waits.clear();
    recordWaits(job, [&] {
      if (waits.back() != 500) return;
      for (int i = 0; i < 10 && job.readyforDLL_q_count.load() > 0; ++i) job.dequeueWorkItem();
    });
    job.throttleJobQueue();
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(pumps, c.waits.size() && c.waits[0] == 500 ? static_cast<int>(c.waits.size()) : 0);
    const std::vector<std::string> logged = lines(job);
    EXPECT_EQ(logged, c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    EXPECT_EQ(job.readyforDLL_q_count.load(), c.left);
  }
  // No work thread, or Stop: no hold at all.
  BatchJob job(nullptr);
  for (int i = 0; i < 301; ++i) job.queueDLLJob(target(job, u"t", kFile), false);
  waits.clear();
  recordWaits(job);
  job.throttleJobQueue();
  job.workThread = true;
  job.setControlBits(job_control::kAbort);
  job.throttleJobQueue();
  EXPECT_TRUE(waits.empty());
}

TEST_F(EngineWork, ThePauseChecksTheQueueAndHoldsWhileThePausedBitIsSet) {
  BatchJob job(nullptr);
  job.workThread = true;
  job.queueDLLJob(target(job, u"t", kFile), false);
  job.queuedBytes = 77;
  int rounds = 0;
  recordWaits(job, [&] {
    EXPECT_TRUE(job.jobFlags & BatchJob::kWorkThreadPaused);
    if (++rounds == 2) job.clearControlBits(job_control::kPaused);
  });
  job.setControlBits(job_control::kPaused);
  job.jobFlags |= BatchJob::kQueueEmpty;
  EXPECT_NE(job.dequeueWorkItem(), nullptr);  // the pause comes before the take
  EXPECT_EQ(waits, (std::vector<unsigned>{500, 500}));
  EXPECT_FALSE(job.jobFlags & BatchJob::kWorkThreadPaused);
  EXPECT_EQ(lines(job), std::vector<std::string>{
                            "129 DLL work thread paused with 1 job (with 77 bytes) waiting in the work queue."});
  // A count that no longer matches the slots is an error.
  job.readyforDLL_q_count = 3;
  try {
    job.waitWhileWorkThreadPaused();
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(narrow(e.message()), "2011032401: readyforDLL_q_count mismatch");
  }
}

TEST_F(EngineWork, TheWorkThreadRunsEachTargetAndSurvivesFailures) {
  answerSuccessfulRuns(engine);
  appBatchJobOptions()->setVerbosity(2);
  {
    // Stop before the start: nothing is taken.
    BatchJob job(nullptr);
    BatchTarget* t = target(job, u"/a.html", kFile);
    job.queueDLLJob(t, false);
    job.setControlBits(job_control::kAbort);
    job.startWorkThread();
    job.joinWorkThread();
    EXPECT_FALSE(job.workThread.load());
    EXPECT_EQ(job.readyforDLL_q_count.load(), 1);
    EXPECT_FALSE(t->flags & BatchTarget::kHandled);
  }
  {
    // A target that fails is logged, and the next one is run; then the end of the work.
    BatchJob job(nullptr);
    BatchTarget* orphan = target(job, u"/orphan.html", kFile);
    orphan->owner = nullptr;  // its results have no job to go to
    BatchTarget* next = target(job, u"/next.html", kFile);
    job.queueDLLJob(orphan, false);
    job.queueDLLJob(next, false);
    job.startWorkThread();
    job.waitFor(60000, [&] { return (next->flags & BatchTarget::kHandled) != 0; });
    job.abortJob();
    job.joinWorkThread();
    EXPECT_TRUE(orphan->flags2 & BatchTarget::kNotProcessed);
    EXPECT_TRUE(next->flags & BatchTarget::kHandled);
    EXPECT_EQ(next->errors, 0);
    const std::vector<std::string> logged = lines(job);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].rfind("131 2011032404 in go_Validate() (jobconfig: ptr:", 0), 0u) << logged[0];
    EXPECT_EQ(logged[1], "131 2011032001: Exception: jobconfig is NULL");
    EXPECT_FALSE(job.workThread.load());
  }
  {
    // Out of memory stops the job.
    BatchJob job(nullptr);
    job.optionFlags2 = 0x08;
    job.memoryProbe = [](size_t) -> bool { throw EOutOfMemoryError(u"no room"); };
    BatchTarget* first = target(job, u"/a.html", kFile);
    BatchTarget* second = target(job, u"/b.html", kFile);
    job.validatedTargetCount = 99;
    job.queueDLLJob(first, false);
    job.queueDLLJob(second, false);
    job.startWorkThread();
    job.joinWorkThread();  // the memory failure ends the work
    EXPECT_TRUE(job.jobFlags & BatchJob::kAborting);
    EXPECT_EQ(job.readyforDLL_q_count.load(), 0);
    EXPECT_FALSE(second->flags & BatchTarget::kHandled);
    const std::vector<std::string> logged = lines(job);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].rfind("3 Memory is too low. Assuming", 0), 0u) << logged[0];
    EXPECT_EQ(logged[1], "131 2011032000: EOutOfMemoryError: no room");
  }
  {
    // Stop while a target is in hand: that target is finished, then the thread ends.
    BatchJob job(nullptr);
    job.optionFlags2 = 0x08;
    job.memoryProbe = [&job](size_t) {
      job.setControlBits(job_control::kAbort);
      return true;
    };
    BatchTarget* first = target(job, u"/a.html", kFile);
    BatchTarget* second = target(job, u"/b.html", kFile);
    job.validatedTargetCount = 99;
    job.queueDLLJob(first, false);
    job.queueDLLJob(second, false);
    job.startWorkThread();
    job.joinWorkThread();
    EXPECT_TRUE(first->flags & BatchTarget::kHandled);
    EXPECT_EQ(first->jobHandle, -1);
    EXPECT_FALSE(second->flags & BatchTarget::kHandled);
    EXPECT_EQ(job.processedTargetCount.load(), 1u);
  }
}

// The heap refuses every request of 4 MB or more while it is set.
bool refuseLarge(size_t bytes) { return bytes >= (size_t(4) << 20); }

// An event function that runs out of memory on the first of two pages: the script stops with its
// error, which the log names, and the job goes on to process the second page, whose run of the same
// function ends normally.
TEST_F(EngineWork, AnEventFunctionOutOfMemoryIsLoggedAndTheNextPageIsProcessed) {
  answerSuccessfulRuns(engine);
  appBatchJobOptions()->setVerbosity(2);
  BatchJob job(nullptr);
  {
    std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(u"function onTargetProcessed() { $runs++;\n"
                                u"  if ($runs == 1) { $s = \"ab\"; $i = 0; while ($i < 22) { $s += $s; $i++; } }\n"
                                u"  $done++; $s = 0; }"),
                      QZProgramStore::buildFunctionTable);
    job.interpreter.program = std::move(program);
    job.userFunctionsActive = true;
  }
  BatchTarget* first = target(job, u"/a.html", kFile);
  BatchTarget* second = target(job, u"/b.html", kFile);
  job.queueDLLJob(first, false);
  job.queueDLLJob(second, false);
  setQzAllocFailHook(refuseLarge);
  job.startWorkThread();
  job.waitFor(60000, [&] { return (second->flags & BatchTarget::kHandled) != 0; });
  job.abortJob();
  job.joinWorkThread();
  setQzAllocFailHook(nullptr);
  EXPECT_TRUE(first->flags & BatchTarget::kHandled);
  EXPECT_TRUE(second->flags & BatchTarget::kHandled);
  const std::vector<std::string> logged = lines(job);
  const std::string error = "An error occurred in the onTargetProcessed() user function: 2026121305: out of memory: ";
  EXPECT_EQ(std::count_if(logged.begin(), logged.end(),
                          [&](const std::string& line) { return line.find(error) != std::string::npos; }),
            1)
      << ::testing::PrintToString(logged);
  for (const std::string& line : logged) EXPECT_EQ(line.find("Memory is too low"), std::string::npos) << line;
  std::lock_guard<std::recursive_mutex> hold(job.scriptLock);
  const SymbolEntry* runs = job.interpreter.globals.findValue(u"runs", 4);
  const SymbolEntry* done = job.interpreter.globals.findValue(u"done", 4);
  ASSERT_TRUE(runs && done);
  EXPECT_EQ(runs->value.intValue, 2);
  EXPECT_EQ(done->value.intValue, 1);
}

TEST_F(EngineWork, TenThousandTargetsAndARandomStopRunEachTargetAtMostOnce) {
  answerSuccessfulRuns(engine);
  std::mt19937 random(20261214);
  const int stopAt = std::uniform_int_distribution<int>(1000, 9000)(random);
  BatchJob job(nullptr);
  std::vector<BatchTarget*> targets;
  for (int i = 0; i < 10000; ++i) targets.push_back(target(job, u"/t.html", kFile));
  job.startWorkThread();
  for (int i = 0; i < 10000; ++i) {
    if (i == stopAt) job.setControlBits(job_control::kAbort);
    if (BatchJob::isTargetToQueue(targets[size_t(i)])) job.queueDLLJob(targets[size_t(i)], true);
  }
  job.joinWorkThread();
  job.abortJob();
  uint32_t handled = 0;
  for (BatchTarget* t : targets) handled += (t->flags & BatchTarget::kHandled) != 0;
  EXPECT_EQ(handled, job.processedTargetCount.load());
  EXPECT_EQ(engine.callsOf("QELRunJob").size(), handled);  // one run per handled target
  EXPECT_EQ(job.validatedTargetCount.load(), handled);
  EXPECT_LE(handled, static_cast<uint32_t>(stopAt));
  EXPECT_EQ(job.readyforDLL_q_count.load(), 0);
  EXPECT_NO_THROW(job.waitWhileWorkThreadPaused());  // the count matches the slots
}

// The calls of one target's run up to the engine's run.
std::vector<std::string> callsUpToTheRun(const FakeEngine& engine) {
  std::vector<std::string> calls = engine.calls();
  auto run = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("QELRunJob", 0) == 0; });
  if (run != calls.end()) calls.erase(run + 1, calls.end());
  return calls;
}

TEST_F(EngineWork, EachToolAndKindOfTargetBuildsItsEngineJob) {
  answerSuccessfulRuns(engine);
  auto snapshot = std::make_shared<DocumentJobSnapshot>();
  snapshot->lines = {u"a {}", u""};
  snapshot->documentType = 11;
  snapshot->name = u"/site/style.css";
  snapshot->saveCodePage = 65001;
  struct Case {
    const char* name;
    int32_t tool, mode;
    uint32_t options2;
    const char16_t* text;
    uint32_t flags, flags2;
    const char* body;  // a download's body, or null
    bool document;
    std::vector<std::string> calls;
  } cases[] = {
      {"Validate a file, mode 3, both job options", 1, 3, 0xA00, u"/site/page.html", kFile, 0, nullptr, false,
       {"QELGetNewHandle(2)", "QELSetInteger(7, 5001, 6)", "QELSetInteger(7, 5004, 3)", "QELSetFlag(7, 2002, 64, 1)",
        "QELSetFlag(7, 2002, 128, 1)", "QELSetStringW(7, 8000, \"/site/page.html\")", "QELSetFlag(7, 2000, 16, 1)",
        "QELSetFlag(7, 2000, 2048, 1)", "QELSetFlag(7, 2000, 2, 1)", "QELRunJob(0, 12, 7, 0)"}},
      {"Validate a download marked as a style sheet", 1, -1, 0, u"https://a.example/s",
       BatchTarget::kUrl | BatchTarget::kProcess, BatchTarget::kStyleSheet, "p{}", false,
       // The downloaded bytes go to the engine as a file of its own, read at the page's address.
       {"QELGetNewHandle(2)", "QELSetInteger(7, 5001, 10)", "QELSetStringW(7, 8000, <download file>)",
        "QELSetStringW(7, 8004, \"https://a.example/s\")", "QELSetFlag(7, 2000, 16, 1)",
        "QELSetFlag(7, 2000, 2048, 1)", "QELSetFlag(7, 2000, 2, 1)", "QELSetStringW(7, 8006, \"utf-8\")",
        "QELRunJob(0, 12, 7, 0)"}},
      {"Validate an open document (CSS)", 1, -1, 0, u"/site/style.css", BatchTarget::kProcess, 0, nullptr,
       true,
       {"QELSetInteger(7, 5008, 65001)", "QELSetFlag(7, 2000, 8388608, 0)", "QELSetInteger(7, 5001, 10)",
        "QELSetInteger(7, 5003, 0)", "QELSetInteger(7, 5011, 3)", "QELSetStringW(7, 8002, \"a {}\")",
        "QELSetStringW(7, 8002, \"\")", "QELSetFlag(7, 2000, 8192, 1)", "QELSetStringW(7, 8000, \"/site/style.css\")",
        "QELRunJob(0, 12, 7, 0)"}},
      {"Link check", 7, -1, 0, u"/site/page.html", kFile, 0, nullptr, false,
       {"QELGetNewHandle(2)", "QELSetInteger(7, 5001, 8)", "QELSetStringW(7, 8000, \"/site/page.html\")",
        "QELSetFlag(7, 2000, 16, 1)", "QELSetFlag(7, 2000, 2048, 1)", "QELSetFlag(7, 2000, 2, 1)",
        "QELRunJob(0, 12, 7, 0)"}},
      {"Spell check", 8, 0, 0, u"/site/page.html", kFile, 0, nullptr, false,
       {"QELGetNewHandle(2)", "QELSetInteger(7, 5001, 9)", "QELSetInteger(7, 5004, 0)",
        "QELSetStringW(7, 8000, \"/site/page.html\")", "QELSetFlag(7, 2000, 16, 1)", "QELSetFlag(7, 2000, 2048, 1)",
        "QELSetFlag(7, 2000, 2, 1)", "QELRunJob(0, 12, 7, 0)"}},
      {"Text tool 3 (remove tags)", 3, -1, 0, u"/site/page.html", kFile, 0, nullptr, false,
       {"QELGetNewHandle(2)", "QELSetInteger(7, 5001, 1)", "QELSetStringW(7, 8000, \"/site/page.html\")",
        "QELSetFlag(7, 2000, 16, 1)", "QELSetFlag(7, 2000, 2048, 1)", "QELSetFlag(7, 2000, 2, 1)",
        "QELRunJob(0, 12, 7, 0)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BatchJob job(nullptr);
    job.tool = c.tool;
    job.validationMode = c.mode;
    job.optionFlags2 = c.options2;
    job.engineHandle = 12;
    BatchTarget* t = target(job, c.text, c.flags);
    t->flags2 = c.flags2;
    if (c.body) {
      t->flags |= BatchTarget::kDownloadStarted;
      t->requestOptions = std::make_unique<WebRequest>();
      t->requestOptions->url.setString(c.text);
      t->requestOptions->responseCharset.setString(u"utf-8");
      t->requestOptions->receivedStream = std::make_unique<MemoryStream>();
      t->requestOptions->receivedStream->write(c.body, std::char_traits<char>::length(c.body));
    }
    if (c.document) t->document = snapshot;
    engine.clearCalls();
    BatchTarget::ProcessJob(&job, t);
    std::vector<std::string> calls = callsUpToTheRun(engine);
    if (c.document) calls.erase(calls.begin(), calls.begin() + 1);  // the handle, then the document's options
    for (std::string& call : calls)  // the download's file has a fresh name each time
      if (call.rfind("QELSetStringW(7, 8000, \"/", 0) == 0 && call.find("orvane-download-") != std::string::npos)
        call = "QELSetStringW(7, 8000, <download file>)";
    EXPECT_EQ(calls, c.calls);
    EXPECT_TRUE(t->flags & BatchTarget::kHandled);
    EXPECT_EQ(job.processedTargetCount.load(), 1u);
    EXPECT_EQ(job.validatedTargetCount.load(), 1u);
    EXPECT_EQ(t->jobHandle, -1);
    EXPECT_EQ(t->resultHandle, -1);
    EXPECT_FALSE(engine.callsOf("QELFreeHandle(9, 0)").empty());
    EXPECT_FALSE(engine.callsOf("QELFreeHandle(7, 0)").empty());
    if (c.body) {
      EXPECT_EQ(t->requestOptions, nullptr);  // released after the run
      EXPECT_TRUE(t->flags2 & BatchTarget::kRequestReleased);
    }
  }
}

TEST_F(EngineWork, ResultsFailuresKindlessTargetsAndTheMemoryCheck) {
  answerSuccessfulRuns(engine);
  engine.answerOnly("QELGetIntegerEZ", qel::kResErrors, 4);
  engine.answerOnly("QELGetIntegerEZ", qel::kResWarnings, -1);
  {
    // The counts go into the target; a redirected target keeps its request options; a run for the
    // editor's documents keeps the result for them.
    BatchJob job(nullptr);
    job.startFlags = 0x1;
    BatchTarget* t = target(job, u"/a.html", kFile | BatchTarget::kRedirected);
    t->requestOptions = std::make_unique<WebRequest>();
    BatchTarget::ProcessJob(&job, t);
    EXPECT_EQ(t->errors, 4);
    EXPECT_EQ(t->warnings, -1);
    EXPECT_EQ(t->misspellings, 0);
    EXPECT_EQ(t->repeatedWords, 0);
    EXPECT_EQ(t->resultHandle, 9);
    EXPECT_NE(t->requestOptions, nullptr);
    EXPECT_EQ(lines(job), std::vector<std::string>{"1 4 errors, -1 warnings. Generating validation report..."});
    t->resultHandle = -1;  // the editor's now
  }
  struct Failure {
    int32_t result;
    std::vector<std::string> logged;
  } failures[] = {
      {-10, {}},
      {-20, {}},
      {-3, {"3 The validator engine could not process \"/a.html\" (result -3). the file is gone"}},
  };
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.result);
    engine.answerOnly("QELRunJob", 7, f.result);
    engine.answerText("QELGetStringW", qel::kJobFailureDetail, u"the file is gone");
    BatchJob job(nullptr);
    BatchTarget* t = target(job, u"/a.html", kFile);
    engine.clearCalls();
    BatchTarget::ProcessJob(&job, t);
    EXPECT_EQ(lines(job), f.logged);
    EXPECT_TRUE(t->flags2 & BatchTarget::kNotProcessed);
    EXPECT_TRUE(t->flags & BatchTarget::kHandled);
    EXPECT_EQ(job.validatedTargetCount.load(), 0u);
    EXPECT_EQ(t->jobHandle, -1);  // freed
    EXPECT_TRUE(engine.callsOf("QELGetIntegerEZ").empty());
  }
  engine.answerOnly("QELRunJob", 7, 9);
  {
    // No kind and no document: not run.
    BatchJob job(nullptr);
    BatchTarget* t = target(job, u"odd", BatchTarget::kProcess);
    engine.clearCalls();
    BatchTarget::ProcessJob(&job, t);
    EXPECT_TRUE(engine.calls().empty());
    EXPECT_TRUE(t->flags2 & BatchTarget::kNotProcessed);
    EXPECT_TRUE(t->flags & BatchTarget::kHandled);
    EXPECT_EQ(lines(job), std::vector<std::string>{
                              "1 \"odd\" was not processed: the tool cannot work on this kind of target."});
  }
  {
    // The memory is looked at when the validations reach a multiple of 100, with the option on.
    struct Case {
      uint32_t before, options2, checks;
    } cases[] = {{99, 0x08, 1}, {100, 0x08, 0}, {199, 0x08, 1}, {99, 0, 0}};
    for (const Case& c : cases) {
      BatchJob job(nullptr);
      job.optionFlags2 = c.options2;
      job.validatedTargetCount = c.before;
      job.memoryProbe = [](size_t) { return true; };
      BatchTarget::ProcessJob(&job, target(job, u"/a.html", kFile));
      EXPECT_EQ(job.memoryChecks.load(), c.checks) << c.before;
    }
  }
}

TEST_F(EngineWork, TheMemoryProbeGrowsWithTheTargetsOfTheCheckingTools) {
  struct Case {
    int32_t tool;
    int targets;
    size_t probe;
  } cases[] = {{1, 1999, 532}, {1, 2000, 788}, {7, 4999, 788}, {8, 5000, 1044}, {4, 10000, 532}};
  for (const Case& c : cases) {
    BatchJob job(nullptr);
    job.tool = c.tool;
    for (int i = 0; i < c.targets; ++i) job.temporaryTargets->add(nullptr);
    std::vector<size_t> probes;
    job.memoryProbe = [&](size_t bytes) {
      probes.push_back(bytes);
      return true;
    };
    EXPECT_FALSE(job.handleLowMemory());
    EXPECT_EQ(probes, std::vector<size_t>{c.probe}) << c.tool << " " << c.targets;
    EXPECT_TRUE(lines(job).empty());
  }
  struct Outcome {
    std::vector<bool> answers;
    bool tooLow;
  } outcomes[] = {{{false, true}, false}, {{false, false}, true}};
  for (const Outcome& o : outcomes) {
    BatchJob job(nullptr);
    size_t asked = 0;
    job.memoryProbe = [&](size_t) { return bool(o.answers[asked++]); };
    EXPECT_EQ(job.handleLowMemory(), o.tooLow);
    EXPECT_EQ(asked, 2u);
    EXPECT_EQ(lines(job), std::vector<std::string>{"3 Memory is low. Attempting to minimize memory usage. Please make "
                                                   "sure that the system's virtual memory and pagefile settings are "
                                                   "appropriate."});
  }
}

TEST_F(EngineWork, TheLinkCheckerRestartsAtMostOncePerMinuteUnlessForced) {
  engine.answer("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);
  engine.answer("QELGetNewHandle", 2, 30);
  engine.answer("QELSetInteger", qel::kJobKind, 0);
  engine.answer("QELRunJob", 30, 0);
  BatchJob job(nullptr);
  job.tickSource = fakeTick;
  auto starts = [&] { return engine.callsOf("QELRunJob").size(); };
  struct Step {
    uint64_t now;
    bool force;
    size_t startsAfter;
  } steps[] = {{1000, false, 1}, {1000 + 59900, false, 1}, {1000 + 60000, false, 2}, {61001, false, 2},
               {61002, true, 3}};
  for (const Step& s : steps) {
    fakeNow = s.now;
    job.startLinkChecker(s.force);
    EXPECT_EQ(starts(), s.startsAfter) << s.now;
  }
  EXPECT_EQ(engine.callsOf("QELSetFlag(30, 2000")[0], "QELSetFlag(30, 2000, 65536, 1)");
  EXPECT_EQ(engine.callsOf("QELRunJob")[0], "QELRunJob(0, 5, 30, 0)");
  EXPECT_EQ(lines(job), std::vector<std::string>(3, "129 Starting (or restarting) the link checker..."));
}

// A link list of the given statuses, counted by the next refresh.
std::unique_ptr<EditorLinkList> linksOf(const std::vector<int8_t>& statuses) {
  auto list = std::make_unique<EditorLinkList>();
  int n = 0;
  for (int8_t status : statuses) {
    auto* location = new EditorLinkLocation;
    location->link = new EditorLinkStore(u"https://a.example/" + std::u16string(1, char16_t(u'a' + n++)), nullptr);
    location->link->status = status;
    list->items.add(location);
  }
  list->newCounts(1);
  return list;
}

TEST_F(EngineWork, TheWaitForTheLinkCheckerShowsProgressAndReadsTheResultsBack) {
  engine.answer("QELGetNewHandle", 2, 30);
  engine.answer("QELSetInteger", qel::kJobKind, 0);
  engine.answer("QELRunJob", 30, 0);
  BatchJob job(nullptr);
  job.tickSource = fakeTick;
  job.optionFlags = 0x02000000;
  BatchTarget* bad = target(job, u"/bad.html", kFile);
  bad->links = linksOf({EditorLinkStore::kBad, EditorLinkStore::kBad, EditorLinkStore::kBad,
                        EditorLinkStore::kWarning, EditorLinkStore::kWarning, EditorLinkStore::kGood});
  BatchTarget* warned = target(job, u"/warned.html", kFile);
  warned->links = linksOf({EditorLinkStore::kWarning});
  BatchTarget* shortList = target(job, u"/short.html", kFile);
  shortList->links = std::make_unique<EditorLinkList>();
  shortList->links->counts = std::make_unique<IntStoreW>(3, 0);
  (*shortList->links->counts)[2] = 2;  // no warning entry: reads 0
  target(job, u"/none.html", kFile);

  // The checker is idle: started with force. Then busy for five polls of 300 ms.
  struct Poll {
    int32_t total, checked;
  } polls[] = {{1000, 250}, {1000, 250}, {1000, 333}, {0, 0}, {1000, -1}};
  engine.answer("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);
  engine.answer("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  size_t poll = 0;
  int pumps = 0;
  job.messagePump = [&] { ++pumps; };
  fakeNow = 10000;
  std::vector<std::string> logged;
  recordWaits(job, [&] {
    for (const std::string& line : lines(job)) logged.push_back(line);  // before a later one replaces it
    fakeNow += 300;
    if (waits.size() % 2) return;  // a progress read every 600 ms
    engine.answerOnly("QELGetInteger3", 16001, polls[poll].total);
    engine.answerOnly("QELGetInteger3", 16012, polls[poll].checked);
    if (++poll == std::size(polls)) engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);
  });
  job.waitForLinkChecker();
  EXPECT_EQ(waits, std::vector<unsigned>(10, 300));
  EXPECT_EQ(pumps, 10);
  EXPECT_EQ(engine.callsOf("QELSetInteger(5, 4004"), std::vector<std::string>{"QELSetInteger(5, 4004, 10)"});
  for (const std::string& line : lines(job)) logged.push_back(line);
  EXPECT_EQ(logged, (std::vector<std::string>{
                            "1 Waiting for the link checker to finish (this could take awhile)...",
                            "129 Starting (or restarting) the link checker...",
                            "25 Link checking 25.0% complete [250<>1000]...",
                            "25 Link checking 33.3% complete [333<>1000]...",
                            "1 Finished link checking in 3.00 seconds.",
                        }));
  EXPECT_TRUE(job.progressChanged.load());
  EXPECT_EQ(job.progressValues[3].load(), 0x40);
  EXPECT_EQ(bad->badLinks, 3);
  EXPECT_EQ(bad->linkWarnings, 2);
  EXPECT_EQ(warned->badLinks, 0);
  EXPECT_EQ(warned->linkWarnings, 1);
  EXPECT_EQ(shortList->badLinks, 2);
  EXPECT_EQ(shortList->linkWarnings, 0);
  EXPECT_EQ(job.totalBadLinkCount.load(), 5u);
  EXPECT_EQ(job.badLinkDocumentCount.load(), 2u);
  EXPECT_FALSE(job.control() & job_control::kLinkChecking);
}

// A Stop during the wait ends it, and what was checked by then is kept: the checker is asked to
// abort and given the moment it takes to end its running checks, the answers so far are read back
// into the targets and the totals, and the log says how far the check came.
TEST_F(EngineWork, StopDuringTheWaitKeepsTheLinksCheckedSoFar) {
  BatchJob job(nullptr);
  job.tickSource = fakeTick;
  BatchTarget* t = target(job, u"/bad.html", kFile);
  t->links = linksOf({EditorLinkStore::kBad, EditorLinkStore::kGood, EditorLinkStore::kWarning,
                      EditorLinkStore::kNotChecked});
  // Links the validation judged itself: the refresh keeps their statuses.
  for (uint32_t i = 0; i < t->links->items.inarray; ++i) t->links->items.items[i]->link->isLocal = true;
  job.poolLinkRecords(t);
  engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  fakeNow = 5000;
  recordWaits(job, [&] {
    fakeNow += 50;
    if (!(job.control() & job_control::kAbort)) {
      job.setControlBits(job_control::kAbort);
      return;
    }
    engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);  // its running checks ended
  });
  job.waitForLinkChecker();
  EXPECT_EQ(engine.callsOf("QELSetFlag2"), std::vector<std::string>{"QELSetFlag2(26000, 1, 1)"});
  EXPECT_EQ(t->badLinks, 1);
  EXPECT_EQ(t->linkWarnings, 1);
  EXPECT_EQ(job.totalBadLinkCount.load(), 1u);
  EXPECT_EQ(job.badLinkDocumentCount.load(), 1u);
  EXPECT_EQ(job.linksCheckedWhenStopped.load(), 3);
  EXPECT_EQ(job.linksWhenStopped.load(), 4);
  EXPECT_FALSE(job.control() & job_control::kLinkChecking);
  EXPECT_EQ(lines(job), (std::vector<std::string>{
                            "1 Waiting for the link checker to finish (this could take awhile)...",
                            "2 *** Processing aborted due to problem or by user request. ***",
                            "1 Link checking was stopped: 3 of 4 links checked.",
                        }));

  // Stop before the wait: the checker is asked to abort, and its answers are read all the same.
  BatchJob stopped(nullptr);
  stopped.tickSource = fakeTick;
  BatchTarget* a = target(stopped, u"/a.html", kFile);
  a->links = linksOf({EditorLinkStore::kBad});
  stopped.setControlBits(job_control::kAbort);
  engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  engine.clearCalls();
  waits.clear();
  recordWaits(stopped, [&] { engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 0); });
  stopped.waitForLinkChecker();
  EXPECT_EQ(waits, std::vector<unsigned>{50});
  EXPECT_EQ(engine.callsOf("QELSetFlag2"), std::vector<std::string>{"QELSetFlag2(26000, 1, 1)"});
  EXPECT_EQ(a->badLinks, 1);
  EXPECT_EQ(lines(stopped), (std::vector<std::string>{
                                "1 Waiting for the link checker to abort...",
                                "2 *** Processing aborted due to problem or by user request. ***",
                            }));
}

// A checker that does not end its running checks in time is not waited for any longer: what it
// answered by then is read.
TEST_F(EngineWork, AStoppedLinkCheckerIsWaitedForAFewSecondsAtMost) {
  BatchJob job(nullptr);
  job.tickSource = fakeTick;
  target(job, u"/a.html", kFile)->links = linksOf({EditorLinkStore::kBad});
  job.setControlBits(job_control::kAbort);
  engine.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  fakeNow = 1000;
  recordWaits(job, [&] { fakeNow += 50; });
  job.waitForLinkChecker();
  EXPECT_EQ(waits.size(), 60u);  // 3 s in 50 ms steps
  EXPECT_EQ(job.totalBadLinkCount.load(), 1u);
}

}  // namespace
}  // namespace orvane::test
