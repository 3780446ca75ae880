// The main window's idle pass offscreen over the fake engine: closing and quitting, the start-up
// stages, the deferred commands and their lock, the command-enabling table, the long-line notice, the
// idle timer's rest; the interface refresh; the status panels and result counts; the open
// documents by path and the many-documents advice; the caret status's throttle.
#include "editor/mainwindow.h"
#include "editor/clipboardwatch.h"
#include "editor/dragdrop/dragdropcommands.h"
#include "editor/longlinenotice.h"
#include "editor/view/viewcommands.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "app/editorapplication.h"
#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/documenttabs.h"
#include "editor/edit/editcommands.h"
#include "editor/noticebar.h"
#include "editor/panesetup.h"
#include "editor/results/resultswindowside.h"
#include "editor/statusbar/statustext.h"
#include "editor/tools/toolcommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class FakeScreen : public ScreenFacts {
 public:
  int pixelsPerInch() const override { return 96; }
  QRect desktopRect() const override { return QRect(0, 0, 1920, 1080); }
  QSize primaryScreenSize() const override { return QSize(1920, 1080); }
  QRect workArea() const override { return QRect(0, 0, 1920, 1040); }
};

struct Tip {
  std::u16string text;
  uint32_t bit;
};

class IdleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qtApp();
    setScreenFacts(&screen);
    app = makeSettingsApplication();
    useFakeEngineModule();
    MainWindow::setTipPresenterForTesting([this](const char16_t* text, uint32_t*, uint32_t bit) {
      tips.push_back({text, bit});
      return true;
    });
    IdlePass::setKeyboardModifiersForTesting([this] { return modifiers; });
    StatusText::setTickSourceForTesting([this] { return now; });
    installDocumentLayer();
    window = std::make_unique<MainWindow>();
    destroySplashWindow();
    QApplication::setActiveWindow(window.get());
    settings = appSettings();
    state = app->engineState;
  }
  void TearDown() override {
    if (state && state->engineModule == kFakeModule) state->engineModule = nullptr;
    window.reset();
    MainWindow::setEngineLoaderForTesting({});
    MainWindow::setTipPresenterForTesting({});
    IdlePass::setKeyboardModifiersForTesting({});
    StatusText::setTickSourceForTesting({});
    app.reset();
    setScreenFacts(nullptr);
  }

  void startUp() {
    window->idlePass().run();
    ASSERT_TRUE(state->startupFinished.load());
  }
  // An open document with the text, its tab added to both tab strips through the tab list; the
  // first one opened is current. (After the start-up the empty placeholder document is first.)
  Document* openDocument(const std::u16string& text, const std::u16string& path = u"") {
    auto* document = new Document(window->primaryTabs);
    document->editDocument->setText(text);
    if (!path.empty()) document->filePath.setString(path.c_str());
    state->openDocuments->add(document);
    EXPECT_EQ(DocumentTabs::AddNewTabNew(state->tabSets, state->openDocuments, document), 0);
    return document;
  }
  // The placeholder the start-up opens in the empty tab strips, or null.
  Document* placeholder() {
    Document* first = tabDocument(window->primaryTabs, 0);
    return first && (first->flags & Document::kPlaceholder) ? first : nullptr;
  }
  bool enabled(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name))->isEnabled(); }
  // A pass after the queued commands (activation and the start-up post some) have run.
  // Past the start-up stages, whose tasks post commands of their own.
  void pastStartUp() {
    for (int i = 0; i < 60 && (window->idleTasks->idlePassCount < 10 || state->commandQueue.inarray > 0); ++i)
      window->idlePass().run();
  }
  void passAfterCommands() {
    for (int i = 0; i < 50 && state->commandQueue.inarray > 0; ++i) window->idlePass().run();
    window->idlePass().run();
  }
  int queued(const std::u16string& text) const {
    int n = 0;
    for (uint32_t i = 0; i < state->commandQueue.inarray; ++i)
      if (state->commandQueue.items[i] && state->commandQueue.items[i]->text.view() == text) ++n;
    return n;
  }

  ScopedXdgHome xdg;
  FakeScreen screen;
  FakeEngine engine;
  RecordingPresenter boxes;
  std::unique_ptr<EditorApplication> app;
  std::unique_ptr<MainWindow> window;
  EditorSettings* settings = nullptr;
  RuntimeState* state = nullptr;
  std::vector<Tip> tips;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  uint64_t now = 1000000;
};

