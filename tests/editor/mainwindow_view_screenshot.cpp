// A screenshot of the main window with the Shell 1 pane shown over a small folder, the split view
// on and the Message Window docked at the side of the results window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QFileSystemModel>
#include <QMainWindow>
#include <QTreeView>

#include <chrono>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowViewScreenshot, ShellSplitViewAndMessageWindow) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  installDocumentLayer();
  TempDir folder;
  for (const char* name : {"index.html", "about.html", "site.css", "script.js"})
    writeFileBytes(folder.path() / name, "<p>x</p>");
  EditorSettings* settings = appSettings();
  settings->Flags40 |= 0x8000 | EditorSettings::kResultsWindow;
  settings->Flags3 |= EditorSettings::kMessageWindow;
  settings->Flags4 |= EditorSettings::kFirstShellPane;
  settings->SelectedFolder.setString(folder.path().u16string().c_str());
  settings->HorzSplit1Position = 220;
  MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
    state->engineModule = reinterpret_cast<void*>(uintptr_t(0x1000));
    return 0;
  });
  {
    MainWindow window;
    destroySplashForm();
    window.resize(1100, 760);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window.idleTasks->idlePassCount < 10 && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_NE(window.shellList1, nullptr);
    auto* list = qobject_cast<QTreeView*>(window.shellList1);
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    while (model->rowCount(list->rootIndex()) < 4 && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(window.Shell1DockablePanelSPX->isVisible());
    EXPECT_TRUE(window.TabControl2Container->isVisible());
    EXPECT_TRUE(window.MessagePanelSPX->isVisible());
    EXPECT_EQ(window.ResultsWindow->dockWidgetArea(window.MessagePanelSPX), Qt::RightDockWidgetArea);
    EXPECT_FALSE(saveScreenshot(&window, "main-window-view-settings").empty());
    app->engineState->engineModule = nullptr;
  }
  MainWindow::setEngineLoaderForTesting({});
}

}  // namespace
}  // namespace orvane::test
