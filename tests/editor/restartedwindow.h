// A main window started the way the program starts it, from the settings stored in the home
// folder, with a page open; stopped and started again, tests see what a new start keeps. Also runs
// code inside the Editor Options dialog opened from the Options menu.
#pragma once

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/editoroptionsdialogbase.h"
#include "app/settingsstore.h"
#include "app/treehelpers.h"
#include "editor/editoroptionsdialog.h"
#include "tests/editor/startedwindow.h"

namespace orvane::test {

// Starts a window from the stored settings (no Welcome dialog or tip of the day) with the page open.
inline MainWindow* startWindow(std::unique_ptr<EditorApplication>& app, const std::filesystem::path& page) {
  app = makeSettingsApplication();
  EXPECT_TRUE(loadEditorSettings());
  appSettings()->Flags5 &= ~EditorSettings::kStartupTipsShown;
  appSettings()->TipFlags &= ~EditorSettings::kStartupTips;
  useFakeEngineModule();
  auto* window = new MainWindow;
  destroySplashWindow();
  app->engineState->startupFinished = 1;
  window->resize(1000, 640);
  window->show();
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = page.u16string();
  request.flags = 0x40;
  EXPECT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  QApplication::processEvents();
  return window;
}

inline void stopWindow(std::unique_ptr<EditorApplication>& app, MainWindow* window) {
  app->engineState->engineModule = nullptr;
  destroySharedEditorOptionsDialog();
  delete window;
  MainWindow::setEngineLoaderForTesting({});
}

// Runs act inside the Editor Options dialog, opened from the Options menu at Fonts and Colors.
inline void inEditorOptions(MainWindow* window, const std::function<void(EditorOptionsDialog*)>& act) {
  bool ran = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<EditorOptionsDialog*>(sharedEditorOptionsDialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(selectTreeNodeByText(dialog->EditorOptionsTreeView, u"Fonts and Colors"), nullptr);
    QApplication::processEvents();
    ran = true;
    act(dialog);
    if (dialog->isVisible()) dialog->CancelBtn->click();
  });
  window->findChild<QAction*>(QStringLiteral("OptionsEditorOptions"))->trigger();
  EXPECT_TRUE(ran);
}

}  // namespace orvane::test