// The two items the first pass appends to the menu bar are at least 175 and 130 pixels wide at 96
// pixels per inch, wider than their captions alone make them.
TEST_F(IdleTest, TheMenuBarsTwoHelpItemsGetTheirLeastWidths) {
  settings->Flags5 |= EditorSettings::kDynamicHelp;
  window->resize(2400, 700);
  pastStartUp();
  auto* help = static_cast<QAction*>(state->onlineHelpItem);
  auto* ask = static_cast<QAction*>(state->askQuestionItem);
  ASSERT_NE(help, nullptr);
  ASSERT_NE(ask, nullptr);
  ASSERT_TRUE(help->isVisible());
  QMenuBar* bar = window->mainMenu;
  EXPECT_GE(bar->actionGeometry(help).width(), 175);
  EXPECT_GE(bar->actionGeometry(ask).width(), 130);
  // The designed menus keep the widths of their captions.
  EXPECT_LT(bar->actionGeometry(window->FileMenu->menuAction()).width(), 130);
}

TEST_F(IdleTest, PassesCountAndFinishTheStartUp) {
  EXPECT_FALSE(state->startupFinished.load());
  for (int i = 0; i < 12; ++i) window->idlePass().run();
  EXPECT_TRUE(state->startupFinished.load());
  EXPECT_EQ(window->idleTasks->idlePassCount, 12u);
  EXPECT_TRUE(window->isVisible());
}

TEST_F(IdleTest, QuitBeforeStartUpRunsTheCommandsOnceAndClosesWithoutTheSetUp) {
  RuntimeState::requestQuit(state);
  window->idlePass().run();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(state->startupFinished.load());
  EXPECT_EQ(queued(u"-Quit"), 0);
  EXPECT_TRUE(state->hasStateFlags(RuntimeState::kQuit));
  EXPECT_EQ(window->idleTasks->idlePassCount, 0u);
}

TEST_F(IdleTest, MissingEngineClosesAtTheFirstPass) {
  // The loader's failure queues the quit; the next window closes at once.
  if (state->engineModule == kFakeModule) state->engineModule = nullptr;
  window.reset();
  app.reset();
  app = makeSettingsApplication();
  MainWindow::setEngineLoaderForTesting({});
  state = app->engineState;
  state->engineLibraryName.setString(u"libqelvalidator-none.so");
  state->engineLibraryFallbackName.setString(u"libqelvalidator-none2.so");
  window = std::make_unique<MainWindow>();
  state = app->engineState;
  window->idlePass().run();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(state->startupFinished.load());
}

TEST_F(IdleTest, CloseRequestClosesAtAnyPassAndADeclinedOneNoLonger) {
  startUp();
  window->idlePass().run();
  state->setStateFlags(RuntimeState::kQuit);
  window->idlePass().run();
  EXPECT_FALSE(window->isVisible());
  // A declined quit clears the bit: later passes leave the window open.
  state->clearStateFlags(RuntimeState::kQuit);
  window->show();
  for (int i = 0; i < 3; ++i) window->idlePass().run();
  EXPECT_TRUE(window->isVisible());
}

TEST_F(IdleTest, APassThatTookCommandsDoesNoEnablingTheNextDoes) {
  startUp();
  window->primaryView->setEditDocument(openDocument(u"some text")->editDocument);
  window->primaryView->setFocus();
  ASSERT_EQ(window->focusWidget(), window->primaryView);
  window->toolCommands().printItem->setEnabled(false);
  RuntimeState::postCommand(state, u"-CheckForFileTimeChange", 0);
  window->idlePass().run();
  EXPECT_EQ(queued(u"-CheckForFileTimeChange"), 0);
  EXPECT_FALSE(enabled("FilePrint"));
  window->idlePass().run();
  EXPECT_TRUE(enabled("FilePrint"));
}

