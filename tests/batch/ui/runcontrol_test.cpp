// The Batch Wizard window's run control, reached from the real main window: Start, Pause, Resume
// and Stop in every run state, the job's confirmation, the running state of the commands and of
// the main window, the job timer, the idle refresh with its first-use chooser and help topics, and
// the results of a run on the editor's documents handed back to them.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/targetlistoptions.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/files/savecommands.h"
#include "tests/batch/ui/batchwizardsuite.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

constexpr uint32_t kConfirm = 0x80000;

std::string narrow(const QString& s) { return s.toStdString(); }
std::string narrow(std::u16string_view s) { return QString::fromUtf16(s.data(), qsizetype(s.size())).toStdString(); }

// Boxes answered in turn; the "user" may set the verification box to a state of their own.
class Boxes : public MessageBoxPresenter {
 public:
  struct Box {
    std::string caption, instruction, content, verification;
    std::vector<std::string> buttons;
    unsigned type = 0;
    uint32_t flags = 0;
    bool ticked = false;
  };
  std::vector<Box> boxes;
  std::deque<int> answers;
  int verifyAnswer = -1;  // -1: leave the box as it was; 0 untick; 1 tick
  Boxes() { setMessageBoxPresenter(this); }
  ~Boxes() override { setMessageBoxPresenter(nullptr); }
  int present(QWidget*, const char16_t* content, const char16_t* caption, unsigned type, const char16_t* instruction,
              MessageBoxRequest* request) override {
    Box box;
    box.content = content ? narrow(std::u16string_view(content)) : "";
    box.caption = caption ? narrow(std::u16string_view(caption)) : "";
    box.instruction = instruction ? narrow(std::u16string_view(instruction)) : "";
    box.type = type;
    if (request) {
      box.flags = request->flags;
      for (uint32_t i = 0; request->buttons && i < request->buttons->inarray; ++i)
        box.buttons.push_back(narrow(request->buttons->items[i]->text.view()));
      if (request->verificationText) {
        box.verification = narrow(request->verificationText->view());
        box.ticked = request->verifyState & 1;
        if (verifyAnswer == 0) request->verifyState &= ~1u;
        if (verifyAnswer == 1) request->verifyState |= 1u;
      }
    }
    boxes.push_back(box);
    if (answers.empty()) return mb::kIdCancel;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
};

class RunControlTest : public BatchWizardWindowSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openBatchWizard());
    form->setJobThreadStarter([this](BatchWizardWindow& w, uint32_t flags, std::vector<EditorDocumentTarget> docs) {
      EXPECT_EQ(&w, form);
      starts.push_back({flags, docs.size(), w.jobControlWord.load()});
      documents = std::move(docs);
    });
    form->shiftKeyDown = [this] { return shift; };
    settings()->Flags5 &= ~kConfirm;
    engine().clearCalls();
  }
  void TearDown() override {
    endRun();
    form->setRunningState(false);
    form->wasBusy = false;
    form->jobControlWord.store(0);
    if (BatchWizardTargetList* list = currentBatchTargetList()) {
      list->clearTargets(form->targetListView);
      list->saved = true;
    }
    form->showPage(BatchWizardWindow::kTargetPage);
  }
  EditorSettings* settings() { return appSettings(); }
  FakeEngine& engine() { return *started->engine; }
  QAction* item(const char* name) { return form->findChild<QAction*>(QString::fromLatin1(name)); }
  void addTargets(int count) {
    BatchWizardTargetList* list = ensureBatchTargetList();
    for (int i = 0; i < count; ++i) {
      const std::u16string path = u"/site/p" + std::u16string(1, char16_t(u'0' + i)) + u".html";
      BatchJob::addTargetChecked(nullptr, list, path.c_str(), BatchJob::kAddFile);
    }
  }
  // The job thread's part: the job made and current; and the end of its run.
  BatchJob& makeJob() {
    job = std::make_unique<BatchJob>(form);
    job->jobThread = true;
    form->setCurrentJob(job.get());
    return *job;
  }
  void endRun() {
    form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
    form->setCurrentJob(nullptr);
    job.reset();
  }
  std::string status() const { return narrow(form->statusSpacer->toolTip()); }
  std::string lastLogLine() const {
    const std::vector<std::u16string> lines = form->BatchProgressEditDocument->lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
      if (!it->empty()) return narrow(std::u16string_view(*it));
    return "";
  }
  struct Start {
    uint32_t flags;
    size_t documents;
    uint32_t controlWord;
  };
  std::vector<Start> starts;
  std::vector<EditorDocumentTarget> documents;
  std::unique_ptr<BatchJob> job;
  bool shift = false;
};

