// Each document keeps its own line-end mode when the views show one document after another: a CR LF
// page and an LF page opened in two tabs of the started window, each in turn in front, each given
// a line break by the Enter key.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <string>

#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {
namespace {

using Sci = QsciScintillaBase;

class LineEndsTest : public StartedWindowSuite<MainWindow> {
 protected:
  Document* open(const std::string& name, const std::string& bytes) {
    const auto path = dir.path() / name;
    return openFileInNewTab(*window, path, bytes);
  }

  // Brings the document's tab to the front and presses Enter at its end; the bytes it added.
  long enterAtEnd(int tab, Document* document) {
    window->primaryTabs->setCurrentIndex(tab);
    QApplication::processEvents();
    EditView* view = window->activeEditView();
    EXPECT_EQ(view->editDocument(), document->editDocument);
    const long before = document->editDocument->send(Sci::SCI_GETLENGTH);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(view, Qt::Key_Return);
    return document->editDocument->send(Sci::SCI_GETLENGTH) - before;
  }

  TempDir dir;
};

TEST_F(LineEndsTest, EachDocumentKeepsItsOwnLineEndsAcrossTabs) {
  window->CloseALLFiles(0x2 | 0x8);
  Document* windows = open("crlf.html", "<p>one</p>\r\n<p>two</p>\r\n");
  Document* unix = open("lf.html", "<p>one</p>\n<p>two</p>\n");
  ASSERT_NE(windows, nullptr);
  ASSERT_NE(unix, nullptr);
  EXPECT_EQ(windows->editDocument->send(Sci::SCI_GETEOLMODE), long(Sci::SC_EOL_CRLF));
  EXPECT_EQ(unix->editDocument->send(Sci::SCI_GETEOLMODE), long(Sci::SC_EOL_LF));
  // Back and forth twice: each view shows each document after the other one.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(enterAtEnd(0, windows), 2) << round;
    EXPECT_EQ(enterAtEnd(1, unix), 1) << round;
  }
  EXPECT_EQ(windows->editDocument->send(Sci::SCI_GETEOLMODE), long(Sci::SC_EOL_CRLF));
  EXPECT_EQ(unix->editDocument->send(Sci::SCI_GETEOLMODE), long(Sci::SC_EOL_LF));
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
