// The end of a run's merge: the results of the job's working list climb the parent chains into
// the Batch Wizard's own list, and the auto-deselect of targets that came out clean. Both change
// the window's list, so they run on the GUI thread.
#include "app/batchjoboptions.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/runtimestate.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "core/datetimetext.h"
#include "core/exceptions.h"
#include "core/hash.h"

#include <algorithm>

namespace {

std::u16string secondsText(uint64_t milliseconds) {
  const uint64_t hundredths = milliseconds / 10;
  std::string text = std::to_string(hundredths / 100) + ".";
  const uint64_t rest = hundredths % 100;
  text += (rest < 10 ? "0" : "") + std::to_string(rest);
  return std::u16string(text.begin(), text.end());
}

constexpr uint32_t kAutoDeselect = 0x20000;

// The window's progress request, skipped when the window holds the status lock.
void reportProgress(BatchJob& job, int32_t percent) {
  std::unique_lock<std::recursive_timed_mutex> hold(job.statusLock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  job.stageChanged = true;
  job.stagePercent = percent;
  job.stage = 4;
}

}  // namespace

void BatchJob::finishProcessing(uint32_t startFlags) {
  const bool documentsRun = startFlags & 0x01;
  const bool reportingTool = tool == 1 || tool == 7 || tool == 8;
  // A Stop that came once every target was processed and its links checked leaves nothing
  // undone: the report is written whole and the results merged as for a complete run.
  auto aborted = [this] { return stoppedBeforeEnd(); };
  try {
    const uint32_t entry = control();
    if (!(entry & job_control::kNoReports) && (reportingTool || documentsRun)) {
      reportProgress(*this, 95);
      compileReports();
    }
    if (abortRequested() && !aborted())
      addJobMessage(1,
                    u"The stop came after every target was processed: the report was finished and is complete.",
                    0x01);
    if (!documentsRun) {
      if (!aborted() && reportingTool) {
        reportProgress(*this, 98);
        if (isJobMessageLevelShown(3))
          addJobMessage(3, u"Updating the original list of targets with the results of the temporary list...", 0x01);
        updateArrayFromArray(temporaryTargets.get(), originalTargets);
        setControlBits(job_control::kResultsMerged);
      }
      const BatchWizardJobOptions* options = appBatchJobOptions();
      if (!aborted() && options && (options->Flags40.load() & kAutoDeselect) && tool == 1) {
        if (isJobMessageLevelShown(3))
          addJobMessage(3, u"Setting process to 'No' for processed targets that have no errors or warnings...", 0x01);
        setProcessFlag();
      }
    }
    if (isJobMessageLevelShown(3)) addJobMessage(3, u"Deleting the temporary list of targets and cleaning up...", 0x01);
    char16_t time[256];
    char16_t date[256];
    formatTimeToBuffer(nullptr, time, 256);
    formatDateToBuffer(nullptr, date, 256);
    addJobMessage(1, (u"End processing at " + std::u16string(time) + u" on " + std::u16string(date) + u".").c_str(),
                  0x01);
    // The whole milliseconds of the run (a float would lose some on a long run).
    endTick = jobTick();
    const uint64_t elapsed = endTick.load() - startTick.load();
    StrStoreW duration(0, size_t(0));
    formatDuration(duration, static_cast<int>(std::min<uint64_t>(elapsed, 0x7FFFFFFF)));
    addJobMessage(1, (u"Total processing time was " + std::u16string(duration.view()) + u".").c_str(), 0x01);
    if (aborted()) addJobMessage(1, static_cast<const char16_t*>(nullptr), 0x04);
    if (pendingLineCount.load() != 0) {
      std::lock_guard<std::recursive_timed_mutex> hold(statusLock);
      if (jobThread.load() && window_) window_->runOnMainThread([this] { window_->updateFromJob(*this); });
    }
    repeatImportantMessages();
    if (linkCheckSwitch() != 0) jobEngineSetFlag1041(linkCheckFlagHandle(), 1, false);
    if (documentsRun && jobThread.load() && window_)
      window_->runOnMainThread([this] { window_->returnResultsToEditor(*this); });
  } catch (const Exception& e) {
    addJobMessage(1, (u"2011112800: " + std::u16string(e.className()) + u": " + e.message()).c_str(), 0x83);
    throw;
  }
}

void BatchJob::updateArrayFromArray(BatchTargetArray* source, BatchWizardTargetList* destination) {
  auto merge = [&] {
    try {
      if (!source || !destination)
        throw Exception(u"BatchWizTargetClass::updateArrayFromArray(): src or dest is NULL");
      const uint64_t start = getTickCount64();
      PointerArrayManagerT<BatchTarget>& listed = destination->targets;
      for (uint32_t i = 0; i < listed.inarray; ++i) {
        BatchTarget* target = listed.items[i];
        if (!target) throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120601");
        if (target->flags & BatchTarget::kProcess) target->resetState(1);
      }
      // Each pass moves results one level up the parent chains; a pass that moved nothing ends it.
      const uint32_t n = source->inarray;
      for (bool moved = n != 0; moved;) {
        moved = false;
        for (uint32_t i = 0; i < n; ++i) {
          BatchTarget* target = source->items[i];
          if (!target) throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120602");
          if (target->rootTarget && target->rootTarget != target && target->moveResultsTo(*target->rootTarget))
            moved = true;
        }
      }
      if (isJobMessageLevelShown(3))
        addJobMessage(3, (u"Updated target list in " + secondsText(getTickCount64() - start) + u" seconds.").c_str(),
                      0x01);
    } catch (const Exception& e) {
      addJobMessage(1,
                    (u"2011120600 in updateArrayFromArray(): " + std::u16string(e.className()) + u": " + e.message())
                        .c_str(),
                    0x83);
      throw;
    }
  };
  if (window_)
    window_->runOnMainThread(merge);
  else
    merge();
}

void BatchJob::setProcessFlag() {
  auto deselect = [&] {
    try {
      uint32_t changed = 0;
      if (originalTargets) {
        PointerArrayManagerT<BatchTarget>& listed = originalTargets->targets;
        for (uint32_t i = 0; i < listed.inarray; ++i) {
          BatchTarget* target = listed.items[i];
          if (!target) throw Exception(u"BatchWizardJobClass::setProcessFlag(): 2011120604");
          if ((target->flags & BatchTarget::kProcess) && target->badLinks == 0 && target->errors == 0 &&
              target->warnings == 0) {
            target->setIntAttribute(originalTargets, static_cast<int>(target->flags & ~BatchTarget::kProcess),
                                    1);
            ++changed;
          }
        }
      }
      const BatchWizardJobOptions* options = appBatchJobOptions();
      if (window_ && options && (options->sortWord & 4)) window_->sortTargetList();
      if (isJobMessageLevelShown(3))
        addJobMessage(3,
                      (u"Changed " + std::u16string(StrStoreW(changed).view()) +
                       u" targets from process 'Yes' to process 'No'.")
                          .c_str(),
                      0x01);
    } catch (const Exception& e) {
      addJobMessage(
          1, (u"2011120603 in process_Finalize(): " + std::u16string(e.className()) + u": " + e.message()).c_str(),
          0x83);
      throw;
    }
  };
  if (window_)
    window_->runOnMainThread(deselect);
  else
    deselect();
}
