// The Batch Wizard window reached from the real main window: its look when new, its caption and
// job summary, its items, its life while busy, its file commands with the main window's dialogs,
// and the display of a job (captions, percents, status texts, log lines, marks and trimming).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTabWidget>
#include <QToolBar>

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <thread>

#include "app/batchjoboptions.h"
#include "app/editorsettings.h"
#include "app/enginedialogs.h"
#include "app/targetlistoptions.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/targetlistview.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/deferredcommandside.h"
#include "tests/batch/ui/batchwizardsuite.h"
#include "tests/editor/commanditems.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

std::string narrow(const QString& s) { return s.toStdString(); }
std::u16string wide(const std::filesystem::path& p) { return QString::fromStdString(p.string()).toStdU16String(); }

// The main window's file dialogs, answered from a script (nullopt: Cancel).
class ScriptedChooser : public FileChooser {
 public:
  std::deque<std::optional<std::u16string>> answers;
  std::vector<FileDialogSetup> asked;
  bool answer(const FileDialogSetup& setup, FileDialogAnswer& out) {
    asked.push_back(setup);
    if (answers.empty() || !answers.front()) {
      if (!answers.empty()) answers.pop_front();
      return false;
    }
    out.files = {*answers.front()};
    answers.pop_front();
    return true;
  }
  bool chooseOpen(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& out) override {
    return answer(setup, out);
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup& setup, FileDialogAnswer& out) override {
    return answer(setup, out);
  }
};

class BatchWizardWindowTest : public BatchWizardWindowSuite {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(openBatchWizard());
  }
  std::vector<std::string> logLines() const {
    std::vector<std::string> out;
    for (const std::u16string& line : form->BatchProgressEditDocument->lines())
      out.push_back(QString::fromStdU16String(line).toStdString());
    return out;
  }
  // A job built without threads, current in the window while the window runs it.
  struct RunningJob {
    BatchWizardWindow* form;
    BatchJob job{form};
    explicit RunningJob(BatchWizardWindow* f) : form(f) {
      job.temporaryTargets = std::make_unique<BatchTargetArray>();
      job.pendingTargets = std::make_unique<BatchTargetArray>();
      form->setCurrentJob(&job);
      form->windowFlags.fetch_or(BatchWizardWindow::kJobRunning);
    }
    ~RunningJob() {
      form->windowFlags.fetch_and(~BatchWizardWindow::kJobRunning);
      form->setCurrentJob(nullptr);
      form->jobControlWord.store(0);
    }
  };
};

TEST_F(BatchWizardWindowTest, ANewWindowFromTheMainWindow) {
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");
  EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->TargetSheet);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"When a Batch Wizard job is run, its progress is displayed here.",
                                                  "Right-click to display some options, like word wrapping."}));
  emit form->BatchProgressPopupMenu->aboutToShow();
  EXPECT_TRUE(form->PopupAutoScroll->isChecked());
  EXPECT_NE(currentTargetListOptions, nullptr);
  EXPECT_EQ(window->batchWizardWindow(), form);
  EXPECT_TRUE(window->windowExists());
  // Its new list is empty and unchanged: closing the window asks nothing.
  {
    RecordingPresenter boxes;
    ASSERT_NE(currentBatchTargetList(), nullptr);
    EXPECT_EQ(currentBatchTargetList()->targets.inarray, 0u);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(boxes.boxes.empty()) << narrow(QString::fromStdU16String(boxes.boxes[0].caption));
    EXPECT_FALSE(form->isVisible());
  }
  // The main window's command shows the same window again (F2 runs it).
  form->hide();
  ShowBatchWizard(nullptr, 1);
  EXPECT_EQ(gBatchWizardWindow, form);
  EXPECT_TRUE(form->isVisible());
}

