// The Welcome dialog in the started window: the Welcome timer's states, the dialog's texts and
// check box, and each choice with the boxes scripted and the commands it starts recorded.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QTabWidget>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "editor/filechooser.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/welcome/welcomescreen.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

constexpr uint32_t kWelcomeAtStartup = 0x40000;

class CountingChooser : public FileChooser {
 public:
  int opens = 0;
  bool chooseOpen(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override {
    ++opens;
    return false;
  }
  bool chooseSave(QFileDialog*, const FileDialogSetup&, FileDialogAnswer&) override { return false; }
};

class WelcomeWindow : public MainWindow {
 public:
  std::vector<int> wizards;
  void showBatchWizard(int flags) override { wizards.push_back(flags); }
};

class WelcomeTest : public StartedWindowSuite<WelcomeWindow> {
 protected:
  void SetUp() override {
    auto chooser = std::make_unique<CountingChooser>();
    opens = chooser.get();
    window->windowTabs().fileChooser = std::move(chooser);
    FileCommands::setOpenFromWebDialog([this](QWidget*) -> WebRequest* {
      ++webDialogs;
      return nullptr;
    });
    WelcomeScreen::setFocusForTesting([this](MainWindow*) { return focusReady; });
    window->wizards.clear();
    boxes.reset();
    started->engine->clearCalls();
    app->engineState->startupFinished = 1;
    window->MainPageControl->setCurrentIndex(0);
  }
  void TearDown() override {
    FileCommands::setOpenFromWebDialog({});
    WelcomeScreen::setFocusForTesting({});
    BrowserPreview::setWebBrowserFactory({});
    app->engineState->startupFinished = 1;
  }
  std::vector<std::u16string> instructions() const {
    std::vector<std::u16string> out;
    for (const auto& box : boxes.boxes) out.push_back(box.instruction);
    return out;
  }

