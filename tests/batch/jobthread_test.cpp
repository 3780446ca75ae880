// The job thread over a window whose own thread is a worker of the test: a whole run of the
// recording engine (the job made the window's current job, the phases, the closing line and its
// TIP, the last lines handed over before the running flag is cleared, the job cleared from the
// window before it is deleted), and a phase that fails (its box, the run still completed).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/targetlistoptions.h"
#include "batch/batchjob.h"
#include "batch/jobthread.h"
#include "engine/include/qelvalidator.h"
#include "tests/app/appfakes.h"
#include "tests/batch/batchtestsupport.h"
#include "tests/batch/u16text.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using T = BatchTarget;

// A window with a GUI thread of its own; it records what the job asked of it, in order.
class GuiThreadWindow : public BatchJobWindow {
 public:
  GuiThreadWindow() : gui_([this] { loop(); }) {}
  ~GuiThreadWindow() override {
    {
      std::lock_guard<std::mutex> hold(lock_);
      quit_ = true;
    }
    wake_.notify_all();
    gui_.join();
  }
  std::atomic<uint32_t>& controlWord() override { return control; }
  void setCurrentJob(BatchJob* job) override {
    EXPECT_TRUE(onGui());
    events.push_back(job ? "current job set" : "current job cleared");
    current = job;
  }
  BatchJob* currentJob() const override { return current; }
  void runOnMainThread(const std::function<void()>& work) override {
    if (onGui()) return work();
    std::exception_ptr failure;
    bool done = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      work_.push_back([&] {
        try {
          work();
        } catch (...) {
          failure = std::current_exception();
        }
        done = true;
      });
    }
    wake_.notify_all();
    std::unique_lock<std::mutex> hold(lock_);
    finished_.wait(hold, [&] { return done; });
    if (failure) std::rethrow_exception(failure);
  }
  void updateFromJob(BatchJob& job) override {
    EXPECT_TRUE(onGui());
    if (!running) {
      events.push_back("lines offered after the running flag was cleared");
      return;
    }
    job.takePendingLines([&](const StrStoreW& text, uint32_t flags) {
      log.push_back(std::to_string(flags & ~0x200u) + " " + narrow(text.view()));
    });
  }
  void returnResultsToEditor(BatchJob&) override { events.push_back("results to the editor"); }
  bool editTargetProperties(T&) override { return false; }
  void sortTargetList() override {}
  void refillTargetList() override {}
  QWidget* ownerWidget() override { return nullptr; }
  bool onGui() const { return std::this_thread::get_id() == gui_.get_id(); }

  std::atomic<uint32_t> control{0};
  BatchJob* current = nullptr;
  bool running = true;
  std::vector<std::string> events;
  std::vector<std::string> log;

 private:
  void loop() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      wake_.wait(hold, [&] { return quit_ || !work_.empty(); });
      if (work_.empty()) return;
      auto next = std::move(work_.front());
      work_.pop_front();
      hold.unlock();
      next();
      hold.lock();
      finished_.notify_all();
    }
  }
  std::mutex lock_;
  std::condition_variable wake_, finished_;
  std::deque<std::function<void()>> work_;
  bool quit_ = false;
  std::thread gui_;
};

class JobThread : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->engineState->editorJobHandle = 5;
    engine.answer("QELFreeHandle", FakeEngine::kAny, 0);
    for (const char* call : {"QELSetInteger", "QELSetFlag", "QELSetStringW", "QELSetInteger3"})
      engine.answer(call, FakeEngine::kAny, 0);
    answerSuccessfulRuns(engine);
    BatchWizardJobOptions& options = *appBatchJobOptions();
    options.setVerbosity(2);
    options.setString(QString::fromStdString((dir / "report.html").string()).toStdU16String().c_str(),
                      BatchWizardJobOptions::kSetReportFile);
    options.setString(u"", BatchWizardJobOptions::kSetStyleSheetFile);
    options.setString(u"", BatchWizardJobOptions::kSetFooterFile);
    setCurrentTargetListOptions(std::make_unique<TargetListOptions>());
    BatchWizardTargetList* list = ensureBatchTargetList();
    auto* page = new T(nullptr);
    page->text.setString(QString::fromStdString((dir / "page.html").string()).toStdU16String().c_str());
    page->flags = T::kFile | T::kProcess;
    list->targets.add(page);
    writeFileBytes(dir / "page.html", "<!DOCTYPE html><title>t</title><p>x</p>\n");
  }
  void TearDown() override { setCurrentTargetListOptions(nullptr); }
  void run(BatchJobThread& thread) {
    thread.clearRunningFlag = [&] {
      EXPECT_TRUE(window.onGui());
      window.events.push_back(window.current ? "running flag cleared with the job current" : "running flag cleared");
      window.running = false;
    };
    thread.start();
    // The program's boxes are shown by this thread, the application's.
    while (!thread.finished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    thread.join();
    EXPECT_TRUE(thread.finished());
  }
  TempDir dir;
  FakeEngine engine;
  std::unique_ptr<EditorApplication> app;
  RecordingPresenter boxes;
  GuiThreadWindow window;
};

TEST_F(JobThread, ARunEndsWithItsLineTheHandOverAndTheJobGone) {
  struct Case {
    int tool;
    uint32_t startFlags;
    const char* closing;
  } cases[] = {
      {1, 0, "129 Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."},
      {2, 0, "129 Processing complete."},
      {2, BatchJob::kDocumentRun,
       "129 Processing complete. TIP: Press Ctrl+R to open or re-open the last report file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    appBatchJobOptions()->tool = c.tool;
    window.events.clear();
    window.log.clear();
    window.running = true;
    BatchJobThread thread(window, c.startFlags);
    run(thread);
    ASSERT_FALSE(window.log.empty());
    EXPECT_EQ(window.log.back(), c.closing) << ::testing::PrintToString(window.log);
    EXPECT_EQ(window.current, nullptr);
    // Set once, the lines handed over while running, then the flag, then the job cleared.
    std::vector<std::string> expected{"current job set"};
    if (c.startFlags) expected.push_back("results to the editor");
    expected.push_back("running flag cleared with the job current");
    expected.push_back("current job cleared");
    EXPECT_EQ(window.events, expected);
    EXPECT_EQ(window.control.load() & job_control::kAbort, 0u);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(engine.callsOf("QELRunJob(").size(), 2u);  // the one page, by each list run
  EXPECT_TRUE(std::filesystem::exists(dir / "report.html"));
}

TEST_F(JobThread, AFailingPhaseIsShownAndTheRunStillCompletes) {
  appBatchJobOptions()->tool = 1;
  BatchJobThread thread(window, 0);
  thread.prepareJob = [](BatchJob& job) {
    job.messagePump = [] { throw Exception(u"the pass broke"); };
  };
  run(thread);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(narrow(boxes.boxes[0].caption), "Batch Wizard Job Exception (v18.0400)");
  EXPECT_EQ(narrow(boxes.boxes[0].content).rfind("2011031502: Exception: the pass broke\r\n\r\nPlease report", 0), 0u)
      << narrow(boxes.boxes[0].content);
  boxes.boxes.clear();
  const std::vector<std::string>& log = window.log;
  EXPECT_NE(std::find(log.begin(), log.end(), "131 2011061703: Exception: the pass broke"), log.end());
  EXPECT_EQ(log.back(), "129 Processing complete. TIP: Press Ctrl+R to open or re-open the last report file.");
  EXPECT_EQ(window.current, nullptr);
  EXPECT_FALSE(window.running);
}

}  // namespace
}  // namespace orvane::test
