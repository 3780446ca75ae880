// The splash screen: when it shows, where the status texts go (label, debug log, status bar once
// started), and destroying it.
#include "app/splashwindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/debuglog.h"
#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "tests/app/appfakes.h"
#include "tests/support/registrytestsupport.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

class Splash : public ::testing::Test {
 protected:
  void SetUp() override {
    app = makeSettingsApplication();
    app->flags |= EditorApplication::kDebugLogOn;
  }
  void TearDown() override {
    destroySplashWindow();
    app.reset();
  }
  std::string log() {
    return readFileBytes(QString::fromStdU16String(getDebugLogPath(app.get())).toStdString());
  }

  ScopedXdgHome xdg;
  ScopedConfigDirs configDirs;
  RecordingPresenter presenter;
  std::unique_ptr<EditorApplication> app;
};

TEST_F(Splash, StatusTextsReachTheLabelTheLogAndLaterTheStatusBar) {
  FakeMainWindow window;
  showSplashWindow();
  SplashWindow* form = splashWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Loading..."));
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Orvane Professional 2018 (v18.0400)"));
  EXPECT_EQ(form->LoadingLabel->text(), QStringLiteral("Loading Orvane Professional 2018 (v18.0400)..."));
  showSplashWindow();  // a second call changes nothing
  EXPECT_EQ(splashWindow(), form);

  setSplashStatus(u"Loading DLL...", 1);
  EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Loading DLL..."));
  EXPECT_TRUE(window.statusTexts.empty());  // not started yet: the splash screen only
  setSplashStatus(nullptr, 0);
  EXPECT_EQ(form->StatusLabel->text(), QStringLiteral("Loading DLL..."));

  app->engineState->startupFinished = 1;
  setSplashStatus(u"Finishing up...", 0);
  setSplashStatus(u"Checked", 1);
  ASSERT_EQ(window.statusTexts.size(), 2u);
  EXPECT_EQ(window.statusTexts[0], std::make_pair(std::u16string(u"Finishing up..."), 4));
  EXPECT_EQ(window.statusTexts[1], std::make_pair(std::u16string(u"Checked"), 0x104));

  EXPECT_NE(log().find("setSplashStatus(): Loading...\r\nsetSplashStatus(): Loading DLL...\r\nsetSplashStatus(): \r\n"),
            std::string::npos);
  destroySplashWindow();
  EXPECT_EQ(splashWindow(), nullptr);
  destroySplashWindow();
}

TEST_F(Splash, NotShownWhenSwitchedOffOrStartedMinimized) {
  appSettings()->Flags5 &= ~EditorSettings::kShowSplash;
  showSplashWindow();
  EXPECT_EQ(splashWindow(), nullptr);
  setSplashStatus(u"Reading registry...", 0);  // the log still has it
  EXPECT_NE(log().find("setSplashStatus(): Reading registry...\r\n"), std::string::npos);

  appSettings()->Flags5 |= EditorSettings::kShowSplash;
  app->engineState->setStateFlags(RuntimeState::kStartedMinimized);
  showSplashWindow();
  EXPECT_EQ(splashWindow(), nullptr);
  app->engineState->clearStateFlags(RuntimeState::kStartedMinimized);
  showSplashWindow();
  EXPECT_NE(splashWindow(), nullptr);
}

}  // namespace
}  // namespace orvane::test
