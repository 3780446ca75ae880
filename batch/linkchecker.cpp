// The job's control of the engine's link checker: its start (and restart when it went idle while
// new links arrive) through the GUI thread, the wait after the passes with its progress lines,
// the answers of the job's own downloads for the links to its targets, and reading the check
// results back into the targets and the job's grand totals.
#include <cstdio>
#include <string>
#include <vector>

#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "document/document.h"
#include "document/linkcheckstart.h"

namespace {

constexpr int32_t kCheckerTotal = 16001;
constexpr int32_t kCheckerChecked = 16012;
constexpr unsigned kPollMs = 300;
constexpr uint64_t kProgressEveryMs = 600;
constexpr double kRestartAfterSeconds = 60.0;
constexpr uint32_t kShowProgressOption = 0x02000000;
// How long a stopped link check is given to end the checks it is running (each ends at its
// transfer's next progress call) before the answers so far are read back.
constexpr unsigned kStopWaitMs = 3000;
constexpr unsigned kStopPollMs = 50;

std::u16string ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// Entry `index` of a counts store; an entry the store does not have reads 0, a negative one 0.
int32_t countEntry(const IntStoreW& counts, unsigned index) {
  if (index >= counts.count) return 0;
  const int32_t value = counts[index];
  return value < 0 ? 0 : value;
}

}  // namespace

void BatchJob::startLinkChecker(bool force) {
  const uint64_t now = jobTick();
  uint64_t last = linkCheckerStartTick.load();
  if (!force) {
    if ((jobFlags2.load() & kStartedLinkChecker) && static_cast<double>(now - last) / 1000.0 < kRestartAfterSeconds)
      return;
    // The work thread and the job thread may both ask at once: one of them starts it.
    if (!linkCheckerStartTick.compare_exchange_strong(last, now)) return;
  } else {
    linkCheckerStartTick.store(now);
  }
  jobFlags2.fetch_or(kStartedLinkChecker);
  addJobMessage(3, u"Starting (or restarting) the link checker...", 0x81);
  if (window_)
    window_->runOnMainThread([this] { startLinkCheckerOnMainThread(); });
  else
    startLinkCheckerOnMainThread();
}

void BatchJob::startLinkCheckerOnMainThread() { (void)startLinkCheckOnMainThread(0x31); }

