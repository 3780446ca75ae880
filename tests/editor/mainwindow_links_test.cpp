// The Links page's commands and the results pop-up menu offscreen over the recording engine: the
// link check's start as one table (flags, stale results, what there is to check, the checker
// running, each failing engine call), Stop and the requeue mark, the Batch Wizard's start, the
// Links list's selection, double-click search and column chooser, the pop-up menu's run-time link
// items with Copy Link and Open Link in Editor, the Message Options submenu with its program-flag
// items and commands, and the pop-up opened by a right click on the message list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/windowplacement.h"
#include "app/runtimestate.h"
#include "app/waits.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/linkrecords.h"
#include "document/linkspage.h"
#include "document/messagelists.h"
#include "document/webrequest.h"
#include "editor/documenttabbar.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/view/viewcommands.h"
#include "editor/results/resultscommands.h"
#include "engine/include/qelvalidator.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

struct Row {
  std::u16string written, absolute, comment;
};

// A browser control that records the addresses it is sent to.
class RecordingBrowser : public WebBrowserControl {
 public:
  RecordingBrowser(QObject* parent, std::shared_ptr<std::vector<QString>> navigations)
      : WebBrowserControl(parent), navigations_(std::move(navigations)) {}
  bool isBusy() const override { return false; }
  void stop() override {}
  bool isPageComplete() const override { return true; }
  void navigate(const QString& address) override { navigations_->push_back(address); }

 private:
  std::shared_ptr<std::vector<QString>> navigations_;
};

class LinksTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    StatusText::resetHoldForTesting();
    // Every status text outlives the hold of the one before it.
    StatusText::setTickSourceForTesting([] {
      static uint64_t tick = 0;
      return tick += 100000;
    });
    engine().clearCalls();
    boxes.reset();
    document =
        addDocument(u"<a href=\"a.html\">a</a>\n<a href=\"b.html\">b</a>\n<a href=\"a.html\">again</a>");
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  }
  void TearDown() override {
    setWebDocumentDownloader({});
    StatusText::setTickSourceForTesting({});
  }

  FakeEngine& engine() { return *started->engine; }
  QString status() const { return window->StatusTextStatusBarLabel->text(); }

  Document* addDocument(const std::u16string& text) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.flags = 0x40;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    return request.newDocument;
  }

  // The document's link list: one link per address; counts as given (filled).
  void setLinks(Document* target, const std::vector<std::u16string>& addresses, int bad = 0,
                int unchecked = 0) {
    resetLinkEntryList(target->linkList, target->linkLists);
    for (const std::u16string& address : addresses) {
      auto* entry = new EditorLinkLocation;
      entry->link = new EditorLinkStore(address, target->linkLists.get());
      target->linkList->items.add(entry);
    }
    target->linkList->newCounts(1);
    (*target->linkList->counts)[kLinkCountBad] = bad;
    (*target->linkList->counts)[kLinkCountNotChecked] = unchecked;
    target->linkCount = int32_t(addresses.size());
  }
  EditorLinkStore* linkAt(Document* target, uint32_t i) {
    return target->linkList->items.items[i]->link;
  }

  // Rows of the Links list for the document's links, in order.
  void fillRows(const std::vector<Row>& rows) {
    QTreeWidget* list = window->LinksListView;
    list->clear();
    for (size_t i = 0; i < rows.size(); ++i) {
      auto* item = new QTreeWidgetItem(list);
      item->setText(0, QString::number(i + 1));
      item->setText(1, QString::fromStdU16String(rows[i].written));
      item->setText(2, QString::fromStdU16String(rows[i].absolute));
      item->setText(7, QString::fromStdU16String(rows[i].comment));
      if (document->linkList && i < document->linkList->items.inarray)
        item->setData(0, Qt::UserRole,
                      QVariant::fromValue(reinterpret_cast<quintptr>(linkAt(document, uint32_t(i)))));
    }
    setResultViewTag(list, document);
  }
  void selectRow(int index) {
    QTreeWidget* list = window->LinksListView;
    list->clearSelection();
    list->setCurrentItem(list->topLevelItem(index));
    list->topLevelItem(index)->setSelected(true);
  }
  // Opens the results pop-up menu's handler as an opening does.
  QStringList openPopup() {
    emit window->ResultsPopupMenu->aboutToShow();
    QStringList captions;
    for (QAction* item : window->ResultsPopupMenu->actions())
      captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return captions;
  }
  QAction* runtimeItem(const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); }

  ScriptedPresenter boxes{mb::kIdNo};
  Document* document = nullptr;
};

// ---- Starting a check ----

