// The hand-over of the new targets that the work thread found in followed links: from the job's
// pending list into its working list, within the job's target limit, with one line per pass.
#include "batch/batchjob.h"
#include "core/strcut.h"

void BatchJob::followNewTargets() {
  uint32_t total = 0;
  uint32_t followed = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(pendingTargetsLock);
    auto slotCount = [](const PointerArrayManagerT<BatchTarget>& list) {
      return list.indexedMode ? list.allocated : list.inarray;
    };
    if (pendingTargets && slotCount(*pendingTargets) != 0) passPending = true;
    const bool stopping = (control() & job_control::kAbort) || (jobFlags.load() & kAborting) || !workThread.load();
    if (stopping) {
      passPending = false;
    } else if (passPending.load() && !targetLimitReached.load() && pendingTargets) {
      total = slotCount(*pendingTargets);
      const bool limited = tool == 1 || tool == 7 || tool == 8;
      for (uint32_t i = 0; i < total; ++i) {
        if (limited && slotCount(*temporaryTargets) >= targetLimit) {
          reportTargetLimitReached();
          break;
        }
        BatchTarget* target = i < pendingTargets->allocated ? pendingTargets->items[i] : nullptr;
        if (!target) continue;
        target->resetState(6);
        if (temporaryTargets->add(target, compareTargetEntries) >= 0) temporaryTargets->saved = false;
        // The target belongs to the working list alone now.
        pendingTargets->indexedMode = true;
        pendingTargets->items[i] = nullptr;
        ++followed;
      }
    }
    // What was not followed (the limit, a stop) goes.
    if (pendingTargets) {
      pendingTargets->clear();
      pendingTargets->integers.reset();
    }
  }
  if (total == 0 || !isJobMessageLevelShown(2)) return;
  scratchText.setString(u"Following ");
  scratchText += StrStoreW(followed).c_str();
  scratchText += u" of ";
  scratchText += StrStoreW(total).c_str();
  scratchText += pluralizeWord(u" new target", static_cast<int>(total)).c_str();
  scratchText += u" from last pass.";
  addJobMessage(2, scratchText.c_str(), 0x01);
}
