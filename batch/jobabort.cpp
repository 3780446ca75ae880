// Stopping a job: for the user's Stop, for low memory and at the normal end of the work.
#include "batch/batchjob.h"

void BatchWizardJobClass::abortJob() {
  jobFlags.fetch_or(kAborting);
  emptyWorkQueue();
}

void BatchWizardJobClass::handleMemoryTooLow() {
  if (!targetLimitReached.exchange(true))
    addJobMessage(1,
                  u"Memory is too low. Assuming that the maximum number of targets has been reached; no more "
                  u"targets will be processed. Please make sure that the system's virtual memory and pagefile "
                  u"settings are appropriate.",
                  3);
  abortJob();
}
