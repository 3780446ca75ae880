// The started main window's find and replace commands with a scripted find dialog and scripted
// boxes: Find, Next and Previous from their keys, the queue's "-SearchNext", continuing into the
// next document, Find in All Open Documents, Replace and Replace in All Open Documents with their
// messages and summary, clearing the histories, Go to Line/Char and the lit focus line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "document/editviewsetup.h"
#include "editor/documenttabbar.h"
#include "editor/findreplacedialog.h"
#include "editor/gotolinedialog.h"
#include "editor/markerstore.h"
#include "editor/results/resultswindowside.h"
#include "editor/search/searchcommands.h"
#include "editor/statusbar/statustext.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

class ScriptedFindDialog : public FindDialogUi {
 public:
  struct Asked {
    QString caption;
    Mode mode;
    std::u16string proposed;
    std::vector<std::u16string> searches;
  };
  std::vector<Asked> asked;
  std::deque<FindDialogChoice> choices;  // none left: Cancel
  FindDialogChoice ask(QWidget*, const QString& caption, Mode mode, const std::u16string& proposed,
                       const SearchOptions& options) override {
    asked.push_back({caption, mode, proposed, options.Searches});
    if (choices.empty()) return {};
    FindDialogChoice c = choices.front();
    choices.pop_front();
    return c;
  }
};

class ScriptedGoToLine : public GoToLineAsker {
 public:
  QString label;
  bool ok = true;
  std::u16string line, character;
  int asked = 0;
  bool ask(QWidget*, const QString& l, std::u16string* lineText, std::u16string* charText) override {
    ++asked;
    label = l;
    *lineText = line;
    *charText = character;
    return ok;
  }
};

FindDialogChoice findChoice(const char16_t* text, uint8_t options = 0, uint8_t start = 1) {
  FindDialogChoice c;
  c.action = FindDialogChoice::Find;
  c.search = text;
  c.options = options;
  c.start = start;
  return c;
}

FindDialogChoice replaceChoice(const char16_t* text, const char16_t* with, FindDialogChoice::Action action) {
  FindDialogChoice c;
  c.action = action;
  c.search = text;
  c.replace = with;
  c.options = search_options::kCaseSensitive;
  c.start = 1;
  return c;
}

class MainWindowSearchTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    StatusText::resetHoldForTesting();
    StatusText::setTickSourceForTesting([] {
      static uint64_t tick = 0;
      return tick += 100000;
    });
    app->engineState->commandQueue.clear();
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    auto dialog = std::make_unique<ScriptedFindDialog>();
    finder = dialog.get();
    window->searchCommands().findDialogUi = std::move(dialog);
    auto go = std::make_unique<ScriptedGoToLine>();
    goTo = go.get();
    window->searchCommands().goToLineDialog = std::move(go);
    window->searchDlgOptions() = SearchOptions();
    window->searchCommands().findAllStartDocument = nullptr;
    window->searchCommands().findAllMatchCount = 0;
    appEditorOptions()->Flags40 &= ~EditorOptionsRecord::kSearchContinuesInNextDocument;
    appSettings()->Flags3 |= EditorSettings::kSearchContinueMessage;
    appSettings()->Flags4 |= EditorSettings::kSearchExcludesBrowserSource;
    boxes.reset();
  }
  void TearDown() override { StatusText::setTickSourceForTesting({}); }

  Document* openText(const std::u16string& text, const char16_t* name = nullptr) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    request.flags = 0x40;
    if (name) {
      request.hasDocumentName = true;
      request.documentName = name;
    }
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    if (name && request.newDocument) {
      request.newDocument->filePath.setString(name);
      request.newDocument->hasFilePath = true;
    }
    return request.newDocument;
  }
  EditView* view() { return window->primaryView; }
  void focusEditor() {
    view()->setFocus();
    QApplication::processEvents();
  }
  void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    focusEditor();
    QTest::keyClick(view(), Qt::Key(key), modifiers);
    QApplication::processEvents();
  }
  std::pair<int, int> selection() {
    EditDocument* d = view()->editDocument();
    return {d->offsetFromBytePos(view()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART)),
            d->offsetFromBytePos(view()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND))};
  }
  QString status() const { return window->StatusTextStatusBarLabel->text(); }
  // Runs idle passes until the queue is empty.
  void drainQueue() {
    for (int i = 0; i < 20 && app->engineState->commandQueue.inarray > 0; ++i) window->idlePass().run();
    QApplication::processEvents();
  }
  void select(Document* document) {
    window->windowTabs().selectTab(window->primaryTabs, document, 0);
    focusEditor();
  }

  ScriptedPresenter boxes{mb::kIdOk};
  ScriptedFindDialog* finder = nullptr;
  ScriptedGoToLine* goTo = nullptr;
};

