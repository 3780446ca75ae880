// The Validate commands offscreen on a started window over the recording engine: the flags
// The frame's validate hands to the validation job, the empty-document boxes, a failed validation, the page
// that gives way after a validation, Validate All with its summary, and the results window's show,
// hide and full-screen commands.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/enginebackground.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/validationjob.h"
#include "editor/documenttabbar.h"
#include "editor/dropwindow.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"
#include "editor/results/resultscommands.h"
#include "editor/results/resultswindowside.h"

namespace orvane::test {
namespace {

class ScriptedChooser : public FileChooser {
 public:
  int asked = 0;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override {
    ++asked;
    return false;
  }
};

struct Job {
  Document* document;
  int mode;
  int flags;
};

// The window recording the validation jobs it runs: each answers `answer` and, when the document
// has an entry in `results`, attaches that result handle. With `realJobs` the document layer's
// job runs (on the recording engine).
class TestWindow : public MainWindow {
 public:
  std::vector<Job> jobs;
  int answer = 0;
  std::map<Document*, int32_t> results;
  bool realJobs = false;

  int runValidateDocument(Document* document, int mode, int flags, ValidationDone done) override {
    if (realJobs) return MainWindow::runValidateDocument(document, mode, flags, std::move(done));
    jobs.push_back({document, mode, flags});
    if (const auto found = results.find(document); found != results.end()) {
      document->resultHandle = found->second;
      document->messageStore->collected = false;
    }
    return answer;
  }
};

// Error and warning counts per result handle, as the engine would give them.
std::map<int32_t, std::pair<int32_t, int32_t>>& countsByResult() {
  static std::map<int32_t, std::pair<int32_t, int32_t>> counts;
  return counts;
}

int32_t resultCounts(int32_t handle, int32_t key) {
  const auto found = countsByResult().find(handle);
  if (found == countsByResult().end()) return -1;
  if (key == qel::kResErrors) return found->second.first;
  if (key == qel::kResWarnings) return found->second.second;
  return 0;
}

class ValidateCommandsTest : public StartedWindowSuite<TestWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->jobs.clear();
    window->results.clear();
    window->answer = 0;
    window->realJobs = false;
    window->fileCommands().reloadAllInProgress = false;
    auto owned = std::make_unique<ScriptedChooser>();
    chooser = owned.get();
    window->windowTabs().fileChooser = std::move(owned);
    started->engine->clearCalls();
    started->engine->answer("QELFreeHandle", FakeEngine::kAny, 0);
    appSettings()->Flags40 |= EditorSettings::kResultsWindow;
    window->applyViewSettings(0);
    countsByResult().clear();
  }
  void TearDown() override { app->engineState->startupFinished = 1; }

  Document* openText(const char16_t* text, int type = 1) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    if (request.newDocument) request.newDocument->documentType = type;
    return request.newDocument;
  }
  int documents() const { return int(app->engineState->openDocuments->inarray); }

  ScriptedPresenter presenter;
  ScriptedChooser* chooser = nullptr;
};

TEST_F(ValidateCommandsTest, FlagsHandedToTheValidationJob) {
  Document* other = openText(u"<p>other</p>");
  Document* current = openText(u"<p>current</p>");
  ASSERT_EQ(window->currentDocument(), current);
  struct Case {
    const char* what;
    Document* given;
    int mode, flags;
    Document* validated;
    int jobMode, jobFlags;
  } cases[] = {
      {"the Validate command", nullptr, -1, 0x01, current, -1, 0x240},
      {"Validate All's current document", nullptr, -1, 0x05, current, -1, 0x260},
      {"a mode of the submenu", nullptr, 3, 0x101, current, 3, 0x340},
      {"a given document", other, 2, 0x02, other, 2, 0x248},
      {"the given current one is the current one, in its own mode", current, 2, 0x02, current, -1, 0x240},
      {"the given current one kept as given", current, 2, 0x0A, current, 2, 0x248},
      {"focus bit kept by the nested call", current, 2, 0x42, current, -1, 0x240},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->jobs.clear();
    EXPECT_EQ(window->validate(nullptr, c.given, c.mode, c.flags), 0);
    ASSERT_EQ(window->jobs.size(), 1u);
    EXPECT_EQ(window->jobs[0].document, c.validated);
    EXPECT_EQ(window->jobs[0].mode, c.jobMode);
    EXPECT_EQ(window->jobs[0].flags, c.jobFlags);
  }
  EXPECT_TRUE(presenter.boxes.empty());
  EXPECT_THROW(window->validate(nullptr, nullptr, -1, 0x02), Exception);
}

