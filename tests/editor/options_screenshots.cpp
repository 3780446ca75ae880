// Screenshots of the Options menu's Zarerizuz Engine Options submenu with checks read from the
// engine, and of the main window's menu bar with the dynamic help item naming a recognised tag.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <chrono>

#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "document/document.h"
#include "editor/help/helpcommands.h"
#include "editor/mainwindow.h"
#include "editor/options/optionscommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/fakeengine.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(OptionsScreenshots, EngineSubmenuAndDynamicHelpItem) {
  ScopedXdgHome home;
  qtApp();
  FakeEngine engine;
  RecordingPresenter boxes;
  auto app = makeSettingsApplication();
  installDocumentLayer();
  useFakeEngineModule();
  {
    MainWindow window;
    destroySplashWindow();
    window.resize(1000, 600);
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!app->engineState->onlineHelpItem && std::chrono::steady_clock::now() < end)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_NE(app->engineState->onlineHelpItem, nullptr);

    engine.answer("QELGetFlag", FakeEngine::kAny, 0);
    for (int32_t set : {1021, 1022, 1029, 1001}) engine.answer("QELGetFlag", set, 1);
    window.optionsCommands().updateEngineOptionsMenu();
    EXPECT_FALSE(
        saveScreenshot(window.optionsCommands().OptionsZarerizuzEngineOptions, "options-engine-submenu").empty());
    window.optionsCommands().OptionsZarerizuzEngineOptions->hide();

    engine.answer("QELGetInteger4EZW", 21007, 1);
    engine.answerText("QELGetString5W", 24009, u"The paragraph element.");
    ASSERT_TRUE(window.helpCommands().findDynamicHelpItem(u"<p>text</p>", 0, 0));
    window.updateDynamicHelpPane();
    auto* item = static_cast<QAction*>(app->engineState->onlineHelpItem);
    EXPECT_EQ(item->text(), QStringLiteral("p (F1)"));
    EXPECT_FALSE(saveScreenshot(&window, "dynamic-help-item").empty());
    app->engineState->engineModule = nullptr;
  }
  MainWindow::setEngineLoaderForTesting({});
}

}  // namespace
}  // namespace orvane::test
