// The end of a run's merge: the results of the job's working list climb the parent chains into
// the Batch Wizard's own list, and the auto-deselect of targets that came out clean. Both change
// the window's list, so they run on the GUI thread.
#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "batch/batchjob.h"
#include "core/exceptions.h"
#include "core/hash.h"

namespace {

std::u16string secondsText(uint64_t milliseconds) {
  const uint64_t hundredths = milliseconds / 10;
  std::string text = std::to_string(hundredths / 100) + ".";
  const uint64_t rest = hundredths % 100;
  text += (rest < 10 ? "0" : "") + std::to_string(rest);
  return std::u16string(text.begin(), text.end());
}

}  // namespace

void BatchWizardJobClass::updateArrayFromArray(BatchTargetArray* source, BatchWizardTargetList* destination) {
  auto merge = [&] {
    try {
      if (!source || !destination)
        throw Exception(u"BatchWizTargetClass::updateArrayFromArray(): src or dest is NULL");
      const uint64_t start = getTickCount64();
      PointerArrayManagerT<BatchWizTargetClass>& listed = destination->targets;
      for (uint32_t i = 0; i < listed.inarray; ++i) {
        BatchWizTargetClass* target = listed.items[i];
        if (!target) throw Exception(u"BatchWizardJobClass::updateArrayFromArray(): 2011120601");
        if (target->flags & BatchWizTargetClass::kProcess) target->resetState(1);
      }
      // Each pass moves results one level up the parent chains; a pass that moved nothing ends it.
      const uint32_t n = source->inarray;
      for (bool moved = n != 0; moved;) {
        moved = false;
        for (uint32_t i = 0; i < n; ++i) {
          BatchWizTargetClass* target = source->items[i];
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

void BatchWizardJobClass::setProcessFlag() {
  auto deselect = [&] {
    try {
      uint32_t changed = 0;
      if (originalTargets) {
        PointerArrayManagerT<BatchWizTargetClass>& listed = originalTargets->targets;
        for (uint32_t i = 0; i < listed.inarray; ++i) {
          BatchWizTargetClass* target = listed.items[i];
          if (!target) throw Exception(u"BatchWizardJobClass::setProcessFlag(): 2011120604");
          if ((target->flags & BatchWizTargetClass::kProcess) && target->badLinks == 0 && target->errors == 0 &&
              target->warnings == 0) {
            target->setIntAttribute(originalTargets, static_cast<int>(target->flags & ~BatchWizTargetClass::kProcess),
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
