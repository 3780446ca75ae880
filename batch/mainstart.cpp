// The main start of a batch run (the VEO file, the downloads, the folder expansion and the wait
// for the downloads) and the operations that end or limit a run: abort, the target limit and low
// memory.
#include "app/enginebinding.h"
#include "batch/batchdownloads.h"
#include "batch/batchjob.h"
#include "core/exceptions.h"
#include "core/strcut.h"

namespace {

// The window's progress request, skipped when the window holds the status lock.
void reportProgress(BatchJob& job, int32_t percent) {
  std::unique_lock<std::recursive_timed_mutex> hold(job.statusLock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  job.stageChanged = true;
  job.stagePercent = percent;
  job.stage = 4;
}

std::u16string decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The job's VEO file as the engine configuration of its runs; -1 when it cannot be used.
int32_t loadVeoFile(BatchJob& job, const std::u16string& path) {
  if (!QEL.QELGetNewHandle) return -1;
  const int32_t handle = QEL.QELGetNewHandle(33);
  if (handle < 0) return -1;
  if (QEL.QELSetStringW) QEL.QELSetStringW(handle, 7091, u"QELBatchWizard");
  if (QEL.QELReadFromRegistry) QEL.QELReadFromRegistry(handle, 0);
  const bool named = QEL.QELSetStringW && QEL.QELSetStringW(handle, 7115, path.c_str()) >= 0;
  if (!named || !QEL.QELHTMLConfiguration || QEL.QELHTMLConfiguration(0, handle, 1) < 0) {
    if (QEL.QELFreeHandle) QEL.QELFreeHandle(handle, 0);
    return -1;
  }
  (void)job;
  return handle;
}

}  // namespace

void BatchJob::abortJob() {
  jobFlags.fetch_or(kAborting);
  // A Stop also cuts the engine's run of the target in hand short (the end of the work, with
  // nothing running, asks nothing).
  if (abortRequested()) stopEngineRun();
  // The queue does not own its targets: the lists do. Its waits wake to the aborting bit.
  emptyWorkQueue();
}

void BatchJob::reportTargetLimitReached() {
  if (targetLimitReached.exchange(true)) return;
  std::u16string line = u"No more new targets will be added for processing because maximum number of targets (";
  line += decimal(targetLimit);
  line += u") has been reached.";
  addJobMessage(1, line.c_str(), 0x1401);
}

void BatchJob::handleMemoryTooLow() {
  if (!targetLimitReached.exchange(true))
    addJobMessage(1,
                  u"Memory is too low. Assuming that the maximum number of targets has been reached; no more targets "
                  u"will be processed. Please make sure that the system's virtual memory and pagefile settings are "
                  u"appropriate.",
                  3);
  abortJob();
}

void BatchJob::runJobMainStart(uint32_t startFlags) {
  const bool documentsRun = startFlags & 0x01;
  auto aborted = [this] { return (control() & job_control::kAbort) != 0; };
  try {
    reportProgress(*this, 3);
    if (userFunctionsActive.load()) {
      std::lock_guard<std::recursive_mutex> hold(scriptLock);
      runEventFunction(u"onBeforeMainStart", -1, nullptr, 0x10);
    }
    if (!aborted()) {
      std::u16string veoFile;
      {
        std::lock_guard<std::recursive_mutex> hold(scriptLock);
        VariableStore& member = jobVeoFileMember();
        if (member.type == VariableStore::typeString) {
          if (const StrStoreW* text = member.getText()) veoFile.assign(text->view());
        }
      }
      if (!veoFile.empty()) {
        if (isJobMessageLevelShown(2)) {
          scratchText.setString((u"Using VEO file \"" + veoFile + u"\".").c_str());
          addJobMessage(2, scratchText.c_str(), 0x01);
        }
        const int32_t handle = loadVeoFile(*this, veoFile);
        engineHandle.store(handle);
        if (handle >= 0) {
          std::lock_guard<std::recursive_mutex> hold(scriptLock);
          interpreter.setOptionsFromEngine(handle);
        } else {
          scratchText.setString((u"Failed to use/load VEO file \"" + veoFile + u"\" so not using it.").c_str());
          addJobMessage(1, scratchText.c_str(), 0x02);
        }
      }
      if (!documentsRun) initiateHTTPDownloads();
    }
    reportProgress(*this, 10);
    if (!documentsRun) {
      if (!aborted()) {
        addJobMessage(1, u"Expanding any folder targets into file targets...", 0x01);
        expandFolderTargets();
        if (isJobMessageLevelShown(2)) {
          const uint32_t count = temporaryTargets ? temporaryTargets->inarray : 0;
          scratchText.setString((decimal(count) + u" " +
                                 std::u16string(pluralizeWord(u"target", static_cast<int>(count)).view()) +
                                 u" now in temporary list.")
                                    .c_str());
          addJobMessage(2, scratchText.c_str(), 0x01);
        }
      }
      if (!aborted()) waitForHTTPDownloads();
    }
    reportProgress(*this, 15);
    const int32_t active = activeHttpRequests.load();
    if (active > 0 && aborted()) {
      scratchText.setString((u"Aborting " + decimal(static_cast<uint64_t>(active)) + u" HTTP " +
                             std::u16string(pluralizeWord(u"request", active).view()) + u" already in progress...")
                                .c_str());
      addJobMessage(1, scratchText.c_str(), 0x01);
      sweepHttpTimeouts(2);
      // The aborted requests end now, each target marked as a failed download.
      pumpJobThread();
    }
  } catch (const Exception& e) {
    scratchText.setString((u"2011061702: " + std::u16string(e.className()) + u": " + e.message()).c_str());
    addJobMessage(1, scratchText.c_str(), 0x83);
    throw;
  }
}