TEST_F(IdleTest, ABusyQueueLockLetsThePassGoOn) {
  // Past the start-up stages, which post commands of their own.
  for (int i = 0; i < 10; ++i) window->idlePass().run();
  window->primaryView->setEditDocument(openDocument(u"some text")->editDocument);
  window->primaryView->setFocus();
  window->toolCommands().printItem->setEnabled(false);
  RuntimeState::postCommand(state, u"-CheckForFileTimeChange", 0);
  std::mutex held;
  held.lock();
  std::thread holder([&] {
    std::lock_guard<std::recursive_mutex> guard(*app->commandQueueLock);
    held.lock();  // until the pass is over
    held.unlock();
  });
  while (app->commandQueueLock->try_lock()) {
    app->commandQueueLock->unlock();
    std::this_thread::yield();
  }
  window->idlePass().run();
  held.unlock();
  holder.join();
  EXPECT_EQ(queued(u"-CheckForFileTimeChange"), 1);
  EXPECT_TRUE(enabled("FilePrint"));
}

TEST_F(IdleTest, AnIdleWindowRunsNoMorePasses) {
  auto settle = [](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  // With the settings of a fresh home: dynamic help is on and follows the caret.
  ASSERT_TRUE(settings->Flags5 & EditorSettings::kDynamicHelp);
  // The start-up stages run on their own.
  EXPECT_TRUE(waitForStartUp(*window));
  ASSERT_TRUE(window->dynamicHelpTimerEnabled());
  // Work the start-up left behind (timers of its last stages) may still wake a few passes on a
  // busy machine; then the window falls quiet and stays so.
  auto quiet = [&] {
    for (int i = 0; i < 40; ++i) {
      const uint64_t before = window->idlePass().timerPasses();
      settle(300);
      if (window->idlePass().timerPasses() == before) return true;
    }
    return false;
  };
  ASSERT_TRUE(quiet());
  // And stays so: a window that woke its own passes would run many in a second, where a loaded
  // machine's one late event (of the start-up's last stages) wakes one at most.
  const uint64_t passes = window->idlePass().timerPasses();
  settle(1000);
  EXPECT_LE(window->idlePass().timerPasses(), passes + 1);
  // A posted event wakes a pass, and the window falls quiet again.
  const uint64_t beforeEvent = window->idlePass().timerPasses();
  QCoreApplication::postEvent(window->primaryView, new QEvent(QEvent::User));
  for (int i = 0; i < 1200 && window->idlePass().timerPasses() < beforeEvent + 1; ++i) settle(50);
  EXPECT_GE(window->idlePass().timerPasses(), beforeEvent + 1);
  EXPECT_TRUE(quiet());
}

// Every object the application's timer ticks could reach through the window: the window's tree,
// every widget and the application's own children, the idle tasks. Timers of other objects (the
// engine's, a worker's) do not reach the window's event filter.
std::vector<QObject*> objectsThatCouldWakeTheWindow(MainWindow* window) {
  std::vector<QObject*> roots{window, window->idleTasks.get(), QCoreApplication::instance()};
  for (QWidget* widget : QApplication::allWidgets()) roots.push_back(widget);
  std::vector<QObject*> all;
  for (QObject* root : roots) {
    if (!root) continue;
    all.push_back(root);
    for (QObject* child : root->findChildren<QObject*>()) all.push_back(child);
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  return all;
}

std::string describe(QObject* object) {
  std::string out = object->metaObject()->className();
  if (!object->objectName().isEmpty()) out += " \"" + object->objectName().toStdString() + "\"";
  if (object->parent()) out += " in " + std::string(object->parent()->metaObject()->className());
  return out;
}

// Past its start-up an idle window holds no repeating timer that ticks within five seconds: each
// tick of one would wake an idle pass. Asked of the event dispatcher itself, so a timer of any
// such period is found at once, however loaded the machine.
TEST_F(IdleTest, AnIdleWindowHoldsNoTimerThatWakesIt) {
  auto settle = [](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  };
  // With the settings of a fresh home, dynamic help on among them.
  ASSERT_TRUE(settings->Flags5 & EditorSettings::kDynamicHelp);
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Shown));
  ASSERT_TRUE(window->dynamicHelpTimerEnabled());
  // The start-up's last stages post their commands and the window takes them.
  for (int i = 0; i < 1200 && state->commandQueue.inarray > 0; ++i) settle(50);
  window->primaryView->setFocus();
  settle(100);
  // The third idle pass starts the Welcome timer, whose first test comes 100 ms later and sets it
  // to wait 10 s (or stops it): on a loaded machine that test is waited for, not a fixed time.
  for (int i = 0; i < 1200 && window->idleTasks->idlePassCount < 3; ++i) settle(50);
  if (auto* welcome = window->findChild<QTimer*>(QStringLiteral("WelcomeTimer"))) {
    for (int i = 0; i < 1200 && welcome->isActive() && welcome->interval() == 100; ++i) settle(50);
  }
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  ASSERT_NE(dispatcher, nullptr);
  std::vector<std::string> waking;
  for (QObject* object : objectsThatCouldWakeTheWindow(window.get())) {
    for (const QAbstractEventDispatcher::TimerInfo& timer : dispatcher->registeredTimers(object)) {
      // A single shot (the idle timer, re-armed by input; a held-back status) ends by itself.
      if (object->inherits("QSingleShotTimer")) continue;
      if (auto* qtimer = qobject_cast<QTimer*>(object); qtimer && qtimer->isSingleShot()) continue;
      if (timer.interval <= 5000)
        waking.push_back(describe(object) + " every " + std::to_string(timer.interval) + " ms");
    }
  }
  EXPECT_TRUE(waking.empty()) << testing::PrintToString(waking);
}

