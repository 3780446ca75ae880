// Choosing and stepping messages on a started window with canned result views: wrapping in lists,
// errors-only steps, the Grouped tree's headings, page switches, validating instead of stepping,
// the empty-page box and the 750 ms guard against a click's second event.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>
#include <vector>

#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "document/document.h"
#include "document/editview.h"
#include "document/messagelines.h"
#include "document/messagelists.h"
#include "editor/statusbar/statustext.h"
#include "tests/editor/startedwindow.h"
#include "editor/results/resultscommands.h"

namespace {

using orvane::test::StartedWindow;

class SteppingWindow : public MainWindow {
 public:
  int validate(QObject*, Document*, int configuration, int flags, ValidationDone then) override {
    validated.push_back({configuration, flags});
    if (then) then(0);
    return 0;
  }
  std::vector<std::pair<int, int>> validated;
};

uint64_t now = 100000;

class SteppingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StatusText::setTickSourceForTesting([] { return now; });
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = u"<p>one</p>\n<p>two</p>\n<p>three</p>\n";
    ASSERT_EQ(window()->windowTabs().addNewFileTab(&request), 0);
    document = request.newDocument;
    document->resultHandle = 9;
    started.engine->answer("QELGetIntegerEZ", qel::kResMessages, 3);
    for (int type : {1, 3, 2, 1, 4}) {
      auto record = std::make_unique<EditorMessageRecord>();
      record->type = type;
      records.push_back(std::move(record));
    }
  }
  void TearDown() override {
    for (QTreeWidget* view : {window()->ResultsListView, window()->ResultsErrorsListView, window()->ResultsTreeViewNew})
      view->clear();
    document->currentMessage = nullptr;
    document->resultHandle = -1;
    StatusText::setTickSourceForTesting({});
  }
  SteppingWindow* window() { return started.window; }
  // Rows of the list for the records (by index).
  void fillList(QTreeWidget* list, std::vector<int> which) {
    const QSignalBlocker quiet(list);
    list->clear();
    for (int i : which) setItemMessage(new QTreeWidgetItem(list, QStringList{"t", "1", "m"}), records[size_t(i)].get());
    // The view shows the document already, so a change of page does not refill it.
    setResultViewTag(list, document);
    document->layoutLineCount = document->editDocument->linesCount();
  }
  int selectedIndex(QTreeWidget* list) {
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
  }
  EditorMessageRecord* selectedMessage(QTreeWidget* view) {
    const auto selected = view->selectedItems();
    return selected.isEmpty() ? nullptr : messageOfItem(selected.first());
  }

  StartedWindow<SteppingWindow> started;
  orvane::test::RecordingPresenter boxes;
  Document* document = nullptr;
  std::vector<std::unique_ptr<EditorMessageRecord>> records;
};

TEST_F(SteppingTest, NextAndPreviousWrapInALists) {
  QTreeWidget* list = window()->ResultsListView;
  fillList(list, {0, 1, 2});
  window()->ResultsPageControl->setCurrentWidget(window()->MessagesSheet);
  window()->resultsCommands().showNextMessage();
  EXPECT_EQ(selectedIndex(list), 0);
  EXPECT_EQ(document->currentMessage, records[0].get());  // the selection moved to the message
  window()->resultsCommands().showNextMessage();
  window()->resultsCommands().showNextMessage();
  EXPECT_EQ(selectedIndex(list), 2);
  window()->resultsCommands().showNextMessage();
  EXPECT_EQ(selectedIndex(list), 0);
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(selectedIndex(list), 2);
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(selectedIndex(list), 1);
  // The mouse's back button steps down, the forward button up, with the focus in the results.
  window()->show();
  list->setFocus();
  QApplication::processEvents();
  if (window()->focusWidget() != list) return;
  EXPECT_TRUE(window()->idlePass().onBackOrForwardButton(Qt::BackButton, false));
  EXPECT_EQ(selectedIndex(list), 2);
  EXPECT_TRUE(window()->idlePass().onBackOrForwardButton(Qt::ForwardButton, false));
  EXPECT_EQ(selectedIndex(list), 1);
}

TEST_F(SteppingTest, ErrorsOnlyPastTheLastErrorSelectsNothing) {
  QTreeWidget* list = window()->ResultsListView;
  fillList(list, {1, 0, 1, 4});  // comment, error, comment, message
  window()->ResultsPageControl->setCurrentWidget(window()->MessagesSheet);
  window()->stepMessage(nullptr, 0x03);
  EXPECT_EQ(selectedIndex(list), 1);
  window()->stepMessage(nullptr, 0x03);
  EXPECT_EQ(selectedIndex(list), 1);  // no further error or warning: nothing selected, no wrap
}