TEST_F(MainWindowSearchTest, FindNextPreviousFromTheKeysAndTheQueue) {
  openText(u"one two one two one");
  focusEditor();
  // F3 before any search opens the Find dialog (cancelled here).
  press(Qt::Key_F3);
  ASSERT_EQ(finder->asked.size(), 1u);
  EXPECT_EQ(finder->asked[0].caption, QStringLiteral("Find Text"));

  finder->choices.push_back(findChoice(u"one"));
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(finder->asked.size(), 2u);
  EXPECT_EQ(selection(), std::make_pair(0, 3));
  EXPECT_EQ(window->searchDlgOptions().Searches, std::vector<std::u16string>{u"one"});
  press(Qt::Key_F3);
  EXPECT_EQ(selection(), std::make_pair(8, 11));
  press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_EQ(status(), QStringLiteral("Reversing direction; now going backwards."));
  EXPECT_EQ(selection(), std::make_pair(0, 3));
  // The queue's continuation always searches forward.
  RuntimeState::postCommand(app->engineState, u"-SearchNext", 0);
  drainQueue();
  EXPECT_EQ(status(), QStringLiteral("Reversing direction; now going forwards."));
  EXPECT_EQ(selection(), std::make_pair(8, 11));
  press(Qt::Key_F3);
  EXPECT_EQ(selection(), std::make_pair(16, 19));
  // Off the end with continuing off: nothing visible.
  boxes.reset();
  press(Qt::Key_F3);
  EXPECT_EQ(selection(), std::make_pair(16, 19));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(app->engineState->commandQueue.inarray, 0u);
  // The second view continues the first's search.
  EXPECT_EQ(window->secondaryView->lastSearchArguments().text, u"one");
  EXPECT_EQ(window->secondaryView->searchState(), EditView::SearchState::InSearch);
}

// Each key of these commands belongs to one item of the window, and each item is in one place.
TEST_F(MainWindowSearchTest, EachKeyAndItemOnce) {
  const std::pair<QKeySequence, const char*> keys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_F), "SearchFind"},
      {QKeySequence(Qt::Key_F3), "SearchFindAgain"},
      {QKeySequence(Qt::SHIFT | Qt::Key_F3), "SearchFindPrevious"},
      {QKeySequence(Qt::CTRL | Qt::Key_H), "SearchReplace"},
      {QKeySequence(Qt::CTRL | Qt::Key_R), "SpTBXItem11"},
      {QKeySequence(Qt::CTRL | Qt::Key_G), "EditGoToLine"},
  };
  for (const auto& [key, name] : keys) {
    QStringList owners;
    for (QAction* item : window->findChildren<QAction*>())
      if (item->shortcutContext() != Qt::WidgetShortcut && item->shortcuts().contains(key))
        owners << item->objectName();
    EXPECT_EQ(owners, QStringList{QString::fromLatin1(name)}) << key.toString().toStdString();
  }
  for (const char* name : {"SearchFind", "SearchFindAllOpen", "SearchFindAgain", "SearchFindPrevious", "SearchReplace",
                           "SearchReplaceAllOpen", "SearchSearchContinues", "ClearFindReplaceHistory", "EditGoToLine"})
    EXPECT_EQ(window->findChildren<QAction*>(QString::fromLatin1(name)).size(), 1) << name;
  QMenu* search = window->idlePass().SearchMenu;
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(search->actions().count(window->searchCommands().SearchFindAllOpen), 1);
  EXPECT_TRUE(window->SearchPanelMain->isHidden());
  // The Options submenu shows the continue setting.
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kSearchContinuesInNextDocument;
  window->searchCommands().updateSearchMenuChecks();
  EXPECT_TRUE(window->searchCommands().SearchSearchContinues->isChecked());
  window->searchCommands().toggleSearchContinuesToNextDocument();
  EXPECT_FALSE(appEditorOptions()->Flags40 & EditorOptionsRecord::kSearchContinuesInNextDocument);
  EXPECT_FALSE(window->searchCommands().SearchSearchContinues->isChecked());
}

// The not-found box takes the keyboard; once it is closed the keyboard is the text's again, even
// when the box left no widget with the focus (as a window manager may after two boxes in a row).
TEST_F(MainWindowSearchTest, AfterTheNotFoundBoxTheKeyboardGoesBackToTheText) {
  class FocusTakingBox : public MessageBoxPresenter {
   public:
    FocusTakingBox() { setMessageBoxPresenter(this); }
    ~FocusTakingBox() override { setMessageBoxPresenter(nullptr); }
    int present(QWidget*, const char16_t*, const char16_t* caption, unsigned, const char16_t*,
                MessageBoxRequest*) override {
      captions.emplace_back(caption ? caption : u"");
      if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
      return mb::kIdOk;
    }
    std::vector<std::u16string> captions;
  } box;
  openText(u"abc");
  focusEditor();
  finder->choices.push_back(findChoice(u"zzz"));
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_EQ(box.captions, std::vector<std::u16string>{u"Orvane: Not Found"});
  EXPECT_EQ(QApplication::focusWidget(), view());
  // Typed letters reach the text without a click into it.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
  EXPECT_EQ(view()->editDocument()->text(), u"xabc");
}