TEST_F(IdleTest, EnablingTableFollowsTheView) {
  pastStartUp();
  Document* document = openDocument(u"first line\nsecond");
  EditDocument* text = document->editDocument;
  window->primaryView->setEditDocument(text);
  window->editCommands().pasteCheckCount = 3;
  QGuiApplication::clipboard()->clear();
  struct Row {
    bool selection, hasText, writable, elsewhere;
    bool paste, cut, copy, popupCut, selectAll, replace, print;
  };
  const Row rows[] = {
      {false, true, true, false, false, false, false, false, true, true, true},
      {true, true, true, false, false, true, true, true, true, true, true},
      {true, true, false, false, false, false, true, false, true, false, true},
      {false, false, true, false, false, false, false, false, false, false, false},
      {false, true, true, true, true, true, true, false, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.selection << row.hasText << row.writable << row.elsewhere);
    text->setReadOnly(false);
    text->setText(row.hasText ? u"first line\nsecond" : u"  \n\t\n");
    text->setReadOnly(!row.writable);
    if (row.selection)
      window->primaryView->setSelectionRange(0, 5);
    else
      window->primaryView->cancelSelection();
    if (row.elsewhere)
      window->ResultsPageControl->tabBar()->setFocus();
    else
      window->primaryView->setFocus();
    ASSERT_EQ(window->focusWidget() == window->primaryView, !row.elsewhere);
    passAfterCommands();
    EXPECT_EQ(enabled("EditPaste"), row.paste);
    EXPECT_EQ(enabled("EditCut"), row.cut);
    EXPECT_EQ(enabled("EditCopy"), row.copy);
    EXPECT_EQ(enabled("EditorPopupCut"), row.popupCut);
    EXPECT_EQ(enabled("EditSelectAll"), row.selectAll);
    EXPECT_EQ(enabled("SearchReplace"), row.replace);
    EXPECT_EQ(enabled("FilePrint"), row.print);
    EXPECT_EQ(enabled("HiddenUnindent2Item"), !row.elsewhere);
  }
}

TEST_F(IdleTest, SaveAllPasteAndUndoThroughTheGuard) {
  pastStartUp();
  Document* document = openDocument(u"text");
  window->primaryView->setEditDocument(document->editDocument);
  window->primaryView->setFocus();
  document->editDocument->setModified(false);
  passAfterCommands();
  EXPECT_FALSE(enabled("FileSaveAll"));
  modifiers = Qt::ShiftModifier;
  passAfterCommands();
  EXPECT_TRUE(enabled("FileSaveAllBtn"));
  modifiers = Qt::NoModifier;
  document->editDocument->setModified(true);
  passAfterCommands();
  EXPECT_TRUE(enabled("FileSaveAll"));

  // Paste stays for three empty attempts, then follows the clipboard.
  QGuiApplication::clipboard()->clear();
  window->editCommands().pasteCheckCount = 2;
  passAfterCommands();
  EXPECT_TRUE(enabled("EditPaste"));
  window->editCommands().pasteCheckCount = 3;
  passAfterCommands();
  EXPECT_FALSE(enabled("EditPasteBtn"));
  QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
  passAfterCommands();
  EXPECT_TRUE(enabled("EditPaste"));

  // Another edit view: the guard finds the writable one, quietly when there is none.
  window->scratchPadDocument1->setText(u"pad");
  window->scratchPadDocument1->insert(0, u"x");
  window->ResultsPageControl->setCurrentWidget(window->ScratchSheet);
  window->scratchPadView1->setFocus();
  passAfterCommands();
  EXPECT_TRUE(enabled("EditUndo"));
  window->scratchPadDocument1->setReadOnly(true);
  document->editDocument->setReadOnly(true);
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"before", 0);
  passAfterCommands();
  EXPECT_FALSE(enabled("EditUndo"));
  EXPECT_FALSE(enabled("EditRedoBtn"));
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("before"));
}