// While all documents are reloaded, more than 20 open documents defer the structure (0x80).
TEST_F(ValidateCommandsTest, ReloadAllWithManyDocumentsDefersTheStructure) {
  window->fileCommands().reloadAllInProgress = true;
  for (int i = 0; i < 20; ++i) openText(u"<p>x</p>");
  ASSERT_EQ(documents(), 20);
  window->validate(nullptr, nullptr, -1, 0x01);
  openText(u"<p>x</p>");
  window->validate(nullptr, nullptr, -1, 0x01);
  window->fileCommands().reloadAllInProgress = false;
  window->validate(nullptr, nullptr, -1, 0x01);
  ASSERT_EQ(window->jobs.size(), 3u);
  EXPECT_EQ(window->jobs[0].flags, 0x240);
  EXPECT_EQ(window->jobs[1].flags, 0x2C0);
  EXPECT_EQ(window->jobs[2].flags, 0x240);
}

// The flags reach the engine job: the validate command's option and the multi-document flag.
TEST_F(ValidateCommandsTest, TheJobOnTheRecordingEngine) {
  openText(u"<p>x</p>");
  window->realJobs = true;
  FakeEngine& engine = *started->engine;
  engine.answer("QELGetNewHandle", 2, 5);
  engine.answer("QELSetInteger", FakeEngine::kAny, 0);
  engine.answer("QELSetFlag", FakeEngine::kAny, 0);
  engine.answer("QELSetStringW", FakeEngine::kAny, 0);
  engine.answer("QELRunJob", 5, 11);
  engine.clearCalls();
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x05), 0);
  const std::vector<std::string> flags = engine.callsOf("QELSetFlag(5, ");
  auto has = [&](const std::string& call) {
    return std::find(flags.begin(), flags.end(), call) != flags.end();
  };
  EXPECT_TRUE(has("QELSetFlag(5, 2002, 32, 1)"));
  EXPECT_TRUE(has("QELSetFlag(5, 2000, 262144, 0)"));
  EXPECT_EQ(window->currentDocument()->resultHandle, 11);
  window->currentDocument()->resultHandle = -1;  // the fake's handle is not freed
}

// A page large enough to be validated on a worker thread, with every kind of line end and text
// beyond ASCII, so that the lines the worker cuts from the text's bytes can be told apart.
std::u16string largePage() {
  std::u16string page = u"<!DOCTYPE html>\r\n<html><body>\n";
  for (int i = 0; page.size() < 300 * 1024; ++i) {
    const std::string n = std::to_string(i);
    page += u"<p>caf\u00e9 \u20ac \U0001F600 " + std::u16string(n.begin(), n.end()) + u"</p>";
    page += i % 3 == 0 ? u"\r\n" : i % 3 == 1 ? u"\n" : u"\r";
  }
  return page + u"</body></html>";  // no line break at the end
}

class BackgroundValidationTest : public ValidateCommandsTest {
 protected:
  static constexpr int32_t kJob = 5, kResult = 11;

  void SetUp() override {
    ValidateCommandsTest::SetUp();
    window->realJobs = true;
    FakeEngine& engine = *started->engine;
    engine.answer("QELGetNewHandle", 2, kJob);
    engine.answer("QELSetInteger", FakeEngine::kAny, 0);
    engine.answer("QELSetFlag", FakeEngine::kAny, 0);
    engine.answer("QELSetStringW", FakeEngine::kAny, 0);
    engine.answer("QELRunJob", kJob, kResult);
    engine.answer("QELGetIntegerEZ", qel::kResMessages, 3);
    engine.answer("QELGetInteger2EZ", qel::kMsgType, 1);
    engine.answer("QELGetInteger2EZ", qel::kMsgLine, 2);
    engine.clearCalls();
  }

  // The runs on worker threads end; their answers, queued before they ended, are taken in, with
  // the rest of each result.
  static void takeInArrivals() {
    waitForBackgroundEngineWork();
    do {
      QCoreApplication::processEvents();
    } while (validationsAwaited() > 0);
  }

  std::vector<std::string> linesSent() const { return started->engine->callsOf("QELSetStringW(5, 8002, "); }
};