// ---- Run states x commands ----

TEST_F(RunControlTest, EveryRunStateAnswersStartPauseAndStop) {
  enum State { Idle, Starting, Running, Paused, LinkCheck, Ending, ResetPending };
  enum Command { StartCmd, PauseCmd, StopYes, StopNo };
  struct Case {
    State state;
    Command command;
    bool started;
    uint32_t control;      // the control word after the command
    const char* status;    // the status text after it ("" unchanged)
    const char* logLine;   // the last log line after it ("" unchanged)
    bool jobAborted;
  };
  using J = uint32_t;
  const J P = job_control::kPaused, L = job_control::kLinkChecking, A = job_control::kAbort;
  const Case cases[] = {
      {Idle, StartCmd, true, 0, "Processing targets... please wait...", "", false},
      {Idle, PauseCmd, false, 0, "", "", false},
      {Idle, StopYes, false, A, "Aborting target list processing... please wait...", "", false},
      {Idle, StopNo, false, 0, "", "", false},
      {Starting, StartCmd, false, 0, "", "", false},
      {Starting, PauseCmd, false, 0, "", "", false},
      {Starting, StopYes, false, A, "Aborting target list processing... please wait...", "", false},
      {Running, StartCmd, false, P, "Pausing...", "", false},
      {Running, PauseCmd, false, P, "Pausing...", "", false},
      {Running, StopYes, false, A, "Aborting target list processing... please wait...", "", true},
      {Running, StopNo, false, 0, "", "", false},
      {Paused, StartCmd, false, 0, "Resuming...", "Resuming...", false},
      {Paused, PauseCmd, false, P, "Already paused. Start processing to resume.", "", false},
      {Paused, StopYes, false, A, "Aborting target list processing... please wait...", "", true},
      {LinkCheck, StartCmd, false, L, "Sorry, can't pause a link check.", "Sorry, can't pause a link check.", false},
      {LinkCheck, PauseCmd, false, L, "Sorry, can't pause a link check.", "Sorry, can't pause a link check.", false},
      {LinkCheck, StopYes, false, L | A, "Aborting target list processing... please wait...", "", true},
      {Ending, StartCmd, false, 0, "", "", false},
      {Ending, PauseCmd, false, 0, "", "", false},
      {Ending, StopYes, false, A, "Aborting target list processing... please wait...", "", false},
      {ResetPending, StartCmd, true, 0, "Processing targets... please wait...", "", false},
      {ResetPending, StopYes, false, A, "Aborting target list processing... please wait...", "", false},
  };
  addTargets(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " command " << c.command);
    starts.clear();
    form->jobControlWord.store(0);
    form->setStatusText(u"-");
    form->BatchProgressEditDocument->setReadOnly(false);
    form->BatchProgressEditDocument->setText(u"-");
    form->BatchProgressEditDocument->setReadOnly(true);
    if (c.state == Starting || c.state == Running || c.state == Paused || c.state == LinkCheck)
      form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
    if (c.state == Running || c.state == Paused || c.state == LinkCheck || c.state == Ending) makeJob();
    if (c.state == Paused) form->jobControlWord.fetch_or(P);
    if (c.state == LinkCheck) form->jobControlWord.fetch_or(L);
    if (c.state == ResetPending) form->setRunningState(true);
    Boxes boxes;
    boxes.answers = {c.command == StopYes ? mb::kIdYes : mb::kIdNo};
    switch (c.command) {
      case StartCmd: form->FileStartProcessingClick(BatchWizardWindow::StartOrigin::Menu); break;
      case PauseCmd: form->FilePauseProcessingClick(); break;
      case StopYes:
      case StopNo: form->FileStopProcessingClick(); break;
    }
    EXPECT_EQ(starts.size(), c.started ? 1u : 0u);
    EXPECT_EQ(form->jobControlWord.load(), c.control);
    EXPECT_EQ(status(), *c.status ? c.status : "-");
    EXPECT_EQ(lastLogLine(), *c.logLine ? c.logLine : (c.started ? "" : "-"));
    if (c.command == StopYes || c.command == StopNo) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].caption, "Orvane Batch Wizard: Stop Processing?");
      EXPECT_EQ(boxes.boxes[0].instruction, "Are you sure you want to stop processing?");
      EXPECT_EQ(boxes.boxes[0].type, 65572u);
    }
    EXPECT_EQ(job && (job->jobFlags.load() & BatchJob::kAborting), c.jobAborted);
    endRun();
    form->setRunningState(false);
  }
}

