// BatchJobThread: the thread that runs one Batch Wizard job: it builds the job for the window,
// runs its four phases, reports a failure that escapes a phase in a box, and ends the run (its
// progress and status: complete, stopped or failed; onProcessingComplete, the closing line, the
// documents asked for, the last log lines, the window's running flag) before it deletes the job. The window is reached only through its
// BatchJobWindow.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "batch/batchjob.h"

// The text of the failure being handled, after its tag: the exception class and message, a
// standard exception's text, or "unknown exception". Called inside a catch block.
std::u16string failureInFlightText(const char16_t* tag);

class BatchJobThread {
 public:
  // startFlags bit 0x01: a run over the editor documents given.
  BatchJobThread(BatchJobWindow& window, uint32_t startFlags, std::vector<EditorDocumentTarget> documents = {});
  // Waits for a started run to end.
  ~BatchJobThread();
  BatchJobThread(const BatchJobThread&) = delete;
  BatchJobThread& operator=(const BatchJobThread&) = delete;

  // Run on the window's thread at the end of the run, after the last log lines were handed over and
  // before the job is deleted: the window clears its running flag there. Set before start().
  std::function<void()> clearRunningFlag;
  // Run on the job thread with the job just built, before its first phase (a runner without a
  // window sets the job's own things here, e.g. its target list). Set before start().
  std::function<void(BatchJob&)> prepareJob;

  // Starts the run on a thread of its own (once).
  void start();
  // Waits for the run to end (not on the window's thread while the job may still call it).
  void join();
  // Whether the run is over and the job deleted.
  bool finished() const { return finished_.load(); }
  // The run itself, on the calling thread.
  void Execute();

  // The report files the run could not write (read after the run ended; empty: none failed).
  const std::vector<std::u16string>& reportWriteFailures() const { return reportWriteFailures_; }
  // Whether the run processed no target (read after the run ended): every one it had failed, or it
  // found none to work on (a list whose only folder was moved away). Either is a failed run.
  bool everyTargetFailed() const { return processedTargets_ == 0 && (failedTargets_ != 0 || foundNothing_); }
  uint32_t failedTargetCount() const { return failedTargets_; }
  // Whether a Stop left work undone (read after the run ended): a Stop that came once every
  // target was processed, while the report was written, leaves a complete run.
  bool stoppedBeforeEnd() const { return stoppedBeforeEnd_; }

  // The caption of the box for a failure that escapes a phase.
  static std::u16string exceptionCaption();

 private:
  void showException(const std::u16string& text);
  void completeRun(BatchJob& job);
  BatchJobWindow& window_;
  const uint32_t startFlags_;
  std::vector<EditorDocumentTarget> documents_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::vector<std::u16string> reportWriteFailures_;
  uint32_t failedTargets_ = 0;
  uint32_t processedTargets_ = 0;
  // A run over the target list that was not stopped, met no failure and found no target to work on.
  bool foundNothing_ = false;
  // A failure escaped one of the run's phases (its box was shown).
  bool phaseFailed_ = false;
  bool stoppedBeforeEnd_ = false;
};