TEST_F(BatchWizardWindowTest, CaptionAndJobSummary) {
  BatchWizardJobOptions* options = appBatchJobOptions();
  options->currentListFile.setString(u"/lists/site.lst");
  form->updateCaption(0);
  EXPECT_EQ(narrow(form->windowTitle()), "/lists/site.lst - Batch Wizard - Orvane 2018");
  form->updateCaption(2);
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");
  RuntimeState* state = appEngineState();
  state->instanceChannelName = new StrStoreW(u"second");
  form->updateCaption(0);
  EXPECT_EQ(narrow(form->windowTitle()), "(second) /lists/site.lst - Batch Wizard - Orvane 2018");
  delete state->instanceChannelName;
  state->instanceChannelName = nullptr;
  options->currentListFile.setString(u"");

  struct Case {
    int tool;
    bool linkChecking;
    const char* state;
  };
  for (const Case& c : {Case{1, true, "Enabled"}, Case{7, false, "Disabled"}, Case{8, true, "Enabled"},
                        Case{2, true, "NA"}, Case{11, false, "NA"}}) {
    options->tool = c.tool;
    if (c.linkChecking)
      options->Flags40 |= BatchWizardWindow::kLinkChecking;
    else
      options->Flags40 &= ~BatchWizardWindow::kLinkChecking;
    form->getJobSummaryText(nullptr, 1);
    const std::string label = narrow(form->ToolHTMLabel->text());
    EXPECT_EQ(label.substr(0, 13), "<b>Tool:</b> ") << c.tool;
    EXPECT_NE(label.find(std::string(", <b>Link Checking:</b> ") + c.state), std::string::npos) << label;
  }
  options->tool = 1;
  StrStoreW status(u"Checking links... 40%");
  window->deferredCommands().showBatchWizardStatus(status);
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Checking links... 40%");
  form->setStatusText(u"");
  EXPECT_EQ(narrow(form->statusSpacer->text()), " ");
  form->showPage(3);
  EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->TargetSheet);
}

TEST_F(BatchWizardWindowTest, EveryItemHasAHandlerAndShortcutsStayInTheWindow) {
  std::map<QString, QString> shortcuts;
  int handled = 0;
  for (QAction* item : form->findChildren<QAction*>()) {
    if (item->isSeparator() || item->menu() || item->objectName().isEmpty()) continue;
    const bool connected = hasHandler(item);
    if (item->isEnabled()) {
      EXPECT_TRUE(connected) << narrow(item->objectName()) << " is enabled without a handler";
      ++handled;
    } else {
      // Hidden, or off for the window's state (Stop while idle): never an item without a command.
      EXPECT_TRUE(!item->isVisible() || connected) << narrow(item->objectName()) << " is disabled without a handler";
    }
    EXPECT_FALSE(item->toolTip().startsWith(QStringLiteral("Not available"))) << narrow(item->objectName());
    EXPECT_FALSE(item->text().isEmpty()) << narrow(item->objectName());
    if (item->shortcut().isEmpty()) continue;
    // Shortcuts act in this window only, never in the main window.
    EXPECT_EQ(item->shortcutContext(), Qt::WindowShortcut) << narrow(item->objectName());
    const QString key = item->shortcut().toString();
    const auto [at, added] = shortcuts.emplace(key, item->objectName());
    EXPECT_TRUE(added) << narrow(key) << " on " << narrow(at->second) << " and " << narrow(item->objectName());
  }
  EXPECT_GE(handled, 8);
  for (const char* name : {"FileNew", "FileOpen", "FileSave", "FileSaveAs", "FileExit", "ViewToolbar",
                           "OptionsAutoSize", "HelpAbout", "TargetSelectAll"})
    EXPECT_TRUE(form->findChild<QAction*>(QString::fromLatin1(name))->isEnabled()) << name;
  EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("FileNew"))->shortcut().toString(), QStringLiteral("Ctrl+N"));
  EXPECT_EQ(form->findChild<QAction*>(QStringLiteral("FileSaveAs"))->shortcut().toString(),
            QStringLiteral("Ctrl+Shift+S"));
}