TEST_F(RunControlTest, AStopWhileStartingReachesTheJobAndTheLinkCheckerStops) {
  addTargets(1);
  // Stale bits of the last run are gone before the thread starts.
  form->jobControlWord.store(job_control::kResultsMerged | job_control::kPaused);
  form->FileStartProcessingClick(BatchWizardWindow::StartOrigin::Toolbar);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].controlWord, 0u);
  Boxes boxes;
  boxes.answers = {mb::kIdYes};
  form->FileStopProcessingClick();
  // The job the thread makes now keeps the abort request (its start clears every other bit).
  EXPECT_EQ(form->jobControlWord.load(), job_control::kAbort);
  EXPECT_TRUE(engine().callsOf("QELSetFlag2").empty());

  // A job that handed links to the engine's checker: Stop stops the checker too.
  form->jobControlWord.store(job_control::kLinkChecking);
  makeJob().jobFlags.fetch_or(BatchJob::kLinksHandedToChecker);
  boxes.answers = {mb::kIdYes};
  form->FileStopProcessingClick();
  EXPECT_EQ(engine().callsOf("QELSetFlag2"), (std::vector<std::string>{"QELSetFlag2(26000, 1, 1)"}));
}

// ---- The confirmation ----

TEST_F(RunControlTest, TheConfirmationIsAskedOnlyForTheWindowsOwnStarts) {
  using O = BatchWizardWindow::StartOrigin;
  struct Case {
    O origin;
    bool setting, shift;
    bool dialog, copied;
  };
  const Case cases[] = {
      {O::Menu, true, false, true, true},          {O::Toolbar, true, false, true, true},
      {O::Popup, true, false, true, true},         {O::Menu, false, true, true, true},
      {O::Menu, false, false, false, false},       {O::CommandLine, true, false, false, true},
      {O::CommandLine, false, true, false, true}, {O::CommandLine, false, false, false, false},
  };
  addTargets(1);
  auto* report = form->TargetOptionsSheet->findChild<QLineEdit*>(QStringLiteral("HTMLReportFilenameEdit"));
  ASSERT_NE(report, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.origin) << c.setting << c.shift);
    starts.clear();
    if (c.setting)
      settings()->Flags5 |= kConfirm;
    else
      settings()->Flags5 &= ~kConfirm;
    shift = c.shift;
    transferTargetListOptions(1);
    report->setText(QStringLiteral("/typed/report.html"));
    Boxes boxes;
    boxes.answers = {mb::kIdFirstCustom};
    form->GoProcess(c.origin, nullptr, 0);
    EXPECT_EQ(boxes.boxes.size(), c.dialog ? 1u : 0u);
    EXPECT_EQ(starts.size(), 1u);
    const StrStoreW* stored = currentTargetListOptions->c_str(TargetListOptions::kReportFile);
    EXPECT_EQ(stored && stored->view() == std::u16string_view(u"/typed/report.html"), c.copied);
    endRun();
    form->setRunningState(false);
  }
  shift = false;

  // A run on the editor's documents: no dialog, no copy; without documents nothing at all.
  settings()->Flags5 |= kConfirm;
  starts.clear();
  Boxes boxes;
  form->GoProcess(BatchWizardWindow::StartOrigin::MainWindow, nullptr, 0x01);
  EXPECT_TRUE(starts.empty());
  const std::vector<EditorDocumentTarget> two(2);
  form->GoProcess(BatchWizardWindow::StartOrigin::MainWindow, &two, 0x01);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_EQ(starts[0].flags, 0x01u);
  EXPECT_EQ(starts[0].documents, 2u);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RunControlTest, TheConfirmationLoopAndItsAnswers) {
  addTargets(1);
  BatchWizardJobOptions* options = appBatchJobOptions();
  options->tool = 1;
  options->validationModeName.setString(u"");
  options->Flags40 |= BatchWizardWindow::kLinkChecking;
  options->Flags40 &= ~0x10u;
  settings()->Flags5 |= kConfirm;
  Boxes boxes;
  // Cancel: nothing starts.
  form->GoProcess(BatchWizardWindow::StartOrigin::Menu, nullptr, 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const Boxes::Box& box = boxes.boxes[0];
  EXPECT_EQ(box.caption, "Orvane: Confirm Job");
  EXPECT_EQ(box.instruction, "Please confirm this job.");
  EXPECT_EQ(box.type, 32u);
  EXPECT_EQ(box.content, "Job: Validate ()\nLink checking: Enabled\nReport format: HTML, single-page");
  EXPECT_EQ(box.verification, "S&how this dialog");
  EXPECT_TRUE(box.ticked);
  EXPECT_EQ(box.buttons, (std::vector<std::string>{"&Start processing now", "Change &job or link checking setting",
                                                    "Check or change &Batch Wizard Options",
                                                    "Check or change &Zarerizuz Engine Options"}));
  EXPECT_TRUE(starts.empty());

  // "Change job": the options dialog on "Tool to Use"; the box comes again with the new tool,
  // even though the user cleared "Show this dialog" the first time.
  boxes.boxes.clear();
  boxes.verifyAnswer = 0;
  boxes.answers = {mb::kIdFirstCustom + 1, mb::kIdFirstCustom};
  bool optionsShown = false;
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName() == QStringLiteral("WizOptForm") && top->isVisible()) {
        optionsShown = true;
        appBatchJobOptions()->tool = 7;
        appBatchJobOptions()->Flags40 &= ~BatchWizardWindow::kLinkChecking;
        top->close();
      }
  });
  form->GoProcess(BatchWizardWindow::StartOrigin::Menu, nullptr, 0);
  EXPECT_TRUE(optionsShown);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].content, "Job: Link check\nLink checking: Disabled\nReport format: HTML, single-page");
  EXPECT_EQ(starts.size(), 1u);
  // Cleared: the next start asks nothing.
  EXPECT_EQ(settings()->Flags5 & kConfirm, 0u);
  endRun();
  form->setRunningState(false);

  // 103: the engine's options window, then the loop again; Cancel ends it. Shift asks again.
  shift = true;
  boxes.boxes.clear();
  boxes.verifyAnswer = -1;
  boxes.answers = {mb::kIdFirstCustom + 3, mb::kIdCancel};
  starts.clear();
  form->GoProcess(BatchWizardWindow::StartOrigin::Toolbar, nullptr, 0);
  EXPECT_EQ(boxes.boxes.size(), 2u);
  EXPECT_FALSE(boxes.boxes[0].ticked);
  EXPECT_TRUE(starts.empty());
  shift = false;
  options->tool = 1;
}