TEST_F(LinksTest, RunLinkCheckTable) {
  struct Case {
    const char* name;
    int flags;
    bool stale;
    int unchecked, bad, badToo, running;
    const char* failing;  // the failing call: "handle", "kind", "line1", "line2", "run" or ""
    int result;
    bool started, linksPage, staleAfter;
  };
  const Case cases[] = {
      {"check links", 0x01, false, 0, 0, 0, 0, "", 0, true, true, false},
      {"automatic, stale", 0x06, true, 4, 0, 0, 0, "", 2, false, false, true},
      {"automatic, fresh, unchecked links", 0x06, false, 4, 0, 0, 0, "", 0, true, false, true},
      {"automatic, nothing to check", 0x06, false, 0, 0, 0, 0, "", 3, false, false, true},
      {"automatic, bad links, option clear", 0x06, false, 0, 2, 0, 0, "", 3, false, false, true},
      {"automatic, bad links, option set", 0x06, false, 0, 2, 1, 0, "", 0, true, false, true},
      {"offline switched off, stale", 0x16, true, 3, 0, 0, 0, "", 0, true, false, true},
      {"link-check mode", 0x09, false, 0, 0, 0, 0, "", 0, true, true, false},
      {"checker running", 0x01, false, 2, 0, 0, 1, "", 0, false, true, false},
      {"no handle", 0x01, false, 2, 0, 0, 0, "handle", 0, false, true, false},
      {"kind refused", 0x01, false, 2, 0, 0, 0, "kind", 0, false, true, false},
      {"first line refused", 0x01, false, 2, 0, 0, 0, "line1", 0, false, true, false},
      {"second line refused", 0x01, false, 2, 0, 0, 0, "line2", 0, false, true, false},
      {"run refused", 0x01, false, 2, 0, 0, 0, "run", 0, false, true, false},
  };
  const std::string id = std::to_string(window->instanceChannelId());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string failing = c.failing;
    FakeEngine& e = engine();
    e.answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, c.running);
    e.answerOnly("QELGetNewHandle", 2, failing == "handle" ? -1 : 41);
    e.answerOnly("QELSetInteger", qel::kJobKind, failing == "kind" ? -1 : 0);
    e.answerOnly("QELSetStringW", qel::kJobLine, failing == "line1" ? -1 : 0);
    e.answer("QELSetStringW", qel::kJobLine, failing == "line2" ? -1 : 0);
    e.answerOnly("QELRunJob", 41, failing == "run" ? -1 : 0);
    e.answerOnly("QELGetFlag", qel::kFlagsAutoLinkCheck, c.badToo);
    e.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
    boxes.reset();
    document->resultsStale = c.stale;
    setLinks(document, {u"https://example.com/a"}, c.bad, c.unchecked);
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    window->StatusTextStatusBarLabel->clear();
    StatusText::resetHoldForTesting();
    e.clearCalls();

    EXPECT_EQ(window->runLinkCheck(nullptr, c.flags), c.result);

    std::vector<std::string> job;
    for (const std::string& call : e.calls())
      for (const char* prefix :
           {"QELGetNewHandle(2)", "QELSetInteger(", "QELSetStringW", "QELRunJob", "QELFreeHandle"})
        if (call.rfind(prefix, 0) == 0) job.push_back(call);
    std::vector<std::string> expected;
    const bool reachesJob = c.result == 0 && c.running == 0;
    if (reachesJob) {
      expected.push_back("QELGetNewHandle(2)");
      if (failing != "handle") {
        expected.push_back("QELSetInteger(41, 5001, 7)");
        if (failing != "kind") {
          expected.push_back("QELSetStringW(41, 8002, \"" + id + "\")");
          if (failing != "line1") expected.push_back("QELSetStringW(41, 8002, \"32769\")");
        }
      }
    }
    // The engine's failure detail may be read between the calls; the job's calls keep their order.
    std::vector<std::string> order;
    for (const std::string& call : job)
      if (call.rfind("QELRunJob", 0) != 0 && call.rfind("QELFreeHandle", 0) != 0) order.push_back(call);
    EXPECT_EQ(order, expected);
    const bool ran = !e.callsOf("QELRunJob").empty();
    EXPECT_EQ(ran, reachesJob && (failing.empty() || failing == "run"));
    // A job the engine did not take is freed; a taken one is the engine's.
    const bool freed = !e.callsOf("QELFreeHandle(41").empty();
    EXPECT_EQ(freed, reachesJob && !failing.empty() && failing != "handle");
    EXPECT_EQ(status() == QStringLiteral("Checking links..."), c.started);
    EXPECT_EQ(window->ResultsPageControl->currentWidget() == window->LinksSheet, c.linksPage);
    EXPECT_EQ(document->resultsStale, c.staleAfter);
  }
}

// With the Links page in front the result counts are the link check's summary, good links counted.
TEST_F(LinksTest, TheResultCountsWithTheLinksPageInFrontCountTheGoodLinks) {
  setLinks(document, {u"https://example.com/a", u"https://example.com/b", u"https://example.com/c"}, 1, 1);
  (*document->linkList->counts)[kLinkCountFilled] = 1;
  (*document->linkList->counts)[kLinkCountGood] = 1;
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  window->showResultCounts();
  EXPECT_EQ(status(), QStringLiteral("1 bad link, 0 warning links, 1 good link, 1 link not checked, 3 total links."));
}

TEST_F(LinksTest, NoDocumentAndShuttingDown) {
  window->CloseALLFiles(0x2 | 0x8);
  engine().clearCalls();
  EXPECT_EQ(window->runLinkCheck(nullptr, 0x01), 0);
  EXPECT_TRUE(engine().callsOf("QELGetNewHandle").empty());
  app->engineState->shuttingDown = 1;
  EXPECT_EQ(window->runLinkCheck(nullptr, 0x01), -1);
  app->engineState->shuttingDown = 0;
}