TEST_F(BatchWizardWindowTest, ViewToggles) {
  BatchWizardJobOptions* options = appBatchJobOptions();
  options->Flags40 |= BatchWizardWindow::kToolbarVisible;
  form->applyViewSettings(8);
  EXPECT_TRUE(form->BatchWizardToolbar->isVisible());
  form->ViewToolbar->trigger();
  EXPECT_FALSE(form->BatchWizardToolbar->isVisible());
  form->ViewToolbar->trigger();
  EXPECT_TRUE(form->BatchWizardToolbar->isVisible());
  const bool wrap = options->Flags40 & BatchWizardWindow::kWordWrap;
  form->PopupWordWrap->trigger();
  EXPECT_EQ(form->progressView->wrapMode() != QsciScintilla::WrapNone, !wrap);
  form->PopupWordWrap->trigger();
  form->PopupAutoScroll->trigger();
  EXPECT_FALSE(form->windowFlags.load() & BatchWizardWindow::kAutoScroll);
  form->PopupAutoScroll->trigger();
  EXPECT_TRUE(form->windowFlags.load() & BatchWizardWindow::kAutoScroll);
}

TEST_F(BatchWizardWindowTest, BusyWindowKeepsItsPageAndStaysOpen) {
  {
    RunningJob run(form);
    form->showPage(BatchWizardWindow::kProgressPage);
    EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->TargetSheet);  // refused
    {
      // Closing the window is refused, and a box says why.
      RecordingPresenter boxes;
      EXPECT_FALSE(form->close());
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(narrow(QString::fromStdU16String(boxes.boxes[0].caption)), "Orvane: Batch Wizard Job Running");
      EXPECT_NE(boxes.boxes[0].content.find(u"cannot be closed while a job is running"), std::u16string::npos);
    }
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(window->hasJob());
    EXPECT_TRUE(window->isRunning());
    EXPECT_EQ(form->openTargetList(nullptr, 1), -3);
    // Exit hides the window while the job goes on; the log grows meanwhile.
    form->findChild<QAction*>(QStringLiteral("FileExit"))->trigger();
    EXPECT_FALSE(form->isVisible());
    run.job.addJobMessage(1, u"While hidden", 0);
    form->updateFromJob(run.job);
    ShowBatchWizard(nullptr, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(logLines().back(), "While hidden");
  }
  EXPECT_FALSE(window->hasJob());
  form->showPage(BatchWizardWindow::kProgressPage);
  EXPECT_EQ(form->BatchWizardPageControl->currentWidget(), form->BatchProgressSheet);
  form->showPage(BatchWizardWindow::kTargetPage);
}

TEST_F(BatchWizardWindowTest, StatusTextsCountTheTargets) {
  BatchWizardTargetList* list = currentBatchTargetList();
  ASSERT_NE(list, nullptr);
  list->clearTargets(form->targetListView);
  auto count = [&](int n) {
    list->clearTargets(form->targetListView);
    for (int i = 0; i < n; ++i) {
      auto* t = new BatchTarget(nullptr);
      t->text.setString((u"/s/" + std::u16string(1, char16_t(u'a' + i)) + u".html").c_str());
      t->flags |= BatchTarget::kFile;
      list->targets.add(t, compareTargetEntries);
    }
    form->showStatusText(0x03);  // only 0x01 counts
    return std::make_pair(narrow(form->statusSpacer->toolTip()),
                          narrow(form->BatchWizardPageControl->tabText(0)));
  };
  EXPECT_EQ(count(0), std::make_pair(std::string("0 targets."), std::string("Target List (0)")));
  EXPECT_EQ(count(1), std::make_pair(std::string("1 target."), std::string("Target List (1)")));
  EXPECT_EQ(count(12), std::make_pair(std::string("12 targets."), std::string("Target List (12)")));
  list->clearTargets(form->targetListView);
  for (const auto& [flags, text] : std::vector<std::pair<unsigned, std::string>>{
           {0x02, "Processing targets... please wait..."},
           {0x04, "Processing complete."},
           {0x08, "Target list saved."},
           {0x10, "Aborting target list processing... please wait..."}}) {
    form->showStatusText(flags);
    EXPECT_EQ(narrow(form->statusSpacer->toolTip()), text);
  }
  form->showStatusText(0);
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Aborting target list processing... please wait...");
}

