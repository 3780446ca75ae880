// The engine work queue of a job: the job thread puts the targets that need the engine into the
// lowest free slot, the engine work thread takes them lowest slot first, and the producer holds
// itself back while too many targets or too many downloaded bytes wait. Waits are bounded by the
// times the queue's rules give and woken early by whatever they wait for.
#include <cinttypes>
#include <chrono>
#include <cstdio>

#include "app/editorapplication.h"
#include "batch/batchdownloads.h"
#include "batch/batchjob.h"
#include "core/hash.h"
#include "document/webrequest.h"

namespace {

constexpr uint64_t kByteHoldLimit = 25000000;
constexpr int32_t kJobHoldAbove = 300;
constexpr int32_t kJobHoldUntil = 276;  // the hold ends below this
constexpr unsigned kHoldStepMs = 500;
constexpr unsigned kEmptyTakeMs = 250;

// The bytes a target adds to the queue: the low 32 bits of its downloaded document's size.
uint64_t targetSize(const BatchTarget* target) {
  if (!target->requestOptions || !target->requestOptions->receivedStream) return 0;
  return static_cast<uint32_t>(target->requestOptions->receivedStream->size());
}

std::u16string ascii(const char* text) { return std::u16string(text, text + std::char_traits<char>::length(text)); }

// The work queue as the downloads see it.
class JobQueueForDownloads final : public DownloadedTargetQueue {
 public:
  explicit JobQueueForDownloads(BatchJob& job) : job_(job) {}
  bool isTargetToQueue(BatchTarget* target) override { return BatchJob::isTargetToQueue(target); }
  void queueDLLJob(BatchTarget* target, bool throttle) override { job_.queueDLLJob(target, throttle); }
  void throttleJobQueue() override { job_.throttleJobQueue(); }

 private:
  BatchJob& job_;
};

}  // namespace

DownloadedTargetQueue* BatchJob::workQueueForDownloads() {
  if (!workQueueForDownloads_) workQueueForDownloads_ = std::make_unique<JobQueueForDownloads>(*this);
  return workQueueForDownloads_.get();
}

void BatchJob::pumpDuringWait() {
  if (messagePump)
    messagePump();
  else
    pumpJobThread();
}

uint64_t BatchJob::jobTick() const {
  if (tickSource) return tickSource();
  if (editorApplication && editorApplication->getTickCount64) return editorApplication->getTickCount64();
  return getTickCount64();
}

void BatchJob::wakeWaiters() {
  {
    std::lock_guard<std::mutex> hold(waitLock_);
  }
  wake_.notify_all();
}

bool BatchJob::waitFor(unsigned milliseconds, const std::function<bool()>& done) {
  if (waitHook) return waitHook(milliseconds, done);
  std::unique_lock<std::mutex> hold(waitLock_);
  return wake_.wait_for(hold, std::chrono::milliseconds(milliseconds), done);
}

bool BatchJob::isTargetToQueue(BatchTarget* target) {
  if (!target) return false;
  if (target->flags2 & BatchTarget::kQueued) return false;
  if (target->flags & BatchTarget::kHandled) return false;
  if ((target->flags & BatchTarget::kUrl) && !(target->flags & BatchTarget::kDownloadStarted))
    return false;
  if ((target->flags & BatchTarget::kProcess) && !(target->flags & BatchTarget::kFolder)) return true;
  target->flags |= BatchTarget::kHandled;
  if (auto* job = dynamic_cast<BatchJob*>(target->owner)) job->processedTargetCount.fetch_add(1);
  return false;
}

void BatchJob::queueDLLJob(BatchTarget* target, bool throttle) {
  if (!target) return;
  {
    std::lock_guard<std::recursive_mutex> hold(queueLock);
    jobFlags.fetch_and(~kQueueEmpty);
    target->flags2 |= BatchTarget::kQueued;
    workQueue.addInFirstFreeSlot(target);
    readyforDLL_q_count.fetch_add(1);
    queuedBytes.fetch_add(targetSize(target));
  }
  wakeWaiters();
  if (throttle) throttleJobQueue();
}

