// The run over the targets: the third phase of a batch run. The job thread prepares the working
// list, starts the engine work thread, and makes passes over the list, each queueing the targets
// that are ready, taking in the targets found in followed links and letting the downloads run, until
// the work thread has nothing left to do or the run is stopped. Then it waits for the work thread,
// fires onFinishedMainProcessing, logs the count line and waits for the link checker.
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <string>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "core/exceptions.h"
#include "core/strcut.h"

namespace {

template <class T>
uint32_t slotCount(const PointerArrayManagerT<T>& list) {
  return list.indexedMode ? list.allocated : list.inarray;
}

bool isCheckingTool(int32_t tool) { return tool == 1 || tool == 7 || tool == 8; }

constexpr uint32_t kLinkCheckingOption = 0x20;     // optionFlags
constexpr uint32_t kMasterLinkReportOption = 0x40;  // optionFlags2
constexpr uint32_t kByMessageReportOption = 0x4000;

}  // namespace

int32_t BatchJob::linkCheckFlagHandle() {
  const int32_t own = engineHandle.load();
  if (own >= 0) return own;
  RuntimeState* state = appEngineState();
  if (!state) return -1;
  const int32_t editor = state->editorJobHandle.load();
  return editor >= 0 ? editor : RuntimeState::loadDLLConfig(state);
}

bool BatchJob::prepareTargetsForProcessing() {
  addJobMessage(1, u"Processing targets...", 0x01);
  // Every target is considered again by the first pass.
  const uint32_t slots = slotCount(*temporaryTargets);
  for (uint32_t i = 0; i < slots; ++i)
    if (BatchTarget* target = temporaryTargets->items[i]) target->resetState(9);
  {
    std::lock_guard<std::recursive_mutex> hold(scriptLock);
    VariableStore* linkCheck = jobLinkCheckMember();
    if (isCheckingTool(tool)) {
      if (tool == 1 && (optionFlags2.load() & kByMessageReportOption) && !messageEntries) {
        messageEntries = std::make_unique<ByMessageEntryList>();
        messageEntries->owner = this;
      }
      // A value a user function gave it earlier in the run stays.
      if (linkCheck && linkCheck->type == VariableStore::typeUndefined)
        linkCheck->setInteger((optionFlags.load() & kLinkCheckingOption) ? 1 : 0);
    } else if (linkCheck) {
      linkCheck->setInteger(0);
    }
  }
  if (abortRequested()) return false;
  if (linkCheckSwitch() == 0) return true;
  jobEngineSetFlag1041(linkCheckFlagHandle(), 1, false);
  if (listOptions && (listOptions->optionFlags & TargetListOptions::kNoLinkMediaTypeCheck))
    jobEngineSetFlag1041(linkCheckFlagHandle(), 2, true);
  return true;
}

void BatchJob::startDLLWorkThread() { startWorkThread(); }

uint32_t BatchJob::countReportSections() {
  if (!temporaryTargets) return 0;
  uint32_t sections = 0;
  const uint32_t slots = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
  for (uint32_t i = 0; i < slots; ++i) {
    const BatchTarget* target = temporaryTargets->items[i];
    if (target && (target->flags & BatchTarget::kHandled) && isTargetReported(target)) ++sections;
  }
  return sections;
}

bool BatchJob::workIsDone() {
  if (!(jobFlags.load() & kQueueEmpty)) return false;
  if (beforeStopDecision) beforeStopDecision();
  {
    // A target followed after the pass read the pending list is still there.
    std::lock_guard<std::recursive_mutex> hold(pendingTargetsLock);
    if (pendingTargets && slotCount(*pendingTargets) != 0) return false;
  }
  return !workThreadBusy.load();
}

