// Run control of the Batch Wizard window: Start (which pauses and resumes a running job), Pause and
// Stop; the start of a job with its confirmation; the running state of the window's commands and of
// the main window; the job timer; and the results of a run on the editor's documents handed back
// to those documents.
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QPointer>
#include <QGuiApplication>
#include <QMenu>
#include <QProgressBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <mutex>

#include "app/batchjoboptions.h"
#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/enginecalls.h"
#include "app/enginedialogs.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "batch/jobthread.h"
#include "batch/ui/batchwizardwindow.h"
#include "batch/ui/listoptiontabs.h"
#include "batch/ui/targetlistview.h"
#include "core/exceptions.h"
#include "core/hash.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/mainwindow.h"

namespace {

// Bit of the interface settings' Flags5: confirm every job started from the window.
constexpr uint32_t kConfirmJob = 0x80000;
constexpr unsigned kQuestionIcon = 0x20;


bool debugLogOn() {
  EditorApplication* app = editorApplication;
  return app && (app->flags & EditorApplication::kDebugLogOn);
}

uint64_t applicationTick() {
  if (EditorApplication* app = editorApplication) return app->tickCount();
  return getTickCount64();
}

// While a run keeps the main window off, the keys of its items stay off too: a shortcut of an item
// that lives on the main window itself (not on a menu or a bar, which are disabled) is eaten.
class MainWindowKeyGuard : public QObject {
 public:
  MainWindowKeyGuard(QObject* parent, QWidget* main) : QObject(parent), main_(main) {}
  bool active = false;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!active || !main_ || (event->type() != QEvent::Shortcut && event->type() != QEvent::ShortcutOverride))
      return false;
    if (auto* action = qobject_cast<QAction*>(watched)) {
      for (QObject* object : action->associatedObjects())
        if (auto* widget = qobject_cast<QWidget*>(object); widget && widget->window() == main_) return true;
      return false;
    }
    if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == main_;
    return false;
  }

 private:
  QPointer<QWidget> main_;
};

}  // namespace

QAction* BatchWizardWindow::item(const char* name) const { return findChild<QAction*>(QString::fromLatin1(name)); }

void BatchWizardWindow::startJobThread(BatchWizardWindow& window, uint32_t startFlags,
                                      std::vector<EditorDocumentTarget> documents) {
  // Threads whose run is over (their job gone) are let go; a run that ends clears kJobRunning.
  auto& threads = window.jobThreads_;
  threads.erase(std::remove_if(threads.begin(), threads.end(), [](const auto& t) { return t->finished(); }),
                threads.end());
  auto thread = std::make_unique<BatchJobThread>(window, startFlags, std::move(documents));
  thread->clearRunningFlag = [&window] { window.windowFlags.fetch_and(~kJobRunning); };
  thread->start();
  threads.push_back(std::move(thread));
}

void BatchWizardWindow::wireRunControl() {
  jobThreadStarter = startJobThread;
  shiftKeyDown = [] { return (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) != 0; };
  // Stop stays hidden in the list's pop-up; Pause and Stop wait for a run.
  for (QAction* action : {item("FilePauseProcessing"), item("FileStopProcessing"), StopBtn, WizardPopupStopProcessing})
    if (action) action->setEnabled(false);
  jobTimer = nullptr;
}

void BatchWizardWindow::enableStart(QAction* action, bool enabled) {
  if (action) action->setEnabled(enabled && jobThreadStarter != nullptr);
}

// ==== Start, pause, resume, stop ====

void BatchWizardWindow::FileStartProcessingClick(StartOrigin origin) {
  if (currentJob_.load() && (windowFlags.load() & kJobRunning)) {
    if (!(jobControlWord.load() & job_control::kPaused)) {
      FilePauseProcessingClick();
      return;
    }
    // Resume.
    BatchProgressBar->setProperty("progressState", QStringLiteral("normal"));
    appendProgressLine(u"Resuming...", 0x181);
    jobControlWord.fetch_and(~job_control::kPaused);
    return;
  }
  GoProcess(origin, nullptr, 0);
}