BatchTarget* BatchJob::dequeueWorkItem() {
  if (control() & job_control::kPaused) waitWhileWorkThreadPaused();
  auto mustStop = [this] {
    return (control() & job_control::kAbort) || (jobFlags.load() & kAborting) || !workThread.load();
  };
  for (;;) {
    {
      std::lock_guard<std::recursive_mutex> hold(queueLock);
      const uint32_t slots = workQueue.indexedMode ? workQueue.allocated : workQueue.inarray;
      for (uint32_t i = 0; i < slots; ++i) {
        BatchTarget* target = workQueue.items[i];
        if (!target) continue;
        workQueue.indexedMode = true;
        workQueue.items[i] = nullptr;
        workThreadBusy.store(true);
        readyforDLL_q_count.fetch_sub(1);
        queuedBytes.fetch_sub(targetSize(target));
        wakeWaiters();
        return target;
      }
      jobFlags.fetch_or(kQueueEmpty);
    }
    wakeWaiters();  // the run over the targets waits for the empty queue
    if (mustStop()) return nullptr;
    waitFor(kEmptyTakeMs, [&] {
      return readyforDLL_q_count.load() > 0 || mustStop() || (control() & job_control::kPaused);
    });
    if (control() & job_control::kPaused) waitWhileWorkThreadPaused();
  }
}

void BatchJob::throttleJobQueue() {
  auto mustStop = [this] {
    return (control() & job_control::kAbort) || (jobFlags.load() & kAborting) || !workThread.load();
  };
  if (mustStop()) return;
  const uint64_t bytes = queuedBytes.load();
  if (bytes > kByteHoldLimit) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Taking a break because over 25,000,000 bytes (%" PRIu64 ") to work on in the job queue.", bytes);
    addJobMessage(2, ascii(line).c_str(), 0x81);
    auto released = [&] {
      return queuedBytes.load() <= kByteHoldLimit || readyforDLL_q_count.load() <= 0 || mustStop();
    };
    while (!released()) {
      waitFor(kHoldStepMs, released);
      pumpDuringWait();
    }
    return;
  }
  const int32_t waiting = readyforDLL_q_count.load();
  if (waiting <= 100) return;
  if (waiting > kJobHoldAbove) {
    char line[160];
    std::snprintf(line, sizeof line, "Taking a break because over 300 jobs (%ld) to work on in the job queue.",
                  static_cast<long>(waiting));
    addJobMessage(2, ascii(line).c_str(), 0x81);
    auto released = [&] { return readyforDLL_q_count.load() < kJobHoldUntil || mustStop(); };
    while (!released()) {
      waitFor(kHoldStepMs, released);
      pumpDuringWait();
    }
    return;
  }
  // 101 to 300 waiting: one pause without pumping, over early when the engine has caught up or
  // the work stops.
  waitFor(waiting > 200 ? 3000 : 1000, [&] { return readyforDLL_q_count.load() <= 100 || mustStop(); });
}

int32_t BatchJob::getWorkQueueCount() {
  std::lock_guard<std::recursive_mutex> hold(queueLock);
  return readyforDLL_q_count.load();
}

void BatchJob::waitWhileWorkThreadPaused() {
  int32_t filled = 0;
  uint64_t bytes = 0;
  {
    std::lock_guard<std::recursive_mutex> hold(queueLock);
    const uint32_t slots = workQueue.indexedMode ? workQueue.allocated : workQueue.inarray;
    for (uint32_t i = 0; i < slots; ++i)
      if (workQueue.items[i]) ++filled;
    bytes = queuedBytes.load();
    jobFlags.fetch_and(~kQueueEmpty);
    if (filled != readyforDLL_q_count.load()) throw Exception(u"2011032401: readyforDLL_q_count mismatch");
  }
  char line[200];
  std::snprintf(line, sizeof line, "DLL work thread paused with %ld job%s (with %" PRIu64
                " bytes) waiting in the work queue.",
                static_cast<long>(filled), filled == 1 ? "" : "s", bytes);
  addJobMessage(1, ascii(line).c_str(), 0x81);
  jobFlags.fetch_or(kWorkThreadPaused);
  wakeWaiters();
  // Stop clears the paused bit along with the abort request; an abort alone ends the wait too.
  auto resumed = [this] { return !(control() & job_control::kPaused) || (control() & job_control::kAbort); };
  while (!resumed()) waitFor(kHoldStepMs, resumed);
  jobFlags.fetch_and(~kWorkThreadPaused);
}

void BatchJob::emptyWorkQueue() {
  {
    std::lock_guard<std::recursive_mutex> hold(queueLock);
    workQueue.clear();
    readyforDLL_q_count.store(0);
    queuedBytes.store(0);
  }
  wakeWaiters();
}
