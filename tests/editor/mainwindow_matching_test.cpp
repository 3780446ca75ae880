// The started main window's Find Matching Tag (Ctrl+M), end-tag completion while typing and from
// Insert Auto End Tag (Ctrl+.), and the Insert Time/Date submenu, driven with real key presses in a
// document view: highlights and caret in UTF-16 offsets past an emoji, the typing record's rules
// (a caret move, a paste, Backspace), auto-type with its undo step, Repeat Last's bookkeeping, the
// date items with a fixed clock and the engine's pictures, the read-only box and Customize.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <map>
#include <set>
#include <string>

#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/tips.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/inserters/insertercommands.h"
#include "editor/statusbar/statustext.h"
#include "editor/tags/tagcommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

constexpr uint32_t kAutoComplete = 0x10000000;  // Flags4
constexpr uint32_t kAutoType = 0x00000400;      // Flags3

class MatchingWindow : public MainWindow {
 public:
  std::vector<std::pair<std::u16string, int>> statusTexts;
  int setStatusBarText(const char16_t* text, int flags) override {
    if (text) statusTexts.emplace_back(text, flags);
    return MainWindow::setStatusBarText(text, flags);
  }
};

SYSTEMTIME clockAt(uint16_t second) {
  SYSTEMTIME t;
  t.wYear = 2026;
  t.wMonth = 12;
  t.wDay = 14;
  t.wHour = 6;
  t.wMinute = 30;
  t.wSecond = second;
  return t;
}

class MainWindowMatchingTest : public StartedWindowSuite<MatchingWindow> {
 protected:
  void SetUp() override {
    appSettings()->TipFlags = 0;
    destroyTipWindow();
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(waitForKeyboardIn(window));
    appSettings()->Flags4 |= kAutoComplete;
    appSettings()->Flags3 &= ~kAutoType;
    started->engine->answerOnly("QELGetInteger4EZW", 21003, 1);
    window->statusTexts.clear();
    StatusText::resetHoldForTesting();
    boxes.reset();
  }
  void TearDown() override { TagCommands::setLocalClockForTesting({}); }

  // A new document with text, its view focused and the caret at offset.
  EditView* open(const char16_t* text, int caret = 0) {
    NewFileTabRequest request;
    request.codePage = -1;
    request.text = text;
    EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
    EditView* view = window->primaryView;
    view->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), view);
    view->setCursorOffset(caret);
    return view;
  }
  static std::u16string text(EditView* view) { return view->editDocument()->text(); }
  void type(EditView* view, const char* keys) {
    QTest::keyClicks(view, QString::fromUtf8(keys));
    QApplication::processEvents();
  }
  void key(EditView* view, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(view, k, modifiers);
    QApplication::processEvents();
  }
  // The engine's answer to a picture key (null: no picture).
  void picture(int key, const char16_t* text) {
    started->engine->forgetAnswers("QELGetStringW", key);
    if (text)
      started->engine->answerText("QELGetStringW", key, text);
    else
      started->engine->answerNullText("QELGetStringW", key);
  }
  // The last status text of this family's commands (the idle pass shows texts of its own).
  std::u16string lastStatus() const {
    for (auto it = window->statusTexts.rbegin(); it != window->statusTexts.rend(); ++it)
      if (isOurs(it->first)) return it->first;
    return {};
  }
  int lastStatusFlags() const {
    for (auto it = window->statusTexts.rbegin(); it != window->statusTexts.rend(); ++it)
      if (isOurs(it->first)) return it->second;
    return -1;
  }
  static bool isOurs(const std::u16string& text) {
    for (const char16_t* start : {u"Found possible", u"Can't find", u"This tag", u"The caret", u"Unable to"})
      if (text.rfind(start, 0) == 0) return true;
    return false;
  }

  ScriptedPresenter boxes;
};