// The long-line notice shows in the window's bar, not as a tip, once per document, and not for a
// line at the limit; another document in front hides it.
TEST_F(IdleTest, LongLineNoticeOnceAndNotAtTheLimit) {
  startUp();
  settings->EditorMaxLineLengthToParse = 2000;
  settings->TipFlags |= LongLineNotice::kTipBit;
  NoticeBar* bar = window->LongLineNoticeBar;
  Document* atLimit = openDocument(std::u16string(2000, u'a'));
  window->primaryView->setFocus();
  window->idlePass().run();
  EXPECT_TRUE(bar->isHidden());
  window->primaryTabs->removeTab(0);
  Document* longer = openDocument(u"short\n" + std::u16string(3000, u'b'));
  window->primaryTabs->setCurrentIndex(window->primaryTabs->count() - 1);
  ASSERT_EQ(window->currentDocument(), longer);
  window->idlePass().run();
  window->idlePass().run();
  EXPECT_TRUE(tips.empty());
  ASSERT_FALSE(bar->isHidden());
  EXPECT_TRUE(bar->text().contains(QStringLiteral("The current setting is 2000 characters and this document contains at "
                                                  "least one line (line #2) that is 3000 characters.")))
      << bar->text().toStdString();
  // Selecting the document's tab again, after another's, does not bring the notice back.
  Document* other = openDocument(u"short");
  for (Document* shown : {other, longer, other, longer}) {
    window->primaryTabs->setCurrentIndex(tabIndexOfDocument(window->primaryTabs, shown));
    ASSERT_EQ(window->currentDocument(), shown);
    window->idlePass().run();
    window->idlePass().run();
    EXPECT_TRUE(bar->isHidden());
  }
  (void)atLimit;
}

TEST_F(IdleTest, MouseButtonTable) {
  startUp();
  window->primaryView->setFocus();
  // In the editor both buttons are taken; without start-up nothing else runs.
  EXPECT_TRUE(window->idlePass().onBackOrForwardButton(Qt::BackButton, false));
  EXPECT_TRUE(window->idlePass().onBackOrForwardButton(Qt::ForwardButton, true));
  // Elsewhere without the browser they are left alone.
  window->openDocumentsDock->show();
  window->OpenedListView->setFocus();
  EXPECT_FALSE(window->idlePass().onBackOrForwardButton(Qt::BackButton, false));
  EXPECT_FALSE(window->idlePass().onBackOrForwardButton(Qt::ForwardButton, true));
}

// ---- Interface refresh ----

TEST_F(IdleTest, FullRefreshJoinsTheClipboardOnlyWithTheOption) {
  EditorOptionsRecord* options = appEditorOptions();
  options->Flags40 &= ~EditorOptionsRecord::kWatchClipboard;
  window->updateInterface(0x1);
  EXPECT_FALSE(window->clipboardWatch().watching());
  options->Flags40 |= EditorOptionsRecord::kWatchClipboard;
  window->updateInterface(0x1);
  EXPECT_TRUE(window->clipboardWatch().watching());
  options->Flags40 &= ~EditorOptionsRecord::kWatchClipboard;
  window->updateInterface(0x10000000);
  EXPECT_FALSE(window->clipboardWatch().watching());
  window->updateInterface(0x10000000);
  EXPECT_FALSE(window->clipboardWatch().watching());
}