// F6 on a large page returns to the event loop at once with the run under way on a worker thread;
// the results then arrive in full: the same lines reached the engine as a validation at once
// sends, and the result with its messages is the page's.
TEST_F(BackgroundValidationTest, F6OnALargePageAnswersAtOnceAndTheResultsFollow) {
  Document* page = openText(largePage().c_str());
  ASSERT_GE(page->editDocument->charsCount(), 256 * 1024);
  // The same page validated at once, for the lines it sends.
  ASSERT_EQ(window->runValidateDocument(page, -1, validate_flags::kValidateCommand, {}), 0);
  const std::vector<std::string> linesAtOnce = linesSent();
  ASSERT_EQ(int(linesAtOnce.size()), page->editDocument->linesCount());
  page->clearResultViews(1 | 8);
  page->resultHandle = -1;
  started->engine->clearCalls();
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);

  window->validationCommands().ValidateMenu->trigger();  // F6
  EXPECT_TRUE(validationAwaited(page));
  EXPECT_LT(page->resultHandle, 0);
  EXPECT_EQ(window->MessagesPanel->text(), QStringLiteral("Validating..."));
  takeInArrivals();
  EXPECT_FALSE(validationAwaited(page));
  ASSERT_EQ(page->resultHandle, kResult);
  EXPECT_EQ(linesSent(), linesAtOnce);
  EXPECT_EQ(page->getInteger(8), 3);
  // The caption gives way to the page's messages, as after a validation at once.
  EXPECT_TRUE(window->MessagesPanel->isHidden()) << window->MessagesPanel->text().toStdString();
  EXPECT_EQ(started->engine->callsOf("QELFreeHandle(5, ").size(), 1u);  // the job's handle
  EXPECT_TRUE(started->engine->callsOf("QELFreeHandle(11, ").empty());
  page->resultHandle = -1;  // the fake's handle is not freed

  // A small page is validated at once, whatever the command.
  Document* small = openText(u"<p>x</p>");
  window->validationCommands().ValidateMenu->trigger();
  EXPECT_FALSE(validationAwaited(small));
  EXPECT_EQ(small->resultHandle, kResult);
  small->resultHandle = -1;
}