TEST_F(MainWindowMatchingTest, CtrlMHighlightsBothTagsAndMovesTheCaret) {
  // "<div>\n" is 6 units; the emoji takes two before the bracket.
  EditView* view = open(u"<div>\n  <p>\U0001F600 (a)</p>\n</div>\n", 0);
  key(view, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(lastStatus(), u"Found possible matching end tag - </div>");
  EXPECT_EQ(lastStatusFlags(), 4);
  // The start tag's name and the end tag's "/div", the caret on the found name.
  const std::vector<std::pair<int, int>> tags{{1, 4}, {23, 27}};
  EXPECT_EQ(view->highlightRanges(), tags);
  EXPECT_EQ(view->cursorOffset(), 24);

  // Brackets past the emoji: '(' at 14 and ')' at 16 in UTF-16 units.
  view->clearHighlight();
  window->statusTexts.clear();
  view->setCursorOffset(14);
  key(view, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(lastStatus(), u"Found possible matching character.");
  const std::vector<std::pair<int, int>> brackets{{14, 15}, {16, 17}};
  EXPECT_EQ(view->highlightRanges(), brackets);
  EXPECT_EQ(view->cursorOffset(), 16);

  // The start tag searched from its end tag, after the emoji line.
  view->clearHighlight();
  window->statusTexts.clear();
  view->setCursorOffset(19);  // inside "</p>"
  key(view, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(lastStatus(), u"Found possible matching start tag - <p>");
  EXPECT_EQ(view->cursorOffset(), 9);
}

TEST_F(MainWindowMatchingTest, CtrlMFailuresKeepTheCaretAndOutsideTheViewsNothingHappens) {
  EditView* view = open(u"\U0001F600 f(x\n", 4);
  key(view, Qt::Key_M, Qt::ControlModifier);
  EXPECT_EQ(lastStatus(), u"Can't find matching character for '(' - reached end of document.");
  EXPECT_EQ(lastStatusFlags(), 0x12);
  EXPECT_EQ(view->cursorOffset(), 4);  // on the bracket, which is highlighted
  const std::vector<std::pair<int, int>> one{{4, 5}};
  EXPECT_EQ(view->highlightRanges(), one);

  view->setText(QStringLiteral("x)"));
  view->clearHighlight();
  view->setCursorOffset(1);
  window->tagCommands().findMatchingTag();
  EXPECT_EQ(lastStatus(), u"Can't find matching character for ')'.");

  view->setText(QStringLiteral("text"));
  view->setCursorOffset(2);
  window->tagCommands().findMatchingTag();
  EXPECT_EQ(lastStatus(), u"Can't find tag (or character) to search for. Check cursor location.");

  // The focus elsewhere: the command does nothing at all.
  window->statusTexts.clear();
  QLineEdit other(window);
  other.show();
  other.setFocus();
  QApplication::processEvents();
  ASSERT_EQ(window->focusWidget(), &other);
  window->tagCommands().findMatchingTag();
  EXPECT_EQ(lastStatus(), u"");
}

TEST_F(MainWindowMatchingTest, TypingEndTagOpenerCompletesTheOpenElement) {
  EditView* view = open(u"");
  type(view, "<div>text</");
  EXPECT_EQ(text(view), u"<div>text</div>");
  EXPECT_EQ(view->cursorOffset(), 15);

  // A caret move between '<' and '/' ends the row.
  view->setText(QString());
  type(view, "<p>x<");
  key(view, Qt::Key_Left);
  key(view, Qt::Key_Right);
  type(view, "/");
  EXPECT_EQ(text(view), u"<p>x</");

  // Backspace takes the typed 'x' back out of the row.
  view->setText(QString());
  type(view, "<p>a<x");
  key(view, Qt::Key_Backspace);
  type(view, "/");
  EXPECT_EQ(text(view), u"<p>a</p>");

  // Pasted text never completes, nor does a '/' typed after a paste.
  view->setText(QString());
  type(view, "<p>a");
  QApplication::clipboard()->setText(QStringLiteral("</"));
  view->paste();
  EXPECT_EQ(text(view), u"<p>a</");
  view->setText(QString());
  type(view, "<p>a<");
  QApplication::clipboard()->setText(QStringLiteral("b"));
  view->paste();
  type(view, "/");
  EXPECT_EQ(text(view), u"<p>a<b/");

  // Nothing open: the typed "</" stays, with the failure text.
  view->setText(QStringLiteral("<p></p>"));
  view->setCursorOffset(7);
  type(view, "</");
  EXPECT_EQ(text(view), u"<p></p></");
  EXPECT_EQ(lastStatus(), u"Unable to auto-insert end tag. Can a valid end tag be here?");
  // The run from typing is never remembered for Repeat Last.
  EXPECT_NE(window->inserterCommands().repeatLastItem.data(), view);
}

// Going on to type the end tag that "</" completed types over it; the first other key ends that,
// and what it types follows the completed tag.
TEST_F(MainWindowMatchingTest, TypingTheCompletedEndTagInFullTypesOverIt) {
  const struct {
    const char* typed;
    const char16_t* expected;
  } rows[] = {
      {"<p>x</p>", u"<p>x</p>"},
      {"<p>x</p>y", u"<p>x</p>y"},
      {"<div>x</DIV>", u"<div>x</div>"},
      {"<p>x</pa", u"<p>x</p>a"},
      {"<p>x</p>>", u"<p>x</p>>"},
      {"<p>x</>", u"<p>x</p>>"},
      {"<ul><li>a</li></ul>", u"<ul><li>a</li></ul>"},
  };
  EditView* view = open(u"");
  for (const auto& row : rows) {
    view->setText(QString());
    type(view, row.typed);
    EXPECT_EQ(text(view), row.expected) << row.typed;
  }
  // A caret move ends the type-over.
  view->setText(QString());
  type(view, "<p>x</");
  key(view, Qt::Key_Left);
  key(view, Qt::Key_Right);
  type(view, "p");
  EXPECT_EQ(text(view), u"<p>x</p>p");
  // The menu command's end tag is not typed over.
  view->setText(QStringLiteral("<p>x"));
  view->setCursorOffset(4);
  key(view, Qt::Key_Period, Qt::ControlModifier);
  type(view, "</p>");
  EXPECT_EQ(text(view), u"<p>x</p></p>");
}

TEST_F(MainWindowMatchingTest, AutoCompleteOffLeavesTheOpenerToTheMenuCommand) {
  appSettings()->Flags4 &= ~kAutoComplete;
  EditView* view = open(u"");
  type(view, "<div>text</");
  EXPECT_EQ(text(view), u"<div>text</");
  key(view, Qt::Key_Period, Qt::ControlModifier);
  EXPECT_EQ(text(view), u"<div>text</div>");
}

TEST_F(MainWindowMatchingTest, AutoTypeAddsTheEndTagAsItsOwnUndoStep) {
  appSettings()->Flags3 |= kAutoType;
  EditView* view = open(u"");
  type(view, "<p>");
  EXPECT_EQ(text(view), u"<p></p>");
  EXPECT_EQ(view->cursorOffset(), 3);
  view->editDocument()->undo();
  EXPECT_EQ(text(view), u"<p>");

  const struct {
    const char* typed;
    const char16_t* expected;
  } rows[] = {
      {"<P class=\"a\">", u"<P class=\"a\"></P>"},
      {"<br>", u"<br>"},
      {"<my-el>", u"<my-el>"},
      {"<!-- x -->", u"<!-- x -->"},
  };
  for (const auto& row : rows) {
    view->setText(QString());
    type(view, row.typed);
    EXPECT_EQ(text(view), row.expected) << row.typed;
  }
  // A '>' typed after the text of a start tag closes it too.
  view->setText(QStringLiteral("<p>text"));
  view->setCursorOffset(7);
  type(view, ">");
  EXPECT_EQ(text(view), u"<p>text></p>");
  // A start tag whose '<' is on an earlier line gets nothing.
  view->setText(QStringLiteral("<p\n"));
  view->setCursorOffset(3);
  type(view, ">");
  EXPECT_EQ(text(view), u"<p\n>");
}

TEST_F(MainWindowMatchingTest, InsertAutoEndTagFromTheMenuAndItsRepeat) {
  EditView* view = open(u"<div><p>text", 12);
  window->inserterCommands().repeatLastItem = nullptr;
  key(view, Qt::Key_Period, Qt::ControlModifier);
  EXPECT_EQ(text(view), u"<div><p>text</p>");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), window->tagCommands().TagsInsertAutoEndTag);
  EXPECT_EQ(window->inserterCommands().repeatLastKind, 1);
  // Repeat Last runs the remembered item again: the next open element.
  qobject_cast<QAction*>(window->inserterCommands().repeatLastItem.data())->trigger();
  EXPECT_EQ(text(view), u"<div><p>text</p></div>");

  // Inside a tag, and with nothing open: texts, nothing inserted, nothing remembered.
  window->inserterCommands().repeatLastItem = nullptr;
  view->setText(QStringLiteral("<a href=\"x\""));
  view->setCursorOffset(11);
  window->tagCommands().TagsInsertAutoEndTag->trigger();
  EXPECT_EQ(lastStatus(), u"The caret cannot be in a tag when auto-inserting end tags.");
  EXPECT_EQ(text(view), u"<a href=\"x\"");
  view->setText(QStringLiteral("<p></p>"));
  view->setCursorOffset(7);
  window->tagCommands().TagsInsertAutoEndTag->trigger();
  EXPECT_EQ(lastStatus(), u"Unable to auto-insert end tag. Can a valid end tag be here?");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), nullptr);

  // With no edit view focused nothing happens and nothing is shown.
  window->statusTexts.clear();
  QLineEdit other(window);
  other.show();
  other.setFocus();
  QApplication::processEvents();
  window->tagCommands().TagsInsertAutoEndTag->trigger();
  EXPECT_EQ(lastStatus(), u"");
  EXPECT_EQ(other.text(), QString());
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), nullptr);
}

