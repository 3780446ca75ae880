// The started main window under the virtual X server, given page text that the editor control's
// HTML and XML colouring has to take in its stride: an entity written without its ';' right before
// "<!" (which once stopped the whole program when it was first drawn), script text coloured again
// from a line start, and a PHP word met behind text already coloured (which once read far past the
// text). Each text is opened from a file or typed key by key, the view drawn after every key, in an
// HTML, XHTML, XML or PHP document; then the text is in the document, coloured to its end, and its
// glyphs are drawn: the view's pixels, and a screenshot of the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>
#include <Qsci/qscilexer.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editview.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/selection/selectioncommands.h"
#include "platform/schemes/schemedocument.h"
#include "tests/editor/startedwindow.h"
#include "tests/editor/windowsteps.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

// How the text comes into the document.
enum class Way {
  Opened,      // a file holding the text is opened
  Typed,       // typed key by key into the empty file, the view drawn after each key
  Uppercased,  // opened, then the characters from "from" to "to" selected and changed by Uppercase
};

struct PageText {
  const char* name;       // the test's and the screenshot's name
  const char* file;       // the document's file name: its extension picks the colouring
  const char* text;       // the text opened or typed
  Way way;
  const char* lexerName;  // the control's lexer the document is coloured with
  const char* holds = nullptr;  // what the document holds afterwards when that differs from the text
  int from = 0, to = 0;         // the selection Uppercase changes
};

const PageText kPageTexts[] = {
    {"EntityBeforeCommentOpened", "att.html", "AT&T<!-- x -->", Way::Opened, "hypertext"},
    {"EntityBeforeCommentTyped", "tom.html", "Tom&Jerry<!-- x -->", Way::Typed, "hypertext"},
    {"EntityBeforeCdataXhtml", "rd.xhtml", "R&D<![CDATA[x]]>", Way::Opened, "hypertext"},
    {"EntityBeforeDoctype", "nbsp.html", "&nbsp<!DOCTYPE html>", Way::Opened, "hypertext"},
    {"ShortestEntityBeforeBang", "amp.html", "&<!", Way::Opened, "hypertext"},
    {"ShortestEntityBeforeBangXml", "amp.xml", "&<!", Way::Opened, "xml"},
    {"EntityBeforeCommentXmlTyped", "note.xml", "<p>AT&amp<!-- note -->", Way::Typed, "xml"},
    {"EntityInParagraphPhp", "note.php", "<p>AT&amp<!-- note --></p>\n<?php echo 'R&D'; ?>\n", Way::Opened, "hypertext"},
    // The changed text is coloured again from its line's start to its line's end before the caret
    // is brought into sight.
    {"ScriptColouredAgainFromLineStart", "script.html", "<script>\n<><!</\nt", Way::Uppercased, "hypertext",
     "<script>\n<><!</\nT", 16, 17},
};

// The window with the program's own colour and syntax schemes for HTML (also PHP and XHTML files)
// and XML, and the lexers of the document layer, as the program's start sets them up.
class PageTextWindow : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
    window->resize(900, 560);
    ASSERT_TRUE(waitForStartUp(*window, StartShow::Activated));
    installDocumentLayer();
    SchemeDocument& schemes = *appEngineState()->schemeDocument;
    const std::filesystem::path folder = sourceDir() / "app" / "ParserSchemes";
    auto load = [&](bool colour, const char16_t* name, const std::filesystem::path& file) {
      loadScheme(schemes, colour, name, file);
    };
    load(true, u"default", folder / "color" / "default.xml");
    load(false, u"HTML", folder / "syntax" / "HTML.xml");
    load(false, u"XML", folder / "syntax" / "xml.xml");
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
  }
  void TearDown() override { window->CloseALLFiles(0x2 | 0x8); }

  TempDir dir;
};

class PageTextColouring : public PageTextWindow, public ::testing::WithParamInterface<PageText> {};