TEST_F(MainWindowSearchTest, NotFoundShowsTheTextAsTyped) {
  openText(u"abc");
  focusEditor();
  finder->choices.push_back(findChoice(u"x\\ny"));
  window->searchCommands().find(window->searchCommands().SearchFind);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Not Found");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Search string not found.");
  // The backslash is doubled for the box, so it shows "\n" as typed.
  EXPECT_EQ(boxes.boxes[0].content, u"Search string 'x\\\\ny' not found");
  // A bad pattern: PCRE2's message in a box, counted as cancelled (no not-found box).
  boxes.reset();
  finder->choices.push_back(findChoice(u"a(", search_options::kRegexp));
  window->searchCommands().find(window->searchCommands().SearchFind);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].content.find(u"missing closing parenthesis"), std::u16string::npos);
}

// A page whose second line makes the pattern backtrack without end and whose last line matches:
// Find, Next, Replace All and Find in All say the search stopped and where, never "not found".
TEST_F(MainWindowSearchTest, ASearchThatStopsAtItsLimitSaysWhere) {
  const std::u16string hostile = u"<p>" + std::u16string(60, u'a') + u"!</p>\n";
  Document* page = openText(u"<p>ab</p>\n" + hostile + u"<p>ab</p>\n", u"hostile.html");
  focusEditor();
  const uint8_t regexp = search_options::kRegexp | search_options::kCaseSensitive;
  const std::u16string stopped =
      u"The search for '(a+)+(?=b)' stopped at its limit at line 2, column 4; the rest of the document was not "
      u"searched.";
  // Find finds the first line; Next stops on the second.
  finder->choices.push_back(findChoice(u"(a+)+(?=b)", regexp));
  window->searchCommands().find(window->searchCommands().SearchFind);
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(selection(), std::make_pair(3, 4));
  press(Qt::Key_F3);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Search Stopped");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Search stopped at its limit.");
  EXPECT_EQ(boxes.boxes[0].content, stopped);
  EXPECT_EQ(status(), QString::fromStdU16String(stopped));

  // Replace All: the first line's match is replaced, and the message says where it stopped.
  boxes.reset();
  FindDialogChoice all = replaceChoice(u"(a+)+(?=b)", u"A", FindDialogChoice::ReplaceAll);
  all.options = regexp;
  finder->choices.push_back(all);
  window->searchCommands().replace(window->searchCommands().SearchReplace);
  const std::u16string replaced = u"1 replacement made. The search stopped at its limit at line 2, column 4; the "
                                  u"rest of the document was not searched.";
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Replace Results");
  EXPECT_EQ(boxes.boxes[0].content, replaced);
  EXPECT_EQ(status(), QString::fromStdU16String(replaced));
  EXPECT_EQ(page->editDocument->text(), u"<p>Ab</p>\n" + hostile + u"<p>ab</p>\n");
  // Nothing left before the stop: the stop box, not the not-found box.
  boxes.reset();
  finder->choices.push_back(all);
  window->searchCommands().replace(window->searchCommands().SearchReplace);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Search Stopped");

  // Find in All Open Documents: the stop is named in the final box.
  MainWindow::setTipPresenterForTesting([](const char16_t*, uint32_t*, uint32_t) { return true; });
  const bool explained = window->searchCommands().findAllExplained;
  Document* other = openText(u"<p>nothing</p>\n", u"other.html");
  select(other);
  boxes.reset();
  finder->choices.push_back(findChoice(u"(a+)+(?=b)", regexp, 1));
  window->searchCommands().find(window->searchCommands().SearchFindAllOpen);
  for (int i = 0; i < 6 && boxes.boxes.empty(); ++i) {
    drainQueue();
    if (boxes.boxes.empty() && app->engineState->commandQueue.inarray == 0) press(Qt::Key_F3);
  }
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Find in All");
  EXPECT_EQ(boxes.boxes[0].instruction,
            u"Find in all open documents is complete, but the search stopped at its limit in \"hostile.html\" at "
            u"line 2, column 4; the rest of that document was not searched.");
  EXPECT_EQ(window->searchCommands().findAllStartDocument, nullptr);
  window->searchCommands().findAllExplained = explained;
  MainWindow::setTipPresenterForTesting({});
}

// A page long enough that a pattern search with no match near its start reads the whole text in the
// background; `tail` ends it.
std::u16string longPage(const std::u16string& tail = {}) {
  const std::u16string line = u"<p class=\"note\">Lorem ipsum dolor sit amet, 123 consectetur.</p>\n";
  std::u16string text;
  text.reserve(line.size() * 60000 + tail.size());
  for (int i = 0; i < 60000; ++i) text += line;
  return text + tail;
}

// Runs the event loop until the view's search in the background has ended; false if it never does.
bool untilSearchEnds(EditView* view) {
  return QTest::qWaitFor([view] { return !view->searchPending(); }, kWindowEventWaitMs);
}