void BatchJob::processTargets() {
  auto stopping = [this] { return (jobFlags.load() & kAborting) || !workThread.load(); };
  // The pause takes effect once the work thread has paused, or when there is none.
  auto pauseCheck = [&] {
    if ((control() & job_control::kPaused) && ((jobFlags.load() & kWorkThreadPaused) || !workThread.load()))
      waitWhilePaused();
  };
  try {
    if (!temporaryTargets || abortRequested()) return;
    jobFlags.fetch_or(kPassesRunning);
    processingPercentRange = 80.0f;
    if (!isCheckingTool(tool) && !(startFlags.load() & kDocumentRun)) processingPercentRange = 85.0f;
    prepareTargetsForProcessing();
    if (abortRequested()) return;
    startDLLWorkThread();

    if (!abortRequested()) {
      for (;;) {
        if (stopping() || !passPending.load()) break;
        passPending = false;
        pauseCheck();
        // Slots beyond this count are left to the next pass.
        const uint32_t slots = slotCount(*temporaryTargets);
        for (uint32_t i = 0; i < slots; ++i) {
          pumpDuringWait();
          if (abortRequested()) {
            addJobMessage(1, static_cast<const char16_t*>(nullptr), 0x04);
            abortJob();
            break;
          }
          if (stopping()) break;
          BatchTarget* target = i < temporaryTargets->allocated ? temporaryTargets->items[i] : nullptr;
          if (target && isTargetToQueue(target)) queueDLLJob(target, true);
        }
        followNewTargets();
        const bool live = !abortRequested() && !stopping();
        if (live && (passPending.load() || (jobFlags.load() & kDownloadsHeld))) {
          if (isJobMessageLevelShown(2))
            addJobMessage(2, u"Making another pass to validate the remaining and followed links...", 0x01);
          pauseCheck();
          initiateHTTPDownloads();
          waitForHTTPDownloads();
          passPending = true;
        } else if (live) {
          if (workIsDone()) {
            // Ends the work: the work thread leaves on the aborting bit, and so does this loop.
            abortJob();
          } else {
            // The work thread is busy: wait for its next step (a target finished, the queue found
            // empty, its pause, its end) rather than walking the list again at once.
            const uint32_t finished = finishedTakes.load();
            waitFor(1000, [&] {
              return finishedTakes.load() != finished || (jobFlags.load() & (kQueueEmpty | kWorkThreadPaused)) ||
                     stopping() || (control() & (job_control::kAbort | job_control::kPaused));
            });
            followNewTargets();
            pauseCheck();
            initiateHTTPDownloads();
            waitForHTTPDownloads();
            passPending = true;
          }
        }
        if (abortRequested()) break;
      }
    }

    // The work thread finishes the target in hand and ends on the aborting bit or the abort
    // request; the job outlives it.
    if (abortRequested()) stopEngineRun();
    waitFor(250, [this] { return !workThread.load(); });
    if (workThread.load()) {
      addJobMessage(1, u"Waiting for DLL thread to finish...", 0x81);
      // Say what the wait is for: the engine ends a stopped run at its next step, which for a
      // large page may be a while.
      std::u16string name;
      {
        std::lock_guard<std::mutex> hold(engineRunLock);
        name = engineRunName;
      }
      if (!name.empty() && abortRequested()) {
        addJobMessage(1,
                      (u"The validator engine is stopping its run on \"" + name +
                       u"\" and ends it at its next step (a large page's step may take a while).")
                          .c_str(),
                      0x81);
      }
    }
    joinWorkThread();

    if (userFunctionsActive.load()) {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      runEventFunction(u"onFinishedMainProcessing", -1, nullptr, 0x10);
    }
    if (linkCheckSwitch() != 0) {
      if ((optionFlags2.load() & kMasterLinkReportOption) && !masterLinkLists)
        masterLinkLists = std::make_unique<MasterLinkLists>();
      waitForLinkChecker();
    }
    if (tool == 1) {
      const uint32_t validated = validatedTargetCount.load();
      // Every target section the report holds: the link-only ones are known once the link
      // checker's results are in.
      const uint32_t pages = countReportSections();
      char count[32];
      std::snprintf(count, sizeof count, "%" PRIu32, validated);
      scratchText.setString(StrStoreW(count).c_str());
      scratchText += pluralizeWord(u" target", static_cast<int>(validated)).c_str();
      scratchText += u" validated, ";
      std::snprintf(count, sizeof count, "%d", static_cast<int>(pages));
      scratchText += StrStoreW(count).c_str();
      scratchText += u" target ";
      scratchText += pluralizeWord(u"report", static_cast<int>(pages)).c_str();
      scratchText += u" generated.";
      addJobMessage(1, scratchText.c_str(), 0x81);
    }
    // Nothing is left to process or check: a Stop from here on only meets the report.
    if (!abortRequested()) everyTargetDone.store(true);
    jobEngineStartLinkQueue();
  } catch (const Exception& e) {
    addJobMessage(1, (u"2011061703: " + std::u16string(e.className()) + u": " + e.message()).c_str(), 0x83);
    abortJob();
    joinWorkThread();
    throw;
  } catch (...) {
    // Whatever leaves, the work thread does not outlive the phase.
    abortJob();
    joinWorkThread();
    throw;
  }
}
