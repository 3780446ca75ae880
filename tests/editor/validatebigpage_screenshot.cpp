// The real program validates a big page with F6 (Debian's Python library pages joined, about
// 3 MB, or a generated page of many links and messages where they are missing) while a click on
// the menu bar waits behind it: the click is answered and the menu opens, the results arrive in the
// results window, and the window is drawn with the menu open over them. The validation keeps the
// page's lexer and its styling, and Ctrl+End pressed as soon as the results are in shows the end
// of the page coloured.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/editor/windowsteps.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string bigPage() {
  constexpr size_t kBytes = 3u * 1024 * 1024;
  std::vector<fs::path> pages;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/usr/share/doc/python3.11/html/library", error))
    if (entry.path().extension() == ".html") pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  std::string page;
  for (const fs::path& each : pages) {
    if (page.size() >= kBytes) break;
    std::ifstream in(each, std::ios::binary);
    page.append(std::istreambuf_iterator<char>(in), {});
  }
  if (!page.empty()) return page;
  page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Index</title></head><body>\n";
  for (int i = 0; page.size() < kBytes; ++i)
    page += "<p id=\"s" + std::to_string(i) + "\"><a href=\"other" + std::to_string(i % 50) +
            ".html#x\">entry</a> <font>old</font> &amp; <img src=\"i.png\"> <!-- note --></p>\n";
  return page + "</body></html>\n";
}

TEST(ValidateBigPage, TheWindowAnswersAMenuClickWhileF6TakesInTheResults) {
  ScopedXdgHome home;
  TempDir dir;
  writeFileBytes(dir / "library.html", bigPage());
  runRealProgram({(dir / "library.html").string()}, [&](MainWindow* window, RecordingPresenter&) {
    QElapsedTimer waited;
    waited.start();
    while (!appEngineState()->startupFinished.load() && waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(appEngineState()->startupFinished.load());
    processDeferredCommands();
    appSettings()->DefaultValidationMode.setString(u"");
    Document* page = window->currentDocument();
    ASSERT_NE(page, nullptr);
    EditView* view = window->activeEditView();
    ASSERT_NE(view, nullptr);
    view->setFocus();
    QCoreApplication::processEvents();
    // The page is styled to its end in idle time (as its lines are wrapped) before F6.
    using Sci = QsciScintillaBase;
    const long length = view->SendScintilla(Sci::SCI_GETLENGTH);
    waited.restart();
    while (view->SendScintilla(Sci::SCI_GETENDSTYLED) < length && waited.elapsed() < 600000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(view->SendScintilla(Sci::SCI_GETENDSTYLED), length) << "the page was not styled to its end";
    const QsciLexer* lexer = view->lexer();
    ASSERT_NE(lexer, nullptr);

    // The click goes in first; F6 is pressed behind it.
    QMenuBar* bar = window->mainMenuBar();
    ASSERT_NE(bar, nullptr);
    QAction* title = bar->actions().value(0);
    ASSERT_TRUE(title && title->menu());
    QMenu* menu = title->menu();
    bool opened = false;
    QObject::connect(menu, &QMenu::aboutToShow, menu, [&] { opened = true; });
    clickMenuTitle(bar, title);
    QTest::keyClick(view, Qt::Key_F6);
    // Waits for the events themselves: the menu shown and the results in their list.
    QTreeWidget* messages = page->messagesView;
    ASSERT_NE(messages, nullptr);
    while (!opened || !menu->isVisible() || page->resultHandle < 0 ||
           messages->topLevelItemCount() == 0)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    EXPECT_GT(page->getInteger(1) + page->getInteger(2), 0);
    EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, menu), "validate-bigpage-menu-open").empty());
    menu->hide();
    EXPECT_TRUE(window->isVisible());

    // The validation found the page's type again: the view keeps its lexer and the styling it did,
    // so the first jump to the end, pressed as soon as the results are in, has neither the whole
    // page to style nor to wrap again. The end is shown coloured, with the caret on its last line.
    EXPECT_EQ(view->lexer(), lexer);
    EXPECT_EQ(view->SendScintilla(Sci::SCI_GETENDSTYLED), length);
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->SendScintilla(Sci::SCI_GETCURRENTPOS), length);
    const long lastLine = view->SendScintilla(Sci::SCI_GETLINECOUNT) - 1;
    const long lastShown = view->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(lastLine));
    const long first = view->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
    EXPECT_GE(lastShown, first);
    EXPECT_LT(lastShown, first + view->SendScintilla(Sci::SCI_LINESONSCREEN));
    const QImage shown = view->viewport()->grab().toImage();
    EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "validate-bigpage-after-jump").empty());
    // The text is drawn in the scheme's colours: pixels of more than one strong hue.
    std::vector<int> hues;
    for (int y = 0; y < shown.height(); y += 2)
      for (int x = 0; x < shown.width(); x += 2) {
        const QColor c = shown.pixelColor(x, y);
        if (c.hsvSaturation() > 120 && c.value() > 60 && c.hsvHue() >= 0) hues.push_back(c.hsvHue() / 30);
      }
    std::sort(hues.begin(), hues.end());
    hues.erase(std::unique(hues.begin(), hues.end()), hues.end());
    EXPECT_GE(hues.size(), 2u) << "the end of the page is drawn without the scheme's colours";
  });
}

}  // namespace
}  // namespace orvane::test