TEST_F(BatchWizardWindowTest, CaptionsAndPercentsOfARun) {
  RunningJob run(form);
  BatchJob& job = run.job;
  uint64_t now = 100000;
  form->tickCount = [&now] { return now; };
  FakeEngine& engine = *started->engine;
  engine.answerOnly("QELGetInteger3EZ", 16001, 360);
  engine.answerOnly("QELGetInteger3EZ", 16012, 120);

  form->setOverallProgress(15, 0x04);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 15% Complete");
  form->setOverallProgress(99, 0x04);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 99% Complete");
  form->setOverallProgress(0, 0x08);
  EXPECT_EQ(form->BatchProgressBar->value(), 100);
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");
  form->setOverallProgress(5, 0x14);
  EXPECT_EQ(form->BatchProgressBar->value(), 5);
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");

  // The main phase: 80.0 runs from 15% to 95%.
  job.jobFlags |= BatchJob::kPassesRunning;
  for (int i = 0; i < 59; ++i) job.temporaryTargets->add(new BatchTarget(&job));
  job.tool = 1;
  job.targetLimit = 1000;
  job.processedTargetCount = 38;
  job.addJobMessage(1, u"line", 0);
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 66% [38<>59]");
  job.processedTargetCount = 0;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 15% [0<>59]");
  job.processedTargetCount = 59;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 95% [59<>59]");
  job.processingPercentRange = 85.0f;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");  // 100% restores
  job.processingPercentRange = 80.0f;

  // Paused.
  job.processedTargetCount = 38;
  form->jobControlWord.fetch_or(job_control::kPaused);
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 66% [38<>59] (Paused)");
  form->jobControlWord.fetch_or(job_control::kLinkChecking);
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 66% [38<>59]");
  form->jobControlWord.store(0);

  // A caption request waits while the targets are processed; report pages then show.
  job.progressValues[0] = 2, job.progressValues[1] = 5, job.progressValues[2] = 0, job.progressValues[3] = 0x80;
  job.progressChanged = true;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 66% [38<>59]");
  job.jobFlags &= ~BatchJob::kPassesRunning;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Report Pages: 40% [2<>5]");
  form->showProgressCaption(1, 0, 0, 0x80);  // no pages counted: unchanged
  EXPECT_EQ(narrow(form->windowTitle()), "Report Pages: 40% [2<>5]");

  // Links, polled at most every 5 seconds; -1 keeps the counts known.
  job.jobVariable();
  ASSERT_NE(job.jobLinkCheckMember(), nullptr);
  job.jobLinkCheckMember()->setInteger(1);
  form->lastLinkPollTick = 0;
  form->showProgressCaption(95, 59, 59, 0x24);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 95% [59<>59]; Links: 33% [120<>360]");
  engine.answerOnly("QELGetInteger3EZ", 16012, 180);
  now += 2000;
  form->showProgressCaption(95, 59, 59, 0x24);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 95% [59<>59]; Links: 33% [120<>360]");
  now += 6000;
  engine.answerOnly("QELGetInteger3EZ", 16001, -1);
  form->showProgressCaption(0, 0, 0, 0x40);
  EXPECT_EQ(narrow(form->windowTitle()), "Links: 50% [180<>360]");

  // A Link check job: a limit of 1000 with 400 running and 900 waiting counts 1000.
  job.jobLinkCheckMember()->setInteger(0);
  job.jobFlags |= BatchJob::kPassesRunning;
  job.tool = 7;
  job.temporaryTargets->clear();
  for (int i = 0; i < 400; ++i) job.temporaryTargets->add(new BatchTarget(&job));
  for (int i = 0; i < 900; ++i) job.pendingTargets->add(new BatchTarget(&job));
  job.processedTargetCount = 100;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Overall: 23% [100<>1000]");

  // The status request of the end.
  job.jobFlags &= ~BatchJob::kPassesRunning;
  job.statusText = 0x04;
  job.statusTextChanged = true;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Processing complete.");
  EXPECT_EQ(form->BatchProgressBar->value(), 100);

  // A run that failed: its closing line, shown in the status bar too, says what failed.
  job.statusText = BatchJob::kStatusEndedWithFailure;
  job.statusTextChanged = true;
  job.addJobMessage(1, u"Processing failed: all 2 targets could not be processed.", 0x102);
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Processing failed: all 2 targets could not be processed.");

  // A stopped run: the caption says how far it came, the status bar that it stopped, and the bar
  // shows the share of the targets done (not the report step of 95% that followed the stop).
  form->BatchProgressBar->setValue(95);
  job.progressValues[0] = 25;
  job.progressValues[1] = 3;
  job.progressValues[2] = 12;
  job.progressValues[3] = BatchJob::kProgressStopped | 0x04;
  job.progressChanged = true;
  job.statusText = BatchJob::kStatusStopped;
  job.statusTextChanged = true;
  form->updateFromJob(job);
  EXPECT_EQ(narrow(form->windowTitle()), "Processing stopped after 3 of 12 targets");
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Processing stopped.");
  EXPECT_EQ(form->BatchProgressBar->value(), 25);
  engine.forgetAnswers("QELGetInteger3EZ", 16001);
  engine.forgetAnswers("QELGetInteger3EZ", 16012);
  form->tickCount = {};
}