TEST_F(RunControlTest, ConfirmationTexts) {
  BatchWizardJobOptions options;
  struct Case {
    int tool;
    const char16_t* mode;
    uint32_t flags40;
    const char* text;
  };
  const Case cases[] = {
      {1, u"", 0x20, "Job: Validate ()\nLink checking: Enabled\nReport format: HTML, single-page"},
      {1, u"Errors only", 0x10, "Job: Validate (Errors only)\nLink checking: Disabled\nReport format: HTML, multi-page"},
      {2, u"x", 0x30, "Job: Uppercase\nLink checking: (not relevant)\nReport format: (no report generated for this job type)"},
      {7, u"x", 0x30, "Job: Link check\nLink checking: Enabled\nReport format: HTML, multi-page"},
      {8, u"", 0, "Job: Spell check\nLink checking: Disabled\nReport format: HTML, single-page"},
      {12, u"", 0, "Job: Error\nLink checking: (not relevant)\nReport format: (no report generated for this job type)"},
  };
  for (const Case& c : cases) {
    options.tool = c.tool;
    options.validationModeName.setString(c.mode);
    options.Flags40 = c.flags40;
    EXPECT_EQ(narrow(BatchWizardWindow::confirmationText(options)), c.text);
  }
}

// ---- The running state ----

