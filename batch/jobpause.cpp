// The job thread's pause, and the timer and marks of a job's HTTP requests.
#include <chrono>
#include <thread>

#include "app/editorapplication.h"
#include "batch/batchjob.h"
#include "batch/jobengine.h"
#include "core/hash.h"

void BatchJob::waitWhilePaused() {
  StrStoreW text(u"Control thread paused.");
  if (jobEngineLinkCheckerBusy() > 0)
    text += u" NOTE: The link checker cannot be paused and will continue in the background.";
  addJobMessage(1, text.c_str(), 0x181);
  // Stop clears the paused bit along with setting the abort request; an abort alone ends the
  // wait too, so the caller sees it at once.
  while ((control() & job_control::kPaused) && !(control() & job_control::kAbort)) {
    if (pauseSleep)
      pauseSleep(500);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

namespace {

uint64_t currentTick(uint64_t (*tick)()) {
  if (tick) return tick();
  if (editorApplication && editorApplication->getTickCount64) return editorApplication->getTickCount64();
  return getTickCount64();
}

}  // namespace

void BatchHttpRequest::startTimer() {
  if (!(stateFlags & kTimerNotStarted)) return;
  stateFlags &= ~kTimerNotStarted;
  startTick = static_cast<int64_t>(currentTick(tick));
}

float BatchHttpRequest::elapsedSeconds() const {
  const uint64_t elapsed = currentTick(tick) - static_cast<uint64_t>(startTick);
  return static_cast<float>(static_cast<double>(elapsed) / 1000.0);
}

void BatchHttpRequest::markFinished() {
  if (client && clientDownloadReference) *clientDownloadReference = nullptr;
  stateFlags |= kFinished;
}
