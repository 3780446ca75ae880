#include "batch/jobthread.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/messagebox.h"
#include "app/productfacts.h"
#include "core/exceptions.h"

std::u16string failureInFlightText(const char16_t* tag) {
  std::u16string text(tag);
  try {
    throw;
  } catch (const Exception& e) {
    text += e.className();
    text += u": ";
    text += e.message();
  } catch (const std::exception& e) {
    text += u"std::exception: ";
    for (const char* c = e.what(); *c; ++c) text += static_cast<char16_t>(static_cast<unsigned char>(*c));
  } catch (...) {
    text += u"unknown exception";
  }
  return text;
}

BatchJobThread::BatchJobThread(BatchJobWindow& window, uint32_t startFlags,
                                 std::vector<EditorDocumentTarget> documents)
    : window_(window), startFlags_(startFlags), documents_(std::move(documents)) {}

BatchJobThread::~BatchJobThread() { join(); }

void BatchJobThread::start() {
  if (thread_.joinable() || finished_.load()) return;
  thread_ = std::thread([this] { Execute(); });
}

void BatchJobThread::join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::u16string BatchJobThread::exceptionCaption() {
  return u"Batch Wizard Job Exception (v" + std::u16string(product::kVersionText) + u")";
}

void BatchJobThread::showException(const std::u16string& text) {
  std::u16string content = text;
  content += u"\r\n\r\nPlease report this problem to ";
  content += product::kSupportEmail;
  content += u".";
  try {
    showMessageBox(window_.ownerWidget(), content.c_str(), exceptionCaption().c_str(), mb::kErrorBox, nullptr,
                   nullptr);
  } catch (...) {
    // The run ends whether or not the box could be shown.
  }
}

void BatchJobThread::Execute() {
  std::unique_ptr<BatchJob> job;
  try {
    job = std::make_unique<BatchJob>(&window_);
  } catch (...) {
    showException(failureInFlightText(u"2011031502: "));
    if (clearRunningFlag) window_.runOnMainThread(clearRunningFlag);
    finished_ = true;
    return;
  }
  job->jobThread = true;
  try {
    job->attachToWindow();
    if (prepareJob) prepareJob(*job);
    job->beginJobProcessing(documents_.empty() ? nullptr : &documents_, startFlags_);
    job->runJobMainStart(startFlags_);
    job->processTargets();
    job->jobFlags.fetch_and(~BatchJob::kPassesRunning);
    job->finishProcessing(startFlags_);
  } catch (...) {
    // The phases logged their own lines; the box says what escaped, and the run still ends.
    phaseFailed_ = true;
    showException(failureInFlightText(u"2011031502: "));
  }
  reportWriteFailures_ = job->reportWriteFailures();
  completeRun(*job);
  // The job's destructor stops its work thread and downloads and clears the window's current job
  // on the window's thread before the job goes.
  job.reset();
  finished_ = true;
}