// What happens to the document while the run goes on decides what becomes of its result: closed
// or validated again, the result is dropped unseen; edited, it is dropped and the user is told.
TEST_F(BackgroundValidationTest, TheResultFollowsWhatBecameOfTheDocumentMeanwhile) {
  struct Case {
    const char* what;
    std::function<void(Document*)> meanwhile;
    bool closed;
    int32_t resultAfter;
    bool resultFreed;
    const char* caption;
  } cases[] = {
      {"nothing", [](Document*) {}, false, kResult, false, nullptr},
      {"closed", [this](Document*) { window->CloseALLFiles(0x2 | 0x8); }, true, -1, true, nullptr},
      {"edited", [](Document* page) { page->editDocument->insert(10, u"x"); }, false, -1, true,
       "The document was changed while it was validated: validate it again to see its messages."},
      {"edited and edited back",
       [](Document* page) {
         page->editDocument->insert(10, u"x");
         page->editDocument->deleteRange(10, 1);
       },
       false, kResult, false, nullptr},
      // The result of the validation made at once stands (the fake answers the same handle).
      {"validated again at once",
       [](Document* page) { window->runValidateDocument(page, -1, validate_flags::kValidateCommand, {}); }, false,
       kResult, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->CloseALLFiles(0x2 | 0x8);
    Document* page = openText(largePage().c_str());
    const uint64_t id = page->documentId;
    started->engine->clearCalls();
    window->validationCommands().ValidateMenu->trigger();
    ASSERT_TRUE(validationAwaited(page));
    c.meanwhile(page);
    takeInArrivals();
    if (c.closed) {
      EXPECT_EQ(documentById(id), nullptr);
    } else {
      ASSERT_EQ(documentById(id), page);
      EXPECT_FALSE(validationAwaited(page));
      EXPECT_EQ(page->resultHandle, c.resultAfter);
      if (c.caption) EXPECT_EQ(window->MessagesPanel->text(), QString::fromUtf8(c.caption));
      page->resultHandle = -1;
    }
    // The run's result is freed once when dropped, the job's handle always.
    EXPECT_EQ(started->engine->callsOf("QELFreeHandle(11, ").size(), c.resultFreed ? 1u : 0u);
    EXPECT_GE(started->engine->callsOf("QELFreeHandle(5, ").size(), 1u);
  }
}

// What the window shows of a result: the Messages page's rows, the messages' bookmarks and the
// coloured lines' marks.
struct ShownResult {
  std::vector<std::string> rows;
  std::vector<std::pair<std::u16string, int>> bookmarks;  // name, offset
  std::vector<std::pair<int, intptr_t>> lineMarks;        // line, kind
  bool operator==(const ShownResult&) const = default;
};

ShownResult shownResult(MainWindow* window, Document* page) {
  ShownResult shown;
  QTreeWidget* list = page->messagesView;
  for (int i = 0; list && i < list->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* row = list->topLevelItem(i);
    shown.rows.push_back((row->text(0) + u'|' + row->text(1) + u'|' + row->text(2)).toStdString());
  }
  for (int i = 0; page->bookmarkMarkers && i < page->bookmarkMarkers->count(); ++i) {
    const EditMark* mark = page->bookmarkMarkers->at(i);
    shown.bookmarks.emplace_back(mark->name(), mark->offset());
  }
  for (int i = 0; page->lineMarkers && i < page->lineMarkers->count(); ++i) {
    const EditMark* mark = page->lineMarkers->at(i);
    shown.lineMarks.emplace_back(mark->line(), mark->data());
  }
  return shown;
}

// Three messages of different kinds on different lines, given afresh for each validation (the
// fake answers them in turn).
void answerMessages(FakeEngine& engine) {
  for (const auto& [key, values] : std::vector<std::pair<int64_t, std::vector<int32_t>>>{
           {qel::kMsgType, {1, 2, 4}}, {qel::kMsgLine, {2, 40, 7}}, {qel::kMsgChar, {3, 1, 5}}, {qel::kMsgFlags, {0}}}) {
    engine.forgetAnswers("QELGetInteger2EZ", key);
    for (int32_t value : values) engine.answer("QELGetInteger2EZ", key, value);
  }
  engine.forgetAnswers("QELGetString2W", qel::kResMessageText);
  for (const char16_t* text : {u"first error", u"a warning", u"a message"})
    engine.answerText("QELGetString2W", qel::kResMessageText, text);
}

// A large page's result taken in over several turns of the event loop ends as the same result
// validated at once: the same rows on the Messages page, the same bookmarks at the same places
// and the same coloured lines.
TEST_F(BackgroundValidationTest, TheResultTakenInLaterShowsAsTheResultAtOnce) {
  Document* page = openText(largePage().c_str());
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  answerMessages(*started->engine);
  ASSERT_EQ(window->runValidateDocument(page, -1, validate_flags::kValidateCommand, {}), 0);
  window->refreshResultsForDocument(page, 4, 0);
  const ShownResult atOnce = shownResult(window, page);
  ASSERT_EQ(atOnce.rows.size(), 3u);
  ASSERT_EQ(atOnce.bookmarks.size(), 3u);
  ASSERT_FALSE(atOnce.lineMarks.empty());

  window->CloseALLFiles(0x2 | 0x8);
  page = openText(largePage().c_str());
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  answerMessages(*started->engine);
  window->validationCommands().ValidateMenu->trigger();  // F6
  ASSERT_TRUE(validationAwaited(page));
  waitForBackgroundEngineWork();
  // The result reaches the document before the intake ends; the intake goes on over further turns.
  while (page->resultHandle < 0) QCoreApplication::processEvents();
  EXPECT_TRUE(validationAwaited(page));
  takeInArrivals();
  EXPECT_EQ(shownResult(window, page), atOnce);
  page->resultHandle = -1;  // the fake's handle is not freed
}

// A close, a validation at once or a second F6 while the rest of a result is being taken in: no
// crash, nothing left awaited, and what shows at the end is the newer state's.
TEST_F(BackgroundValidationTest, TheIntakeStopsForWhatHappensMeanwhile) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    bool closed;
  } cases[] = {
      {"closed", [this] { window->CloseALLFiles(0x2 | 0x8); }, true},
      {"validated at once",
       [] {
         window->runValidateDocument(window->currentDocument(), -1, validate_flags::kValidateCommand, {});
         window->refreshResultsForDocument(nullptr, 4, 0);
       },
       false},
      {"F6 again", [this] { window->validationCommands().ValidateMenu->trigger(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->CloseALLFiles(0x2 | 0x8);
    Document* page = openText(largePage().c_str());
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    const uint64_t id = page->documentId;
    answerMessages(*started->engine);
    window->validationCommands().ValidateMenu->trigger();
    waitForBackgroundEngineWork();
    while (page->resultHandle < 0) QCoreApplication::processEvents();
    ASSERT_TRUE(validationAwaited(page));  // within the intake
    answerMessages(*started->engine);
    c.meanwhile();
    takeInArrivals();
    EXPECT_EQ(validationsAwaited(), 0);
    if (c.closed) {
      EXPECT_EQ(documentById(id), nullptr);
      continue;
    }
    ASSERT_EQ(documentById(id), page);
    EXPECT_EQ(page->resultHandle, kResult);
    EXPECT_EQ(page->messagesView->topLevelItemCount(), 3);
    EXPECT_EQ(page->bookmarkMarkers->count(), 3);
    page->resultHandle = -1;
  }
}

// The engine's runs held on their worker threads until the test lets them go. A run on the GUI
// thread is not held but counted, so that a path that still validates there fails at once instead
// of freezing the test.
struct HeldRuns {
  static inline std::mutex lock;
  static inline std::condition_variable changed;
  static inline int held = 0;
  static inline bool released = false;
  static inline std::atomic<int> onGuiThread{0};
  static inline qel::RunJobFn real = nullptr;

  static int32_t run(intptr_t owner, int32_t configuration, int32_t job, int32_t mode) {
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
      ++onGuiThread;
    } else {
      std::unique_lock<std::mutex> hold(lock);
      ++held;
      changed.notify_all();
      changed.wait(hold, [] { return released; });
    }
    return real(owner, configuration, job, mode);
  }
  static int heldCount() {
    std::lock_guard<std::mutex> hold(lock);
    return held;
  }
  static void release() {
    std::lock_guard<std::mutex> hold(lock);
    released = true;
    changed.notify_all();
  }
};

// Holds the engine's runs while it lives; lets them go (whatever the test found) when it ends.
class HoldingRuns {
 public:
  HoldingRuns() {
    HeldRuns::held = 0;
    HeldRuns::released = false;
    HeldRuns::onGuiThread = 0;
    HeldRuns::real = QEL.QELRunJob;
    QEL.QELRunJob = &HeldRuns::run;
  }
  ~HoldingRuns() {
    HeldRuns::release();
    waitForBackgroundEngineWork();
    QEL.QELRunJob = HeldRuns::real;
  }
};

// Runs the event loop until `ready` (a check of the event itself), giving up after minutes with
// the event's name.
bool waitFor(const char* event, const std::function<bool()>& ready) {
  QElapsedTimer waited;
  waited.start();
  while (!ready()) {
    if (waited.elapsed() > 5 * 60 * 1000) {
      ADD_FAILURE() << "gave up waiting for " << event;
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// A big page as a file (UTF-8), for the paths that validate what they open or read from disk.
std::filesystem::path writeLargePage(const TempDir& dir, const char* name) {
  const std::filesystem::path path = dir.path() / name;
  writeFileBytes(path, QString::fromStdU16String(largePage()).toStdString());
  return path;
}

class ValidationPathsTest : public BackgroundValidationTest {
 protected:
  // Starts a way to validate from the event loop, as a command runs, and while its engine run is
  // held on a worker thread clicks the menu bar's first title: the menu opens. Then lets the run
  // end and waits until `finished`. The steps are taken by a timer's ticks, so that they are taken
  // in whatever event loop runs meanwhile (the drop window waits in one of its own).
  void expectWindowAnswersWhileValidating(const std::function<void()>& start, const std::function<bool()>& finished) {
    HoldingRuns holding;
    QMenuBar* bar = window->mainMenuBar();
    ASSERT_NE(bar, nullptr);
    QAction* title = bar->actions().value(0);
    ASSERT_TRUE(title && title->menu());
    enum class Step { awaitingRun, awaitingMenu, released } step = Step::awaitingRun;
    int heldWhenShown = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      if (step == Step::awaitingRun && HeldRuns::onGuiThread > 0) {
        step = Step::released;
      } else if (step == Step::awaitingRun && HeldRuns::heldCount() > 0) {
        const QPointF at = QRectF(bar->actionGeometry(title)).center();
        QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonPress, at, bar->mapToGlobal(at),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(bar, new QMouseEvent(QEvent::MouseButtonRelease, at, bar->mapToGlobal(at),
                                                         Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        step = Step::awaitingMenu;
      } else if (step == Step::awaitingMenu && title->menu()->isVisible()) {
        heldWhenShown = HeldRuns::heldCount();
        title->menu()->hide();
        step = Step::released;
      }
      if (step == Step::released) HeldRuns::release();
    });
    ticks.start();
    bool returned = false;
    QTimer::singleShot(0, window, [&] {
      start();
      returned = true;
    });
    waitFor("the menu shown while the engine runs", [&] { return step == Step::released; });
    ticks.stop();
    HeldRuns::release();
    EXPECT_EQ(HeldRuns::onGuiThread.load(), 0) << "the engine ran on the GUI thread";
    EXPECT_EQ(heldWhenShown, 1);  // the menu opened while the run was held
    waitFor("the validation's end", [&] { return returned && finished(); });
  }

  // The page's result is in, and the results window shows its messages.
  bool resultShown(Document* page) const {
    return page->resultHandle == kResult && !validationAwaited(page) && window->MessagesPanel->isHidden();
  }
};

// Every command that validates the current page: the window answers a menu while the engine runs,
// and the result is shown once it is in.
TEST_F(ValidationPathsTest, EveryCommandOnTheCurrentPageLeavesTheWindowAnswering) {
  QAction flagItem;
  flagItem.setData(7);
  QAction modeItem;
  modeItem.setData(2);
  struct Case {
    const char* what;
    std::function<void()> start;
  } cases[] = {
      {"F6", [this] { window->validationCommands().ValidateMenu->trigger(); }},
      {"a click on the Messages panel's caption", [this] { window->validationCommands().validateFromInformationPanel(window->MessagesPanel); }},
      {"Next Message with no result yet", [this] { window->resultsCommands().ViewNextMessage->trigger(); }},
      {"Previous Message with no result yet", [this] { window->resultsCommands().ViewPreviousMessage->trigger(); }},
      {"a mode of the mode submenu", [this, &modeItem] { window->validationCommands().validateInMode(&modeItem); }},
      {"revalidating after a message flag changed",
       [this, &flagItem] {
         presenter.answers = {mb::kIdYes, mb::kIdYes};
         window->resultsCommands().enableMessageFlag(&flagItem);
       }},
  };
  started->engine->answer("QELGetFlag", FakeEngine::kAny, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->CloseALLFiles(0x2 | 0x8);
    Document* page = openText(largePage().c_str());
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    expectWindowAnswersWhileValidating(c.start, [&] { return resultShown(page); });
    EXPECT_EQ(page->getInteger(8), 3);
    page->resultHandle = -1;  // the fake's handle is not freed
  }
}

// Validate All goes on to the next document once a large one's result is in, and counts them all.
TEST_F(ValidationPathsTest, ValidateAllWaitsForEachLargeDocumentsResult) {
  appSettings()->Flags4 |= 0x800000;  // the summary
  Document* first = openText(largePage().c_str());
  Document* second = openText(largePage().c_str());
  presenter.boxes.clear();
  expectWindowAnswersWhileValidating([this] { window->validationCommands().validateAllDocuments(nullptr); },
                                     [this] { return !window->validationCommands().validateAllRunning(); });
  appSettings()->Flags4 &= ~0x800000u;
  EXPECT_EQ(first->resultHandle, kResult);
  EXPECT_EQ(second->resultHandle, kResult);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Validate All Results");
  EXPECT_EQ(presenter.boxes[0].content.substr(0, 21), u"2 documents validated");
  for (Document* document : {first, second}) document->resultHandle = -1;
}

// What validates a page as it is opened or reloaded, and a file dropped on the drop window.
TEST_F(ValidationPathsTest, OpeningReloadingAndDroppingLeaveTheWindowAnswering) {
  TempDir dir;
  const std::filesystem::path file = writeLargePage(dir, "page.html");
  EditorSettings* settings = appSettings();
  const uint32_t kept = settings->Flags2V45;

  // Validation after opening, as the opener asks.
  Document* opened = nullptr;
  expectWindowAnswersWhileValidating(
      [&] {
        NewFileTabRequest request;
        request.codePage = -1;
        request.hasFileName = true;
        request.fileName = file.u16string();
        request.afterOpening = 1;
        ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
        opened = request.newDocument;
      },
      [&] { return opened && resultShown(opened); });
  ASSERT_NE(opened, nullptr);

  // Reloaded with its result there, a page is validated again when the settings ask for it.
  settings->Flags2V45 |= 0x20000000;
  ASSERT_EQ(opened->resultHandle, kResult);
  expectWindowAnswersWhileValidating([&] { window->fileCommands().reloadDocument(opened, 0); },
                                     [&] { return !validationAwaited(opened) && opened->resultHandle == kResult; });
  settings->Flags2V45 = kept;
  opened->resultHandle = -1;

  // A dropped file is validated from disk.
  EditorOptionsRecord* options = appEditorOptions();
  const uint32_t keptOptions = options->Flags40;
  options->Flags40 = (options->Flags40 & ~EditorOptionsRecord::kToolOnDroppedFiles) |
                     EditorOptionsRecord::kValidateDroppedFiles;
  DropWindow drop(window);
  started->engine->clearCalls();
  expectWindowAnswersWhileValidating([&] { drop.handleDroppedFiles({QString::fromStdString(file.string())}); },
                                     [&] { return !drop.processingDrop(); });
  EXPECT_EQ(started->engine->callsOf("QELFreeHandle(11, ").size(), 1u);  // the file's result, released
  EXPECT_TRUE(presenter.boxes.empty());
  options->Flags40 = keptOptions;
}

// An edit made while the engine reads the page: the results window says so, as the status bar does.
TEST_F(ValidationPathsTest, AnEditMeanwhileIsNamedInTheResultsWindow) {
  Document* page = openText(largePage().c_str());
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  expectWindowAnswersWhileValidating(
      [&] {
        window->validationCommands().ValidateMenu->trigger();
        page->editDocument->insert(0, u" ");
      },
      [&] { return !validationAwaited(page); });
  EXPECT_EQ(window->MessagesPanel->text(), QString::fromStdU16String(kValidationTextChangedText));
  EXPECT_FALSE(window->MessagesPanel->isHidden());
  EXPECT_LT(page->resultHandle, 0);
}

TEST_F(ValidateCommandsTest, EmptyDocumentsNeverReachTheEngine) {
  // One document, only white space: the offer to open one; Yes shows the open dialog.
  Document* blank = openText(u"  \t\n\n   ");
  ASSERT_EQ(documents(), 1);
  ASSERT_EQ(window->currentDocument(), blank);
  presenter.answers = {mb::kIdNo};
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x01), 1);
  presenter.answers = {mb::kIdYes};
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x03), 1);  // 0x02 is not served
  EXPECT_EQ(chooser->asked, 1);
  ASSERT_EQ(presenter.boxes.size(), 2u);
  EXPECT_EQ(presenter.boxes[0].caption, u"Orvane: Open Document Now?");
  EXPECT_EQ(presenter.boxes[0].instruction, u"Open a document now?");
  EXPECT_EQ(presenter.boxes[0].content,
            u"The current document is empty and cannot be validated. Would you like to open a document to validate now?");

  // Two documents: the information box, no dialog.
  openText(u"<p>x</p>");
  window->windowTabs().selectTab(window->primaryTabs, blank, 0);
  ASSERT_EQ(window->currentDocument(), blank);
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x01), 1);
  ASSERT_EQ(presenter.boxes.size(), 3u);
  EXPECT_EQ(presenter.boxes[2].caption, u"Orvane: Empty Document");
  EXPECT_EQ(presenter.boxes[2].instruction, u"The current document is empty and cannot be validated.");
  EXPECT_EQ(chooser->asked, 1);
  EXPECT_TRUE(window->jobs.empty());
}

