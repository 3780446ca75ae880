// The engine work thread of a job: the one consumer of the job's work queue. It runs the job's
// tool on one target at a time and keeps the job going when one target fails. Also the memory
// probe that stops a job before the heap runs out.
#include <cstdio>
#include <fstream>
#include <new>
#include <string>

#include "app/messagebox.h"
#include "app/productfacts.h"
#include "batch/batchjob.h"
#include "batch/jobthread.h"

namespace {

constexpr uint64_t kLeastAvailableMemory = 64ull * 1024 * 1024;

// What the system says it can still give without swapping (/proc/meminfo's MemAvailable), or
// UINT64_MAX when it does not say.
uint64_t availableMemory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024;
  return UINT64_MAX;
}

bool probeMemory(size_t bytes) {
  void* block = ::operator new(bytes, std::nothrow);
  if (!block) return false;
  ::operator delete(block);
  // Under overcommit a small allocation hardly ever fails, so the system's own figure counts too.
  return availableMemory() >= kLeastAvailableMemory;
}

std::u16string failureText(const char16_t* tag, const Exception& e) {
  std::u16string text(tag);
  text += e.className();
  text += u": ";
  text += e.message();
  return text;
}

}  // namespace

void BatchJob::startWorkThread() {
  if (workThread_.joinable()) return;
  workThread.store(true);
  workThread_ = std::thread([this] { runWorkThread(); });
}

void BatchJob::joinWorkThread() {
  if (workThread_.joinable() && workThread_.get_id() != std::this_thread::get_id()) workThread_.join();
}

void BatchJob::runWorkThread() {
  try {
    if (!(control() & job_control::kAbort)) {
      while (!(jobFlags.load() & kAborting) && workThread.load()) {
        try {
          BatchTarget* target = dequeueWorkItem();
          if (!target) break;
          // The target's links are in pendingTargets when ProcessJob returns; the run over the
          // targets may end the work only once this target is finished.
          struct Finished {
            BatchJob* job;
            ~Finished() {
              job->workThreadBusy.store(false);
              job->finishedTakes.fetch_add(1);
              job->wakeWaiters();
            }
          } finished{this};
          BatchTarget::ProcessJob(this, target);
          target->trimTargetMemory();
        } catch (const EOutOfMemoryError& e) {
          handleMemoryTooLow();
          addJobMessage(1, failureText(u"2011032000: ", e).c_str(), 0x83);
        } catch (const Exception& e) {
          addJobMessage(1, failureText(u"2011032001: ", e).c_str(), 0x83);
        }
        if (control() & job_control::kAbort) break;
      }
    }
  } catch (...) {
    // A failure inside the handlers themselves ends the thread, after the box.
    std::u16string text = failureInFlightText(u"2011031800: ");
    text += u"\r\n\r\nPlease report this problem to ";
    text += product::kSupportEmail;
    text += u".";
    std::u16string caption(u"Batch Wizard Job Exception (DLL Work Thread) (v");
    caption += product::kVersionText;
    caption += u")";
    try {
      showMessageBox(nullptr, text.c_str(), caption.c_str(), mb::kErrorBox, nullptr, nullptr);
    } catch (...) {
      // The thread ends whether or not the box could be shown.
    }
  }
  workThread.store(false);
  wakeWaiters();
}

bool BatchJob::handleLowMemory() {
  auto probeSize = [this]() -> size_t {
    if (tool != 1 && tool != 7 && tool != 8) return 532;
    if (!temporaryTargets) return 532;
    const uint32_t targets = temporaryTargets->indexedMode ? temporaryTargets->allocated : temporaryTargets->inarray;
    if (targets >= 5000) return 1044;
    if (targets >= 2000) return 788;
    return 532;
  };
  auto probe = [this](size_t bytes) { return memoryProbe ? memoryProbe(bytes) : probeMemory(bytes); };
  if (probe(probeSize())) return false;
  addJobMessage(1,
                u"Memory is low. Attempting to minimize memory usage. Please make sure that the system's virtual "
                u"memory and pagefile settings are appropriate.",
                0x03);
  return !probe(probeSize());
}