void BatchJob::waitForLinkChecker() {
  if (!temporaryTargets) return;
  const uint64_t started = jobTick();
  // The media-type check follows the target list's options as the run took them.
  linkJobContext.targetListFlags = listOptions ? listOptions->optionFlags : 0;
  // The links to the job's own targets take the answers of their downloads; those whose target
  // gave none (not fetched, no response) go to the checker now.
  const std::vector<EditorLinkStore*> unanswered = targetLinkAnswers.settle(&linkJobContext);
  if (!(control() & job_control::kAbort))
    for (EditorLinkStore* link : unanswered) queueLinkWithChecker(*link, this);
  bool abortAsked = false;
  if (control() & job_control::kAbort) {
    if (jobEngineLinkCheckerBusy() > 0) {
      jobEngineAbortLinkChecker();
      abortAsked = true;
      addJobMessage(1, u"Waiting for the link checker to abort...", 0x01);
    }
  } else {
    addJobMessage(1, u"Waiting for the link checker to finish (this could take awhile)...", 0x01);
    if (jobEngineLinkCheckerBusy() == 0) startLinkChecker(true);
  }
  setControlBits(job_control::kLinkChecking);

  if (jobEngineLinkCheckerBusy() > 0) {
    if (optionFlags.load() & kShowProgressOption) jobEngineSetLinkCheckWait(runConfigurationHandle());
    uint64_t lastProgress = jobTick();
    float lastPercent = -1.0f;
    auto aborted = [this] { return (control() & job_control::kAbort) != 0; };
    while (jobEngineLinkCheckerBusy() > 0 && !aborted()) {
      waitFor(kPollMs, aborted);
      pumpDuringWait();
      const uint64_t now = jobTick();
      if (now - lastProgress < kProgressEveryMs) continue;
      lastProgress = now;
      const int32_t total = jobEngineLinkCheckerCount(kCheckerTotal);
      const int32_t checked = jobEngineLinkCheckerCount(kCheckerChecked);
      if (total <= 0 || checked < 0) continue;
      const float percent = static_cast<float>(checked) / static_cast<float>(total) * 100.0f;
      if (percent == lastPercent) continue;
      lastPercent = percent;
      char line[128];
      std::snprintf(line, sizeof line, "Link checking %.1f%% complete [%d<>%d]...", static_cast<double>(percent),
                    checked, total);
      std::unique_lock<std::recursive_timed_mutex> status(statusLock, std::try_to_lock);
      if (status.owns_lock()) {
        progressChanged.store(true);
        progressValues[0].store(-1);
        progressValues[1].store(-1);
        progressValues[2].store(-1);
        progressValues[3].store(0x40);
        status.unlock();
      }
      addJobMessage(1, ascii(line).c_str(), 0x19);
    }
  }
  if (control() & job_control::kAbort) {
    // A stop keeps what was checked: the checker drops the checks it has not begun and ends the
    // running ones at once; its answers so far are read back and reported below.
    if (jobEngineLinkCheckerBusy() > 0) {
      if (!abortAsked) jobEngineAbortLinkChecker();
      const uint64_t until = jobTick() + kStopWaitMs;
      while (jobEngineLinkCheckerBusy() > 0 && jobTick() < until) {
        waitFor(kStopPollMs, [] { return false; });
        pumpDuringWait();
      }
    }
    addJobMessage(1, nullptr, 0x04);
  }

  Document::updateLinkArray(linkPool.get(), &linkJobContext, 0x12);
  if ((control() & job_control::kAbort) && linkPool) {
    // The links the run had to check (those the validation judged itself, and those allowed to the
    // checker; links the user's limits excluded are not), and those that have an answer.
    int32_t total = 0, checked = 0;
    const uint32_t slots =
        linkPool->items.indexedMode ? linkPool->items.allocated : linkPool->items.inarray;
    for (uint32_t i = 0; i < slots; ++i) {
      const EditorLinkStore* link = linkPool->items.items[i];
      if (!link || (!link->isLocal && !(link->flags & EditorLinkStore::kVetoed))) continue;
      ++total;
      if (link->status == EditorLinkStore::kGood || link->status == EditorLinkStore::kBad ||
          link->status == EditorLinkStore::kWarning)
        ++checked;
    }
    linksCheckedWhenStopped.store(checked);
    linksWhenStopped.store(total);
    char line[128];
    std::snprintf(line, sizeof line, "Link checking was stopped: %d of %d links checked.", checked, total);
    addJobMessage(1, ascii(line).c_str(), 0x01);
  }
  const uint32_t targets = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
  for (uint32_t i = 0; i < targets; ++i) {
    BatchTarget* target = temporaryTargets->items[i];
    if (!target || !target->links) continue;
    Document::updateLinkArray(target->links.get(), 8);
    if (!target->links->counts) {
      target->badLinks = 0;
      target->linkWarnings = 0;
      continue;
    }
    target->badLinks = countEntry(*target->links->counts, kLinkCountBad);
    target->linkWarnings = countEntry(*target->links->counts, kLinkCountWarnings);
    if (target->badLinks > 0) {
      totalBadLinkCount.fetch_add(static_cast<uint32_t>(target->badLinks));
      badLinkDocumentCount.fetch_add(1);
    }
  }
  if (!(control() & job_control::kAbort)) {
    char line[96];
    std::snprintf(line, sizeof line, "Finished link checking in %.2f seconds.",
                  static_cast<double>(jobTick() - started) / 1000.0);
    addJobMessage(1, ascii(line).c_str(), 0x01);
  }
  clearControlBits(job_control::kLinkChecking);
}