TEST_F(RunControlTest, TheRunningStateOfTheCommandsAndTheMainWindow) {
  struct Row {
    const char* name;
    bool running, idleWithTargets, idleEmpty;
  };
  const Row rows[] = {
      {"FileNew", false, true, true},           {"FileOpen", false, true, true},
      {"FileExit", false, true, true},          {"OptionsWizard", false, true, true},
      {"OptionsBtn", false, true, true},        {"FileStartProcessing", false, true, false},
      {"PlayBtn", true, true, false},           {"FilePauseProcessing", true, false, false},
      {"FileStopProcessing", true, false, false}, {"StopBtn", true, false, false},
  };
  auto check = [&](int column) {
    for (const Row& row : rows) {
      QAction* action = item(row.name);
      ASSERT_NE(action, nullptr) << row.name;
      const bool expected = column == 0 ? row.running : column == 1 ? row.idleWithTargets : row.idleEmpty;
      EXPECT_EQ(action->isEnabled(), expected) << row.name << " in column " << column;
    }
  };
  addTargets(2);
  ensureBatchTargetList()->saved = false;
  form->setRunningState(true);
  check(0);
  EXPECT_FALSE(item("FileSave")->isEnabled());
  EXPECT_FALSE(window->centralWidget()->isEnabled());
  EXPECT_FALSE(window->menuBar()->isEnabled());
  EXPECT_TRUE(form->isEnabled());
  EXPECT_FALSE(form->TargetSheet->isEnabled());
  EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->BatchProgressSheet);
  EXPECT_EQ(form->targetListView->contextMenuPolicy(), Qt::NoContextMenu);
  // No key of the editor reaches it, also not one of an item of the main window itself.
  QAction* hiddenKey = nullptr;
  std::map<QString, int> uses;
  for (QAction* action : window->findChildren<QAction*>())
    if (!action->shortcut().isEmpty()) ++uses[action->shortcut().toString()];
  for (QAction* action : window->actions())
    if (!action->shortcut().isEmpty() && action->isEnabled() && uses[action->shortcut().toString()] == 1 &&
        action->objectName() == QStringLiteral("EditRedoHidden"))
      hiddenKey = action;
  ASSERT_NE(hiddenKey, nullptr);
  int fired = 0;
  const QMetaObject::Connection counting = QObject::connect(hiddenKey, &QAction::triggered, [&] { ++fired; });
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  QTest::keySequence(window, hiddenKey->shortcut());
  QShortcutEvent during(hiddenKey->shortcut(), 0);
  QApplication::sendEvent(hiddenKey, &during);
  EXPECT_EQ(fired, 0) << narrow(hiddenKey->objectName());

  // Deferred commands that came during the run wait, and go to the queue in order at its end.
  RuntimeState* state = appEngineState();
  state->commandQueue.clear();
  form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
  RuntimeState::postCommand(state, u"-first", 0);
  RuntimeState::postCommand(state, u"-second", 0);
  EXPECT_EQ(state->commandQueue.inarray, 0u);
  EXPECT_EQ(form->heldCommands()->inarray, 2u);
  form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);

  // Rows refreshed only when the run merged its results into the list.
  QTreeWidgetItem* row = form->targetListView->topLevelItem(0);
  ASSERT_NE(row, nullptr);
  row->setText(1, QStringLiteral("stale"));
  form->setRunningState(false);
  check(1);
  EXPECT_TRUE(item("FileSave")->isEnabled());
  EXPECT_TRUE(window->centralWidget()->isEnabled());
  EXPECT_TRUE(window->menuBar()->isEnabled());
  EXPECT_TRUE(form->TargetSheet->isEnabled());
  EXPECT_EQ(form->targetListView->contextMenuPolicy(), Qt::CustomContextMenu);
  QShortcutEvent after(hiddenKey->shortcut(), 0);
  QApplication::sendEvent(hiddenKey, &after);
  EXPECT_EQ(fired, 1) << narrow(hiddenKey->objectName());
  QObject::disconnect(counting);
  ASSERT_EQ(state->commandQueue.inarray, 2u);
  EXPECT_EQ(narrow(state->commandQueue.items[0]->text.view()), "-first");
  EXPECT_EQ(narrow(state->commandQueue.items[1]->text.view()), "-second");
  EXPECT_EQ(form->heldCommands()->inarray, 0u);
  state->commandQueue.clear();
  EXPECT_EQ(narrow(form->targetListView->topLevelItem(0)->text(1)), "stale");
  form->jobControlWord.store(job_control::kResultsMerged);
  form->setRunningState(true);
  form->setRunningState(false);
  EXPECT_NE(narrow(form->targetListView->topLevelItem(0)->text(1)), "stale");

  ensureBatchTargetList()->clearTargets(form->targetListView);
  ensureBatchTargetList()->saved = true;
  form->setRunningState(false);
  check(2);
  EXPECT_FALSE(item("FileSave")->isEnabled());
}

