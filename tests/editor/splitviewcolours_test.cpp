// The split view's two views over the documents of the real window: a view that goes to another
// document leaves the one it showed coloured in the other view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QTest>
#include <Qsci/qscilexerhtml.h>
#include <Qsci/qsciscintillabase.h>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

long lexerOf(EditView* view) { return view->SendScintilla(QsciScintillaBase::SCI_GETLEXER); }

// The style the view's document gives the character at the byte position, once styled to its end.
long styleAt(EditView* view, long position) {
  view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  return view->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(position));
}

TEST(SplitViewColours, ADocumentLeftByOneViewStaysColouredInTheOther) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  RecordingPresenter boxes;
  TempDir dir;
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Active));
  setSchemeLexerFactory([](const QString&, const QString&) -> QsciLexer* { return new QsciLexerHTML; });
  appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
  if (!(appSettings()->Flags40 & 0x8000)) window->viewCommands().toggleSplitView();
  Document* shared = openFileInNewTab(*window, dir.path() / "shared.html", "<p>shared</p>\n");
  Document* other = openFileInNewTab(*window, dir.path() / "other.html", "<p>other</p>\n");
  ASSERT_TRUE(shared && other);
  QTabBar* first = window->primaryTabs;
  QTabBar* second = window->secondaryTabs;
  window->selectTabWithIndex(first, tabIndexOfDocument(first, shared), 0);
  window->selectTabWithIndex(second, tabIndexOfDocument(second, shared), 0);
  QApplication::processEvents();
  EditView* kept = window->secondaryView;
  ASSERT_EQ(kept->editDocument(), shared->editDocument);
  ASSERT_EQ(window->primaryView->editDocument(), shared->editDocument);
  const long html = lexerOf(kept);
  ASSERT_NE(html, long(QsciScintillaBase::SCLEX_CONTAINER));

  // The first view goes to the other document, and back and forth once more.
  window->selectTabWithIndex(first, tabIndexOfDocument(first, other), 0);
  QApplication::processEvents();
  EXPECT_EQ(lexerOf(kept), html) << "the document left by the first view lost its lexer in the second";
  EXPECT_EQ(lexerOf(window->primaryView), html);

  // What is typed in the second view is coloured: a tag is not left in the plain default style.
  kept->setFocus();
  kept->setCursorPosition(1, 0);
  QTest::keyClicks(kept, QStringLiteral("<b>new</b>"));
  const long tagStart = kept->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, 1UL);
  EXPECT_EQ(styleAt(kept, tagStart + 1), long(QsciLexerHTML::Tag));
  EXPECT_EQ(styleAt(kept, 1), long(QsciLexerHTML::Tag));
  EXPECT_TRUE(boxes.boxes.empty());
  setSchemeLexerFactory(nullptr);
}

}  // namespace
}  // namespace orvane::test