TEST_F(MainWindowMatchingTest, DateAndTimeItemsWithAFixedClock) {
  TagCommands::setLocalClockForTesting([] { return clockAt(9); });
  picture(7013, nullptr);
  picture(7014, nullptr);
  EditView* view = open(u"");
  key(view, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(text(view), u"Monday, December 14, 2026 6:30:09 AM");
  QAction* timeDate = window->findChild<QAction*>(QStringLiteral("TagsDateTimeTimeDate"));
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(),
            window->findChild<QAction*>(QStringLiteral("TagsDateTimeDateTime")));

  // The engine's pictures, fetched at each use; a refused one gives the error text.
  view->setText(QString());
  picture(7013, u"HH':'mm");
  picture(7014, u"'open");
  key(view, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(text(view), u"06:30 error getting date or in date format");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), timeDate);
  // Repeat Last inserts a fresh time.
  picture(7013, u"ss");
  view->setText(QString());
  timeDate->trigger();
  EXPECT_EQ(text(view), u"09 error getting date or in date format");

  // The captions show what each item would insert now; two openings, two different seconds.
  picture(7013, nullptr);
  picture(7014, nullptr);
  window->tagCommands().showTimeDateCaptions();
  std::map<std::string, QString> captions;
  for (QAction* item : window->tagCommands().TagsInsertTimeDateSubmenu->actions())
    if (!item->isSeparator()) captions[item->objectName().toStdString()] = item->text();
  EXPECT_EQ(captions["TagsDateTimeDate"], QStringLiteral("\"Monday, December 14, 2026\" \t(&Date Only)"));
  EXPECT_EQ(captions["TagsDateTimeTime"], QStringLiteral("\"6:30:09 AM\" \t(&Time Only)"));
  EXPECT_EQ(captions["TagsDateTimeDate2"], QStringLiteral("\"12/14/2026\" \t(Month/Day/Year)"));
  EXPECT_EQ(captions["TagsDateTimeDateTime3"], QStringLiteral("\"Monday, December 14, 2026 6:30:09 AM\""));
  EXPECT_EQ(captions["TagsDateTimeSetFormat"],
            QStringLiteral("Cu&stomize Time/Date Formats for Above Formats..."));
  TagCommands::setLocalClockForTesting([] { return clockAt(41); });
  emit window->tagCommands().TagsInsertTimeDateSubmenu->aboutToShow();
  EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("TagsDateTimeTime"))->text(),
            QStringLiteral("\"6:30:41 AM\" \t(&Time Only)"));

  // A read-only document gets the box and keeps its text; the item is still remembered.
  view->setText(QStringLiteral("x"));
  view->editDocument()->setReadOnly(true);
  window->inserterCommands().repeatLastItem = nullptr;
  QAction* date2 = window->findChild<QAction*>(QStringLiteral("TagsDateTimeDate2"));
  date2->trigger();
  view->editDocument()->setReadOnly(false);
  EXPECT_EQ(text(view), u"x");
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].content, u"Document is read only. Cannot insert text.");
  EXPECT_EQ(boxes.boxes[0].caption, u"Orvane: Read Only");
  EXPECT_EQ(window->inserterCommands().repeatLastItem.data(), date2);
}