TEST_F(ValidateCommandsTest, FailureAndSuccessOnTheResultsWindow) {
  Document* document = openText(u"<p>x</p>");
  window->answer = -3;
  appSettings()->Flags40 &= ~EditorSettings::kResultsWindow;
  window->applyViewSettings(0);
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x01), 0);
  EXPECT_EQ(window->MessagesPanel->text(), QStringLiteral("A problem occurred."));
  EXPECT_TRUE(window->ResultsPanel->isHidden());

  // Success shows the hidden results window and fills the page in front.
  window->answer = 0;
  window->results[document] = 9;
  window->validate(nullptr, nullptr, -1, 0x01);
  EXPECT_TRUE(appSettings()->Flags40 & EditorSettings::kResultsWindow);
  EXPECT_FALSE(window->ResultsPanel->isHidden());
  EXPECT_EQ(resultViewTag(window->ResultsListView), document);
  document->resultHandle = -1;
}

// An empty Grouped, Styles or Accessibility page gives way to Main; a page of a document that got
// no result (-1) stays.
TEST_F(ValidateCommandsTest, EmptyGroupedPageGivesWayToMain) {
  Document* document = openText(u"<p>x</p>");
  started->engine->answer("QELGetIntegerEZ", qel::kResMessages, 0);
  for (QWidget* page : {window->GroupedSheet, window->StylesSheet, window->AccessibilitySheet}) {
    SCOPED_TRACE(page->objectName().toStdString());
    window->results.clear();
    window->ResultsPageControl->setCurrentWidget(page);
    window->validate(nullptr, nullptr, -1, 0x01);
    EXPECT_EQ(window->ResultsPageControl->currentWidget(), page);
    window->results[document] = 9;
    window->validate(nullptr, nullptr, -1, 0x01);
    EXPECT_EQ(window->ResultsPageControl->currentWidget(), window->MessagesSheet);
    document->clearResultViews(1 | 8);
  }
}

