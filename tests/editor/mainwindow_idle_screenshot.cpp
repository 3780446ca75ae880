// A screenshot of the main window after its start-up idle passes, with a horizontal split view, the
// Structure and Open Documents panes shown and the results area at its stored height.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QSplitter>

#include <chrono>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowIdleScreenshot, AfterTheStartUpPasses) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  installDocumentLayer();
  EditorSettings* settings = appSettings();
  settings->Flags40 |= 0x8000 | 0x400000 | EditorSettings::kResultsWindow;
  settings->Flags3 |= EditorSettings::kStructureView | EditorSettings::kOpenDocumentsPane;
  settings->HorzSplit1Position = 220;
  MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
    state->engineModule = reinterpret_cast<void*>(uintptr_t(0x1000));
    return 0;
  });
  {
    MainWindow window;
    destroySplashWindow();
    window.resize(1100, 760);
    EXPECT_TRUE(waitForStartUp(window));
    EXPECT_EQ(window.viewsSplitter->orientation(), Qt::Vertical);
    EXPECT_TRUE(window.structureDock->isVisible());
    EXPECT_TRUE(window.openDocumentsDock->isVisible());
    EXPECT_TRUE(window.ResultsPanel->isVisible());
    EXPECT_FALSE(saveScreenshot(&window, "main-window-after-start-up").empty());
    app->engineState->engineModule = nullptr;
  }
  MainWindow::setEngineLoaderForTesting({});
}

}  // namespace
}  // namespace orvane::test