TEST_F(LinksTest, CheckAndStopFollowTheCheckerAndTheDocumentsLinks) {
  struct Case {
    int running, links;
    bool check, stop;
  };
  document->resultHandle = 5;
  for (const Case& c : {Case{0, 3, true, false}, Case{1, 3, false, true}, Case{0, 0, false, false},
                        Case{1, 0, false, true}}) {
    engine().answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, c.running);
    engine().answerOnly("QELGetInteger4EZW", qel::kArrayId, 9);
    engine().answerOnly("QELGetInteger2EZ", qel::kArrayLength, c.links);
    window->updateLinkCheckCommands();
    EXPECT_EQ(window->linkCommands().LinksPlayBtn->isEnabled(), c.check);
    EXPECT_EQ(window->linkCommands().ResultsPopupCheckLinks->isEnabled(), c.check);
    EXPECT_EQ(window->linkCommands().LinksStopBtn->isEnabled(), c.stop);
    EXPECT_EQ(window->linkCommands().ResultsPopupStopCheckingLinks->isEnabled(), c.stop);
  }
  document->resultHandle = -1;
}

TEST_F(LinksTest, ProgressReachesTheStatusBarAndCompletionTheCommands) {
  document->resultHandle = 5;
  engine().answerOnly("QELGetInteger4EZW", qel::kArrayId, 9);
  engine().answerOnly("QELGetInteger2EZ", qel::kArrayLength, 2);
  engine().answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  window->updateLinkCheckCommands();
  EXPECT_TRUE(window->linkCommands().LinksStopBtn->isEnabled());
  RuntimeState::postCommand(app->engineState, u"-LinkCheckMessage 10", 0);
  processDeferredCommands();
  EXPECT_EQ(status(), QStringLiteral("Checking links... 10%"));
  // The checker's "101" comes after it went idle.
  engine().answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 0);
  StatusText::resetHoldForTesting();
  RuntimeState::postCommand(app->engineState, u"-LinkCheckMessage 101", 0);
  processDeferredCommands();
  EXPECT_EQ(status(), QStringLiteral("Checking links... completed."));
  EXPECT_TRUE(window->linkCommands().LinksPlayBtn->isEnabled());
  EXPECT_FALSE(window->linkCommands().LinksStopBtn->isEnabled());
  document->resultHandle = -1;
}

// The Links page in front tells the document's link summary in the status bar: when the page
// comes to the front and when the window shows the counts at the end of a validation.
TEST_F(LinksTest, TheLinksPageInFrontShowsTheLinkSummary) {
  setLinks(document, {u"https://example.com/a", u"https://example.com/b"}, 1, 1);
  const QString summary = QStringLiteral("1 bad link, 0 warning links, 0 good links, 1 link not checked, 2 total links.");
  window->setStatusBarText(u"old", 0);
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  EXPECT_EQ(status(), summary);
  window->setStatusBarText(u"old", 0);
  window->showResultCounts();
  EXPECT_EQ(status(), summary);
  // Links never read: nothing to tell, the status stays.
  document->linkList->counts.reset();
  window->setStatusBarText(u"old", 0);
  window->showResultCounts();
  EXPECT_EQ(status(), QStringLiteral("old"));
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
}

TEST_F(LinksTest, StopAsksTheCheckerAndMarksTheListedDocumentStale) {
  setLinks(document, {u"https://example.com/a"});
  fillRows({{u"a", u"https://example.com/a", u""}});
  document->resultsStale = false;
  engine().clearCalls();
  window->linkCommands().stopCheckingLinks();
  EXPECT_EQ(engine().callsOf("QELSetFlag2"), std::vector<std::string>{"QELSetFlag2(26000, 1, 1)"});
  EXPECT_EQ(status(), QStringLiteral("Stopping link check... please wait..."));
  EXPECT_TRUE(document->resultsStale);
  EXPECT_EQ(window->ResultsPageControl->currentWidget(), window->LinksSheet);
}

TEST_F(LinksTest, CheckLinksAfterTheRequeueMarkQueuesAgainAndClearsIt) {
  setLinks(document, {u"https://example.com/a", u"https://example.com/b"});
  for (uint32_t i = 0; i < 2; ++i) linkAt(document, i)->flags |= EditorLinkStore::kQueued;
  linkAt(document, 1)->flags |= EditorLinkStore::kFinal;
  engine().answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, 1);
  engine().answerOnly("QELGetFlag2", qel::kFlagsEngine, 1);
  engine().clearCalls();
  window->linkCommands().checkLinks();
  EXPECT_EQ(engine().callsOf("QELSetFlag2"), std::vector<std::string>{"QELSetFlag2(26000, 512, 0)"});
  EXPECT_FALSE(linkAt(document, 0)->flags & EditorLinkStore::kQueued);
  // Without the mark nothing is requeued.
  engine().answerOnly("QELGetFlag2", qel::kFlagsEngine, 0);
  linkAt(document, 0)->flags |= EditorLinkStore::kQueued;
  engine().clearCalls();
  window->linkCommands().checkLinks();
  EXPECT_TRUE(engine().callsOf("QELSetFlag2").empty());
  EXPECT_TRUE(linkAt(document, 0)->flags & EditorLinkStore::kQueued);
}