  ScriptedPresenter boxes{mb::kIdCancel};
  CountingChooser* opens = nullptr;
  int webDialogs = 0;
  bool focusReady = true;
};

TEST_F(WelcomeTest, TheTimerWaitsForTheEditorThenStopsBeforeTheDialog) {
  // A timer as the third idle pass will make it: 100 ms, running.
  QTimer own;
  QTimer* timer = &own;
  timer->setInterval(100);
  timer->start();
  // Not a timer, or shutting down: nothing changes.
  QObject other;
  focusReady = false;
  window->welcomeScreen().showWhenReady(&other);
  EXPECT_EQ(timer->interval(), 100);
  app->engineState->shuttingDown = 1;
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_EQ(timer->interval(), 100);
  app->engineState->shuttingDown = 0;
  // Start-up not finished, or the focus elsewhere: a test every ten seconds.
  app->engineState->startupFinished = 0;
  focusReady = true;
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_EQ(timer->interval(), 10000);
  EXPECT_TRUE(timer->isActive());
  app->engineState->startupFinished = 1;
  focusReady = false;
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_TRUE(boxes.boxes.empty());
  // Ready: the timer stops for good before the dialog shows.
  focusReady = true;
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_FALSE(timer->isActive());
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const auto& box = boxes.boxes[0];
  EXPECT_EQ(box.caption, u"Orvane: Welcome!");
  EXPECT_EQ(box.instruction, u"What would you like to do?");
  EXPECT_EQ(box.buttons, (std::vector<std::u16string>{u"&Continue using Orvane", u"View &Getting Started Documentation",
                                                      u"Validate a &URL", u"Validate a &local document",
                                                      u"Validate a &website with the Batch Wizard"}));
  EXPECT_EQ(box.verification, u"&Show this at startup");
  EXPECT_EQ(box.requestFlags & 0xff, 0x1du);
}

TEST_F(WelcomeTest, TheCheckBoxDecidesTheNextStartUps) {
  EditorSettings* settings = appSettings();
  // Ticked before, unticked and cancelled: off.
  settings->Flags5 |= kWelcomeAtStartup;
  boxes.reset({mb::kIdCancel});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_TRUE(boxes.boxes[0].ticked);
  EXPECT_FALSE(settings->Flags5 & kWelcomeAtStartup);
  // Ticked by the user with any button: on.
  boxes.reset({100});
  boxes.tickVerification = true;
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_FALSE(boxes.boxes[0].ticked);
  EXPECT_TRUE(settings->Flags5 & kWelcomeAtStartup);
}

TEST_F(WelcomeTest, EachChoice) {
  const std::u16string reminder = u"Don't forget, after the document is opened, just press F6 to validate it.";
  const std::u16string welcome = u"What would you like to do?";
  const std::u16string how = u"How would you like to validate the URL?";
  const std::u16string switching = u"The program will now switch to the 'Browser' tab to use the integrated web browser.";
  // 100: nothing further.
  boxes.reset({100});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), std::vector<std::u16string>{welcome});
  // 101: the Getting Started topic.
  boxes.reset({101});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(started->engine->callsOf("QELDisplayHelpW").size(), 1u);
  // 102 and Cancel: nothing further, no reminder.
  boxes.reset({102, mb::kIdCancel});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{welcome, how}));
  EXPECT_EQ(boxes.boxes[1].caption, u"Orvane: Validate a URL");
  EXPECT_EQ(boxes.boxes[1].buttons,
            (std::vector<std::u16string>{u"Use the integrated &web browser", u"Use 'File->Open from the We&b'"}));
  EXPECT_FALSE(boxes.boxes[1].footer.empty());
  EXPECT_EQ(webDialogs, 0);
  // 102 and Open from the Web: the reminder, then the command.
  boxes.reset({102, 101, mb::kIdOk});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{welcome, how, reminder}));
  EXPECT_EQ(webDialogs, 1);
  // 102 and the browser with no browser to make: its error, and the editors stay in front.
  const std::u16string cannot = u"Can't create browser object.";
  boxes.reset({102, 100, mb::kIdOk, mb::kIdOk});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{welcome, how, switching, cannot}));
  EXPECT_EQ(window->MainPageControl->currentWidget(), window->editorsPage);
  // 102 and the browser: its message, then the Browser page (an idle browser stands in).
  struct IdleBrowser : WebBrowserControl {
    bool isBusy() const override { return false; }
    void stop() override {}
    bool isPageComplete() const override { return true; }
  };
  BrowserPreview::setWebBrowserFactory([](QWidget*) { return new IdleBrowser; });
  boxes.reset({102, 100, mb::kIdOk});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{welcome, how, switching}));
  EXPECT_EQ(window->MainPageControl->currentWidget(), window->BrowserSheet);
  EXPECT_TRUE(window->BrowserDock->isAncestorOf(window->browserDock));
  EXPECT_FALSE(window->browserDock->isHidden());
  // The browser goes back to its dock at the right, hidden, for the tests after.
  window->MainPageControl->setCurrentIndex(0);
  appSettings()->Flags40 &= ~0x100000u;
  window->browserPreview().updateWebBrowserPanel(0);
  window->browserPreview().dockBrowserPanel(MainWindow::BrowserSite::Right, 0);
  delete window->browserPreview().webBrowser;
  window->browserPreview().webBrowser = nullptr;
  BrowserPreview::setWebBrowserFactory({});
  // 103: the reminder, then the open dialog.
  boxes.reset({103, mb::kIdOk});
  const int before = opens->opens;
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(instructions(), (std::vector<std::u16string>{welcome, reminder}));
  EXPECT_EQ(opens->opens, before + 1);
  // 104: the Batch Wizard once started, nothing before.
  boxes.reset({104});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(window->wizards, std::vector<int>{0});
  app->engineState->startupFinished = 0;
  boxes.reset({104});
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_EQ(window->wizards.size(), 1u);
}

}  // namespace
}  // namespace orvane::test
