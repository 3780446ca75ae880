// The program with its real factories and the real engine: a fixture opened from the command line
// is validated (F6), its error lines are coloured in the editor, a message is chosen with Next
// Message, the Line page is brought to the front and the Message Window shows the message; the
// screenshot is saved. No message box may appear on the way.
#include <gtest/gtest.h>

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
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/results/resultswindowside.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowMarks, ValidatedFixtureShowsColouredLinesTheLinePageAndTheMessage) {
  ScopedXdgHome home;
  const std::filesystem::path fixture = sourceDir() / "tests/editor/fixtures/marks.html";
  ASSERT_TRUE(std::filesystem::exists(fixture));
  runRealProgram({fixture.string()}, [&](MainWindow* window, RecordingPresenter&) {
    processDeferredCommands();
    window->resize(1100, 760);
    Document* document = tabDocument(window->primaryTabs, 0);
    ASSERT_NE(document, nullptr);
    // What the views' set-up gives them: the line colours and the Message Window's document.
    window->attachLineAttributes(window->primaryView, 1);
    window->ResultsMessageEdit->setEditDocument(new EditDocument(window));
    window->updateInterface(0x80);
    EXPECT_TRUE(window->resultsWindowSide().messageLineColouring);
    window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
    EXPECT_EQ(window->validate(nullptr, nullptr, -1, 1), 0);
    // The engine's default configuration reports this fixture's faults as errors.
    int errors = 0;
    for (int line = 0; line < document->editDocument->linesCount(); ++line)
      errors += document->findMarker(line) == 1;
    EXPECT_GT(errors, 0);
    EXPECT_GT(window->ResultsListView->topLevelItemCount(), 0);
    // Next Message chooses the first message; the Line page then lists its line.
    window->stepMessage(nullptr, 1);
    EXPECT_NE(document->currentMessage, nullptr);
    window->ResultsPageControl->setCurrentWidget(window->LineSheet);
    EXPECT_GT(window->ResultsLineListView->topLevelItemCount(), 0);
    appSettings()->Flags3 |= EditorSettings::kMessageWindow;
    window->applyViewSettings(0);
    QApplication::processEvents();
    EXPECT_FALSE(window->ResultsMessageEdit->editDocument()->lineText(0).empty());
    EXPECT_FALSE(saveScreenshot(window, "marked-lines").empty());
  });
}

}  // namespace
}  // namespace orvane::test