TEST_F(IdleTest, OpenDocumentsCaptionFontsAndRowHeights) {
  for (int i = 0; i < 3; ++i) openDocument(u"x");
  window->updateInterface(0x10);
  EXPECT_EQ(window->openDocumentsDock->windowTitle(), QStringLiteral("(3) Open Documents"));

  settings->ResultsWindowFontName.setString(u"segoe ui");
  settings->Flags4 &= ~EditorSettings::kLargerResultsFont;
  window->updateInterface(0x200000);
  EXPECT_EQ(window->ResultsPageControl->font().pointSize(), 9);
  const int plain = resultTreeRowHeight(window->ResultsTreeViewNew);
  settings->Flags4 |= EditorSettings::kLargerResultsFont;
  window->updateInterface(0x200000);
  EXPECT_EQ(window->ResultsPageControl->font().pointSize(), 10);
  EXPECT_EQ(resultTreeRowHeight(window->ResultsTreeViewNew), plain + 2);
  settings->ResultsWindowFontName.setString(u"Tahoma");
  settings->Flags4 &= ~EditorSettings::kLargerResultsFont;
  window->updateInterface(0x200000);
  EXPECT_EQ(window->ResultsPageControl->font().pointSize(), 8);
}

TEST_F(IdleTest, LinksColumnsHiddenRestoredAndUserWidthKept) {
  QTreeWidget* links = window->LinksListView;
  ASSERT_EQ(links->columnCount(), 8);
  settings->Flags4 &= ~EditorSettings::kLinksBytesColumn;
  window->updateInterface(0x800000);
  EXPECT_EQ(links->columnWidth(5), 0);
  settings->Flags4 |= EditorSettings::kLinksBytesColumn;
  window->updateInterface(0x800000);
  EXPECT_EQ(links->columnWidth(5), 60);
  links->setColumnWidth(5, 90);
  window->updateInterface(0x800000);
  EXPECT_EQ(links->columnWidth(5), 90);
  EXPECT_EQ(links->columnWidth(3), 150);  // Status is always shown
}

TEST_F(IdleTest, ResultsAreaHeightBoundsAndTheTip) {
  startUp();
  window->resize(800, 800);
  window->EditorAndResultsPanel->resize(800, 600);
  window->resultsWindowSide().showResultsArea(0, 0);
  ASSERT_TRUE(window->ResultsPanel->isHidden());
  settings->HorzSplit1Position = 100;
  state->commandQueue.clear();
  window->resultsWindowSide().showResultsArea(1, 0);
  EXPECT_FALSE(window->ResultsPanel->isHidden());
  EXPECT_EQ(settings->HorzSplit1Position, 150);
  EXPECT_EQ(queued(u"-IFACETIPFLAGRESULTSMESSAGETAB"), 1);
  // Already shown: nothing without 0x1, no tip with it.
  settings->HorzSplit1Position = 900;
  window->resultsWindowSide().showResultsArea(1, 0);
  EXPECT_EQ(settings->HorzSplit1Position, 900);
  state->commandQueue.clear();
  window->resultsWindowSide().showResultsArea(1, 0x1);
  EXPECT_EQ(settings->HorzSplit1Position, 510);
  EXPECT_EQ(queued(u"-IFACETIPFLAGRESULTSMESSAGETAB"), 0);
}

TEST_F(IdleTest, ToolbarsLockedUnlessTheMaskAllowsDragging) {
  settings->Flags4 |= EditorSettings::kToolbarsLocked;
  window->updateInterface(0x400000);
  EXPECT_FALSE(window->mainToolbar->isMovable());
  EXPECT_FALSE(window->editorToolbar->isMovable());
  window->updateInterface(0x8400000);
  EXPECT_TRUE(window->mainToolbar->isMovable());
}

TEST_F(IdleTest, PanesAndSplitViewFollowTheirSettings) {
  settings->Flags3 |= EditorSettings::kStructureView | EditorSettings::kOpenDocumentsPane;
  settings->Flags40 |= 0x8000 | 0x400000;
  window->updateStructurePanel();
  window->updateOpenDocumentsPanel();
  window->applySplitViewSetting();
  EXPECT_FALSE(window->structureDock->isHidden());
  EXPECT_FALSE(window->openDocumentsDock->isHidden());
  EXPECT_FALSE(window->secondaryTabsContainer->isHidden());
  EXPECT_EQ(window->viewsSplitter->orientation(), Qt::Vertical);
  settings->Flags3 &= ~EditorSettings::kStructureView;
  settings->Flags40 &= ~0x8000u;
  window->updateStructurePanel();
  window->applySplitViewSetting();
  EXPECT_TRUE(window->structureDock->isHidden());
  EXPECT_TRUE(window->secondaryTabsContainer->isHidden());
}