namespace {

// The targets of a run that the tool was run on and failed (no result, a download that failed, a
// tool that cannot work on it).
uint32_t countFailedTargets(const BatchJob& job) {
  const BatchTargetArray* targets = job.temporaryTargets.get();
  if (!targets) return 0;
  const uint32_t slots = targets->indexedMode ? targets->allocated : targets->inarray;
  uint32_t failed = 0;
  for (uint32_t i = 0; i < slots; ++i) {
    const BatchTarget* target = targets->items[i];
    if (target && (target->flags2 & BatchTarget::kNotProcessed)) ++failed;
  }
  return failed;
}

std::u16string decimalText(size_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

void BatchJobThread::completeRun(BatchJob& job) {
  auto step = [this](const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      showException(failureInFlightText(u"2011031502: "));
    }
  };
  // Stopped only when work was left undone; a Stop while the report was written after every
  // target was processed ends a complete run.
  const bool stopped = job.stoppedBeforeEnd();
  stoppedBeforeEnd_ = stopped;
  step([&] {
    failedTargets_ = countFailedTargets(job);
    processedTargets_ = job.validatedTargetCount.load();
    foundNothing_ = !stopped && !phaseFailed_ && failedTargets_ == 0 && processedTargets_ == 0 &&
                    !(startFlags_ & 0x01);
  });
  const bool failed = !reportWriteFailures_.empty() || everyTargetFailed();
  step([&] {
    std::unique_lock<std::recursive_timed_mutex> hold(job.statusLock, std::try_to_lock);
    if (!hold.owns_lock()) return;
    if (stopped) {
      // The bar shows the share of the targets done when the run stopped (not the report's step
      // that came after the stop), and the caption says how far it came.
      const uint32_t running = job.temporaryTargets ? job.temporaryTargets->inarray : 0;
      const uint32_t total = running + (job.pendingTargets ? job.pendingTargets->inarray : 0);
      // A target whose engine run the Stop cut short was handled but not done.
      const uint32_t handled = job.processedTargetCount.load(), cut = job.stoppedRunCount.load();
      const uint32_t done = std::min<uint32_t>(handled > cut ? handled - cut : 0, total);
      job.progressValues[0] = total ? int32_t(uint64_t(done) * 100 / total) : 0;
      job.progressValues[1] = int32_t(done);
      job.progressValues[2] = int32_t(total);
      // 0x04: the value is the bar's percent.
      job.progressValues[3] = int32_t(BatchJob::kProgressStopped | 0x04);
      job.progressChanged = true;
      job.statusText = BatchJob::kStatusStopped;
      job.stageChanged = false;  // a percent posted before would replace the caption
    } else {
      job.stagePercent = 100;
      job.stage = 0x08;
      job.stageChanged = true;
      // A run that failed leaves the status bar to its closing line.
      job.statusText = failed ? BatchJob::kStatusEndedWithFailure : 0x04;
    }
    job.statusTextChanged = true;
  });
  step([&] { job.fireUserEventLocked(u"onProcessingComplete", -1, nullptr, 0); });
  step([&] {
    const bool reporting = job.tool == 1 || job.tool == 7 || job.tool == 8 ||
                           (job.startFlags.load() & BatchJob::kDocumentRun);
    if (const size_t unwritten = reportWriteFailures_.size()) {
      // Not "complete": the report the run was for is not all there.
      job.addJobMessage(1,
                        (u"Processing ended, but " + decimalText(unwritten) +
                         (unwritten == 1 ? u" report file" : u" report files") + u" could not be written.")
                            .c_str(),
                        0x182);
      return;
    }
    if (stopped) {
      job.addJobMessage(1,
                        reporting ? u"Processing stopped before every target was processed. TIP: Press Ctrl+R to "
                                    u"open the report of the targets processed before the stop."
                                  : u"Processing stopped before every target was processed.",
                        0x81);
      return;
    }
    if (everyTargetFailed() && failedTargets_ == 0) {
      job.addJobMessage(1,
                        u"Processing failed: there was nothing to process, as no target gave a file or an address "
                        u"to work on.",
                        0x182);
      return;
    }
    if (everyTargetFailed()) {
      job.addJobMessage(1,
                        (u"Processing failed: " +
                         (failedTargets_ == 1 ? std::u16string(u"the target")
                                              : u"all " + decimalText(failedTargets_) + u" targets") +
                         u" could not be processed.")
                            .c_str(),
                        0x182);
      return;
    }
    job.addJobMessage(1,
                      reporting ? u"Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."
                                : u"Processing complete.",
                      0x81);
  });
  step([&] { job.openRequestedDocuments(); });
  step([&] {
    if (job.pendingLineCount.load() == 0) return;
    std::lock_guard<std::recursive_timed_mutex> hold(job.statusLock);
    job.syncJobMessagesToUI();
  });
  step([&] {
    if (clearRunningFlag) window_.runOnMainThread(clearRunningFlag);
  });
}
