// The program with its real factories and the real engine: a page opened from the command line is
// validated with F6, the caret stands on the page's first error (line 7), the Structure page is
// brought to the front and shows the structure the engine wrote, as does the Document Structure
// panel; the screenshot is saved. No message box may appear on the way.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/editadapter.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowStructure, F6LeavesTheCaretOnTheFirstErrorAndTheStructurePageShowsTheStructure) {
  ScopedXdgHome home;
  const std::filesystem::path fixture = sourceDir() / "tests/editor/fixtures/structure.html";
  ASSERT_TRUE(std::filesystem::exists(fixture));
  runRealProgram({fixture.string()}, [&](MainWindow* window, RecordingPresenter&) {
    processDeferredCommands();
    window->resize(1100, 760);
    Document* document = tabDocument(window->primaryTabs, 0);
    ASSERT_NE(document, nullptr);
    appSettings()->Flags3 |= EditorSettings::kStructurePage | EditorSettings::kStructureView;
    window->resultsCommands().updatePageVisibility();
    window->applyViewSettings(0);
    window->MainPageControl->setCurrentWidget(window->editorsPage);
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    EXPECT_EQ(window->validate(nullptr, nullptr, -1, 0x01), 0);  // what F6 runs
    EXPECT_GE(document->resultHandle, 0);
    EXPECT_GT(window->ResultsListView->topLevelItemCount(), 0);
    EXPECT_EQ(editGetCursorLine(window->primaryView) + 1, 7);
    // The Structure page in front shows the engine's structure of the page, as does the panel.
    window->ResultsPageControl->setCurrentWidget(window->StructureSheet);
    QApplication::processEvents();
    for (EditView* view : {window->structurePageView, window->structurePanelView}) {
      EXPECT_EQ(view->editDocument(), document->structureDocument);
      if (view->editDocument()) EXPECT_GT(view->editDocument()->linesCount(), 3);
    }
    EXPECT_GT(window->TagCountListView->topLevelItemCount(), 0);
    window->primaryView->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(saveScreenshot(window, "validated-structure-page").empty());
  });
}

}  // namespace
}  // namespace orvane::test