TEST_F(ValidateCommandsTest, NotReadyOrNotStarted) {
  openText(u"<p>x</p>");
  app->engineState->startupFinished = 0;
  window->validationCommands().validateDocument(nullptr);
  EXPECT_TRUE(window->jobs.empty());
  app->engineState->startupFinished = 1;
  window->validationCommands().validateDocument(nullptr);
  EXPECT_EQ(window->jobs.size(), 1u);

  app->engineState->shuttingDown = 1;
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x01), -2);
  app->engineState->shuttingDown = 0;
  EXPECT_EQ(window->jobs.size(), 1u);
  EXPECT_TRUE(presenter.boxes.empty());
}

TEST_F(ValidateCommandsTest, ValidateAllSummary) {
  const qel::GetIntegerEZFn engineCounts = QEL.QELGetIntegerEZ;
  QEL.QELGetIntegerEZ = &resultCounts;
  appSettings()->Flags4 |= 0x800000;
  TempDir dir;
  const auto path = dir.path() / "changed.css";
  writeFileBytes(path, "p{}");
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.u16string();
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  Document* sheet = request.newDocument;
  sheet->documentType = 11;
  Document* page = openText(u"<p>x</p>", 1);
  Document* image = openText(u"GIF89a", 0);
  window->results = {{sheet, 21}, {page, 22}};
  countsByResult() = {{21, {2, 0}}, {22, {0, 0}}};
  ASSERT_EQ(window->currentDocument(), image);
  // The style sheet changed on disk: it is made current (and reloaded) before its turn.
  writeFileBytes(path, "p{color:red}");
  presenter.answers = {mb::kIdYes};
  // Opening looked at the files just now; the pass runs later than the disk-check throttle.
  setDocumentTickSource([] { return uint64_t(1) << 60; });
  struct TickReset {
    ~TickReset() { setDocumentTickSource(nullptr); }
  } tickReset;

  window->validationCommands().validateAllDocuments(nullptr);
  ASSERT_EQ(window->jobs.size(), 2u);
  EXPECT_EQ(window->jobs[0].document, sheet);
  EXPECT_EQ(window->jobs[0].flags, 0x260);  // current then, through the frame's validate
  EXPECT_EQ(window->jobs[1].document, page);
  EXPECT_EQ(window->jobs[1].flags, 0x228);
  EXPECT_EQ(window->currentDocument(), image);
  EXPECT_EQ(started->engine->callsOf("QELSetInteger3(16006, 1)").size(), 1u);
  ASSERT_FALSE(presenter.boxes.empty());
  const ScriptedPresenter::Box& box = presenter.boxes.back();
  EXPECT_EQ(box.caption, u"Orvane: Validate All Results");
  EXPECT_EQ(box.instruction, u"The 'validate all' results are...");
  EXPECT_EQ(box.type, 0x10040u);
  EXPECT_EQ(box.verification, u"Show these results");
  EXPECT_TRUE(box.ticked);
  EXPECT_EQ(box.content,
            u"2 documents validated\n1 document can't be validated\n1 document with errors\n"
            u"0 documents with warnings\n---\nTotals: 2 errors, 0 warnings");

  // Unticking "Show these results" switches the summary off for the next runs.
  presenter.boxes.clear();
  presenter.untick = true;
  window->validationCommands().validateAllDocuments(nullptr);
  EXPECT_EQ(presenter.boxes.size(), 1u);
  EXPECT_FALSE(appSettings()->Flags4 & 0x800000);
  window->validationCommands().validateAllDocuments(nullptr);
  EXPECT_EQ(presenter.boxes.size(), 1u);
  window->validationCommands().toggleValidateAllSummary();
  EXPECT_TRUE(appSettings()->Flags4 & 0x800000);
  EXPECT_TRUE(window->validationCommands().ValidateDisplayResultsMessage->isChecked());

  for (Document* document : {sheet, page}) document->resultHandle = -1;
  QEL.QELGetIntegerEZ = engineCounts;
}