// A pattern Find with no match on a long page goes on in the background: the call returns at once,
// the window's events are handled while the pass runs, the status bar says it searches, and the
// not-found box follows. F3 then answers at once from what the pass learnt.
TEST_F(MainWindowSearchTest, ALongPatternSearchRunsInTheBackgroundAndTheWindowAnswers) {
  openText(longPage());
  focusEditor();
  view()->setSelectionRange(0, 0);
  finder->choices.push_back(findChoice(u"zq\\d+x", search_options::kRegexp, 0));
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(view()->searchPending());
  EXPECT_EQ(status(), QStringLiteral("Searching..."));
  EXPECT_TRUE(boxes.boxes.empty());
  // Events posted now are handled while the pass runs: a timer, and a key drawn in another view.
  bool timerFired = false;
  bool pendingWhenFired = false;
  QTimer::singleShot(0, window, [&] {
    timerFired = true;
    pendingWhenFired = view()->searchPending();
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return timerFired; }, kWindowEventWaitMs));
  EXPECT_TRUE(pendingWhenFired);
  QMenu* search = window->idlePass().SearchMenu;
  ASSERT_NE(search, nullptr);
  if (view()->searchPending()) {
    search->popup(QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return search->isVisible(); }, kWindowEventWaitMs));
    search->hide();
  }
  // F3 meanwhile lets the same search go on: one answer, the Find's.
  press(Qt::Key_F3);
  ASSERT_TRUE(untilSearchEnds(view()));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Not Found");
  EXPECT_NE(boxes.boxes[0].content.find(u"' not found"), std::u16string::npos);
  EXPECT_TRUE(status().startsWith(QStringLiteral("Search string 'zq"))) << status().toStdString();
  EXPECT_EQ(view()->searchStoppedAt(), -1);
  // Find Next reads what the pass found: it answers at once (a miss of Next shows nothing).
  boxes.reset();
  press(Qt::Key_F3);
  EXPECT_FALSE(view()->searchPending());
  EXPECT_TRUE(boxes.boxes.empty());
}

// A match far along is selected when the pass ends; a match near the caret is answered at once, as
// before; a repeated F3 while the pass runs lets it go on and answers once.
TEST_F(MainWindowSearchTest, ABackgroundSearchSelectsAMatchFarAlong) {
  const std::u16string page = longPage(u"<p>zq42x</p>\n");
  const int at = int(page.size()) - 10;
  openText(page);
  focusEditor();
  finder->choices.push_back(findChoice(u"zq\\d+x", search_options::kRegexp));
  press(Qt::Key_F, Qt::ControlModifier);
  ASSERT_TRUE(view()->searchPending());
  press(Qt::Key_F3);
  EXPECT_TRUE(view()->searchPending());
  ASSERT_TRUE(untilSearchEnds(view()));
  EXPECT_TRUE(boxes.boxes.empty());
  EXPECT_EQ(selection(), std::make_pair(at, at + 5));
  EXPECT_NE(status(), QStringLiteral("Searching..."));
  // Backward from the end: answered from the kept pass at once.
  press(Qt::Key_F3, Qt::ShiftModifier);
  EXPECT_FALSE(view()->searchPending());
  EXPECT_TRUE(boxes.boxes.empty());
  // A match near the start is found at once, without the background.
  view()->setSelectionRange(0, 0);
  finder->choices.push_back(findChoice(u"c\\w+s=", search_options::kRegexp, 0));
  press(Qt::Key_F, Qt::ControlModifier);
  EXPECT_FALSE(view()->searchPending());
  EXPECT_EQ(selection(), std::make_pair(3, 9));
}

