// The run over the targets on the recording engine with the real work thread: a stop before the
// phase and in a pass; an empty list; the count line; the link-check switch and
// its engine flags; the race of a target followed while the work thread reports the empty queue; a
// failure in a pass; the "Minimum" verbosity.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "engine/include/qelvalidator.h"
#include "script/programstore.h"
#include "tests/app/appfakes.h"
#include "tests/batch/batchtestsupport.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

using T = BatchTarget;
constexpr uint32_t kFile = T::kFile | T::kProcess;

class TargetPasses : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    for (const char* call : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELSetInteger3"})
      engine.answer(call, FakeEngine::kAny, 0);
    // Each target's run succeeds with no messages and no links; the link checker is idle.
    answerSuccessfulRuns(engine);
    appBatchJobOptions()->setVerbosity(2);
    job = std::make_unique<BatchJob>(nullptr);
    job->tool = 1;
    job->targetLimit = 1000;
  }
  void TearDown() override { EXPECT_TRUE(boxes.boxes.empty()); }
  T* add(const char16_t* text) {
    auto* t = new T(job.get());
    t->text.setString(text);
    t->flags = kFile;
    job->temporaryTargets->add(t, compareTargetEntries);
    return t;
  }
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::lock_guard<std::recursive_timed_mutex> hold(job->statusLock);
    job->takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      out.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
    return out;
  }
  static bool has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  static size_t countOf(const std::vector<std::string>& log, const std::string& part) {
    return std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
  }
  void load(const std::u16string& text) {
    std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
    auto program = std::make_unique<QZProgramStore>();
    program->tokenize(StrStoreW(text), QZProgramStore::buildFunctionTable);
    ASSERT_FALSE(program->errors && program->errors->isSet);
    job->interpreter.program = std::move(program);
    job->userFunctionsActive = true;
  }
  bool linkQueueStarted() { return !engine.callsOf("QELSetInteger3(16006, 1)").empty(); }
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  std::unique_ptr<BatchJob> job;
};

TEST_F(TargetPasses, EveryTargetIsRunOnceAndTheCountLineCloses) {
  std::vector<T*> targets;
  for (const char16_t* name : {u"/a.html", u"/b.html", u"/c.html"}) targets.push_back(add(name));
  T* notToProcess = add(u"/skip.html");
  notToProcess->flags &= ~T::kProcess;
  job->processTargets();
  for (T* t : targets) EXPECT_TRUE(t->flags & T::kHandled);
  EXPECT_EQ(engine.callsOf("QELRunJob(").size(), 3u);
  EXPECT_EQ(job->processedTargetCount.load(), 4u);
  EXPECT_FALSE(job->workThread.load());
  EXPECT_TRUE(job->jobFlags & BatchJob::kPassesRunning);
  const std::vector<std::string> log = lines();
  EXPECT_EQ(log.front(), "1 Processing targets...");
  EXPECT_TRUE(has(log, "129 3 targets validated, 3 target reports generated.")) << ::testing::PrintToString(log);
  EXPECT_TRUE(linkQueueStarted());
  EXPECT_FLOAT_EQ(job->processingPercentRange, 80.0f);
}

TEST_F(TargetPasses, AnEmptyListStillStartsAndEndsTheWork) {
  job->processTargets();
  EXPECT_TRUE(has(lines(), "129 0 targets validated, 0 target reports generated."));
  EXPECT_TRUE(linkQueueStarted());
}