TEST_F(LinksTest, BatchWizardStartTable) {
  struct Case {
    int flags, running, handle, kind, run, result;
    const char* flagCall;
    int fourth;
  };
  const Case cases[] = {
      {0x31, 1, 41, 0, 0, 2, nullptr, -1},
      {0x31, 0, -1, 0, 0, -1, nullptr, -1},
      {0x31, 0, 41, -1, 0, -2, nullptr, -1},
      {0x31, 0, 41, 0, -1, -3, "QELSetFlag(41, 2000, 65536, 1)", 0},
      {0x31, 0, 41, 0, 0, 0, "QELSetFlag(41, 2000, 65536, 1)", 0},
      {0x01, 0, 41, 0, 0, 0, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags * 1000 + c.result);
    engine().answerOnly("QELGetInteger3EZ", qel::kEngCheckerBusy, c.running);
    engine().answerOnly("QELGetNewHandle", 2, c.handle);
    engine().answerOnly("QELSetInteger", qel::kJobKind, c.kind);
    engine().answerOnly("QELRunJob", 41, c.run);
    engine().clearCalls();
    EXPECT_EQ(window->linkCommands().startLinkCheckOnMainThread(c.flags), c.result);
    const std::vector<std::string> flagCalls = engine().callsOf("QELSetFlag(");
    EXPECT_EQ(flagCalls.empty(), c.flagCall == nullptr);
    if (c.flagCall && !flagCalls.empty()) EXPECT_EQ(flagCalls.front(), c.flagCall);
    const std::vector<std::string> runs = engine().callsOf("QELRunJob");
    ASSERT_EQ(runs.empty(), c.fourth < 0);
    if (!runs.empty())
      EXPECT_EQ(runs.front().substr(runs.front().rfind(", ") + 2), std::to_string(c.fourth) + ")");
  }
}

// ---- The list ----

TEST_F(LinksTest, SelectingARowDecodesItsAddressAndShowsItsComment) {
  setLinks(document, {u"https://example.com/a%20b?x=1&amp;y=2"});
  fillRows({{u"a%20b?x=1&amp;y=2", u"https://example.com/a%20b?x=1&amp;y=2", u"a note"}});
  selectRow(0);
  EXPECT_EQ(window->LinkLabel->text(), QStringLiteral("a%20b?x=1&amp;y=2"));
  EXPECT_EQ(window->AbsoluteLabel->text(), QStringLiteral("https://example.com/a b?x=1&y=2"));
  EXPECT_EQ(window->ResultsMessageEdit->editDocument()
                ? window->ResultsMessageEdit->editDocument()->lineText(0)
                : std::u16string(u"a note"),
            u"a note");
}

TEST_F(LinksTest, DoubleClickFindsTheLinkThenTheNextOne) {
  EditDocument* text = document->editDocument;
  text->setText(u"<a href=\"a.html\">x</a> <a href=\"b c\">y</a> a.html <img src=\"data:x y\"> b");
  setLinks(document, {u"file:///a.html", u"file:///b", u"data:x y"});
  fillRows({{u"a.html", u"file:///a.html", u""},
            {u"b c", u"file:///b%20c", u""},
            {u"data:x y", u"data:x y", u""}});
  EditView* view = window->primaryView;
  window->activeEditView_ = view;
  const std::u16string all = text->text();
  auto selection = [&] {
    int from = 0, to = 0;
    long anchor = view->SendScintilla(QsciScintilla::SCI_GETANCHOR);
    long caret = view->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
    from = text->offsetFromBytePos(std::min(anchor, caret));
    to = text->offsetFromBytePos(std::max(anchor, caret));
    return std::make_pair(from, to);
  };
  selectRow(0);
  window->linkCommands().findSelectedLink();
  const int first = int(all.find(u"a.html"));
  EXPECT_EQ(selection(), std::make_pair(first, first + 6));
  EXPECT_EQ(status(), QStringLiteral("Press F3 to find the next matching link (if any)."));
  window->linkCommands().findSelectedLink();
  const int second = int(all.find(u"a.html", first + 1));
  EXPECT_EQ(selection(), std::make_pair(second, second + 6));
  // Another row starts from the text's start; a link text is cut at its first space.
  selectRow(1);
  window->linkCommands().findSelectedLink();
  const int b = int(all.find(u"b"));
  EXPECT_EQ(selection(), std::make_pair(b, b + 1));
  EXPECT_EQ(view->lastSearchArguments().text, u"b");
  // A "data:" link is searched whole.
  selectRow(2);
  window->linkCommands().findSelectedLink();
  const int data = int(all.find(u"data:x y"));
  EXPECT_EQ(selection(), std::make_pair(data, data + 8));
  // Back to the first row: from the start again.
  selectRow(0);
  window->linkCommands().findSelectedLink();
  EXPECT_EQ(selection(), std::make_pair(first, first + 6));
}

TEST_F(LinksTest, SearchCoreDirectionsCaseAndCaret) {
  EditView* view = window->primaryView;
  document->editDocument->setText(u"Abc abc ABC");
  EXPECT_TRUE(view->searchFirst(u"abc", true, false, false));
  EXPECT_EQ(view->cursorOffset(), 7);
  EXPECT_FALSE(view->searchNext());
  // A miss leaves the search under way, so that it can go on in another document.
  EXPECT_EQ(view->searchState(), EditView::SearchState::InSearch);
  EXPECT_TRUE(view->searchFirst(u"abc", false, false, false));
  EXPECT_EQ(view->cursorOffset(), 3);
  EXPECT_TRUE(view->searchNext());
  EXPECT_TRUE(view->searchNext());
  EXPECT_EQ(view->cursorOffset(), 11);
  EXPECT_TRUE(view->searchFirst(u"abc", false, true, false));
  EXPECT_EQ(view->selectedText16(), u"ABC");
  EXPECT_TRUE(view->searchNext());
  EXPECT_EQ(view->selectedText16(), u"abc");
  EXPECT_FALSE(view->searchFirst(u"", true, false, true));
  EXPECT_FALSE(view->searchFirst(u"zzz", true, false, true));
}