// The pixels of a line's text band, from the text's left edge to the end of its last character,
// that differ clearly from the band's own background (read at the viewport's right edge).
int glyphPixels(EditView* view, const QImage& image, long line) {
  using Base = QsciScintillaBase;
  const qreal scale = image.devicePixelRatio();
  const long start = view->SendScintilla(Base::SCI_POSITIONFROMLINE, line);
  const long end = view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line);
  const int left = int(view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, start));
  const int right = int(view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, end));
  const int top = int(view->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, start));
  const int height = int(view->SendScintilla(Base::SCI_TEXTHEIGHT, line));
  int drawn = 0;
  for (int y = int(top * scale); y < int((top + height) * scale) && y < image.height(); ++y) {
    const QColor background = image.pixelColor(image.width() - 3, y);
    for (int x = std::max(0, int(left * scale)); x < int(right * scale) && x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      drawn += std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                   std::abs(c.blue() - background.blue()) >
               90;
    }
  }
  return drawn;
}

// Whether the view shows the whole text coloured and drawn: coloured to its end in more than one
// style, and the glyphs of each line that holds any painted.
void expectColouredAndDrawn(EditView* view, const std::string& screenshot) {
  view->viewport()->repaint();
  QApplication::processEvents();
  using Base = QsciScintillaBase;
  const long length = view->SendScintilla(Base::SCI_GETLENGTH);
  EXPECT_EQ(view->SendScintilla(Base::SCI_GETENDSTYLED), length);
  std::set<long> styles;
  for (long pos = 0; pos < length; ++pos) styles.insert(view->SendScintilla(Base::SCI_GETSTYLEAT, pos));
  EXPECT_GE(styles.size(), 2u) << "the text is coloured in more than one style";
  const QImage image = view->viewport()->grab().toImage();
  const long lines = view->SendScintilla(Base::SCI_GETLINECOUNT);
  for (long line = 0; line < lines; ++line) {
    const long start = view->SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    if (view->SendScintilla(Base::SCI_GETLINEENDPOSITION, line) == start) continue;
    EXPECT_GT(glyphPixels(view, image, line), 20) << "the glyphs of line " << line + 1;
  }
  EXPECT_FALSE(saveScreenshot(view->window(), screenshot).empty());
}

TEST_P(PageTextColouring, IsColouredAndDrawn) {
  const PageText& row = GetParam();
  const std::string text = row.text;
  Document* document =
      openFileInNewTab(*window, dir.path() / row.file, row.way == Way::Typed ? std::string() : text);
  ASSERT_NE(document, nullptr);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->lexer(), nullptr) << "the document is coloured";
  EXPECT_STREQ(view->lexer()->lexer(), row.lexerName);
  view->viewport()->repaint();

  if (row.way == Way::Typed) {
    view->setFocus();
    // Each key drawn before the next, so that the colouring runs on every text on the way.
    for (const char c : text) {
      if (c == '\n')
        QTest::keyClick(view, Qt::Key_Return);
      else
        QTest::keyClicks(view, QString(QChar::fromLatin1(c)));
      view->viewport()->repaint();
    }
  } else if (row.way == Way::Uppercased) {
    view->SendScintilla(QsciScintillaBase::SCI_SETSEL, row.from, row.to);
    auto* uppercase = window->findChild<QAction*>(QStringLiteral("EditorPopupUppercase"));
    ASSERT_NE(uppercase, nullptr);
    window->selectionCommands().uppercase(uppercase);
  }
  ASSERT_EQ(view->text().toStdString(), row.holds ? std::string(row.holds) : text);
  expectColouredAndDrawn(view, std::string("pagetext-") + row.name);
}

INSTANTIATE_TEST_SUITE_P(Texts, PageTextColouring, ::testing::ValuesIn(kPageTexts),
                         [](const ::testing::TestParamInfo<PageText>& info) { return std::string(info.param.name); });

// A PHP word whose colouring stops between the "?" and the ">" that end it: the lexer has already
// coloured past the word's end, and its word classification once read on far past the text.
// Neither the control's drawing (to line starts) nor the program (to line ends and to the end of
// the text) stops there, so the view is asked for that colouring directly.
using PhpWordColouring = PageTextWindow;
TEST_F(PhpWordColouring, StoppingInsideTheClosingMarkIsColouredAndDrawn) {
  Document* document = openFileInNewTab(*window, dir.path() / "word.php", "<?a<?\?>\n<?php echo $a; ?>");
  ASSERT_NE(document, nullptr);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->lexer(), nullptr) << "the document is coloured";
  view->viewport()->repaint();
  for (const long end : {6L, 24L}) {
    view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, end);
    view->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
  }
  expectColouredAndDrawn(view, "pagetext-PhpWordColouringStopsInsideTheClosingMark");
}

}  // namespace
}  // namespace orvane::test