// While the pass runs, typing, another tab, a new search or closing the document drops its answer:
// nothing selected, no box, the status bar no longer says it searches.
TEST_F(MainWindowSearchTest, ABackgroundSearchsAnswerIsDroppedWhenTheTextOrSearchChanges) {
  const std::u16string page = longPage(u"<p>zq42x</p>\n");
  struct Case {
    const char* what;
    std::function<void(Document* other)> meanwhile;
  };
  const Case cases[] = {
      {"typing",
       [this](Document*) {
         view()->setCursorOffset(0);
         QTest::keyClick(view(), Qt::Key_A);
         QApplication::processEvents();
       }},
      {"another tab", [this](Document* other) { select(other); }},
      {"a new search",
       [this](Document*) {
         finder->choices.push_back(findChoice(u"ipsum", 0, 1));
         press(Qt::Key_F, Qt::ControlModifier);
       }},
      {"closing the document", [](Document*) { window->CloseALLFiles(0x2 | 0x8); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window->CloseALLFiles(0x2 | 0x8);
    Document* other = openText(u"<p>other</p>\n");
    Document* page1 = openText(page);
    select(page1);
    boxes.reset();
    finder->choices.push_back(findChoice(u"zq\\d+x", search_options::kRegexp));
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(view()->searchPending());
    c.meanwhile(other);
    ASSERT_TRUE(untilSearchEnds(view()));
    QApplication::processEvents();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_NE(status(), QStringLiteral("Searching..."));
    if (view()->editDocument() && view()->editDocument()->charsCount() > 1000) {
      const auto [from, to] = selection();
      EXPECT_LT(to, int(page.size()) - 100) << from;
    }
  }
  window->CloseALLFiles(0x2 | 0x8);
}

TEST_F(MainWindowSearchTest, ContinuingIntoTheNextDocumentAndTheWrapQuestion) {
  Document* a = openText(u"x a");
  Document* b = openText(u"b");
  Document* c = openText(u"a");
  select(a);
  finder->choices.push_back(findChoice(u"a"));
  window->searchCommands().find(window->searchCommands().SearchFind);
  EXPECT_EQ(selection(), std::make_pair(2, 3));
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kSearchContinuesInNextDocument;
  press(Qt::Key_F3);
  EXPECT_EQ(window->currentDocument(), b);
  drainQueue();  // nothing in b: on to c
  drainQueue();
  EXPECT_EQ(window->currentDocument(), c);
  EXPECT_EQ(selection(), std::make_pair(0, 1));
  // Past the last document: the wrap question; No stays.
  boxes.reset({mb::kIdNo});
  press(Qt::Key_F3);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Continue Searching?");
  EXPECT_EQ(boxes.boxes[0].instruction, u"Go to first document and continue searching?");
  EXPECT_EQ(window->currentDocument(), c);
  // Yes goes to the first document and goes on there.
  boxes.reset({mb::kIdYes});
  press(Qt::Key_F3);
  EXPECT_EQ(window->currentDocument(), a);
  drainQueue();
  EXPECT_EQ(selection(), std::make_pair(2, 3));
  // One document asks nothing.
  window->CloseALLFiles(0x2 | 0x8);
  openText(u"a");
  focusEditor();
  window->searchDlgOptions().Start = 1;
  finder->choices.push_back(findChoice(u"a"));
  window->searchCommands().find(window->searchCommands().SearchFind);
  boxes.reset();
  press(Qt::Key_F3);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowSearchTest, FindInAllOpenDocuments) {
  int tips = 0;
  MainWindow::setTipPresenterForTesting([&tips](const char16_t* text, uint32_t*, uint32_t bit) {
    EXPECT_EQ(bit, 2u);
    EXPECT_NE(std::u16string_view(text).find(u"'Find in All Open Documents'"), std::u16string_view::npos);
    ++tips;
    return true;
  });
  Document* d1 = openText(u"nothing");
  openText(u"here it is");
  Document* d3 = openText(u"none");
  select(d3);
  QAction* all = window->searchCommands().SearchFindAllOpen;
  ASSERT_NE(all, nullptr);
  struct Case {
    const char16_t* text;
    const char16_t* instruction;
    int matches;
  } cases[] = {{u"it", u"Find in all open documents is complete (the last document was searched).", 1},
               {u"zzz", u"Search string not found in any document.", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(c.text).toStdString());
    select(d3);
    boxes.reset();
    finder->choices.push_back(findChoice(c.text, 0, 1));
    window->searchCommands().find(all);
    EXPECT_EQ(finder->asked.back().caption, QStringLiteral("Find in All Open Documents"));
    EXPECT_EQ(window->searchDlgOptions().Start, 1);
    EXPECT_EQ(window->searchCommands().findAllStartDocument, d3);
    for (int i = 0; i < 6 && boxes.boxes.empty(); ++i) {
      drainQueue();
      if (boxes.boxes.empty() && app->engineState->commandQueue.inarray == 0) press(Qt::Key_F3);
    }
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Find in All");
    EXPECT_EQ(boxes.boxes[0].instruction, c.instruction);
    EXPECT_EQ(window->currentDocument(), d3);
    EXPECT_EQ(window->searchCommands().findAllStartDocument, nullptr);
    EXPECT_EQ(window->searchCommands().findAllMatchCount, 0);
  }
  // The explanation once per run; never with its tip bit clear.
  EXPECT_EQ(tips, 1);
  window->searchCommands().findAllExplained = false;
  appSettings()->TipFlags2 &= ~2u;
  window->searchCommands().find(all);  // the dialog is cancelled: the search over all documents ends
  EXPECT_EQ(tips, 1);
  EXPECT_EQ(window->searchCommands().findAllStartDocument, nullptr);
  appSettings()->TipFlags2 |= 2u;
  (void)d1;
  MainWindow::setTipPresenterForTesting({});
}

TEST_F(MainWindowSearchTest, ReplaceCountsCancelAndReadOnly) {
  Document* d = openText(u"a b a a");
  focusEditor();
  struct Case {
    FindDialogChoice choice;
    const char* status;
    bool box;
  } cases[] = {
      {replaceChoice(u"a", u"x", FindDialogChoice::ReplaceAll), "3 replacements made.", true},
      {replaceChoice(u"b", u"y", FindDialogChoice::Replace), "1 replacement made.", true},
      {replaceChoice(u"q", u"y", FindDialogChoice::ReplaceAll), "", true},  // not found
      {FindDialogChoice{}, "Replace canceled.", false},
  };
  for (const Case& c : cases) {
    boxes.reset();
    finder->choices.push_back(c.choice);
    window->searchCommands().replace(window->searchCommands().SearchReplace);
    EXPECT_EQ(finder->asked.back().caption, QStringLiteral("Replace Text"));
    if (*c.status) {
      EXPECT_EQ(status(), QString::fromLatin1(c.status));
    }
    EXPECT_EQ(boxes.boxes.size(), c.box ? 1u : 0u) << c.status;
  }
  EXPECT_EQ(d->editDocument->text(), u"x y x x");
  // A read-only second view gives way to the active document view.
  window->secondaryView->setEditDocument(d->editDocument);
  window->secondaryView->setViewReadOnly(true);
  window->secondaryView->setFocus();
  window->activeEditView_ = window->primaryView;
  finder->choices.push_back(replaceChoice(u"x", u"z", FindDialogChoice::ReplaceAll));
  window->searchCommands().replace(nullptr);
  EXPECT_EQ(d->editDocument->text(), u"z y z z");
  // Both read-only: refused.
  d->editDocument->setReadOnly(true);
  window->secondaryView->setFocus();
  const size_t asked = finder->asked.size();
  window->searchCommands().replace(nullptr);
  EXPECT_EQ(finder->asked.size(), asked);
  EXPECT_EQ(status(), QStringLiteral("Cannot do this with a read-only document or view."));
  d->editDocument->setReadOnly(false);
  window->secondaryView->setViewReadOnly(false);
  window->secondaryView->setEditDocument(nullptr);
}

TEST_F(MainWindowSearchTest, ReplaceInAllOpenDocuments) {
  // Continue messages on: 2 + 1 with both boxes; the summary.
  Document* d1 = openText(u"a a", u"one.html");
  Document* d2 = openText(u"a", u"two.html");
  select(d2);
  finder->choices.push_back(replaceChoice(u"a", u"b", FindDialogChoice::ReplaceAll));
  boxes.reset({mb::kIdYes});
  window->searchCommands().replaceInAllDocuments(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Continue to Next Document");
  EXPECT_EQ(boxes.boxes[0].content, u"2 replacements made in \"one.html\".\r\n\r\nContinue to next document?");
  EXPECT_EQ(boxes.boxes[0].verification, u"Show these continue/result messages");
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Last Document Replace Results");
  EXPECT_EQ(boxes.boxes[1].content, u"1 replacement made in \"two.html\".");
  EXPECT_EQ(boxes.boxes[2].instruction, u"The replace results are...");
  const std::u16string summary =
      u"2 open documents\r\n2 visited documents\r\n2 documents with replacements\r\n"
      u"0 documents with no replacements\r\n3 total replacements";
  EXPECT_EQ(boxes.boxes[2].content, summary);
  EXPECT_EQ(window->searchCommands().lastReplaceAllResults.toU16String(), summary);
  EXPECT_EQ(window->currentDocument(), d2);
  EXPECT_EQ(d1->editDocument->text(), u"b b");
  EXPECT_EQ(d2->editDocument->text(), u"b");
  // Each document undoes in one step.
  d1->editDocument->undo();
  EXPECT_EQ(d1->editDocument->text(), u"a a");
  d2->editDocument->undo();
  EXPECT_EQ(d2->editDocument->text(), u"a");

  // Three documents, No after the first; then the check box switches the boxes off.
  Document* d3 = openText(u"a", u"three.html");
  finder->choices.push_back(replaceChoice(u"a", u"b", FindDialogChoice::ReplaceAll));
  boxes.reset({mb::kIdNo, mb::kIdOk});
  window->searchCommands().replaceInAllDocuments(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].content,
            u"3 open documents\r\n1 visited document\r\n1 document with replacements\r\n"
            u"2 documents with no replacements\r\n2 total replacements");
  EXPECT_EQ(d2->editDocument->text(), u"a");
  EXPECT_EQ(d3->editDocument->text(), u"a");
  finder->choices.push_back(replaceChoice(u"b", u"a", FindDialogChoice::ReplaceAll));
  boxes.reset({mb::kIdYes});
  boxes.untick = true;
  window->searchCommands().replaceInAllDocuments(nullptr);
  EXPECT_EQ(boxes.boxes.size(), 2u);  // the first continue box, then only the summary
  EXPECT_FALSE(appSettings()->Flags3 & EditorSettings::kSearchContinueMessage);

  // The browser's source and a read-only document are passed over; the summary and the return stay.
  window->CloseALLFiles(0x2 | 0x8);
  Document* s1 = openText(u"a", u"first.html");
  Document* source = openText(u"a", u"source.html");
  source->flags |= Document::kBrowserSource;  // its tab reads "WB Source"
  Document* locked = openText(u"a", u"locked.html");
  locked->editDocument->setReadOnly(true);
  select(s1);
  finder->choices.push_back(replaceChoice(u"a", u"b", FindDialogChoice::ReplaceAll));
  boxes.reset();
  window->searchCommands().replaceInAllDocuments(nullptr);
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back().content,
            u"3 open documents\r\n1 visited document\r\n1 document with replacements\r\n"
            u"2 documents with no replacements\r\n1 total replacement");
  EXPECT_EQ(source->editDocument->text(), u"a");
  EXPECT_EQ(locked->editDocument->text(), u"a");
  EXPECT_EQ(window->currentDocument(), s1);
  locked->editDocument->setReadOnly(false);

  // No documents: five zero lines.
  window->CloseALLFiles(0x2 | 0x8);
  boxes.reset();
  window->searchCommands().replaceInAllDocuments(nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content,
            u"0 open documents\r\n0 visited documents\r\n0 documents with replacements\r\n"
            u"0 documents with no replacements\r\n0 total replacements");
  appSettings()->Flags3 |= EditorSettings::kSearchContinueMessage;
}

TEST_F(MainWindowSearchTest, ClearingTheHistories) {
  struct Case {
    int find, replace;
    const char* status;
  } cases[] = {{mb::kIdYes, mb::kIdNo, "Cleared find history."},
               {mb::kIdNo, mb::kIdYes, "Cleared replace history."},
               {mb::kIdYes, mb::kIdYes, "Cleared replace history."},
               {mb::kIdNo, mb::kIdNo, "Nothing cleared."}};
  for (bool loaded : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.status) + (loaded ? " loaded" : " not loaded"));
      // The stored lists hold one entry each.
      SearchOptions& o = window->searchDlgOptions();
      window->idleTasks->historiesLoaded = true;
      o.Searches = {u"stored find"};
      o.Replaces = {u"stored replace"};
      window->idleTasks->saveSearchHistory(3);
      window->idleTasks->historiesLoaded = loaded;
      boxes.reset({c.find, c.replace});
      window->searchCommands().clearFindReplaceHistory();
      ASSERT_EQ(boxes.boxes.size(), 2u);
      EXPECT_EQ(boxes.boxes[0].instruction, u"Clear the find history strings?");
      EXPECT_EQ(boxes.boxes[1].instruction, u"Clear the replace history strings?");
      EXPECT_EQ(status(), QString::fromLatin1(c.status));
      EXPECT_EQ(o.Searches.empty(), c.find == mb::kIdYes);
      EXPECT_EQ(o.Replaces.empty(), c.replace == mb::kIdYes);
      // What the store holds now.
      o.Searches = {u"memory"};
      o.Replaces = {u"memory"};
      window->idleTasks->loadSearchHistories();
      EXPECT_EQ(o.Searches.empty(), loaded && c.find == mb::kIdYes);
      EXPECT_EQ(o.Replaces.empty(), loaded && c.replace == mb::kIdYes);
    }
  }
}

