// A screenshot of the started main window under word wrap with a big page open (Debian's Python
// library pages joined, about 6 MB, or a generated page where they are missing), after Ctrl+End and
// a typed line at the end.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/editorsettings.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/statusbar/statustext.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

std::string bigPage() {
  constexpr size_t kBytes = 6u * 1024 * 1024;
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
  for (int i = 0; page.size() < kBytes; ++i)
    page += "<tr><td class=\"n\">Row " + std::to_string(i) + "</td><td><a href=\"x.html\">link</a> and text</td></tr>\n";
  return page;
}

TEST(BigPageScreenshot, AfterTypingAtTheEnd) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  appSettings()->Flags40 |= EditorSettings::kWordWrap;
  window->applyViewSettings(0);
  window->resize(1100, 760);
  // The start-up idle passes finish the toolbars first.
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Shown));
  TempDir dir;
  const fs::path path = dir.path() / "python-library.html";
  writeFileBytes(path, bigPage());
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.u16string();
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
  QTest::keyClick(view, Qt::Key_Return);
  // The window completes the end tag after "</".
  QTest::keyClicks(view, "<p>Typed at the end of the big page.</");
  QApplication::processEvents();
  EditDocument* text = request.newDocument->editDocument;
  EXPECT_EQ(text->lineText(text->linesCount() - 1), u"<p>Typed at the end of the big page.</p>");
  // The status bar shows the caret's place at most twice a second: the last one follows.
  QElapsedTimer clock;
  clock.start();
  while (window->statusText().caretPositionPending() && clock.elapsed() < kWindowEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  ASSERT_FALSE(window->statusText().caretPositionPending())
      << "gave up waiting for the status bar to show the caret's place";
  // The caret stands after the typed text on the last line (70,058 with Debian's Python pages).
  EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("%1: 41").arg(text->linesCount()));
  EXPECT_FALSE(saveScreenshot(window, "big-page-after-typing").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