TEST_F(IdleTest, DragDropWindowShowsWithoutActivatingAndKeepsItsPlace) {
  QWidget* made = nullptr;
  DragDropCommands::setDragDropWindowFactory([&made](QWidget* owner) {
    made = new QWidget(owner, Qt::Tool);
    return made;
  });
  settings->Flags40 &= ~EditorSettings::kDragDropWindow;
  window->showDragDropWindow();
  EXPECT_EQ(made, nullptr);
  settings->Flags40 |= EditorSettings::kDragDropWindow;
  window->showDragDropWindow();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->testAttribute(Qt::WA_ShowWithoutActivating));
  EXPECT_TRUE(made->isVisible());
  made->move(40, 30);
  settings->Flags40 &= ~EditorSettings::kDragDropWindow;
  window->showDragDropWindow();
  EXPECT_FALSE(made->isVisible());
  EXPECT_EQ(settings->DragDropWindowLeft, made->x());
  EXPECT_EQ(settings->DragDropWindowTop, made->y());
  DragDropCommands::setDragDropWindowFactory({});
}

// ---- Status panels and result counts ----

TEST_F(IdleTest, StatusPanelsNothingBeforeStartUpThenCachedStates) {
  QLabel* label = window->DocModifiedStatusBarLabel;
  label->setText(QStringLiteral("before"));
  window->updateDocumentStatusPanels(0x1, false, false);
  EXPECT_EQ(label->text(), QStringLiteral("before"));
  startUp();
  window->updateDocumentStatusPanels(0x80, false, false);
  window->updateDocumentStatusPanels(0x1, false, false);
  EXPECT_EQ(label->text(), QStringLiteral("CHANGED"));
  label->setText(QStringLiteral("marker"));
  window->updateDocumentStatusPanels(0x1, false, false);
  EXPECT_EQ(label->text(), QStringLiteral("marker"));  // written once
  window->updateDocumentStatusPanels(0x4, true, true);
  EXPECT_EQ(label->text(), QStringLiteral("READ ONLY"));
  window->updateDocumentStatusPanels(0x4, true, false);
  EXPECT_EQ(label->text(), QStringLiteral("UNCHANGED"));
  // 0x40 on an empty strip clears.
  ASSERT_NE(placeholder(), nullptr);
  DocumentTabs::DeleteTab(state->tabSets, placeholder(), state->openDocuments,
                          DocumentTabs::kDestroyDocument | DocumentTabs::kSelectNothing);
  ASSERT_EQ(window->primaryTabs->count(), 0);
  window->updateDocumentStatusPanels(0x40, false, false);
  EXPECT_EQ(label->text(), QString());
  window->primaryView->setOverwriteMode(true);
  window->updateDocumentStatusPanels(0x8, false, false);
  EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("OVR"));
}

TEST_F(IdleTest, ResultCountsSentenceLinkSummaryAndNoResults) {
  Document* document = openDocument(u"text");
  window->setStatusBarText(u"old", 0);
  window->showResultCounts();
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QString());  // never validated
  document->resultHandle = 7;
  engine.answer("QELGetIntegerEZ", 6000, 1);
  engine.answer("QELGetIntegerEZ", 6001, 0);
  engine.answer("QELGetIntegerEZ", 6007, 2);
  engine.answer("QELGetIntegerEZ", 6008, 1);
  window->showResultCounts();
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("1 error, 0 warnings, 2 messages, 1 comment."));
  EXPECT_EQ(window->StatusTextStatusBarLabel->palette().color(QPalette::WindowText).green() > 0, true);
}

// ---- Open documents ----

