// The program with its real factories and the real engine on a real page (Debian's Python
// documentation): opened from the command line it is coloured by its scheme before any validation
// and the Open Documents pane names its parser; colouring moves no character of a line; after
// Validate the caret on a message line keeps its text readable; the File and View menus open.
// Screenshots of each step are saved. No message box may appear on the way.
#include <Qsci/qscilexer.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

using Base = QsciScintillaBase;

const char* const kPage = "/usr/share/doc/python3.11/html/library/functions.html";

// The contrast of the caret line as drawn: its most frequent colour against the colour inside the
// band (the frame's edges left out) that stands out most from it.
double caretLineContrast(EditView* view, QColor* background) {
  view->SendScintilla(Base::SCI_SETCARETSTYLE, Base::CARETSTYLE_INVISIBLE);
  view->viewport()->repaint();
  const QImage image = view->viewport()->grab().toImage();
  view->SendScintilla(Base::SCI_SETCARETSTYLE, Base::CARETSTYLE_LINE);
  const long pos = view->SendScintilla(Base::SCI_GETCURRENTPOS);
  const int top = int(view->SendScintilla(Base::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int height = int(view->SendScintilla(Base::SCI_TEXTHEIGHT, 0UL));
  int left = 0;
  for (int margin = 0; margin < 5; ++margin) left += view->marginWidth(margin);
  const double ratio = image.devicePixelRatio();
  std::map<QRgb, int> counts;
  for (int y = top + 3; y < top + height - 3; ++y)
    for (int x = left + 3; x < view->viewport()->width() - 3; ++x)
      ++counts[image.pixel(int(x * ratio), int(y * ratio)) & 0xFFFFFF];
  if (counts.empty()) return 0;
  const QColor back = QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                        return a.second < b.second;
                                      })->first);
  double best = 1;
  for (const auto& [rgb, n] : counts) best = std::max(best, contrastRatio(QColor::fromRgb(rgb), back));
  if (background) *background = back;
  return best;
}

// Lines (of the first ones) whose characters stand elsewhere than in an uncoloured view of the same
// font.
std::vector<int> movedLines(EditView* view, EditDocument* document, int lines) {
  EditView plain;
  plain.setFont(view->editorFont());
  EditDocument text;
  plain.setEditDocument(&text);
  plain.resize(view->size());
  std::vector<int> moved;
  view->SendScintilla(Base::SCI_COLOURISE, 0UL, -1L);
  for (int line = 0; line < std::min(lines, document->linesCount()); ++line) {
    const std::u16string content = document->lineText(line);
    // Tabs stand by tab stops and non-ASCII text by its own glyphs: the plain grid is for ASCII.
    if (content.empty() ||
        std::any_of(content.begin(), content.end(), [](char16_t c) { return c < 0x20 || c > 0x7E; }))
      continue;
    if (view->SendScintilla(Base::SCI_WRAPCOUNT, static_cast<unsigned long>(line)) != 1) continue;
    text.setText(content);
    const long start = view->SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long origin = view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, start);
    const long plainOrigin = plain.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, 0L);
    for (long i = 1; i <= long(content.size()); ++i) {
      const long x = view->SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, start + i) - origin;
      const long px = plain.SendScintilla(Base::SCI_POINTXFROMPOSITION, 0UL, i) - plainOrigin;
      if (x != px) {
        moved.push_back(line);
        break;
      }
    }
  }
  plain.setEditDocument(nullptr);
  return moved;
}

// The window with an open menu drawn where it stands.
QImage windowWithMenu(QWidget* window, QMenu* menu) {
  QImage image = window->grab().toImage();
  QPainter painter(&image);
  const QPoint at = menu->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0));
  painter.drawPixmap(at, menu->grab());
  return image;
}

TEST(MainWindowReadable, ARealPageIsColouredAtOpenDrawnInPlaceAndReadableOnAMessageLine) {
  if (!std::filesystem::exists(kPage)) GTEST_SKIP() << "Debian's python3.11-doc is not installed";
  ScopedXdgHome home;
  runRealProgram({kPage}, [&](MainWindow* window, RecordingPresenter&) {
    processDeferredCommands();
    window->resize(1200, 800);
    QApplication::processEvents();
    Document* document = tabDocument(window->primaryTabs, 0);
    ASSERT_NE(document, nullptr);
    EditView* view = window->primaryView;
    ASSERT_EQ(view->editDocument(), document->editDocument);
    // Coloured from the start, before any validation; the Open Documents pane names the parser.
    EXPECT_NE(view->lexer(), nullptr);
    bool parserShown = false;
    for (int i = 0; i < window->OpenedListView->topLevelItemCount(); ++i)
      parserShown = parserShown || window->OpenedListView->topLevelItem(i)->text(2) == QLatin1String("HTML");
    EXPECT_TRUE(parserShown);
    const std::vector<int> moved = movedLines(view, document->editDocument, 400);
    EXPECT_TRUE(moved.empty()) << moved.size() << " lines drawn elsewhere than uncoloured, the first "
                               << moved[0];
    EXPECT_FALSE(saveScreenshot(window, "python-page-opened").empty());

    // Validated, the message lines coloured, the caret on the first message's line.
    window->attachLineAttributes(view, 1);
    window->updateInterface(0x80);
    // A page this size is validated on the worker thread: the step waits for its result.
    bool validated = false;
    EXPECT_EQ(window->validate(nullptr, nullptr, -1, 1, [&](int) { validated = true; }), 0);
    QElapsedTimer waited;
    waited.start();
    while (!validated && waited.elapsed() < 300000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(validated) << "the validation's result never came in";
    window->stepMessage(nullptr, 1);
    ASSERT_NE(document->currentMessage, nullptr);
    view->setCaretLineVisible(true);
    // The step lights the target line for the focus time; then the message line's own colours show.
    QElapsedTimer focusTime;
    focusTime.start();
    while (focusTime.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);
    // Lines wrapped meanwhile can have moved the caret's line off the shown part: bring it back.
    view->ensureCursorVisible();
    int line = 0, column = 0;
    view->getCursorPosition(&line, &column);
    EXPECT_GT(document->findMarker(line), 0);
    // The line's background as drawn under the caret line, and the text colour the line was given.
    QColor background;
    EXPECT_GE(caretLineContrast(view, &background), 4.5) << "as drawn";
    EXPECT_EQ(background, QColor(128, 0, 0));
    const long lineStart = view->SendScintilla(Base::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long text =
        view->SendScintilla(Base::SCI_INDICATORVALUEAT, EditDocument::kLineTextIndicator, lineStart);
    ASSERT_NE(text, 0);
    const QColor textColour(int(text & 0xFF), int((text >> 8) & 0xFF), int((text >> 16) & 0xFF));
    EXPECT_GE(contrastRatio(textColour, background), 4.5)
        << textColour.name().toStdString() << " on " << background.name().toStdString();
    EXPECT_FALSE(saveScreenshot(window, "python-page-caret-on-message").empty());

    // The File and View menus open.
    for (QMenu* menu : {window->FileMenu, window->ViewMenu}) {
      const QRect item = window->menuBar()->actionGeometry(menu->menuAction());
      menu->popup(window->menuBar()->mapToGlobal(item.bottomLeft()));
      QApplication::processEvents();
      const std::string name = menu == window->FileMenu ? "python-page-file-menu" : "python-page-view-menu";
      EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, menu), name).empty());
      menu->hide();
      QApplication::processEvents();
    }
  });
}

}  // namespace
}  // namespace orvane::test