TEST_F(TargetPasses, AStopBeforeThePhaseOrInAPass) {
  // A stop before the phase: nothing logged, no work thread, no 16006.
  add(u"/a.html");
  job->setControlBits(job_control::kAbort);
  job->processTargets();
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(linkQueueStarted());
  EXPECT_FALSE(job->jobFlags & BatchJob::kPassesRunning);

  // The preparation clears the link checker's flag bit 1 and, for a list that switches off the
  // links' media type check, sets bit 2.
  SetUp();
  add(u"/a.html");
  job->optionFlags = 0x20;  // link checking on
  job->listOptions = std::make_unique<TargetListOptions>();
  job->listOptions->optionFlags = TargetListOptions::kNoLinkMediaTypeCheck;
  engine.clearCalls();
  job->processTargets();
  EXPECT_EQ(engine.callsOf("QELSetFlag(5, 1041, 1, 0)").size(), 1u);
  EXPECT_EQ(engine.callsOf("QELSetFlag(5, 1041, 2, 1)").size(), 1u);

  // In a pass: the abort notice once, the queue emptied, the work thread waited for, then the
  // closing steps and 16006.
  SetUp();
  for (const char16_t* name : {u"/a.html", u"/b.html", u"/c.html", u"/d.html"}) add(name);
  int pumps = 0;
  job->messagePump = [&] {
    if (++pumps == 2) job->setControlBits(job_control::kAbort);
  };
  engine.clearCalls();
  job->processTargets();
  const std::vector<std::string> log = lines();
  EXPECT_EQ(countOf(log, "Processing aborted"), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(job->readyforDLL_q_count.load(), 0);
  EXPECT_TRUE(job->jobFlags & BatchJob::kAborting);
  EXPECT_FALSE(job->workThread.load());
  EXPECT_LE(engine.callsOf("QELRunJob(").size(), 1u);
  EXPECT_TRUE(has(log, "129 " + std::to_string(job->validatedTargetCount.load()) +
                           (job->validatedTargetCount.load() == 1 ? " target" : " targets") +
                           " validated, " + std::to_string(job->reportPageCounter.load()) + " target report" +
                           (job->reportPageCounter.load() == 1 ? "" : "s") + " generated."));
  EXPECT_TRUE(linkQueueStarted());
}

TEST_F(TargetPasses, TheLinkCheckSwitch) {
  // What _JOB["linkcheck"] holds before the phase, the tool, the option, and whether the engine's
  // flag is cleared and the link checker waited for.
  enum Kind { kUndefined, kString, kFloat, kInteger };
  struct Case {
    const char* name;
    int tool;
    uint32_t options;
    Kind kind;
    const char16_t* text;
    double number;
    bool checks;
  } cases[] = {
      {"undefined, option off", 1, 0, kUndefined, nullptr, 0, false},
      {"undefined, option on", 1, 0x20, kUndefined, nullptr, 0, true},
      {"the string 0 beats the option", 1, 0x20, kString, u"0", 0, false},
      {"2.7 is 2", 7, 0, kFloat, nullptr, 2.7, true},
      {"\" 12abc\"", 8, 0, kString, u" 12abc", 0, true},
      {"tool 2 forces 0", 2, 0x20, kInteger, nullptr, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    job->tool = c.tool;
    job->optionFlags = c.options;
    {
      std::lock_guard<std::recursive_mutex> hold(job->scriptLock);
      VariableStore* member = job->jobLinkCheckMember();
      if (c.kind == kString) member->setUnicodeStringValue(c.text);
      if (c.kind == kFloat) member->setFloat(c.number);
      if (c.kind == kInteger) member->setInteger(static_cast<int32_t>(c.number));
    }
    engine.clearCalls();
    job->processTargets();
    EXPECT_EQ(engine.callsOf("QELSetFlag(5, 1041, 1, 0)").size(), c.checks ? 1u : 0u);
    EXPECT_EQ(has(lines(), "1 Waiting for the link checker to finish (this could take awhile)..."), c.checks);
    if (c.tool == 2) EXPECT_FLOAT_EQ(job->processingPercentRange, 85.0f);
  }
}

TEST_F(TargetPasses, OnFinishedMainProcessingDecidesTheLinkCheckerWait) {
  job->optionFlags = 0;  // off when the phase starts
  load(u"function onFinishedMainProcessing() { $_JOB[\"linkcheck\"] = \"1\"; }");
  job->optionFlags2 = 0x40;  // the Master Link Report needs its lists
  job->processTargets();
  const std::vector<std::string> log = lines();
  EXPECT_TRUE(has(log, "1 Waiting for the link checker to finish (this could take awhile)..."));
  EXPECT_TRUE(job->masterLinkLists != nullptr);
}

TEST_F(TargetPasses, ATargetFollowedAsTheQueueRunsEmptyIsStillProcessed) {
  add(u"/a.html");
  T* late = nullptr;
  job->beforeStopDecision = [&] {
    if (late) return;
    // As the work thread leaves a followed link's target after the pass read the pending list.
    late = new T(job.get());
    late->text.setString(u"/late.html");
    late->flags = kFile;
    std::lock_guard<std::recursive_mutex> hold(job->pendingTargetsLock);
    job->pendingTargets->add(late);
  };
  job->processTargets();
  ASSERT_NE(late, nullptr);
  EXPECT_TRUE(late->flags & T::kHandled);
  EXPECT_EQ(engine.callsOf("QELRunJob(").size(), 2u);
  EXPECT_EQ(job->temporaryTargets->inarray, 2u);
  EXPECT_TRUE(has(lines(), "1 Following 1 of 1 new target from last pass."));
}

TEST_F(TargetPasses, AFailureInAPassJoinsTheWorkThreadAndPassesOn) {
  for (const char16_t* name : {u"/a.html", u"/b.html"}) add(name);
  job->messagePump = [] { throw Exception(u"pump failed"); };
  EXPECT_THROW(job->processTargets(), Exception);
  EXPECT_FALSE(job->workThread.load());
  EXPECT_TRUE(job->jobFlags & BatchJob::kAborting);
  const std::vector<std::string> log = lines();
  EXPECT_TRUE(has(log, "131 2011061703: Exception: pump failed")) << ::testing::PrintToString(log);
  EXPECT_FALSE(linkQueueStarted());
}

TEST_F(TargetPasses, MinimumVerbosityMakesItsPassesSilently) {
  for (int verbosity : {1, 2}) {
    SCOPED_TRACE(verbosity);
    SetUp();
    appBatchJobOptions()->setVerbosity(verbosity);
    job->optionFlags2 = appBatchJobOptions()->Flags2.load();
    job->optionFlags = appBatchJobOptions()->Flags40.load();
    add(u"/a.html");
    // A target waiting in the pending list forces another pass.
    auto* followed = new T(job.get());
    followed->text.setString(u"/followed.html");
    followed->flags = kFile;
    job->pendingTargets->add(followed);
    job->processTargets();
    EXPECT_TRUE(followed->flags & T::kHandled);
    EXPECT_EQ(has(lines(), "1 Making another pass to validate the remaining and followed links..."), verbosity != 1);
  }
}

TEST_F(TargetPasses, HeldDownloadsMakeAnotherPassAndThePauseWaitsForTheWorkThread) {
  add(u"/a.html");
  // Downloads held back in the first pass, with nothing pending: another pass, announced.
  bool held = false;
  job->messagePump = [&] {
    if (!held) job->jobFlags.fetch_or(BatchJob::kDownloadsHeld);
    held = true;
  };
  job->processTargets();
  EXPECT_EQ(countOf(lines(), "Making another pass to validate the remaining and followed links..."), 1u);

  // Paused from the start: the job thread's pause comes once the work thread paused too; the
  // resume (here from the job thread's pause) lets both go on, and the target is still run.
  SetUp();
  T* target = add(u"/a.html");
  job->setControlBits(job_control::kPaused);
  static BatchJob* paused;
  paused = job.get();
  job->pauseSleep = [](unsigned) {
    paused->clearControlBits(job_control::kPaused);
    paused->wakeWaiters();
  };
  job->processTargets();
  EXPECT_TRUE(target->flags & T::kHandled);
  const std::vector<std::string> log = lines();
  EXPECT_EQ(countOf(log, "DLL work thread paused with "), 1u) << ::testing::PrintToString(log);
  EXPECT_EQ(countOf(log, "Control thread paused."), 1u) << ::testing::PrintToString(log);
}

}  // namespace
}  // namespace orvane::test