TEST_F(BatchWizardWindowTest, LogLinesMarksAndTrimming) {
  RunningJob run(form);
  BatchJob& job = run.job;
  form->BatchProgressEditDocument->setReadOnly(false);
  form->BatchProgressEditDocument->clear();
  form->BatchProgressEditDocument->setReadOnly(true);

  form->appendProgressLine(nullptr, 0);
  form->appendProgressLine(u"Check done", 0x0800);
  form->appendProgressLine(u"dropped", 0x0120);
  form->appendProgressLine(u"Link checking 40.0% complete [4<>10]...", 0x0008);
  form->appendProgressLine(u"", 0);
  form->appendProgressLine(u"Link checking 50.0% complete [5<>10]...", 0x0008);
  form->appendProgressLine(u"In the status bar", 0x0100);
  EXPECT_EQ(logLines(), (std::vector<std::string>{"No message.", "User: Check done",
                                                  "Link checking 50.0% complete [5<>10]...", "", "In the status bar"}));
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "In the status bar");

  // Important lines: marked kind 1 and recorded once; 0x42 marked, not recorded; kind 3 for 0x1000.
  form->appendProgressLine(u"Error one", 0x0002);
  form->appendProgressLine(u"Error two", 0x0042);
  form->appendProgressLine(u"Highlighted", 0x1000);
  const int n = form->BatchProgressEditDocument->linesCount();
  auto kind = [&](int line) {
    const EditMark* mark = form->progressMarkers->lastLineMark(line);
    return mark ? int(mark->data()) : 0;
  };
  EXPECT_EQ(kind(n - 3), 1);
  EXPECT_EQ(kind(n - 2), 1);
  EXPECT_EQ(kind(n - 1), 3);
  EXPECT_EQ(kind(0), 0);
  ASSERT_EQ(job.importantMessages.inarray, 1u);
  EXPECT_EQ(job.importantErrorCount, 1u);
  // The lock held by another thread for longer than the 250 ms the line waits for it: drawn, not
  // recorded. The lock is let go once the line is in.
  {
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
      std::lock_guard<std::recursive_timed_mutex> hold(job.importantMessagesLock);
      held = true;
      while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held) std::this_thread::yield();
    form->appendProgressLine(u"Error three", 0x0002);
    release = true;
    holder.join();
  }
  EXPECT_EQ(job.importantMessages.inarray, 1u);
  EXPECT_EQ(kind(form->BatchProgressEditDocument->linesCount() - 1), 1);

  // Trimming: 11000 lines stay; 11001 lose their first 1000 and gain the notice. Marks move with
  // their lines.
  form->BatchProgressEditDocument->setReadOnly(false);
  form->BatchProgressEditDocument->clear();
  form->BatchProgressEditDocument->setReadOnly(true);
  form->progressMarkers->clear();
  std::u16string text;
  for (int i = 0; i < 10999; ++i) text += u"line " + QString::number(i).toStdU16String() + u"\n";
  form->BatchProgressEditDocument->setReadOnly(false);
  form->BatchProgressEditDocument->setText(text.substr(0, text.size() - 1));
  form->BatchProgressEditDocument->setReadOnly(true);
  form->appendProgressLine(u"marked", 0x1000);
  ASSERT_EQ(form->BatchProgressEditDocument->linesCount(), 11000);
  job.addJobMessage(1, u"one more", 0);
  form->updateFromJob(job);
  EXPECT_EQ(form->BatchProgressEditDocument->linesCount(), 11001 - 1000 + 1);
  ASSERT_EQ(logLines().front(), "line 1000");
  EXPECT_EQ(logLines().back(), "Deleted first 1000 lines of progress history.");
  EXPECT_EQ(kind(10999 - 1000), 3);
  EXPECT_EQ(form->progressMarkers->count(), 1);
}

