// What the lower layers ask of the main window, through the real window started over the recording
// engine: F6 leaves the caret on the first error, the Structure page and panel show the structure,
// live spelling marks a typed word, the start-up passes' window steps, the deferred commands that
// raise the window, open the engine's options, show tips whose "not again" lasts, end the program
// after an update and refresh the Links page after a link check, the locked Message Window's close
// button, and the documents' own requests (encodings, markers, changes, the typing record).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/windowplacement.h"
#include "app/instancechannel.h"
#include "app/runtimestate.h"
#include "app/settingsstore.h"
#include "app/tips.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/deferredcommandside.h"
#include "editor/help/helpcommands.h"
#include "editor/results/resultscommands.h"
#include "editor/spellcheckcomponent.h"
#include "editor/statusbar/statustext.h"
#include "engine/include/qelvalidator.h"
#include "tests/document/scriptedmessages.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

using SeamsWindow = MainWindow;

class WindowSeamsTest : public StartedWindowSuite<SeamsWindow> {
 protected:
  void SetUp() override {
    boxes.reset();
    StatusText::resetHoldForTesting();
    window->show();
    window->showNormal();
    QApplication::processEvents();
  }
  void TearDown() override {
    if (TipWindow* tip = tipWindow()) destroyTipWindow();
    window->CloseALLFiles(0x2);
  }
  Document* openText(const std::u16string& text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }
  void post(const char16_t* command) {
    RuntimeState::postCommand(app->engineState, command, 0);
    processDeferredCommands();
  }
  FakeEngine& engine() { return *started->engine; }
  // The validation job on the recording engine answers the scripted result.
  void answerJobs() {
    engine().answer("QELGetNewHandle", 2, 5);
    engine().answer("QELSetInteger", FakeEngine::kAny, 0);
    engine().answer("QELSetFlag", FakeEngine::kAny, 0);
    engine().answer("QELSetStringW", FakeEngine::kAny, 0);
    engine().answer("QELRunJob", 5, kResult);
  }
  ScriptedPresenter boxes;
};

void processEventsFor(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::u16string tenLines() {
  std::u16string text;
  for (int i = 1; i <= 10; ++i) text += u"<p>line " + std::u16string(1, char16_t(u'0' + i % 10)) + u"</p>\n";
  return text;
}

// ---- F6, the pages in front and the Links page's labels ----

TEST_F(WindowSeamsTest, F6LeavesTheCaretOnTheFirstError) {
  ASSERT_TRUE(appSettings()->Flags2V45 & EditorSettings::kJumpToFirstMessage);  // the default
  Document* document = openText(tenLines());
  window->MainPageControl->setCurrentWidget(window->editorsPage);
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  answerJobs();
  // A comment comes first; the first error is on line 7, a warning follows.
  script(engine(), {Msg{.type = 3, .line = 2}, Msg{.type = 1, .line = 7}, Msg{.type = 2, .line = 9}});
  EXPECT_EQ(window->mainPageShown(), MainPage::Editors);
  EXPECT_EQ(window->resultsPageShown(), ResultsPage::Messages);

  window->validationCommands().ValidateMenu->trigger();  // F6
  ASSERT_EQ(document->resultHandle, kResult);
  EXPECT_EQ(window->ResultsListView->topLevelItemCount(), 3);
  EXPECT_EQ(editGetCursorLine(window->primaryView), 6);  // line 7 of the page
  EXPECT_FALSE(document->flags & Document::kNewLinks);
  document->resultHandle = -1;
}

TEST_F(WindowSeamsTest, AnotherPageInFrontKeepsTheJumpForLater) {
  // The Preview page shows the browser: an idle one stands in.
  struct IdleBrowser : WebBrowserControl {
    bool isBusy() const override { return false; }
    void stop() override {}
    bool isPageComplete() const override { return true; }
  };
  BrowserPreview::setWebBrowserFactory([](QWidget*) { return new IdleBrowser; });
  openText(tenLines());
  window->MainPageControl->setCurrentWidget(window->editorsPage);
  window->MainPageControl->setCurrentWidget(window->PreviewSheet);
  EXPECT_EQ(window->mainPageShown(), MainPage::Other);
  Document* document = window->currentDocument();
  answerJobs();
  script(engine(), {Msg{.type = 1, .line = 4}});
  window->validationCommands().ValidateMenu->trigger();
  EXPECT_EQ(editGetCursorLine(window->primaryView), 0);
  EXPECT_TRUE(document->flags & Document::kNewLinks);  // the step waits for the editors
  // Choosing the message brings the editor page last shown back to the front.
  window->showEditorPage();
  EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);
  document->resultHandle = -1;
  // The browser goes back to its dock at the right, hidden.
  appSettings()->Flags40 &= ~0x100000u;
  window->browserPreview().updateWebBrowserPanel(0);
  window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Right, 0);
  delete window->browserPreview().webBrowser;
  window->browserPreview().webBrowser = nullptr;
  BrowserPreview::setWebBrowserFactory({});
}