void BatchWizardWindow::FilePauseProcessingClick() {
  if (!currentJob_.load() || !(windowFlags.load() & kJobRunning)) return;
  const uint32_t control = jobControlWord.load();
  if (control & job_control::kPaused) {
    setStatusText(u"Already paused. Start processing to resume.");
    return;
  }
  if (control & job_control::kLinkChecking) {
    appendProgressLine(u"Sorry, can't pause a link check.", 0x181);
    return;
  }
  jobControlWord.fetch_or(job_control::kPaused);
  setStatusText(u"Pausing...");
  BatchProgressBar->setProperty("progressState", QStringLiteral("paused"));
}

void BatchWizardWindow::FileStopProcessingClick() {
  const QPointer<BatchWizardWindow> alive(this);
  const int answer = showMessageBox(this, u"", u"Orvane Batch Wizard: Stop Processing?", 65572,
                                    u"Are you sure you want to stop processing?", nullptr);
  if (!alive || answer != mb::kIdYes) return;
  jobControlWord.fetch_or(job_control::kAbort);
  jobControlWord.fetch_and(~job_control::kPaused);
  showStatusText(0x10);
  BatchJob* job = currentJob_.load();
  if (!job || !(windowFlags.load() & kJobRunning)) return;
  job->abortJob();
  if ((job->jobFlags.load() & BatchJob::kLinksHandedToChecker) && QEL.QELSetFlag2)
    QEL.QELSetFlag2(26000, 1, 1);
}

// ==== Starting a job ====

std::u16string BatchWizardWindow::confirmationText(const BatchWizardJobOptions& options) {
  StrStoreW tool(0, size_t(0));
  options.getToolName(tool, 0);
  std::u16string text = u"Job: " + std::u16string(tool.view());
  const int number = options.tool;
  if (number == 1) text += u" (" + std::u16string(options.validationModeName.view()) + u")";
  const bool reporting = number == 1 || number == 7 || number == 8;
  const uint32_t flags = options.Flags40.load();
  if (reporting)
    text += (flags & kLinkChecking) ? u"\nLink checking: Enabled" : u"\nLink checking: Disabled";
  else
    text += u"\nLink checking: (not relevant)";
  if (reporting)
    text += (flags & 0x10) ? u"\nReport format: HTML, multi-page" : u"\nReport format: HTML, single-page";
  else
    text += u"\nReport format: (no report generated for this job type)";
  return text;
}