TEST_F(ValidateCommandsTest, ValidateAllWithNoDocument) {
  appSettings()->Flags4 |= 0x800000;
  ASSERT_EQ(documents(), 0);
  window->validationCommands().validateAllDocuments(nullptr);
  ASSERT_EQ(presenter.boxes.size(), 1u);
  EXPECT_EQ(presenter.boxes[0].content,
            u"0 documents validated\n0 documents can't be validated\n0 documents with errors\n"
            u"0 documents with warnings\n---\nTotals: 0 errors, 0 warnings");
  EXPECT_TRUE(window->jobs.empty());
}

TEST_F(ValidateCommandsTest, ResultsWindowAndFullScreenCommands) {
  EditorSettings* settings = appSettings();
  EditorOptionsRecord* options = appEditorOptions();
  ASSERT_NE(options, nullptr);
  options->Flags40 |= EditorOptionsRecord::kLineHighlighting;
  struct Case {
    bool onlyWithResults;
    std::vector<bool> colouringAfterToggles;  // shown -> hidden -> shown
  } cases[] = {{true, {false, true}}, {false, {true, true}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onlyWithResults);
    settings->Flags5 = c.onlyWithResults ? (settings->Flags5 | 0x10000) : (settings->Flags5 & ~0x10000u);
    window->validationCommands().toggleResultsWindow();
    EXPECT_FALSE(settings->Flags40 & EditorSettings::kResultsWindow);
    EXPECT_TRUE(window->ResultsPanel->isHidden());
    EXPECT_EQ(window->resultsWindowSide().messageLineColouring, c.colouringAfterToggles[0]);
    EXPECT_FALSE(window->validationCommands().ViewResults->isChecked());
    window->validationCommands().toggleResultsWindow();
    EXPECT_TRUE(settings->Flags40 & EditorSettings::kResultsWindow);
    EXPECT_FALSE(window->ResultsPanel->isHidden());
    EXPECT_TRUE(window->validationCommands().ViewResults->isChecked());
    EXPECT_EQ(window->resultsWindowSide().messageLineColouring, c.colouringAfterToggles[1]);
  }
  // Hide only hides.
  window->validationCommands().hideResultsWindow();
  window->validationCommands().hideResultsWindow();
  EXPECT_FALSE(settings->Flags40 & EditorSettings::kResultsWindow);
  EXPECT_TRUE(window->ResultsPanel->isHidden());

  const uint32_t before = settings->Flags40 & EditorSettings::kFullScreen;
  window->validationCommands().toggleFullScreen();
  EXPECT_NE(settings->Flags40 & EditorSettings::kFullScreen, before);
  EXPECT_EQ(window->validationCommands().ViewFullScreen->isChecked(), before == 0);
  window->validationCommands().toggleFullScreen();
  EXPECT_EQ(settings->Flags40 & EditorSettings::kFullScreen, before);

  // Before start-up has finished the commands do nothing.
  app->engineState->startupFinished = 0;
  window->validationCommands().toggleResultsWindow();
  window->validationCommands().toggleFullScreen();
  EXPECT_FALSE(settings->Flags40 & EditorSettings::kResultsWindow);
  EXPECT_EQ(settings->Flags40 & EditorSettings::kFullScreen, before);
}

}  // namespace
}  // namespace orvane::test