TEST_F(LinksTest, ColumnChooserDefaultAllAndHiddenColumns) {
  EditorSettings* settings = appSettings();
  QTreeWidget* list = window->LinksListView;
  window->linkCommands().showAllColumns();
  for (int column = 0; column < 8; ++column) EXPECT_GT(list->columnWidth(column), 0) << column;
  window->linkCommands().showDefaultColumns();
  EXPECT_EQ(list->columnWidth(6), 0);
  for (int column : {0, 1, 2, 3, 4, 5, 7}) EXPECT_GT(list->columnWidth(column), 0) << column;
  // Hidden and shown again: its standard width.
  window->linkCommands().toggleColumn(4);  // Bytes
  EXPECT_EQ(list->columnWidth(5), 0);
  window->linkCommands().toggleColumn(4);
  EXPECT_EQ(list->columnWidth(5), scaleForDpi(60));
  // A column the fill hid (no comments) is unchecked when the chooser opens, and its bit cleared.
  list->setColumnWidth(7, 0);
  emit window->linkCommands().LinksColumns->aboutToShow();
  EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("LinksColumnsComment"))->isChecked());
  EXPECT_FALSE(settings->Flags4 & EditorSettings::kLinksCommentColumn);
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("LinksColumnsOrder"))->isChecked());
  window->linkCommands().showDefaultColumns();
}

// ---- The pop-up menu ----

// The lock of the Message Window refreshes the view toggle buttons whichever way it goes.
TEST_F(LinksTest, MessageWindowLockRefreshesTheViewToggles) {
  EditorSettings* settings = appSettings();
  ASSERT_NE(settings, nullptr);
  const uint32_t flags3 = settings->Flags3, flags40 = settings->Flags40;
  QAction* split = window->viewCommands().ViewSplitViewBtn;
  settings->Flags3 |= 0x20;  // the Message Window shown: nothing to show or ask
  for (bool splitOn : {true, false}) {
    if (splitOn)
      settings->Flags40 |= 0x8000;
    else
      settings->Flags40 &= ~0x8000u;
    window->resultsCommands().toggleMessageWindowLock();
    EXPECT_EQ(split->isChecked(), splitOn);
  }
  settings->Flags3 = flags3;
  settings->Flags40 = flags40;
  window->updateViewToggleChecks();
}

TEST_F(LinksTest, LinkItemsOnceAfterTwoOpeningsAndGoneOnTheMessagesPage) {
  setLinks(document, {u"https://example.com/a"});
  fillRows({{u"a", u"https://example.com/a", u""}});
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  selectRow(0);
  openPopup();
  const QStringList captions = openPopup();
  ASSERT_GE(captions.size(), 4);
  EXPECT_EQ(captions.mid(0, 4),
            QStringList({"Open Link in &Editor", "Open Link in &Browser", "Copy Li&nk to Clipboard", "-"}));
  EXPECT_EQ(captions.count(QStringLiteral("Open Link in &Editor")), 1);
  EXPECT_FALSE(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->isVisible());
  // The browser item opens the link in the integrated browser.
  QAction* openInBrowser = runtimeItem("ResultsPopupOpenLinkInBrowser");
  ASSERT_NE(openInBrowser, nullptr);
  EXPECT_TRUE(openInBrowser->isEnabled());
  EditorSettings* settings = appSettings();
  const uint32_t flags40 = settings->Flags40, flags2 = settings->Flags2V45;
  auto navigations = std::make_shared<std::vector<QString>>();
  BrowserPreview::setWebBrowserFactory([navigations](QWidget* parent) { return new RecordingBrowser(parent, navigations); });
  navigations->clear();
  openInBrowser->trigger();
  BrowserPreview::setWebBrowserFactory({});
  ASSERT_NE(window->browserPreview().webBrowser, nullptr);
  ASSERT_FALSE(navigations->empty());
  EXPECT_EQ(navigations->back(), QStringLiteral("https://example.com/a"));
  EXPECT_EQ(window->WBOpenCombo->currentText(), QStringLiteral("https://example.com/a"));
  // The browser panel hidden again for the tests after this one.
  settings->Flags40 = flags40;
  settings->Flags2V45 = flags2;
  window->browserPreview().updateWebBrowserPanel(0);
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  const QStringList messages = openPopup();
  EXPECT_FALSE(messages.contains(QStringLiteral("Open Link in &Editor")));
  EXPECT_NE(messages.first(), QStringLiteral("-"));
  EXPECT_TRUE(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->isVisible());
  EXPECT_EQ(runtimeItem("ResultsPopupOpenLinkInEditor"), nullptr);
}

