// The real program on awkward documents given on its command line: a large page with deep
// nesting and many links, a binary file, an empty page and a file that is not there. The large
// and the empty page open in tabs of their own and are validated by the real engine with F6; the
// binary file and the missing one are refused with a box that says why, and so is validating the
// empty page; the program stays up and ends cleanly.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/enginebackground.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

// A page of about 3 MB: a table of contents nested 400 deep, then many rows with links and
// anchors, like a generated documentation index.
std::string largePage() {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>Index</title></head><body>\n";
  for (int i = 0; i < 400; ++i) page += "<ul><li><a href=\"#s" + std::to_string(i) + "\">Section</a>\n";
  for (int i = 0; i < 400; ++i) page += "</li></ul>\n";
  for (int i = 0; i < 25000; ++i)
    page += "<p id=\"s" + std::to_string(i) + "\"><a href=\"other" + std::to_string(i % 50) +
            ".html#x\">entry</a> &amp; <code>value</code></p>\n";
  return page + "</body></html>\n";
}

TEST(RealMaterial, AwkwardDocumentsOpenAndValidateWithoutHarm) {
  ScopedXdgHome home;
  TempDir dir;
  writeFileBytes(dir / "large.html", largePage());
  std::string binary;
  for (int i = 0; i < 200000; ++i) binary += char((i * 7919) & 0xFF);
  writeFileBytes(dir / "binary.html", binary);
  writeFileBytes(dir / "empty.html", "");
  const std::vector<std::string> words{(dir / "large.html").string(), (dir / "binary.html").string(),
                                       (dir / "empty.html").string(), (dir / "missing.html").string()};
  runRealProgram(
      words,
      [&](MainWindow* window, RecordingPresenter&) {
        QElapsedTimer waited;
        waited.start();
        while (!appEngineState()->startupFinished.load() && waited.elapsed() < 300000)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        ASSERT_TRUE(appEngineState()->startupFinished.load());
        processDeferredCommands();
        ASSERT_EQ(window->primaryTabs->count(), 2);
        appSettings()->DefaultValidationMode.setString(u"");
        for (int i = 0; i < 2; ++i) {
          SCOPED_TRACE(i);
          Document* page = tabDocument(window->primaryTabs, i);
          ASSERT_NE(page, nullptr);
          window->windowTabs().selectTab(window->primaryTabs, page, 0);
          window->validationCommands().ValidateMenu->trigger();
          QCoreApplication::processEvents();
        }
        // The large page's run went to a worker thread: its result arrives once it has ended.
        waitForBackgroundEngineWork();
        QCoreApplication::processEvents();
        Document* large = tabDocument(window->primaryTabs, 0);
        ASSERT_NE(large, nullptr);
        EXPECT_GE(large->resultHandle, 0);
        EXPECT_TRUE(window->isVisible());
      },
      [](const PresentedBox& box) {
        // The boxes that say what is wrong: the binary file refused, the missing one named, and
        // the empty page not validated.
        const std::u16string& says = box.content;
        if (box.caption == u"Orvane: Error Opening File")
          return says.find(u"binary.html\".\\n\\nMore info: The document contains one or more NULL bytes.") !=
                     std::u16string::npos ||
                 says.find(u"missing.html\".") != std::u16string::npos;
        return box.caption == u"Orvane: Empty Document";
      });
}

}  // namespace
}  // namespace orvane::test