TEST_F(SteppingTest, GroupedTreeSkipsHeadingsAndWrapsToTheFirstMessage) {
  QTreeWidget* tree = window()->ResultsTreeViewNew;
  {
    const QSignalBlocker quiet(tree);
    for (int group = 0; group < 2; ++group) {
      auto* heading = new QTreeWidgetItem(tree, QStringList{QStringLiteral("group %1").arg(group)});
      for (int i : {group * 2, group * 2 + 1}) setItemMessage(new QTreeWidgetItem(heading, QStringList{"m"}), records[size_t(i)].get());
    }
    tree->expandAll();
    setResultViewTag(tree, document);
    document->layoutLineCount = document->editDocument->linesCount();
  }
  window()->ResultsPageControl->setTabVisible(window()->ResultsPageControl->indexOf(window()->GroupedSheet), true);
  window()->ResultsPageControl->setCurrentWidget(window()->GroupedSheet);
  window()->stepMessage(nullptr, 1);
  EXPECT_EQ(selectedMessage(tree), records[0].get());
  window()->stepMessage(nullptr, 1);
  window()->stepMessage(nullptr, 1);  // past the second heading
  EXPECT_EQ(selectedMessage(tree), records[2].get());
  window()->stepMessage(nullptr, 1);
  EXPECT_EQ(selectedMessage(tree), records[3].get());
  window()->stepMessage(nullptr, 1);  // the last message: back to the first under the first heading
  EXPECT_EQ(selectedMessage(tree), records[0].get());
  // Previous from the first message: the last node.
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(selectedMessage(tree), records[3].get());
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(selectedMessage(tree), records[2].get());
  window()->resultsCommands().showPreviousMessage();  // above it a heading: the message before that
  EXPECT_EQ(selectedMessage(tree), records[1].get());
}

TEST_F(SteppingTest, OtherPagesStepOnMainAndEmptyPagesSayNoMessages) {
  fillList(window()->ResultsListView, {0, 2});
  window()->ResultsPageControl->setCurrentWidget(window()->LinksSheet);
  window()->resultsCommands().showNextMessage();

  EXPECT_EQ(window()->ResultsPageControl->currentWidget(), window()->MessagesSheet);
  EXPECT_EQ(selectedIndex(window()->ResultsListView), 0);

  window()->ResultsPageControl->setCurrentWidget(window()->ErrorsSheet);
  window()->resultsCommands().showNextMessage();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: No Messages");
  EXPECT_EQ(boxes.boxes[0].content, u"There are no messages available.");
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(boxes.boxes.size(), 2u);
}

TEST_F(SteppingTest, AnUnvalidatedDocumentIsValidatedInstead) {
  started.engine->answer("QELGetIntegerEZ", qel::kResMessages, -1);
  document->resultHandle = -1;
  fillList(window()->ResultsListView, {0});
  window()->resultsCommands().showNextMessage();
  window()->stepMessage(nullptr, 0x41);
  window()->resultsCommands().showPreviousMessage();
  EXPECT_EQ(window()->validated, (std::vector<std::pair<int, int>>{{-1, 1}, {-1, 0x41}, {-1, 1}}));
  EXPECT_EQ(selectedIndex(window()->ResultsListView), -1);
  // Before start-up has finished the commands do nothing.
  started.app->engineState->startupFinished = 0;
  window()->resultsCommands().showNextMessage();
  EXPECT_EQ(window()->validated.size(), 3u);
  started.app->engineState->startupFinished = 1;
}

TEST_F(SteppingTest, AClickAndItsSelectionEventMoveOnceAndAgainAfter750ms) {
  QTreeWidget* list = window()->ResultsListView;
  fillList(list, {0, 2});
  list->setCurrentItem(list->topLevelItem(1));  // the selection event moves to the message
  EXPECT_EQ(document->currentMessage, records[2].get());
  document->currentMessage = nullptr;
  window()->jumpToMessageFromView(list, 1);  // the same click's second event
  EXPECT_EQ(document->currentMessage, nullptr);
  now += 749;
  window()->jumpToMessageFromView(list, 1);
  EXPECT_EQ(document->currentMessage, nullptr);
  now += 1;
  window()->jumpToMessageFromView(list, 1);  // 750 ms later: moves again
  EXPECT_EQ(document->currentMessage, records[2].get());
  // Another message moves at once.
  window()->jumpToSelectedMessage(records[0].get(), 0);
  EXPECT_EQ(document->currentMessage, records[0].get());
  // 0x10 with the Grouped tree and no message there: nothing moves.
  document->currentMessage = nullptr;
  now += 1000;
  window()->jumpToSelectedMessage(nullptr, 0x11);
  EXPECT_EQ(document->currentMessage, nullptr);
}

}  // namespace