TEST_F(LinksTest, BracketedNotesGetNoLinkItems) {
  struct Case {
    std::u16string absolute;
    bool items;
  };
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  for (const Case& c : {Case{u"[not checked]", false}, Case{u"", false}, Case{u"a[b]c", true}}) {
    setLinks(document, {c.absolute});
    fillRows({{u"x", c.absolute, u""}});
    selectRow(0);
    EXPECT_EQ(openPopup().contains(QStringLiteral("Open Link in &Editor")), c.items);
  }
}

TEST_F(LinksTest, MessageOptionsHintFollowsTheMessageId) {
  auto* list = window->ResultsListView;
  list->clear();
  EditorMessageRecord none, seven;
  seven.messageId = 7;
  for (EditorMessageRecord* record : {&none, &seven}) {
    auto* item = new QTreeWidgetItem(list);
    setItemMessage(item, record);
  }
  engine().answerOnly("QELGetIntegerEZ", qel::kIntMessageIdsLoaded, 1);
  list->setCurrentItem(list->topLevelItem(0));
  openPopup();
  EXPECT_EQ(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->statusTip(),
            QStringLiteral("This message does not have a message ID so some options are not available."));
  list->setCurrentItem(list->topLevelItem(1));
  openPopup();
  EXPECT_EQ(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->statusTip(),
            QStringLiteral("This message's ID is 7."));
  engine().answerOnly("QELGetIntegerEZ", qel::kIntMessageIdsLoaded, 0);
  openPopup();
  EXPECT_EQ(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->statusTip(),
            QStringLiteral(
                "There is a problem with the message ID configuration so some options are not available."));
  list->clear();
  openPopup();
  EXPECT_FALSE(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->isEnabled());
}

TEST_F(LinksTest, CopyLinkTable) {
  struct Case {
    std::vector<std::u16string> addresses;
    QString clipboard;
  };
  const Case cases[] = {
      {{u"https://example.com/a%20b+c?x=1&amp;y=2"}, QStringLiteral("https://example.com/a b+c?x=1&y=2")},
      {{u"https://example.com/%C3%A4", u"https://example.com/b"},
       QString::fromUtf8("https://example.com/\xC3\xA4\r\nhttps://example.com/b")},
  };
  for (const Case& c : cases) {
    setLinks(document, c.addresses);
    std::vector<Row> rows;
    for (const std::u16string& address : c.addresses) rows.push_back({u"x", address, u""});
    fillRows(rows);
    window->LinksListView->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->resultsCommands().copyLinkToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), c.clipboard);
  }
  window->LinksListView->clearSelection();
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  window->resultsCommands().copyLinkToClipboard();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
  EXPECT_EQ(status(), QStringLiteral("Couldn't copy any links."));
}

TEST_F(LinksTest, OpenLinkInEditorOpensTheFileItNames) {
  TempDir dir;
  const std::filesystem::path spaced = dir.path() / "a b.html";
  const std::filesystem::path plus = dir.path() / "a+b.html";
  std::ofstream(plus) << "plus";
  const std::u16string folder = dir.path().u16string();
  struct Case {
    std::u16string address;
    std::filesystem::path opened;
  };
  // "a+b" without a file "a b": the plus sign is kept; then with both files the plus becomes a space.
  std::vector<Case> cases = {{u"file://" + folder + u"/a%2Bb.html#top", plus}, {folder + u"/a+b.html", plus}};
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      std::ofstream(spaced) << "space";
      cases = {{folder + u"/a+b.html", spaced}, {folder + u"/a%20b.html#frag", spaced}};
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(QString::fromStdU16String(c.address).toStdString());
      window->CloseALLFiles(0x2 | 0x8);
      document = addDocument(u"x");
      window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
      setLinks(document, {c.address});
      fillRows({{u"x", c.address, u""}});
      selectRow(0);
      openPopup();
      QAction* open = runtimeItem("ResultsPopupOpenLinkInEditor");
      ASSERT_NE(open, nullptr);
      open->trigger();
      Document* opened = window->currentDocument();
      ASSERT_NE(opened, nullptr);
      EXPECT_EQ(opened->filePath.toU16String(), c.opened.u16string());
    }
  }
}

TEST_F(LinksTest, OpenLinkInEditorGivesCredentialsOnlyToTheDocumentsOrigin) {
  std::vector<std::u16string> url, user, password;
  std::vector<bool> credentials;
  setWebDocumentDownloader([&](WebRequest* options) {
    url.push_back(options->url.toU16String());
    credentials.push_back(options->flags & WebRequest::kHasCredentials);
    user.push_back(options->credentials ? options->credentials->userName.toU16String() : u"");
    password.push_back(options->credentials ? options->credentials->password.toU16String() : u"");
    return -1;
  });
  setLinks(document, {u"https://site.example/page#part", u"https://site.example.evil/page"});
  linkAt(document, 0)->flags |= EditorLinkStore::kSameSite;
  linkAt(document, 0)->userName = std::make_unique<StrStoreW>(u"me");
  linkAt(document, 0)->password = std::make_unique<StrStoreW>(u"secret");
  fillRows({{u"page#part", u"https://site.example/page#part", u""},
            {u"x", u"https://site.example.evil/page", u""}});
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  for (int row = 0; row < 2; ++row) {
    selectRow(row);
    openPopup();
    runtimeItem("ResultsPopupOpenLinkInEditor")->trigger();
  }
  EXPECT_EQ(url,
            (std::vector<std::u16string>{u"https://site.example/page", u"https://site.example.evil/page"}));
  EXPECT_EQ(credentials, (std::vector<bool>{true, false}));
  EXPECT_EQ(user, (std::vector<std::u16string>{u"me", u""}));
  EXPECT_EQ(password, (std::vector<std::u16string>{u"secret", u""}));
  EXPECT_EQ(status().indexOf(QStringLiteral("secret")), -1);
}

