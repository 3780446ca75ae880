// A started main window over the fake engine, for offscreen tests of its commands: a temporary
// home, the settings application, the window built with the fake engine module, start-up done.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtWidgets/qtestsupport_widgets.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/splashwindow.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/app/appfakes.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/support/fakeengine.h"
#include "tests/support/keyboardfocus.h"
#include "tests/support/testsupport.h"

namespace orvane::test {

// Writes the bytes to the path and opens the file in a new tab of the window, its code page found
// from the text as File > Open finds it; the new document (a test failure, and null, when the window
// refused it).
inline Document* openFileInNewTab(MainWindow& window, const std::filesystem::path& path,
                                       const std::string& bytes) {
  writeFileBytes(path, bytes);
  NewFileTabRequest request;
  request.codePage = -1;
  request.hasFileName = true;
  request.fileName = path.u16string();
  EXPECT_EQ(window.windowTabs().addNewFileTab(&request), 0) << path;
  return request.newDocument;
}

// A stand-in module pointer: the loader "loaded" the engine; cleared before the state goes.
inline void* const kFakeModule = reinterpret_cast<void*>(uintptr_t(0x1000));

// Windows built from now on find the engine "loaded" (the fake engine's entry points stay bound).
inline void useFakeEngineModule() {
  MainWindow::setEngineLoaderForTesting([](RuntimeState* state, QWidget*) {
    state->engineModule = kFakeModule;
    return 0;
  });
}

// How long a test waits for an event of its window before it gives up: minutes, so that a machine
// loaded to several times its cores, under the sanitizers, still gets there.
inline constexpr int kWindowEventWaitMs = 5 * 60 * 1000;

// How the start-up wait shows the window first.
enum class StartShow {
  Hidden,     // not shown (the window's commands are driven directly)
  Shown,      // shown, and exposed
  Activated,  // shown, activated as the active window, and exposed
  Active,     // shown, activated, and active
};

// Shows the window as asked, then spins the event loop until the window ran its first ten idle
// passes (the start-up stages, which finish the toolbars and panes and post commands of their own),
// so that none runs in the middle of a test. Gives up only after minutes; the failure then names
// the event it waited for. Answers whether the window got there.
inline bool waitForStartUp(MainWindow& window, StartShow show = StartShow::Hidden) {
  if (show != StartShow::Hidden) {
    window.show();
    if (show != StartShow::Shown) {
      window.activateWindow();
      QApplication::setActiveWindow(&window);
    }
    // Active: the window is where keys go, not only a dialog of it that an earlier test left.
    const bool there = show == StartShow::Active ? waitForKeyboardIn(&window, kWindowEventWaitMs)
                                                 : QTest::qWaitForWindowExposed(&window, kWindowEventWaitMs);
    if (!there) {
      ADD_FAILURE() << "gave up after " << kWindowEventWaitMs / 1000 << " s waiting for the main window to be "
                    << (show == StartShow::Active ? "active" : "exposed");
      return false;
    }
  }
  QElapsedTimer clock;
  clock.start();
  while (window.idleTasks->idlePassCount < 10 && clock.elapsed() < kWindowEventWaitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (window.idleTasks->idlePassCount >= 10) return true;
  ADD_FAILURE() << "gave up after " << kWindowEventWaitMs / 1000
                << " s waiting for the main window's first ten idle passes (" << window.idleTasks->idlePassCount
                << " ran)";
  return false;
}

template <class Form>
class StartedWindow {
 public:
  // inserter: the factory of the engine state's inserters (none: their slots stay empty).
  explicit StartedWindow(std::function<AppOwned*(const InserterEntry&)> inserter = {}) {
    xdg = std::make_unique<ScopedXdgHome>();
    qtApp();
    engine = std::make_unique<FakeEngine>();
    auto startBoxes = std::make_unique<RecordingPresenter>();
    app = makeSettingsApplication(std::move(inserter));
    // Neither the Welcome dialog nor the tip of the day is wanted at start-up: the idle tasks would
    // open them in the middle of a test, and an active tip window takes the keys meant for the
    // window under test.
    appSettings()->Flags5 &= ~EditorSettings::kStartupTipsShown;
    appSettings()->TipFlags &= ~EditorSettings::kStartupTips;
    useFakeEngineModule();
    window = new Form;
    window->resize(900, 600);
    destroySplashWindow();
    app->engineState->startupFinished = 1;
  }
  ~StartedWindow() {
    app->engineState->engineModule = nullptr;
    delete window;
    MainWindow::setEngineLoaderForTesting({});
    app.reset();
    engine.reset();
    xdg.reset();
  }
  StartedWindow(const StartedWindow&) = delete;
  StartedWindow& operator=(const StartedWindow&) = delete;

  std::unique_ptr<ScopedXdgHome> xdg;
  std::unique_ptr<FakeEngine> engine;
  std::unique_ptr<EditorApplication> app;
  Form* window = nullptr;
};

// A suite whose tests share one started window, built before the first test and freed after the
// last.
template <class Form>
class StartedWindowSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    started = new StartedWindow<Form>;
    app = started->app.get();
    window = started->window;
  }
  static void TearDownTestSuite() {
    delete started;
    started = nullptr;
  }
  static inline StartedWindow<Form>* started = nullptr;
  static inline EditorApplication* app = nullptr;
  static inline Form* window = nullptr;
};

}  // namespace orvane::test