TEST_F(RunControlTest, TheTimerTakesPendingLinesOnlyAndNeverWaitsLongForTheLock) {
  addTargets(1);
  form->GoProcess(BatchWizardWindow::StartOrigin::CommandLine, nullptr, 0);
  BatchJob& run = makeJob();
  // The timer comes 100 ms after the start, every 750 ms.
  QElapsedTimer clock;
  clock.start();
  while (!form->jobTimer || !form->jobTimer->isActive()) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_LT(clock.elapsed(), 60000);
  }
  EXPECT_EQ(form->jobTimer->interval(), 750);
  const int before = form->BatchProgressEditDocument->linesCount();
  form->jobTimerTick();
  EXPECT_EQ(form->BatchProgressEditDocument->linesCount(), before);
  // While the targets are processed the caption follows the count done, with no line logged.
  const QString idleCaption = form->windowTitle();
  if (!run.temporaryTargets) run.temporaryTargets = std::make_unique<BatchTargetArray>();
  run.temporaryTargets->add(new BatchTarget(&run));
  run.jobFlags.fetch_or(BatchJob::kPassesRunning);
  run.processingPercentRange = 80.0f;
  run.processedTargetCount = 1;
  form->jobTimerTick();
  EXPECT_EQ(form->windowTitle().toStdString(), "Overall: 95% [1<>1]") << idleCaption.toStdString();
  EXPECT_EQ(form->BatchProgressEditDocument->linesCount(), before);
  run.jobFlags.fetch_and(~BatchJob::kPassesRunning);
  run.processedTargetCount = 0;
  {
    std::lock_guard<std::recursive_timed_mutex> hold(run.statusLock);
    run.jobThread = false;  // lines wait, the thread would not hand them over itself
    run.addJobMessage(1, u"Validating p0.html", 0);
    run.jobThread = true;
  }
  // Held by the job thread: the tick gives up after its short try.
  std::atomic<bool> held{false}, release{false};
  std::thread other([&] {
    std::lock_guard<std::recursive_timed_mutex> hold(run.statusLock);
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  });
  while (!held) std::this_thread::yield();
  form->jobTimerTick();
  EXPECT_NE(lastLogLine(), "Validating p0.html");
  release = true;
  other.join();
  form->jobTimerTick();
  EXPECT_EQ(lastLogLine(), "Validating p0.html");
  // The end of the run is noticed by the next idle refresh: the timer stops.
  endRun();
  form->wasBusy = true;
  form->refreshIdleState();
  EXPECT_FALSE(form->jobTimer->isActive());
  EXPECT_TRUE(item("FileStartProcessing")->isEnabled());
}

// ---- Idle refresh, chooser, help ----

TEST_F(RunControlTest, TheIdleRefreshFollowsTheRun) {
  struct Case {
    int targets;
    bool busy, paused, modified;
    const char* play;
    int image;
    bool playOn, startOn, stopOn, saveOn, optionsOn;
  };
  const Case cases[] = {
      {0, false, false, false, "Start", 10, false, false, false, false, true},
      {2, false, false, true, "Start", 10, true, true, false, true, true},
      {0, true, false, false, "Pause", 11, true, false, true, false, false},
      {2, true, true, true, "Resume", 10, true, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.play);
    ensureBatchTargetList()->clearTargets(form->targetListView);
    addTargets(c.targets);
    ensureBatchTargetList()->saved = !c.modified;
    if (c.busy) {
      form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
      makeJob();
      form->wasBusy = true;
    }
    if (c.paused) form->jobControlWord.fetch_or(job_control::kPaused);
    form->refreshIdleState();
    EXPECT_EQ(narrow(form->PlayBtn->text()), c.play);
    EXPECT_EQ(form->PlayBtn->property("imageIndex").toInt(), c.image);
    EXPECT_EQ(form->PlayBtn->isEnabled(), c.playOn);
    EXPECT_EQ(item("FileStartProcessing")->isEnabled(), c.startOn);
    EXPECT_EQ(form->WizardPopupProcessList->isEnabled(), !c.busy && c.targets > 0);
    for (const char* name : {"FileStopProcessing", "FilePauseProcessing", "StopBtn"})
      EXPECT_EQ(item(name)->isEnabled(), c.stopOn) << name;
    EXPECT_FALSE(form->WizardPopupStopProcessing->isVisible());
    EXPECT_EQ(item("FileSave")->isEnabled(), c.saveOn);
    EXPECT_EQ(item("OptionsWizard")->isEnabled(), c.optionsOn);
    if (c.busy) {
      EXPECT_EQ(narrow(form->PlayBtn->statusTip()),
                c.paused ? "Resume processing." : "Pause processing the target list.");
      endRun();
      form->jobControlWord.store(0);
      // The first refresh after the run resets the window once.
      form->refreshIdleState();
      EXPECT_FALSE(form->wasBusy);
      EXPECT_EQ(narrow(form->PlayBtn->text()), "Start");
    }
  }
  // A hidden window is left alone, and considers no prompt.
  form->hide();
  form->firstUsePromptShown = false;
  form->PlayBtn->setText(QStringLiteral("x"));
  form->refreshIdleState();
  EXPECT_EQ(narrow(form->PlayBtn->text()), "x");
  EXPECT_FALSE(form->firstUsePromptShown);
  form->firstUsePromptShown = true;
  form->show();
}