TEST_F(WindowSeamsTest, ResultsPagesAsTheDocumentsSeeThem) {
  struct Row {
    QWidget* sheet;
    ResultsPage page;
  };
  for (const Row& row : {Row{window->ErrorsSheet, ResultsPage::Errors}, Row{window->WarningsSheet, ResultsPage::Warnings},
                         Row{window->LinksSheet, ResultsPage::Other}}) {
    window->ResultsPageControl->setCurrentWidget(row.sheet);
    EXPECT_EQ(window->resultsPageShown(), row.page) << row.sheet->objectName().toStdString();
  }
  appSettings()->Flags3 &= ~EditorSettings::kGroupedPage;
  window->resultsCommands().updatePageVisibility();
  EXPECT_FALSE(window->resultsPageTabVisible(ResultsPage::Grouped));
  appSettings()->Flags3 |= EditorSettings::kGroupedPage;
  window->resultsCommands().updatePageVisibility();
  EXPECT_TRUE(window->resultsPageTabVisible(ResultsPage::Grouped));
  EXPECT_TRUE(window->resultsPageTabVisible(ResultsPage::Messages));
}

// ---- The Structure page and panel ----

TEST_F(WindowSeamsTest, StructurePageAndPanelShowTheStructure) {
  Document* document = openText(tenLines());
  appSettings()->Flags3 |= EditorSettings::kStructurePage;
  window->resultsCommands().updatePageVisibility();
  window->ResultsPageControl->setCurrentWidget(window->StructureSheet);
  window->structureDock->show();
  answerJobs();
  script(engine(), {Msg{.type = 1, .line = 2}});
  engine().answer("QELGetIntegerEZ", qel::kResStructureLines, 2);
  engine().answerText("QELGetString2W", qel::kResStructureLine, u"html");
  engine().answerText("QELGetString2W", qel::kResStructureLine, u"  body");
  window->validationCommands().ValidateMenu->trigger();
  ASSERT_EQ(document->resultHandle, kResult);
  for (EditView* view : {window->structureView(1), window->structureView(2)}) {
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->editDocument(), nullptr);
    EXPECT_EQ(view->editDocument(), document->structureDocument);
    EXPECT_EQ(view->editDocument()->lineText(0), u"html");
    EXPECT_EQ(view->editDocument()->lineText(1), u"  body");
  }
  EXPECT_EQ(window->structureSplitter(), window->StructureSplitter);
  window->structureDock->hide();
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  document->resultHandle = -1;
}

// ---- The start-up passes' window steps ----

TEST_F(WindowSeamsTest, LiveSpellingMarksATypedWord) {
  ASSERT_NE(window->spellCheckComponent, nullptr);
  appSettings()->Flags3 |= EditorSettings::kLiveSpellCheck;
  window->updateInterface(0x1);
  window->spellCheckComponent->setLiveSpelling(true);
  window->registerLiveSpelling();
  window->registerLiveSpelling();  // a view is held once
  EXPECT_EQ(window->spellCheckComponent->controlCount(), 2);
  openText(u"");
  EditView* view = window->primaryView;
  view->setFocus();
  editInsertText(view, u"I saw teh ", 0);
  window->spellCheckComponent->checkNow();
  const long start = long(std::u16string(u"I saw ").size());
  const int indicator = SpellCheckComponent::kSpellIndicator;
  EXPECT_NE(view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, start), 0);
  EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_INDICATOREND, indicator, start), start + 3);
  EXPECT_EQ(view->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, indicator, 2), 0);  // "saw"
}

TEST_F(WindowSeamsTest, StartupPassStepsOnTheWindow) {
  window->setWindowCaption(u"page.html - Orvane");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("page.html - Orvane"));
  window->correctSplitters();
  EXPECT_EQ(window->EditorResultsSplitter->handleWidth(), scaleForDpi(6));
  window->useSystemSmallIcons();
  EXPECT_EQ(smallImagesOf(window->OpenedListView), window->SystemImageList);
  EXPECT_FALSE(window->SystemImageList->images.isEmpty());
  EXPECT_EQ(window->OpenedListView->iconSize(), QSize(16, 16));
  // The browser panel starts in the right dock; floating it is in no dock.
  EXPECT_EQ(window->browserPanelDock(), 1);
  window->browserDock->setFloating(true);
  EXPECT_EQ(window->browserPanelDock(), 0);
  window->browserDock->setFloating(false);
  // "-minimize": the program starts minimized.
  window->minimizeApplication();
  QApplication::processEvents();
  EXPECT_TRUE(window->isMinimized());
  window->showNormal();
}