TEST_F(MainWindowSearchTest, GoToLineAndCharacter) {
  // 100 lines of 7 characters, but line 5 holds 10 and line 7 an emoji between two letters.
  std::u16string text;
  for (int i = 1; i <= 100; ++i) {
    if (i == 5) text += u"0123456789";
    else if (i == 7) text += u"a\U0001F600b";
    else text += u"abcdefg";
    if (i < 100) text += u"\n";
  }
  Document* d = openText(text);
  EditDocument* doc = d->editDocument;
  int line5 = 0;
  doc->getLine(4, &line5, nullptr);
  ASSERT_EQ(line5, 32);
  int line7 = 0;
  doc->getLine(6, &line7, nullptr);
  struct Case {
    const char16_t* line;
    const char16_t* character;
    int caretBefore;
    int caretAfter;
    const char16_t* box;  // instruction, empty: none
  } cases[] = {
      {u"5", u"3", 0, line5 + 2, u""},
      {u"5", u"", 0, line5, u""},
      {u"5", u"50", 0, line5 + 10, u""},
      {u"", u"3", 9, 8 + 2, u""},  // the caret's line (line 2)
      {u"0", u"", 9, 9, u"The line number entered is invalid."},
      {u"200", u"3", 9, 8 + 2, u"The line number entered is invalid."},
      {u"x", u"", 9, 9, u"The line number entered is invalid."},
      {u"5", u"0", 0, line5, u"The character position is invalid."},
      {u"", u"", 9, 9, u""},
      {u"7", u"2", 0, line7 + 1, u""},
      {u"7", u"4", 0, line7 + 3, u""},  // the emoji's two units count as two positions
      {u"7", u"9", 0, line7 + 4, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString::fromStdU16String(std::u16string(c.line) + u"/" + c.character).toStdString());
    view()->cancelSelection();
    view()->setCursorOffset(c.caretBefore);
    focusEditor();
    goTo->line = c.line;
    goTo->character = c.character;
    boxes.reset();
    window->searchCommands().goToLine();
    EXPECT_EQ(goTo->label, QStringLiteral("Go to &line (1-100):"));
    EXPECT_EQ(view()->cursorOffset(), c.caretAfter);
    if (*c.box) {
      ASSERT_EQ(boxes.boxes.size(), 1u);
      EXPECT_EQ(boxes.boxes[0].instruction, c.box);
    } else {
      EXPECT_TRUE(boxes.boxes.empty());
    }
  }
  // Cancel: nothing moves.
  goTo->ok = false;
  goTo->line = u"5";
  view()->setCursorOffset(3);
  window->searchCommands().goToLine();
  EXPECT_EQ(view()->cursorOffset(), 3);
  goTo->ok = true;
  // One line; the empty document asks nothing.
  doc->setText(u"only");
  goTo->line = u"1";
  window->searchCommands().goToLine();
  EXPECT_EQ(goTo->label, QStringLiteral("Go to &line (1-1):"));
  doc->setText(u"");
  const int asked = goTo->asked;
  boxes.reset();
  window->searchCommands().goToLine();
  EXPECT_EQ(goTo->asked, asked);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Document Empty");
  EXPECT_EQ(boxes.boxes[0].content, u"This document is empty. Can't go to a line.");
  // Ctrl+G opens the dialog.
  doc->setText(u"a\nb");
  press(Qt::Key_G, Qt::ControlModifier);
  EXPECT_EQ(goTo->asked, asked + 1);
}