TEST_F(MainWindowMatchingTest, CustomizeOpensTheEnginePageOnlyAfterStartUp) {
  started->engine->clearCalls();
  app->engineState->startupFinished = 0;
  window->tagCommands().TagsDateTimeSetFormat->trigger();
  EXPECT_TRUE(started->engine->callsOf("QELOpenZarerizuzOptions").empty());
  app->engineState->startupFinished = 1;
  window->tagCommands().TagsDateTimeSetFormat->trigger();  // the tip is off: the page opens at once
  const auto calls = started->engine->callsOf("QELOpenZarerizuzOptions");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].find(", 8)"), std::string::npos) << calls[0];
}

TEST_F(MainWindowMatchingTest, EveryItemAndShortcutOnce) {
  std::map<std::string, int> names;
  std::map<QString, std::string> shortcuts;
  std::map<QString, int> shortcutCounts;
  std::set<QAction*> seen;
  for (QAction* item : window->findChildren<QAction*>()) {
    if (!seen.insert(item).second) continue;
    if (!item->objectName().isEmpty()) ++names[item->objectName().toStdString()];
    for (const QKeySequence& sequence : item->shortcuts()) {
      ++shortcutCounts[sequence.toString()];
      shortcuts[sequence.toString()] = item->objectName().toStdString();
    }
  }
  for (const QKeySequence& sequence :
       {QKeySequence(Qt::CTRL | Qt::Key_M), QKeySequence(Qt::CTRL | Qt::Key_Period),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)})
    EXPECT_EQ(shortcutCounts[sequence.toString()], 1) << sequence.toString().toStdString();
  for (const char* name :
       {"SearchFindMatchingTag", "TagsInsertAutoEndTag", "TagsDateTimeDate", "TagsDateTimeTime",
        "TagsDateTimeDateTime", "TagsDateTimeTimeDate", "TagsDateTimeSetFormat", "TagsDateTimeDate2",
        "TagsDateTimeDate3", "TagsDateTimeDateTime2", "TagsDateTimeDateTime3"})
    EXPECT_EQ(names[name], 1) << name;
  EXPECT_EQ(shortcuts[QKeySequence(Qt::CTRL | Qt::Key_M).toString()], "SearchFindMatchingTag");
  EXPECT_EQ(shortcuts[QKeySequence(Qt::CTRL | Qt::Key_Period).toString()], "TagsInsertAutoEndTag");
  EXPECT_TRUE(
      window->tagCommands().SearchFindMatchingTag->toolTip().startsWith(QStringLiteral("Try to find")));
}

}  // namespace
}  // namespace orvane::test
