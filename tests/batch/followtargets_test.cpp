// The hand-over of the targets found in followed links into the working list, as one table over
// its cases: nothing pending, a stop, the limit reached before, at and one below the limit, an
// equal target, "Minimum" verbosity. AddressSanitizer sees every target either moved or freed once.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "tests/app/appfakes.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"

namespace orvane::test {
namespace {

using T = BatchTarget;

T* urlTarget(BatchJob& job, const std::string& path) {
  auto* t = new T(&job);
  t->text.setString(QString::fromStdString("http://site.test/" + path).toStdU16String().c_str());
  t->flags = T::kUrl | T::kHandled | T::kDownloadStarted;
  t->flags2 = T::kNotProcessed;
  t->errors = 4;
  return t;
}

TEST(FollowNewTargets, WhatIsFollowedAndWhatIsLogged) {
  auto app = makeSettingsApplication();
  app->engineState->editorJobHandle = 5;
  FakeEngine engine;
  struct Case {
    const char* what;
    int inList;          // targets already in the working list
    int pending;         // targets the work thread left
    uint32_t limit;
    bool abort, limitReachedBefore, minimum, equalTarget;
    size_t followed;     // targets moved into the working list
    bool passPending;
    std::vector<std::string> lines;
  };
  const std::string limitLine =
      "No more new targets will be added for processing because maximum number of targets (3) has been reached.";
  const std::vector<Case> cases = {
      {"nothing pending", 1, 0, 100, false, false, false, false, 0, false, {}},
      {"a stop", 1, 2, 100, true, false, false, false, 0, false, {}},
      {"limit reached before", 1, 2, 100, false, true, false, false, 0, true, {}},
      {"at the limit", 3, 4, 3, false, false, false, false, 0, true,
       {limitLine, "Following 0 of 4 new targets from last pass."}},
      {"one below the limit", 2, 3, 3, false, false, false, false, 1, true,
       {limitLine, "Following 1 of 3 new targets from last pass."}},
      {"one of one", 0, 1, 100, false, false, false, false, 1, true, {"Following 1 of 1 new target from last pass."}},
      {"an equal target", 1, 1, 100, false, false, false, true, 1, true,
       {"Following 1 of 1 new target from last pass."}},
      {"minimum", 1, 2, 100, false, false, true, false, 2, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    appBatchJobOptions()->setVerbosity(c.minimum ? 1 : 2);
    BatchJob job(nullptr);
    job.workThread = true;
    job.tool = 1;
    job.targetLimit = c.limit;
    job.passPending = false;
    job.targetLimitReached = c.limitReachedBefore;
    if (c.abort) job.setControlBits(job_control::kAbort);
    for (int k = 0; k < c.inList; ++k) job.temporaryTargets->add(urlTarget(job, "in" + std::to_string(k)), compareTargetEntries);
    for (int k = 0; k < c.pending; ++k)
      job.pendingTargets->add(urlTarget(job, c.equalTarget ? "in0" : "new" + std::to_string(k)));
    job.temporaryTargets->saved = true;
    job.followNewTargets();
    EXPECT_EQ(job.temporaryTargets->inarray, static_cast<uint32_t>(c.inList) + c.followed);
    EXPECT_EQ(job.pendingTargets->inarray, 0u);
    EXPECT_FALSE(job.pendingTargets->indexedMode);
    EXPECT_EQ(job.passPending.load(), c.passPending);
    EXPECT_EQ(job.temporaryTargets->saved, c.followed == 0);
    std::vector<std::string> lines;
    {
      std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
      job.takePendingLines([&](const StrStoreW& text, uint32_t) { lines.push_back(narrow(text.view())); });
    }
    EXPECT_EQ(lines, c.lines);
    // A followed target starts over: to be processed, not handled, no request made (its counts
    // reset); the targets that were in the list keep theirs.
    size_t reset = 0;
    for (uint32_t i = 0; i < job.temporaryTargets->inarray; ++i) {
      const T* t = job.temporaryTargets->items[i];
      if (t->errors != -1) continue;
      ++reset;
      EXPECT_NE(t->flags & T::kProcess, 0u);
      EXPECT_EQ(t->flags & (T::kHandled | T::kDownloadStarted), 0u);
      EXPECT_EQ(t->flags2 & T::kNotProcessed, 0u);
    }
    EXPECT_EQ(reset, c.followed);
  }
}

}  // namespace
}  // namespace orvane::test