TEST_F(BatchWizardWindowTest, ListFilesThroughTheMainWindowsDialogs) {
  TempDir dir;
  auto* chooser = new ScriptedChooser;
  std::unique_ptr<FileChooser> before = std::move(window->windowTabs().fileChooser);
  window->windowTabs().fileChooser.reset(chooser);
  RecordingPresenter boxes;
  BatchWizardTargetList* list = currentBatchTargetList();
  list->clearTargets(form->targetListView);
  for (const char16_t* text : {u"/site/a.html", u"/site/b.html"}) {
    auto* t = new BatchTarget(nullptr);
    t->text.setString(text);
    t->flags |= BatchTarget::kFile;
    list->targets.add(t, compareTargetEntries);
  }
  form->refillTargetList();
  list->saved = false;
  form->refreshIdleState();  // as the idle pass does: Save is enabled for the changed list

  // Save (no name yet) asks with the save dialog, then the caption names the file.
  chooser->answers.push_back(wide(dir / "site"));
  form->findChild<QAction*>(QStringLiteral("FileSave"))->trigger();
  ASSERT_EQ(chooser->asked.size(), 1u);
  EXPECT_EQ(chooser->asked[0].nameFilters.at(0), QStringLiteral("Batch Wizard Target List (*.lst)"));
  EXPECT_TRUE(std::filesystem::exists(dir / "site.lst"));
  EXPECT_EQ(form->windowTitle().toStdU16String(), wide(dir / "site.lst") + u" - Batch Wizard - Orvane 2018");
  EXPECT_EQ(narrow(form->statusSpacer->toolTip()), "Target list saved.");
  EXPECT_TRUE(list->saved);

  // New List, then Open: the two targets come back into the view.
  form->findChild<QAction*>(QStringLiteral("FileNew"))->trigger();
  EXPECT_EQ(list->targets.inarray, 0u);
  EXPECT_EQ(form->targetListView->topLevelItemCount(), 0);
  EXPECT_EQ(narrow(form->windowTitle()), "Batch Wizard - Orvane 2018");
  chooser->answers.push_back(wide(dir / "site.lst"));
  form->findChild<QAction*>(QStringLiteral("FileOpen"))->trigger();
  EXPECT_EQ(list->targets.inarray, 2u);
  EXPECT_EQ(form->targetListView->topLevelItemCount(), 2);
  EXPECT_EQ(narrow(form->BatchWizardPageControl->tabText(0)), "Target List (2)");
  EXPECT_EQ(appBatchJobOptions()->recentLists.inarray > 0, true);

  // An unsaved list asks before another is opened; Cancel keeps everything.
  list->saved = false;
  boxes.answer = mb::kIdCancel;
  form->findChild<QAction*>(QStringLiteral("FileOpen"))->trigger();
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(narrow(QString::fromStdU16String(boxes.boxes.back().caption)), "Orvane: Save Batch Wizard Target List?");
  EXPECT_EQ(narrow(QString::fromStdU16String(boxes.boxes.back().instruction)), "Save the Batch Wizard target list?");
  EXPECT_EQ(chooser->asked.size(), 2u);
  EXPECT_FALSE(window->promptSaveTargetList() == 0);
  list->saved = true;

  list->clearTargets(form->targetListView);
  appBatchJobOptions()->currentListFile.setString(u"");
  form->updateCaption(0);
  window->windowTabs().fileChooser = std::move(before);
}

}  // namespace
}  // namespace orvane::test