TEST_F(LinksTest, AListRefilledWhileTheMenuWasOpenLeavesTheLinkItemsHarmless) {
  int downloads = 0;
  setWebDocumentDownloader([&](WebRequest*) { return ++downloads, -1; });
  setLinks(document, {u"https://example.com/a"});
  fillRows({{u"a", u"https://example.com/a", u""}});
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  selectRow(0);
  openPopup();
  QAction* open = runtimeItem("ResultsPopupOpenLinkInEditor");
  QAction* copy = runtimeItem("ResultsPopupCopyLinkToClipboard");
  // The document's links are read again (the old records are freed) and the list refilled.
  setLinks(document, {u"https://example.com/other"});
  fillRows({{u"other", u"https://example.com/other", u""}});
  open->trigger();
  EXPECT_EQ(downloads, 0);
  // Copy Link works on the rows selected now.
  selectRow(0);
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.com/other"));
  // The document closed: nothing either.
  window->CloseALLFiles(0x2 | 0x8);
  open->trigger();
  EXPECT_EQ(downloads, 0);
}

// ---- Message Options ----

class MessageOptionsTest : public LinksTest {
 protected:
  void SetUp() override {
    LinksTest::SetUp();
    record = std::make_unique<EditorMessageRecord>();
    record->messageId = 12;
    record->text.setString(u"the message");
    record->canDisableByText = true;
    QTreeWidget* list = window->ResultsListView;
    list->clear();
    setItemMessage(new QTreeWidgetItem(list), record.get());
    list->setCurrentItem(list->topLevelItem(0));
    list->topLevelItem(0)->setSelected(true);
    engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 1);
    engine().answerOnly("QELGetInteger2EZ", qel::kMsgEnabled, 1);
    engine().answerOnly("QELGetInteger2EZ", qel::kMsgTypeOverride, 2);
    engine().answerOnly("QELGetInteger4EZW", qel::kMsgTextEnabled, 1);
  }
  void TearDown() override {
    window->ResultsListView->clear();
    LinksTest::TearDown();
  }
  QStringList openSubmenu() {
    emit window->resultsCommands().ResultsPopupMessageOptions->aboutToShow();
    QStringList captions;
    for (QAction* item : window->resultsCommands().ResultsPopupMessageOptions->actions())
      captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
    return captions;
  }
  QAction* flagItem(int index) {
    return window->resultsCommands().ResultsPopupMessageOptions->actions().at(index)->menu()->actions().at(0);
  }
  std::unique_ptr<EditorMessageRecord> record;
};

TEST_F(MessageOptionsTest, FlagItemsAndOneSeparatorOverReopenings) {
  record->secondFlagNumber = 30;
  QStringList captions;
  for (int i = 0; i < 3; ++i) captions = openSubmenu();
  EXPECT_EQ(captions.mid(0, 3),
            QStringList({"Disable Flag 30 (currently enabled)", "-", "Change &Message Type to"}));
  record->flagNumber = 5;
  engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 0);
  for (int i = 0; i < 3; ++i) captions = openSubmenu();
  EXPECT_EQ(captions.mid(0, 4),
            QStringList({"Enable Flag 5 (currently disabled)", "Enable Flag 30 (currently disabled)", "-",
                         "Change &Message Type to"}));
  record->flagNumber = 0;
  record->secondFlagNumber = 0;
  captions = openSubmenu();
  EXPECT_EQ(captions.first(), QStringLiteral("Change &Message Type to"));
  // The type override 2 checks Warning; an unknown override checks nothing.
  EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("ResultsPopupChangeToWarning"))->isChecked());
  engine().answerOnly("QELGetInteger2EZ", qel::kMsgTypeOverride, 9);
  openSubmenu();
  for (const char* name :
       {"ResultsPopupChangeToError", "ResultsPopupChangeToWarning", "ResultsPopupChangeToMessage",
        "ResultsPopupChangeToComment", "ResultsPopupChangeToDefault"})
    EXPECT_FALSE(window->findChild<QAction*>(QString::fromLatin1(name))->isChecked()) << name;
  // No message ID: the type and ID items are disabled.
  record->messageId = 0;
  openSubmenu();
  EXPECT_FALSE(window->findChild<QMenu*>(QStringLiteral("ResultsPopupChangeMessageTypeToSubmenu"))
                   ->menuAction()
                   ->isEnabled());
  EXPECT_FALSE(window->findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingID"))->isEnabled());
  EXPECT_TRUE(
      window->findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingExactMatch"))->isEnabled());
}

TEST_F(MessageOptionsTest, EnablingAFlagAsksThenOffersToRevalidate) {
  record->flagNumber = 5;
  engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 0);
  engine().answerText("QELGetString2W", qel::kListProgramFlagDescription, u"");
  struct Case {
    std::deque<int> answers;
    bool set, validated;
    size_t boxCount;
  };
  for (const Case& c : {Case{{mb::kIdNo}, false, false, 1}, Case{{mb::kIdYes, mb::kIdNo}, true, false, 2},
                        Case{{mb::kIdYes, mb::kIdYes, mb::kIdOk}, true, true, 2}}) {
    openSubmenu();
    boxes.reset(c.answers);
    engine().clearCalls();
    engine().answerOnly("QELSetFlag", qel::kFlagsProgramFlag, 0);
    window->MessagesPanel->setText(QStringLiteral("untouched"));
    flagItem(0)->trigger();
    // The revalidation shows the validation's progress in the hint panel.
    EXPECT_EQ(window->MessagesPanel->text() != QStringLiteral("untouched"), c.validated);
    ASSERT_GE(boxes.boxes.size(), c.boxCount);
    if (!c.validated) EXPECT_EQ(boxes.boxes.size(), c.boxCount);
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Enable Flag?");
    EXPECT_EQ(boxes.boxes[0].instruction, u"Enable flag 5?");
    EXPECT_NE(boxes.boxes[0].content.find(u"Flag description: (not available)"), std::u16string::npos);
    EXPECT_FALSE(boxes.boxes[0].footer.empty());
    EXPECT_EQ(engine().callsOf("QELSetFlag(").size(), c.set ? 1u : 0u);
    if (c.set) {
      EXPECT_EQ(
          engine().callsOf("QELSetFlag(").front().substr(engine().callsOf("QELSetFlag(").front().find(", ")),
          ", 1007, 5, 1)");
      EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Flag Enabled");
    }
  }
  // Already enabled: one box, nothing changed.
  engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 1);
  openSubmenu();
  engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, 1);
  boxes.reset({mb::kIdYes});
  engine().clearCalls();
  window->resultsCommands().enableMessageFlag(flagItem(0));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Flag Already Enabled");
  EXPECT_TRUE(engine().callsOf("QELSetFlag(").empty());
}