TEST_F(IdleTest, FindOpenDocumentByPathComparesPaths) {
  const std::filesystem::path folder = xdg.root() / "docs";
  std::filesystem::create_directories(folder);
  writeFileBytes(folder / "page.html", "x");
  const std::u16string real = (folder / "page.html").u16string();
  Document* document = openDocument(u"x", real);
  QTabBar* tabs = reinterpret_cast<QTabBar*>(1);
  const std::u16string dotted = (folder / "." / "page.html").u16string();
  EXPECT_EQ(window->findOpenDocumentByPath(StrStoreW(dotted.c_str()), &tabs), document);
  EXPECT_EQ(tabs, window->primaryTabs);
  const std::u16string upper = (folder / "PAGE.html").u16string();
  EXPECT_EQ(window->findOpenDocumentByPath(StrStoreW(upper.c_str()), &tabs), nullptr);
  EXPECT_EQ(tabs, nullptr);
  EXPECT_EQ(window->findOpenDocumentByPath(StrStoreW(u""), nullptr), nullptr);
}

TEST_F(IdleTest, ManyDocumentsAdviseOnceAndShowThePaneOnce) {
  startUp();
  settings->MaxDocsWithMultilineTabs = 20;
  settings->Flags5 |= EditorSettings::kMultiLineTabs;
  settings->Flags3 &= ~EditorSettings::kOpenDocumentsPane;
  window->updateOpenDocumentsPanel();
  // With the start-up's placeholder, 21 documents.
  while (state->openDocuments->inarray < 21) state->openDocuments->add(new Document(nullptr));
  window->adviseManyOpenDocuments();
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0].bit, 0x20000000u);
  EXPECT_EQ(tips[0].text.rfind(u"There are 21 documents open.", 0), 0u);
  EXPECT_NE(tips[0].text.find(u"more than 20 documents open."), std::u16string::npos);
  window->adviseManyOpenDocuments();
  EXPECT_EQ(tips.size(), 1u);
  EXPECT_TRUE(window->openDocumentsDock->isHidden());
  while (state->openDocuments->inarray < 51) state->openDocuments->add(new Document(nullptr));
  window->adviseManyOpenDocuments();
  EXPECT_FALSE(window->openDocumentsDock->isHidden());
  window->viewCommands().toggleOpenDocuments();  // hidden by hand
  window->adviseManyOpenDocuments();
  EXPECT_TRUE(window->openDocumentsDock->isHidden());
  EXPECT_EQ(tips.size(), 1u);
}

// ---- Caret status and the Message Window's width ----

// Shows the caret at line 2, column 2 of three lines, then moves it to offset within the half
// second: the status bar holds the new place back.
class CaretStatusTest : public IdleTest {
 protected:
  void holdBackAMoveTo(int offset) {
    startUp();
    // The start-up's placeholder showed its caret at this tick: half a second later.
    now += 500;
    Document* document = openDocument(u"one\ntwo\nthree");
    window->primaryView->setEditDocument(document->editDocument);
    window->primaryView->setCursorOffset(5);
    window->statusText().updateCaretPosition();
    EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("2: 2"));
    now += 100;
    window->primaryView->setCursorOffset(offset);
    window->statusText().updateCaretPosition();
    EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("2: 2"));
    EXPECT_TRUE(window->statusText().caretPositionPending());
  }
};

TEST_F(CaretStatusTest, AtMostTwiceASecondAndTheLastShownLater) {
  holdBackAMoveTo(9);
  now += 500;
  window->primaryView->setFocus();
  while (window->idleTasks->idlePassCount % 5 != 4) window->idlePass().run();
  window->idlePass().run();
  EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("3: 2"));
  EXPECT_FALSE(window->statusText().caretPositionPending());
}

TEST_F(CaretStatusTest, AHeldBackPlaceIsShownByTheWindowsTimer) {
  holdBackAMoveTo(10);
  // The test's clock stands still, so every idle pass finds the half second not yet over: only
  // the window's own timer can show the held-back place.
  QElapsedTimer clock;
  clock.start();
  while (window->statusText().caretPositionPending() && clock.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("3: 3"));
}

TEST(MessagePanelWidth, ClampedAboveNineTenths) {
  EXPECT_EQ(MainWindow::clampedPanelWidth(900, 1000), 900);
  EXPECT_EQ(MainWindow::clampedPanelWidth(901, 1000), 750);
  EXPECT_EQ(MainWindow::clampedPanelWidth(300, 1000), 300);
}

}  // namespace
}  // namespace orvane::test