TEST_F(RunControlTest, TheSelectionsCommandsAreRefreshedEvery750Milliseconds) {
  addTargets(2);
  form->showPage(BatchWizardWindow::kTargetPage);
  form->targetListView->topLevelItem(0)->setSelected(true);
  form->lastIdleRefreshTick = 0;
  form->refreshIdleState();
  // The selection's items follow the selection.
  QAction* selection = item("TargetSelection");
  ASSERT_NE(selection, nullptr);
  EXPECT_TRUE(selection->isEnabled());
  // A page change within 750 ms keeps the state; a refresh after that follows the page.
  form->BatchWizardPageControl->setCurrentWidget(form->AdvancedSheet);
  EXPECT_TRUE(selection->isEnabled());
  form->lastIdleRefreshTick = app->tickCount() - 1000;
  form->refreshIdleState();
  EXPECT_FALSE(selection->isEnabled());
  EXPECT_FALSE(item("TargetDelete")->isEnabled());
}

TEST_F(RunControlTest, TheChooserAndTheHelpTopics) {
  Boxes boxes;
  // Considered once per window, for an empty list of a window not opened for a task.
  form->firstUsePromptShown = false;
  form->refreshIdleState();
  form->refreshIdleState();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].instruction, "What would you like to do?");
  EXPECT_EQ(boxes.boxes[0].caption, "Orvane: Batch Wizard");
  EXPECT_EQ(boxes.boxes[0].type, 0x20u);
  EXPECT_EQ(boxes.boxes[0].flags, 0x1du);
  EXPECT_EQ(boxes.boxes[0].buttons,
            (std::vector<std::string>{"Add &file target(s)", "Add fol&der target", "Add &URL target (http or https)",
                                      "&Open an existing target list file", "Open Batch Wizard &Help"}));
  EXPECT_TRUE(form->firstUsePromptShown);
  form->firstUsePromptShown = false;
  form->windowFlags.fetch_or(BatchWizardWindow::kOpenedForTask);
  form->refreshIdleState();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  form->windowFlags.fetch_and(~BatchWizardWindow::kOpenedForTask);
  form->firstUsePromptShown = false;
  addTargets(1);
  form->refreshIdleState();
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_TRUE(form->firstUsePromptShown);

  // The toolbar's "Add Target" shows it every time; "Help" opens the page's topic.
  struct Topic {
    QWidget* page;
    const char* topic;
  };
  const Topic topics[] = {{form->TargetOptionsSheet, "wizard_target_list_options_tab.htm"},
                          {form->ExclusionsSheet, "wizard_exclusions_tab.htm"},
                          {form->TargetSheet, "wizard_target_list_tab.htm"},
                          {form->AdvancedSheet, "wizard_advanced_tab.htm"},
                          {form->BatchProgressSheet, "wizard_main.htm"}};
  for (const Topic& t : topics) {
    SCOPED_TRACE(t.topic);
    form->BatchWizardPageControl->setCurrentWidget(t.page);
    engine().clearCalls();
    boxes.answers = {mb::kIdFirstCustom + 4};
    form->TargetAddBtn->trigger();
    ASSERT_EQ(engine().callsOf("QELDisplayHelpW").size(), 1u);
    EXPECT_NE(engine().callsOf("QELDisplayHelpW")[0].find(std::string("35002, \"") + t.topic + "\""),
              std::string::npos)
        << engine().callsOf("QELDisplayHelpW")[0];
    // F1's item opens the same topic.
    engine().clearCalls();
    item("HelpWizard")->trigger();
    ASSERT_EQ(engine().callsOf("QELDisplayHelpW").size(), 1u);
    EXPECT_NE(engine().callsOf("QELDisplayHelpW")[0].find(t.topic), std::string::npos);
  }
  engine().clearCalls();
  item("HelpWizardTips")->trigger();
  ASSERT_EQ(engine().callsOf("QELDisplayHelpW").size(), 1u);
  EXPECT_NE(engine().callsOf("QELDisplayHelpW")[0].find("\"wizard_tips.htm\""), std::string::npos);
  EXPECT_EQ(item("HelpWizard")->shortcut().toString(), QStringLiteral("F1"));

  // Cancel does nothing; "Open an existing target list file" asks for the file.
  const size_t shown = boxes.boxes.size();
  boxes.answers = {mb::kIdCancel};
  form->TargetAddBtnClick();
  EXPECT_EQ(boxes.boxes.size(), shown + 1);
}