TEST_F(MainWindowSearchTest, PositionMarkersLightTheTargetLineForAMoment) {
  auto* store = dynamic_cast<TimedEditorMarkerStore*>(app->engineState->editorMarkers);
  ASSERT_NE(store, nullptr);
  Document* d = openText(u"a\nb\nc\nd");
  Document* other = openText(u"x");
  select(d);
  appSettings()->Flags4 |= 0x400000;
  auto paint = [&](int line) {
    LineAttributes a;
    window->resultsWindowSide().documentLineAttributes(view(), line, a);
    return a;
  };
  ASSERT_TRUE(editGoToOffset(view(), 4, 1));  // line 2
  ASSERT_EQ(store->count(), 1u);
  LineAttributes lit = paint(2);
  EXPECT_TRUE(lit.handled);
  EXPECT_EQ(lit.background, QColor(0, 128, 0));
  EXPECT_EQ(lit.text, QColor(Qt::white));
  EXPECT_FALSE(paint(1).handled);
  EditorPositionMarker* marker = store->markers().front().get();
  ASSERT_NE(marker->timer, nullptr);
  EXPECT_EQ(marker->timer->interval(), 500);
  EXPECT_TRUE(marker->timer->isSingleShot());
  // A second jump to the same offset leaves one marker whose time starts again.
  editGoToOffset(view(), 4, 1);
  ASSERT_EQ(store->count(), 1u);
  EXPECT_FALSE(store->markers().front()->finished);
  paint(2);
  // The tick: the line is painted plainly again and the marker goes.
  store->onMarkerTimer(store->markers().front().get());
  EXPECT_FALSE(paint(2).handled);
  EXPECT_EQ(store->count(), 0u);
  // The setting off: no marker from a jump, one from addEditorPositionMarker.
  appSettings()->Flags4 &= ~0x400000u;
  editGoToOffset(view(), 0, 1);
  EXPECT_EQ(store->count(), 0u);
  addEditorPositionMarker(view(), 0, 0x0000FF);
  ASSERT_EQ(store->count(), 1u);
  EXPECT_EQ(paint(0).background, QColor(255, 0, 0));
  // The view switched to another document drops the view's markers.
  select(other);
  EXPECT_EQ(store->count(), 0u);
  // Reloading a document drops its markers.
  select(d);
  addEditorPositionMarker(view(), 2, 0x8000);
  window->removeEditorMarkers(d->editDocument);
  EXPECT_EQ(store->count(), 0u);
  // A real timer runs out and the line goes back to normal.
  appSettings()->Flags4 |= 0x400000;
  appEditorOptions()->EditorFocusTime = 20;
  editGoToOffset(view(), 6, 1);
  EXPECT_TRUE(paint(3).handled);
  EXPECT_TRUE(QTest::qWaitFor([&] { return store->count() == 0; }, 60000));
  EXPECT_FALSE(paint(3).handled);
  appEditorOptions()->EditorFocusTime = 500;
}

// Closing the window while a pass runs in the background neither waits for the pass nor touches
// what the window freed.
TEST(MainWindowBackgroundSearch, ClosingTheWindowWhileAPassRuns) {
  ScriptedPresenter boxes{mb::kIdOk};
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->show();
  ASSERT_TRUE(waitForKeyboardIn(window));
  auto dialog = std::make_unique<ScriptedFindDialog>();
  dialog->choices.push_back(findChoice(u"zq\\d+x", search_options::kRegexp));
  window->searchCommands().findDialogUi = std::move(dialog);
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = longPage();
  request.flags = 0x40;
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  window->primaryView->setFocus();
  QApplication::processEvents();
  window->searchCommands().find(window->searchCommands().SearchFind);
  ASSERT_TRUE(window->primaryView->searchPending());
  window->close();
  QApplication::processEvents();
}

}  // namespace
}  // namespace orvane::test