TEST_F(MessageOptionsTest, AFailedFlagQueryGivesADisabledItemAndChangesNothing) {
  record->flagNumber = 5;
  engine().answerOnly("QELGetFlag", qel::kFlagsProgramFlag, -1);
  boxes.reset({mb::kIdYes});
  openSubmenu();
  EXPECT_FALSE(window->resultsCommands().ResultsPopupMessageOptions->actions().at(0)->isEnabled());
  engine().clearCalls();
  boxes.reset({mb::kIdYes});
  window->resultsCommands().disableMessageFlag(flagItem(0));
  window->resultsCommands().enableMessageFlag(flagItem(0));
  EXPECT_TRUE(engine().callsOf("QELSetFlag(").empty());
  for (const ScriptedPresenter::Box& box : boxes.boxes)
    EXPECT_EQ(box.caption.find(u"Flag?"), std::u16string::npos);
}

TEST_F(MessageOptionsTest, DesignedItemsSetTheEngineFromTheMessageSelectedAtOpening) {
  openSubmenu();
  auto* byId = window->findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingID"));
  auto* byText = window->findChild<QAction*>(QStringLiteral("ResultsPopupDisableMessageUsingExactMatch"));
  EXPECT_FALSE(byId->isChecked());
  engine().clearCalls();
  byId->trigger();
  byText->trigger();
  window->findChild<QAction*>(QStringLiteral("ResultsPopupChangeToComment"))->trigger();
  EXPECT_EQ(engine().callsOf("QELSetInteger2").size(), 2u);
  EXPECT_NE(engine().callsOf("QELSetInteger2").at(0).find(", 13001, 12, 0)"), std::string::npos);
  EXPECT_NE(engine().callsOf("QELSetInteger2").at(1).find(", 13000, 12, 3)"), std::string::npos);
  ASSERT_EQ(engine().callsOf("QELSetInteger4W").size(), 1u);
  EXPECT_NE(engine().callsOf("QELSetInteger4W").at(0).find("\"the message\", 0)"), std::string::npos);
}

// ---- Opening the menus with the mouse ----

TEST_F(LinksTest, RightClickOnTheMessageListShowsThePopupMenu) {
  QTreeWidget* list = window->ResultsListView;
  window->show();
  list->show();
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                          list->viewport()->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(list->viewport(), &event);
  QApplication::processEvents();
  auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  const bool shown = popup == window->ResultsPopupMenu;
  QStringList captions;
  if (popup) {
    for (QAction* item : popup->actions())
      if (item->isVisible() && !item->isSeparator()) captions << item->text();
    popup->close();
  }
  EXPECT_TRUE(shown);
  EXPECT_TRUE(captions.contains(QStringLiteral("Copy Messages to Clipboard")));
  EXPECT_TRUE(captions.contains(QStringLiteral("Save Messages to File")));
  EXPECT_TRUE(captions.contains(QStringLiteral("&Links")));
  // The page tabs open the tabs' menu, whose Links submenu shows on the Links page only.
  emit window->ResultsTabsPopup->aboutToShow();
  EXPECT_FALSE(window->findChild<QMenu*>(QStringLiteral("ResultsTabPopupLinks"))->menuAction()->isVisible());
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  emit window->ResultsTabsPopup->aboutToShow();
  EXPECT_TRUE(window->findChild<QMenu*>(QStringLiteral("ResultsTabPopupLinks"))->menuAction()->isVisible());
}

}  // namespace
}  // namespace orvane::test
