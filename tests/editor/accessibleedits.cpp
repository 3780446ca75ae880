// Edits in the started main window reach assistive technology while it listens: the document views
// take Scintilla's after-edit notices again (from which QScintilla sends the text-insert and
// text-remove events), with the change signals once per edit; when it stops listening, the views
// leave those notices out again. A screen reader is stood in for by the views' test hook: Qt has no
// public way to make accessibility active, and without it Qt drops the events before any handler.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <string>

#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

using Sci = QsciScintillaBase;

// Records whether a view was handed an after-insert or after-delete notice.
struct AfterEditNotices {
  // The view outlives the recorder (the window is shared by the suite's tests): the recorder's
  // connection goes with it.
  explicit AfterEditNotices(EditView* view)
      : connection(QObject::connect(view, &QsciScintillaBase::SCN_MODIFIED, view,
                                    [this](int, int type, const char*, int, int, int, int, int, int, int) {
                                      if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) ++count;
                                    })) {}
  ~AfterEditNotices() { QObject::disconnect(connection); }
  AfterEditNotices(const AfterEditNotices&) = delete;
  AfterEditNotices& operator=(const AfterEditNotices&) = delete;
  QMetaObject::Connection connection;
  int count = 0;
};

class AccessibleEditsTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
  TempDir dir;
};

// A screen reader stood in for: the views are told that assistive technology listens.
struct ScreenReaderListens {
  ScreenReaderListens() { EditView::setAccessibilityActiveForTesting([] { return true; }); }
  ~ScreenReaderListens() { EditView::setAccessibilityActiveForTesting(nullptr); }
};

TEST_F(AccessibleEditsTest, EditsReachAssistiveTechnologyWhileItListens) {
  // Two-byte characters before the caret.
  Document* document = openFileInNewTab(*window, dir.path() / "spoken.html", "<p>caf\xC3\xA9 cr\xC3\xA8me</p>\n<p>b</p>");
  ASSERT_NE(document, nullptr);
  QApplication::processEvents();
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  EditDocument* text = document->editDocument;
  view->setFocus();
  QSignalSpy textChanged(view, &QsciScintilla::textChanged);
  QSignalSpy linesChanged(view, &QsciScintilla::linesChanged);
  {
    ScreenReaderListens listens;
    AfterEditNotices notices(view);
    view->setCursorPosition(0, 11);  // after "cr\u00e8"
    QTest::keyClicks(view, "xy");
    QTest::keyClick(view, Qt::Key_Backspace);
    QTest::keyClick(view, Qt::Key_Return);
    // An edit by code is heard too.
    text->insert(0, u"\u00e9");
    QApplication::processEvents();
    // Each edit comes with the after-edit notice from which QScintilla sends the text-insert or
    // text-remove event, and with its change signal once (not once more from the view).
    EXPECT_EQ(notices.count, 5);
    EXPECT_EQ(textChanged.count(), 5);
    EXPECT_EQ(linesChanged.count(), 1);
    EXPECT_EQ(text->lineText(0).substr(0, 4), u"\u00e9<p>");
    EXPECT_EQ(text->lineText(0).back(), u'x');
    EXPECT_EQ(text->lineText(1), u"me</p>");
  }

  // Once it no longer listens, the view leaves the after-edit notices out again.
  AfterEditNotices notices(view);
  QTest::keyClicks(view, "z");
  QApplication::processEvents();
  EXPECT_EQ(notices.count, 0);
  EXPECT_EQ(textChanged.count(), 6);
  EXPECT_EQ(linesChanged.count(), 1);
  window->CloseALLFiles(0x2 | 0x8);
}

// While nobody listens a view's accessible interface reads no text: QScintilla's would count the
// characters from the text's start to the caret at every caret move and repaint. Once a screen
// reader listens, the view answers with QScintilla's: the text and the caret in characters.
TEST_F(AccessibleEditsTest, AViewReadsItsTextOnlyToAListeningScreenReader) {
  Document* document =
      openFileInNewTab(*window, dir.path() / "read.html", "<p>caf\xC3\xA9</p>\n<p>\xC3\xA8</p>");
  ASSERT_NE(document, nullptr);
  QApplication::processEvents();
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  view->SendScintilla(Sci::SCI_DOCUMENTEND);
  QApplication::processEvents();
  QAccessibleInterface* unheard = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(unheard, nullptr);
  EXPECT_EQ(unheard->textInterface(), nullptr);
  EXPECT_EQ(unheard->role(), QAccessible::EditableText);

  {
    ScreenReaderListens listens;
    QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(view);
    ASSERT_NE(heard, nullptr);
    QAccessibleTextInterface* text = heard->textInterface();
    ASSERT_NE(text, nullptr);
    const QString expected = QString::fromUtf8("<p>caf\xC3\xA9</p>\n<p>\xC3\xA8</p>");
    EXPECT_EQ(text->characterCount(), expected.size());
    EXPECT_EQ(text->text(0, text->characterCount()), expected);
    QTest::keyClick(view, Qt::Key_X);
    QApplication::processEvents();
    EXPECT_EQ(text->text(0, text->characterCount()), expected + u'x');
    EXPECT_EQ(text->cursorPosition(), expected.size() + 1);  // in characters, not bytes
    // A view made while it listens answers with QScintilla's at once.
    EditView fresh;
    QAccessibleInterface* freshInterface = QAccessible::queryAccessibleInterface(&fresh);
    ASSERT_NE(freshInterface, nullptr);
    EXPECT_NE(freshInterface->textInterface(), nullptr);
  }
  // It stops listening: the stand-in again.
  QAccessibleInterface* again = QAccessible::queryAccessibleInterface(view);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->textInterface(), nullptr);
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