// ---- Results handed back ----

TEST_F(RunControlTest, ResultsGoBackToTheOpenDocuments) {
  Boxes boxes;
  auto open = [this](const char16_t* text) {
    NewFileTabRequest request;
    request.text = text;
    window->windowTabs().addNewFileTab(&request);
    return request.newDocument;
  };
  window->CloseALLFiles(0x2 | 0x8);
  Document* first = open(u"<p>one</p>");
  Document* second = open(u"<p>two</p>");
  Document* third = open(u"<p>three</p>");
  Document* closing = open(u"<p>closed</p>");
  ASSERT_TRUE(first && second && third && closing);
  third->resultHandle = 40;  // already holds a result
  BatchJob& run = makeJob();
  auto target = [&](uint64_t id, int32_t handle) {
    auto* t = new BatchTarget(&run);
    t->documentId = id;
    t->resultHandle = handle;
    run.temporaryTargets->add(t);
    return t;
  };
  BatchTarget* a = target(first->documentId, 11);
  BatchTarget* b = target(second->documentId, -1);  // its validation failed
  BatchTarget* c = target(third->documentId, 13);
  BatchTarget* followed = target(0, 14);           // a target the run followed to
  BatchTarget* gone = target(closing->documentId, 15);
  run.temporaryTargets->add(nullptr);
  const uint64_t goneId = closing->documentId;
  closing->editDocument->setModified(false);
  window->windowTabs().selectTab(closing->tabControl, closing, 0);
  window->saveCommands().close();
  bool stillOpen = false;
  for (uint32_t i = 0; i < appEngineState()->openDocuments->inarray; ++i)
    if (auto* d = dynamic_cast<Document*>(appEngineState()->openDocuments->items[i]); d && d->documentId == goneId)
      stillOpen = true;
  ASSERT_FALSE(stillOpen);
  engine().clearCalls();
  form->returnResultsToEditor(run);
  EXPECT_EQ(first->resultHandle, 11);
  EXPECT_EQ(second->resultHandle, -1);
  EXPECT_EQ(third->resultHandle, 40);
  EXPECT_EQ(a->resultHandle, -1);
  EXPECT_EQ(b->resultHandle, -1);
  EXPECT_EQ(c->resultHandle, -1);
  EXPECT_EQ(followed->resultHandle, 14);
  EXPECT_EQ(gone->resultHandle, -1);
  // The kept result's new handle and the closed document's are freed.
  const std::vector<std::string> freed = engine().callsOf("QELFreeHandle");
  ASSERT_EQ(freed.size(), 2u);
  EXPECT_EQ(freed[0].rfind("QELFreeHandle(13", 0), 0u) << freed[0];
  EXPECT_EQ(freed[1].rfind("QELFreeHandle(15", 0), 0u) << freed[1];
  followed->resultHandle = -1;
  third->resultHandle = -1;
  first->resultHandle = -1;
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
