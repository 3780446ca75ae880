// A page of some megabytes in the started main window under word wrap: the document views keep
// only the shown lines' layouts (never one for every line of the text), whichever way word wrap
// is switched; the shown long lines are wrapped at once, Ctrl+End wraps the way to the end, and
// typed text reaches the document at the caret. Edits at the end of a long text reach the views'
// change signals, the line-number bar, the bookmarks and the modified state without Scintilla's
// after-edit notices, whose handling in QScintilla counts every character before the change.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <string>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/edit/editcommands.h"
#include "editor/editingcommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

using Sci = QsciScintillaBase;

// About 3 MB: table rows, and every 500th row one long paragraph that word wrap must break.
std::string generatedPage() {
  std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Big</title></head><body>\n";
  std::string longText;
  for (int i = 0; i < 300; ++i) longText += "word" + std::to_string(i) + " ";
  for (int i = 0; i < 30000; ++i) {
    page += "<tr><td class=\"n\">Caf\xC3\xA9 " + std::to_string(i) + "</td><td><a href=\"x.html#" +
            std::to_string(i) + "\">link</a> text</td></tr>\n";
    if (i % 500 == 0) page += "<p>" + longText + "</p>\n";
  }
  page += "<p>" + longText + "</p></body></html>";
  return page;
}

class BigPageTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    appSettings()->Flags40 |= EditorSettings::kWordWrap;
    window->applyViewSettings(0);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }

  Document* openPage() {
    const auto path = dir.path() / "big.html";
    Document* document = openFileInNewTab(*window, path, generatedPage());
    QApplication::processEvents();
    return document;
  }

  static void expectShownLayoutsOnly(EditView* view) {
    EXPECT_EQ(view->SendScintilla(Sci::SCI_GETLAYOUTCACHE), long(Sci::SC_CACHE_PAGE)) << view->objectName().toStdString();
  }

  static void expectCaretLineShown(EditView* view) {
    const long caretLine = view->SendScintilla(Sci::SCI_LINEFROMPOSITION, view->SendScintilla(Sci::SCI_GETCURRENTPOS));
    const long display = view->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, caretLine);
    const long first = view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    const long shown = view->SendScintilla(Sci::SCI_LINESONSCREEN);
    EXPECT_GE(display, first);
    EXPECT_LT(display + view->SendScintilla(Sci::SCI_WRAPCOUNT, caretLine) - 1, first + shown);
  }

  TempDir dir;
};

TEST_F(BigPageTest, ViewsKeepOnlyTheShownLayoutsAndStillWrapAndType) {
  Document* document = openPage();
  ASSERT_NE(document, nullptr);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->editDocument(), document->editDocument);
  EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord);
  for (EditView* each : {window->primaryView, window->secondaryView}) expectShownLayoutsOnly(each);

  // The long paragraph on line 4 is shown: wrapped at once, before any idle-time slice.
  EditDocument* text = document->editDocument;
  const int lines = text->linesCount();
  ASSERT_GT(lines, 30000);
  ASSERT_EQ(text->lineText(3).substr(0, 9), u"<p>word0 ");
  EXPECT_GT(view->SendScintilla(Sci::SCI_WRAPCOUNT, 3), 1);

  // Word wrap off and on again from the Options menu: still only the shown lines' layouts.
  QAction* wrap = window->findChild<QAction*>(QStringLiteral("OptionsWordWrap"));
  ASSERT_NE(wrap, nullptr);
  wrap->trigger();
  EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapNone);
  expectShownLayoutsOnly(view);
  wrap->trigger();
  EXPECT_EQ(view->wrapMode(), QsciScintilla::WrapWord);
  expectShownLayoutsOnly(view);

  // Ctrl+End reaches the end with the lines on the way wrapped: the last line (the long paragraph)
  // is broken, and the display has more lines than the text.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  const int end = text->charsCount();
  EXPECT_EQ(view->cursorOffset(), end);
  EXPECT_GT(view->SendScintilla(Sci::SCI_WRAPCOUNT, lines - 1), 1);
  EXPECT_GT(view->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, lines - 1), lines - 1);

  // Typing at the end reaches the document and marks it modified; one undo takes it away.
  EXPECT_FALSE(text->modified());
  QTest::keyClicks(view, "abc");
  EXPECT_EQ(text->charsCount(), end + 3);
  EXPECT_EQ(text->lineText(lines - 1).substr(text->lineText(lines - 1).size() - 10), u"</html>abc");
  EXPECT_TRUE(text->modified());
  EXPECT_EQ(view->cursorOffset(), end + 3);
  expectShownLayoutsOnly(view);
  // A new line typed at the end is shown whole: the caret's line is one of the fully shown lines.
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClicks(view, "typed");
  QApplication::processEvents();
  expectCaretLineShown(view);
  // The window made lower (as when a panel or a tool bar below it grows): the caret's line stays
  // in sight.
  window->resize(window->width(), window->height() - 5 * int(view->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL)));
  QApplication::processEvents();
  expectCaretLineShown(view);
  window->CloseALLFiles(0x2 | 0x8);
}