void BatchWizardWindow::GoProcess(StartOrigin origin, const std::vector<EditorDocumentTarget>* documents,
                                 uint32_t startFlags) {
  if (debugLogOn()) writeDebugLog(editorApplication, u"Batch Wizard: GoProcess()");
  if (((startFlags & 0x01) && !documents) || currentJob_.load() || (windowFlags.load() & kJobRunning)) return;
  if (!jobThreadStarter) return;
  EditorSettings* settings = appSettings();
  const bool confirmSetting = settings && (settings->Flags5 & kConfirmJob);
  const bool confirm = !(startFlags & 0x01) && (confirmSetting || (shiftKeyDown && shiftKeyDown()));
  if (confirm) {
    // The boxes and dialogs of the confirmation run their own loops, in which an exit may destroy
    // this window: the start then ends there.
    const QPointer<BatchWizardWindow> alive(this);
    for (;;) {
      transferOptions(optionTabs_, kTransferToRecord);
      if (origin != StartOrigin::Menu && origin != StartOrigin::Toolbar && origin != StartOrigin::Popup) break;
      BatchWizardJobOptions* options = appBatchJobOptions();
      const std::u16string text = options ? confirmationText(*options) : std::u16string();
      MessageBoxRequest request;
      request.verificationText = new StrStoreW(u"S&how this dialog");
      const bool ticked = settings && (settings->Flags5 & kConfirmJob);
      if (ticked) {
        request.flags |= MessageBoxRequest::kVerifyTicked;
        request.verifyState = 1;
      }
      request.addButton(u"&Start processing now");
      request.addButton(u"Change &job or link checking setting");
      request.addButton(u"Check or change &Batch Wizard Options");
      request.addButton(u"Check or change &Zarerizuz Engine Options");
      // Every button says what it does: no "OK" that would start nothing; Cancel (and Escape) cancels.
      request.flags |= MessageBoxRequest::kRemoveOk | MessageBoxRequest::kAddCancel;
      const int answer = showMessageBox(this, text.c_str(), u"Orvane: Confirm Job", kQuestionIcon,
                                        u"Please confirm this job.", &request);
      if (!alive) {
        destroyMessageBoxRequest(&request);
        return;
      }
      if (settings) {
        if (request.verifyState & 1)
          settings->Flags5 |= kConfirmJob;
        else
          settings->Flags5 &= ~kConfirmJob;
      }
      destroyMessageBoxRequest(&request);
      if (answer == mb::kIdFirstCustom) break;
      if (answer == mb::kIdFirstCustom + 1) {
        if (!showOptionsDialog(true)) return;
      } else if (answer == mb::kIdFirstCustom + 2) {
        if (!showOptionsDialog(false)) return;
      } else if (answer == mb::kIdFirstCustom + 3) {
        openZarerizuzEngineOptions(reinterpret_cast<intptr_t>(static_cast<QWidget*>(this)), 0);
        if (!alive) return;
      } else {
        return;
      }
    }
  }

  // The start, in this order.
  showPage(kProgressPage);
  windowFlags.fetch_or(kJobRunning);
  BatchProgressEditDocument->setReadOnly(false);
  BatchProgressEditDocument->clear();
  progressMarkers->clear();
  showStatusText(0x02);
  setOverallProgress(0, 0x01);
  setRunningState(true);
  // The end-of-run reset is due even for a run that ends before an idle refresh saw it running.
  wasBusy = true;
  linksChecked = 0;
  linkCheckTotal = 0;
  const uint64_t now = applicationTick();
  lastLinkPollTick = now < 11000 ? now : now - 11000;
  // A Stop confirmed from now on must reach the job: the job keeps the abort bit when it starts.
  jobControlWord.store(0);
  std::vector<EditorDocumentTarget> handed;
  if (documents) handed = *documents;
  jobThreadStarter(*this, startFlags, std::move(handed));
  // The job timer starts 100 ms later (the job thread makes its job first); a run that has already
  // been reset by then starts no timer.
  const uint64_t run = ++runNumber_;
  QTimer::singleShot(100, this, [this, run] {
    if (run != runNumber_ || !commandsRunning_) return;
    if (!jobTimer) {
      jobTimer = new QTimer(this);
      jobTimer->setObjectName(QStringLiteral("jobTimer"));
      connect(jobTimer, &QTimer::timeout, this, [this] { jobTimerTick(); });
    }
    jobTimer->setInterval(750);
    jobTimer->start();
  });
}

void BatchWizardWindow::goProcess(StartOrigin origin, const AppOwnedList* documents, int flags) {
  if (!(flags & 0x01)) {
    GoProcess(origin, nullptr, uint32_t(flags));
    return;
  }
  if (!documents || documents->inarray == 0) return;
  // The job reads copies of the documents taken now, never the documents themselves.
  std::vector<EditorDocumentTarget> handed;
  for (uint32_t i = 0; i < documents->inarray; ++i)
    if (auto* document = dynamic_cast<Document*>(documents->items[i]))
      handed.push_back(BatchJob::describeEditorDocument(*document));
  GoProcess(origin, &handed, uint32_t(flags));
}

// ==== The running state ====

void BatchWizardWindow::setMainWindowEnabled(bool enabled) {
  // The main window's own parts, not this window (a window of its own that Qt counts as its child).
  QWidget* main = owner_.data();
  if (!main) return;
  for (QWidget* child : main->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child != this && (!child->isWindow() || qobject_cast<QDockWidget*>(child))) child->setEnabled(enabled);
  if (!keyGuard_) {
    auto* guard = new MainWindowKeyGuard(this, main);
    qApp->installEventFilter(guard);
    keyGuard_ = guard;
  }
  static_cast<MainWindowKeyGuard*>(keyGuard_)->active = !enabled;
}