// ---- Deferred commands ----

TEST_F(WindowSeamsTest, BringToFrontRaisesTheWindow) {
  window->showMinimized();
  QApplication::processEvents();
  ASSERT_TRUE(window->isMinimized());
  post(u"-BringToFront");
  QApplication::processEvents();
  EXPECT_FALSE(window->isMinimized());
  EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowSeamsTest, ASecondStartWithoutArgumentsRaisesTheWindow) {
  InstanceChannel channel(window);
  if (!channel.listening()) GTEST_SKIP() << "no runtime folder for the hand-over socket";
  window->showMinimized();
  QApplication::processEvents();
  // The second instance, told not to run beside this one, hands over "-BringToFront".
  std::atomic<int> result{-1};
  std::thread second([&] { result = int(handOverToRunningInstance(u"-BringToFront", nullptr, 60000)); });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (result < 0 && std::chrono::steady_clock::now() < limit) processEventsFor(10);
  second.join();
  EXPECT_EQ(result, int(HandoverResult::Taken));
  processDeferredCommands();
  QApplication::processEvents();
  EXPECT_FALSE(window->isMinimized());
}

TEST_F(WindowSeamsTest, DashOneOpensTheEngineOptionsWindow) {
  engine().answer("QELOpenZarerizuzOptions", FakeEngine::kAny, 0);
  engine().clearCalls();
  post(u"-1");
  const std::vector<std::string> calls = engine().callsOf("QELOpenZarerizuzOptions(");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("QELOpenZarerizuzOptions(0, ", 0), 0u) << calls[0];  // no owner window
  EXPECT_EQ(calls[0].substr(calls[0].size() - 4), ", 1)") << calls[0];        // page 1
}

TEST_F(WindowSeamsTest, ATipTurnedOffStaysOffAfterARestart) {
  EditorSettings* settings = appSettings();
  settings->TipFlags |= 0x4 | 0x4000;
  ASSERT_EQ(window->deferredCommands().tipFlags(), &settings->TipFlags);
  post(u"-IFACETIPFLAGRESULTSMESSAGETAB");
  TipWindow* tip = tipWindow();
  ASSERT_NE(tip, nullptr);
  tip->NotAgainCheckBox->setChecked(true);
  tip->OKBtnClick();
  QApplication::processEvents();
  EXPECT_FALSE(settings->TipFlags & 0x4);

  // The settings written at exit and read by the next start keep the bit off.
  ASSERT_TRUE(saveEditorSettings());
  settings->TipFlags = 0x3FFFFFFF;
  ASSERT_TRUE(loadEditorSettings());
  EXPECT_FALSE(appSettings()->TipFlags & 0x4);
  destroyTipWindow();
  post(u"-IFACETIPFLAGRESULTSMESSAGETAB");
  EXPECT_EQ(tipWindow(), nullptr);

  // The PHP tip reads the real word: off, no tip; on, the tip.
  appSettings()->TipFlags &= ~0x4000u;
  post(u"-IFACETIPFLAGPHPSYNTAXCHECK");
  EXPECT_EQ(tipWindow(), nullptr);
  appSettings()->TipFlags |= 0x4000;
  post(u"-IFACETIPFLAGPHPSYNTAXCHECK");
  EXPECT_NE(tipWindow(), nullptr);
}

TEST_F(WindowSeamsTest, LinkCheckCompletionRefreshesTheLinksPage) {
  Document* document = openText(u"<a href=\"x.html\">x</a>\n");
  ASSERT_EQ(window->currentDocument(), document);
  window->LinkLabel->setText(QStringLiteral("http://example.com/old"));
  window->AbsoluteLabel->setText(QStringLiteral("old"));
  const int linksTab = window->ResultsPageControl->indexOf(window->LinksSheet);
  window->ResultsPageControl->setTabIcon(linksTab, window->ResultsWindowTabImages->images.value(0));
  ASSERT_FALSE(window->ResultsPageControl->tabIcon(linksTab).isNull());
  post(u"-LinkCheckMessage 101");
  EXPECT_EQ(window->LinkLabel->text(), QStringLiteral("NA"));
  EXPECT_EQ(window->AbsoluteLabel->text(), QStringLiteral("NA"));
  EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Checking links... completed."));
  // The status icon of a document without a result: the Links tab's "none" image.
  EXPECT_EQ(window->ResultsPageControl->tabBar()->tabData(linksTab).toInt(), 4);
}

// ---- The Message Window's close button ----