// Records whether a view was handed an after-insert or after-delete notice.
struct AfterEditNotices {
  explicit AfterEditNotices(EditView* view) {
    QObject::connect(view, &QsciScintillaBase::SCN_MODIFIED, view,
                     [this](int, int type, const char*, int, int, int, int, int, int, int) {
                       if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) ++count;
                     });
  }
  int count = 0;
};

TEST_F(BigPageTest, EditsReachSignalsMarginBookmarksAndModifiedStateWithoutAfterEditNotices) {
  // 9999 lines: one more needs a fifth digit in the line-number bar.
  std::string page;
  for (int i = 1; i < 9999; ++i) page += "<p>line " + std::to_string(i) + "</p>\n";
  page += "<p>last</p>";
  Document* document = openFileInNewTab(*window, dir.path() / "lines.html", page);
  ASSERT_NE(document, nullptr);
  QApplication::processEvents();
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  EditDocument* text = document->editDocument;
  ASSERT_EQ(text->linesCount(), 9999);
  // The line-number bar, sized for this text.
  appSettings()->Flags40 |= EditorSettings::kLineNumbers;
  window->applyViewSettings(0);
  AfterEditNotices first(window->primaryView), second(window->secondaryView);
  QSignalSpy textChanged(view, &QsciScintilla::textChanged);
  QSignalSpy linesChanged(view, &QsciScintilla::linesChanged);
  const int narrow = view->marginWidth(0);
  ASSERT_GT(narrow, 0);

  // Bookmark 1 at the start of the last line; typing at the text's start moves it on.
  view->setFocus();
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Home);
  const int lastLine = view->cursorOffset();
  window->editCommands().toggleBookmark(1);
  ASSERT_EQ(numberedBookmarkOffset(text, 1), lastLine);
  QTest::keyClick(view, Qt::Key_Home, Qt::ControlModifier);
  QTest::keyClicks(view, "ab");
  EXPECT_EQ(numberedBookmarkOffset(text, 1), lastLine + 2);
  EXPECT_TRUE(text->modified());
  // Each key's signal is sent by the time the key is handled.
  EXPECT_EQ(textChanged.count(), 2);
  EXPECT_EQ(linesChanged.count(), 0);
  QTest::keyClick(view, Qt::Key_Backspace);
  EXPECT_EQ(numberedBookmarkOffset(text, 1), lastLine + 1);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(numberedBookmarkOffset(text, 1), lastLine);
  EXPECT_FALSE(text->modified());
  QTest::keyClick(view, Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(numberedBookmarkOffset(text, 1), lastLine + 2);
  EXPECT_TRUE(text->modified());

  // A new line at the end: the line count is announced and the line-number bar widens at once.
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Return);
  EXPECT_EQ(text->linesCount(), 10000);
  EXPECT_EQ(linesChanged.count(), 1);
  EXPECT_GT(view->marginWidth(0), narrow);
  // Deleting the text around the bookmark takes it away.
  view->setSelectionRange(lastLine + 2, lastLine + 5);
  QTest::keyClick(view, Qt::Key_Delete);
  EXPECT_EQ(numberedBookmarkOffset(text, 1), -1);

  // An edit made by code: the signals follow once the event loop runs.
  const int signalled = textChanged.count();
  text->insert(0, u"<p>a</p>\n<p>b</p>\n");
  EXPECT_TRUE(textChanged.wait());
  EXPECT_EQ(textChanged.count(), signalled + 1);
  EXPECT_EQ(linesChanged.count(), 2);

  EXPECT_EQ(first.count, 0);
  EXPECT_EQ(second.count, 0);
  appSettings()->Flags40 &= ~EditorSettings::kLineNumbers;
  window->applyViewSettings(0);
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