void BatchWizardWindow::setRunningState(bool running) {
  tagged(u"2018011511: ", [&] {
    const BatchWizardTargetList* list = currentBatchTargetList();
    const bool target = list && list->targets.inarray > 0;
    const bool unsaved = list && !list->saved;
    commandsRunning_ = running;
    setMainWindowEnabled(!running);
    if (running) showPage(kProgressPage);
    TargetSheet->setEnabled(!running);
    BatchWizardPageControl->setTabEnabled(BatchWizardPageControl->indexOf(TargetSheet), !running);
    targetListView->setContextMenuPolicy(running ? Qt::NoContextMenu : Qt::CustomContextMenu);
    for (const char* name : {"FileNew", "FileSaveAs", "FileClose", "FileOpen", "FileExit", "OptionsWizard",
                             "FileNewBtn", "FileOpenBtn", "FileCloseBtn", "OptionsBtn", "TargetPropertiesBtn",
                             "TargetAddBtn", "TargetDeleteBtn"}) {
      if (QAction* action = item(name)) action->setEnabled(!running);
    }
    if (FileRecentLists) FileRecentLists->menuAction()->setEnabled(!running);
    // The Target and Options menus as a whole.
    for (const char* name : {"MainTargetSubmenu", "MainOptionsSubmenu"})
      if (QMenu* menu = findChild<QMenu*>(QString::fromLatin1(name))) menu->menuAction()->setEnabled(!running);
    for (const char* name : {"FileSave", "FileSaveBtn"})
      if (QAction* action = item(name)) action->setEnabled(!running && unsaved);
    enableStart(item("FileStartProcessing"), !running && target);
    enableStart(PlayBtn, running || target);
    for (QAction* action : {item("FilePauseProcessing"), item("FileStopProcessing"), StopBtn})
      if (action) action->setEnabled(running);
    if (running) return;
    if (jobTimer) jobTimer->stop();
    if (jobControlWord.load() & job_control::kResultsMerged) refillTargetList();
    // The commands that arrived during the run go to the queue, in the order they came.
    RuntimeState* state = appEngineState();
    EditorApplication* app = editorApplication;
    std::unique_lock<std::recursive_mutex> guard;
    if (app && app->commandQueueLock) guard = std::unique_lock<std::recursive_mutex>(*app->commandQueueLock);
    if (state && heldCommands_.inarray > 0) state->commandQueue.appendAll(heldCommands_);
    heldCommands_.clear();
  });
}

void BatchWizardWindow::jobTimerTick() {
  BatchJob* job = currentJob_.load();
  if (!job || !(windowFlags.load() & kJobRunning) || !job->jobThread.load()) return;
  // While the targets are processed the caption follows the count of targets done, also in a run
  // that logs no line per target (a spell check of clean pages); otherwise only lines bring news.
  if (job->pendingLineCount.load() == 0 && !(job->jobFlags.load() & BatchJob::kPassesRunning)) return;
  if (!timedTryEnter(job->statusLock, 200)) return;
  std::lock_guard<std::recursive_timed_mutex> hold(job->statusLock, std::adopt_lock);
  updateFromJob(*job);
}

// ==== Results handed back to the editor ====

void BatchWizardWindow::returnResultsToEditor(BatchJob& job) {
  if (currentJob_.load() != &job || !job.temporaryTargets || job.temporaryTargets->inarray == 0) return;
  tagged(u"2018011500: ", [&] {
    RuntimeState* state = appEngineState();
    const AppOwnedList* open = state ? state->openDocuments : nullptr;
    auto findDocument = [open](uint64_t id) -> Document* {
      for (uint32_t i = 0; open && i < open->inarray; ++i)
        if (auto* document = dynamic_cast<Document*>(open->items[i]); document && document->documentId == id)
          return document;
      return nullptr;
    };
    BatchTargetArray& targets = *job.temporaryTargets;
    MainWindow* form = mainWindowInstance();
    Document* current = form ? form->currentDocument() : nullptr;
    bool currentChanged = false;
    for (uint32_t i = 0; i < targets.inarray; ++i) {
      BatchTarget* target = targets.items[i];
      if (!target || target->documentId == 0 || target->resultHandle < 0) continue;
      const int32_t handle = target->resultHandle;
      if (Document* document = findDocument(target->documentId)) {
        const int32_t before = document->resultHandle;
        document->setResultHandle(handle, 0x02);
        if (document == current && document->resultHandle != before) currentChanged = true;
      } else {
        engineFreeHandle(handle, 0);  // the document was closed during the run
      }
      target->resultHandle = -1;
    }
    // The document in front shows the results it was just given, as after a validation in the
    // editor: the page in front of the results window and the counts in the status bar.
    if (currentChanged && form) {
      form->refreshResultsForDocument(current, 4, 0);
      form->showResultCounts();
    }
  });
}