TEST_F(WindowSeamsTest, TheLockedMessageWindowsCloseButtonAsksFirst) {
  EditorSettings* settings = appSettings();
  settings->Flags3 |= 0x800 | EditorSettings::kMessageWindow;
  window->applyViewSettings(0);
  window->messageDock->show();
  QApplication::processEvents();
  ASSERT_TRUE(window->messageDock->isVisible());
  EXPECT_FALSE(window->messageDock->close());  // the close button's request
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Can't Close");
  EXPECT_TRUE(window->messageDock->isVisible());
  EXPECT_TRUE(settings->Flags3 & 0x800);
  boxes.tickVerification = true;
  EXPECT_TRUE(window->messageDock->close());
  EXPECT_FALSE(window->messageDock->isVisible());
  EXPECT_FALSE(settings->Flags3 & 0x800);
  // Unlocked: no question.
  window->messageDock->show();
  EXPECT_TRUE(window->messageDock->close());
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

// ---- The documents' own requests ----

TEST_F(WindowSeamsTest, DocumentRequests) {
  std::u16string description;
  EXPECT_TRUE(window->encodingDescription(65001, &description));
  EXPECT_NE(description.find(u"65001"), std::u16string::npos);
  EXPECT_FALSE(window->encodingDescription(-77, &description));

  // Typing into an unmodified document in the active view marks it and its tab.
  Document* document = openText(u"<p>x</p>\n");
  document->editDocument->setModified(false);
  document->updateModifiedMark();
  document->flags |= Document::kPlaceholder;
  window->primaryView->setFocus();
  ASSERT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  editInsertText(window->primaryView, u"y", 0);
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("CHANGED"));
  EXPECT_EQ(document->shownModified, 0);
  EXPECT_FALSE(document->flags & Document::kPlaceholder);
  // Undoing back to the saved text is unchanged again.
  document->editDocument->undo();
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_EQ(document->shownModified, 1);

  // The Dynamic Help pane refreshes after another document is shown.
  window->helpCommands().dynamicHelpCaretLine = 4;
  window->helpCommands().dynamicHelpCaretColumn = 2;
  window->clearTypingRecord();
  EXPECT_EQ(window->helpCommands().dynamicHelpCaretLine, -1);
  EXPECT_EQ(window->helpCommands().dynamicHelpCaretColumn, -1);

  // The window's own documents: the scratch pads and the Message Window's.
  EXPECT_EQ(window->scratchPadDocument(1), window->scratchPadDocument1);
  EXPECT_EQ(window->scratchPadDocument(2), window->scratchPadDocument2);
  EXPECT_NE(window->resultsMessageDocument(), nullptr);
  EXPECT_EQ(window->ResultsMessageEdit->editDocument(), window->resultsMessageDocument());
}

TEST_F(WindowSeamsTest, TheSecondViewBecomesActiveWhenItTakesTheFocus) {
  openText(u"<p>x</p>\n");
  window->EditEnter(window->secondaryView);
  EXPECT_EQ(window->activeEditView(), window->secondaryView);
  window->EditEnter(window->primaryView);
  EXPECT_EQ(window->activeEditView(), window->primaryView);
  window->EditEnter(nullptr);
  EXPECT_EQ(window->activeEditView(), window->primaryView);
}

TEST_F(WindowSeamsTest, TheBatchWizardCommandWithoutAWindowFactory) {
  // The command is there for the user; this window has no Batch Wizard window made yet (the
  // program installs its factory, this test does not), so the seams answer for none.
  auto* item = window->findChild<QAction*>(QStringLiteral("ToolsBatchWizard"));
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->isEnabled());
  EXPECT_FALSE(item->statusTip().isEmpty());
  EXPECT_FALSE(window->deferredCommands().batchWizardExists());
  EXPECT_EQ(window->deferredCommands().openTargetList(StrStoreW(u"list.lst")), -1);
}

// The exit ends the window for good, so it runs on a window of its own, after the shared one is gone.
class WindowExitSeamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    started = std::make_unique<StartedWindow<SeamsWindow>>();
    app = started->app.get();
    window = started->window;
    window->show();
  }
  void TearDown() override { started.reset(); }
  std::unique_ptr<StartedWindow<SeamsWindow>> started;
  EditorApplication* app = nullptr;
  SeamsWindow* window = nullptr;
};

TEST_F(WindowExitSeamTest, FileExitAfterAnUpdateHandOverEndsTheEventLoop) {
  // The update installer posts "-FileExit" once the package is handed over.
  RuntimeState::postCommand(app->engineState, u"-FileExit", 0);
  bool timedOut = false;
  QTimer::singleShot(0, [] { processDeferredCommands(); });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    timedOut = true;
    QApplication::exit(1);
  });
  watchdog.start(120000);  // a hang guard only: under a loaded build machine the exit can take seconds
  const int code = QApplication::exec();
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(code, 0);
  EXPECT_FALSE(window->isVisible());
}

}  // namespace
}  // namespace orvane::test
