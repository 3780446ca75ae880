#include "batch/jobthread.h"

#include <memory>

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
    QZTaskDialogMBW(window_.ownerWidget(), content.c_str(), exceptionCaption().c_str(), mb::kErrorBox, nullptr,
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
    showException(failureInFlightText(u"2011031502: "));
  }
  reportWriteFailures_ = job->reportWriteFailures();
  completeRun(*job);
  // The job's destructor stops its work thread and downloads and clears the window's current job
  // on the window's thread before the job goes.
  job.reset();
  finished_ = true;
}

void BatchJobThread::completeRun(BatchJob& job) {
  auto step = [this](const std::function<void()>& work) {
    try {
      work();
    } catch (...) {
      showException(failureInFlightText(u"2011031502: "));
    }
  };
  step([&] {
    std::unique_lock<std::recursive_timed_mutex> hold(job.statusLock, std::try_to_lock);
    if (!hold.owns_lock()) return;
    job.stagePercent = 100;
    job.stage = 0x08;
    job.stageChanged = true;
    job.statusText = 0x04;
    job.statusTextChanged = true;
  });
  step([&] { job.fireUserEventLocked(u"onProcessingComplete", -1, nullptr, 0); });
  step([&] {
    const bool reporting = job.tool == 1 || job.tool == 7 || job.tool == 8 ||
                           (job.startFlags.load() & BatchJob::kDocumentRun);
    if (const size_t failed = reportWriteFailures_.size()) {
      // Not "complete": the report the run was for is not all there.
      const std::string count = std::to_string(failed);
      job.addJobMessage(1,
                        (u"Processing ended, but " + std::u16string(count.begin(), count.end()) +
                         (failed == 1 ? u" report file" : u" report files") + u" could not be written.")
                            .c_str(),
                        0x82);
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
