// The started main window under the virtual X server: each document keeps its caret, its selection
// and its view (first shown line, horizontal scroll) while another tab is in front, whether the
// tabs change by a click on the strip or by Ctrl+Tab, with word wrap off and on; typing after
// coming back lands at the caret. The window after the last return is saved as a screenshot.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <filesystem>
#include <string>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using S = QsciScintillaBase;

// Where the view stands: caret line and column, anchor, first shown line of the text, horizontal
// scroll.
struct Place {
  int line, column;
  long anchor;
  int topLine;
  long xOffset;
  bool operator==(const Place&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << p.line << ":" << p.column << " anchor " << p.anchor << " top " << p.topLine << " x " << p.xOffset;
}

Place placeOf(EditView* view) {
  Place p{};
  view->getCursorPosition(&p.line, &p.column);
  p.anchor = view->SendScintilla(S::SCI_GETANCHOR);
  p.topLine = view->topLine();
  p.xOffset = view->SendScintilla(S::SCI_GETXOFFSET);
  return p;
}

std::string pageText(const char* name) {
  std::string text;
  for (int i = 1; i <= 400; ++i)
    text += "<p>" + std::string(name) + " line " + std::to_string(i) + " " + std::string(200, 'x') + " end</p>\n";
  return text;
}

TEST(TabPlacesScreenshot, EachDocumentKeepsItsCaretAndView) {
  TempDir dir;
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(1000, 700);
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Activated));

  Document* first = openFileInNewTab(*window, dir.path() / "first.html", pageText("first"));
  Document* second = openFileInNewTab(*window, dir.path() / "second.html", pageText("second"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EditView* view = window->primaryView;
  DocumentTabBar* tabs = window->primaryTabs;
  auto select = [&](Document* document, bool byMouse) {
    const int index = tabIndexOfDocument(tabs, document);
    if (byMouse) {
      QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(index).center());
    } else {
      while (window->currentDocument() != document)
        QTest::keyClick(window->MainPageControl, Qt::Key_Tab, Qt::ControlModifier);
    }
    QApplication::processEvents();
    ASSERT_EQ(window->currentDocument(), document);
    ASSERT_EQ(view->editDocument(), document->editDocument);
  };

  struct Case {
    const char* name;
    bool wrap;
    bool byMouse;
  };
  for (const Case& c : {Case{"click", false, true}, Case{"ctrl+tab", false, false}, Case{"wrapped, click", true, true},
                        Case{"wrapped, ctrl+tab", true, false}}) {
    SCOPED_TRACE(c.name);
    appSettings()->Flags40 = c.wrap ? appSettings()->Flags40 | EditorSettings::kWordWrap
                                    : appSettings()->Flags40 & ~EditorSettings::kWordWrap;
    window->applyViewSettings(0);
    QApplication::processEvents();

    // The first document: a selection ending deep in the text, scrolled down and to the right.
    select(first, c.byMouse);
    view->setFocus();
    view->setSelection(240, 30, 250, 120);
    view->setTopLine(235);
    if (!c.wrap) view->SendScintilla(S::SCI_SETXOFFSET, 400);
    QApplication::processEvents();
    const Place firstPlace = placeOf(view);
    ASSERT_EQ(firstPlace.line, 250);
    ASSERT_EQ(firstPlace.topLine, 235);
    // The second document: its caret elsewhere.
    select(second, c.byMouse);
    view->setCursorPosition(12, 5);
    view->setTopLine(3);
    QApplication::processEvents();
    const Place secondPlace = placeOf(view);

    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      select(first, c.byMouse);
      EXPECT_EQ(placeOf(view), firstPlace);
      select(second, c.byMouse);
      EXPECT_EQ(placeOf(view), secondPlace);
    }
    // Typed text lands at the caret of the document shown again.
    select(first, c.byMouse);
    view->setFocus();
    view->setCursorPosition(250, 3);
    select(second, c.byMouse);
    select(first, c.byMouse);
    QTest::keyClicks(view, QStringLiteral("TYPED"));
    EXPECT_EQ(first->editDocument->lineText(250).substr(0, 11), u"<p>TYPEDfir");
    EXPECT_EQ(first->editDocument->lineText(0).substr(0, 12), u"<p>first lin");
    first->editDocument->undo();
  }
  appSettings()->Flags40 &= ~EditorSettings::kWordWrap;
  window->applyViewSettings(0);
  select(second, true);
  select(first, true);
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "tab-places-kept").empty());
  first->editDocument->setModified(false);
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
