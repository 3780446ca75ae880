// The started main window under the virtual X server, as a user sees it at start-up and in its
// small windows: the two help items right of the Help menu with their icons; the tip of the day
// first, the Welcome dialog only after the tip has closed; a task dialog drawn whole down to its
// footer. Each is saved as a screenshot.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "app/editorapplication.h"
#include "app/editorsettings.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "app/tips.h"
#include "editor/mainwindow.h"
#include "editor/welcome/welcomescreen.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

QImage screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// True when the image has a pixel that is neither transparent nor one colour with all the others.
bool hasDrawing(const QImage& image) {
  if (image.isNull()) return false;
  const QRgb first = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != first) return true;
  return false;
}

// Runs act on the modal dialog the next call opens, once it is there (polled from its own loop).
class OnModal {
 public:
  explicit OnModal(std::function<void(QWidget*)> act) : act_(std::move(act)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* dialog = QApplication::activeModalWidget();
      if (!dialog || !dialog->isVisible()) return;
      timer_.stop();
      act_(dialog);
    });
    timer_.start(50);
  }

 private:
  std::function<void(QWidget*)> act_;
  QTimer timer_;
};

class StartupWindowsTest : public StartedWindowSuite<MainWindow> {
 protected:
  void SetUp() override {
    window->resize(1000, 650);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  }
};

TEST_F(StartupWindowsTest, TheHelpItemsRightOfTheHelpMenuHaveTheirIcons) {
  appSettings()->Flags5 |= EditorSettings::kDynamicHelp;
  // The first idle pass of the start-up adds them.
  app->engineState->startupFinished = 0;
  window->idlePass().run();
  ASSERT_TRUE(app->engineState->startupFinished.load());
  RuntimeState* state = appEngineState();
  auto* online = static_cast<QAction*>(state->onlineHelpItem);
  auto* ask = static_cast<QAction*>(state->askQuestionItem);
  ASSERT_NE(online, nullptr);
  ASSERT_NE(ask, nullptr);
  online->setVisible(true);
  for (QAction* item : {online, ask}) {
    SCOPED_TRACE(item->toolTip().toStdString());
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_TRUE(hasDrawing(item->icon().pixmap(16, 16).toImage()));
  }
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window->menuBar(), "menubar-help-items").empty());
}

TEST_F(StartupWindowsTest, TheTipOfTheDayComesFirstAndTheWelcomeDialogAfterIt) {
  EditorSettings* settings = appSettings();
  settings->TipFlags |= EditorSettings::kStartupTips;
  settings->Flags5 |= EditorSettings::kStartupTipsShown;  // the Welcome dialog at start-up
  setMessageBoxPresenter(nullptr);                       // the program's own task dialogs
  WelcomeScreen::setFocusForTesting([](MainWindow*) { return true; });
  ASSERT_TRUE(showStartupTip(0));
  TipWindow* tip = tipWindow();
  ASSERT_NE(tip, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
  saveScreenshotImage(screen(), "startup-tip-first");

  // The Welcome timer comes due while the tip is open: it waits, without polling, and no modal
  // dialog appears.
  window->startWelcomeTimer();
  QTimer* timer = window->welcomeScreen().timer();
  ASSERT_NE(timer, nullptr);
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_FALSE(timer->isActive());
  EXPECT_TRUE(tip->isVisible());

  // The tip's own button works and closes it; the Welcome dialog then follows.
  QPushButton* ok = nullptr;
  for (QPushButton* button : tip->findChildren<QPushButton*>())
    if (button->objectName() == QLatin1String("OKBtn")) ok = button;
  ASSERT_NE(ok, nullptr);
  ok->click();
  EXPECT_TRUE(!tipWindow() || !tipWindow()->isVisible());
  // Closing the tip starts the Welcome timer again.
  EXPECT_TRUE(timer->isActive());
  bool welcomeSeen = false;
  OnModal welcome([&](QWidget* dialog) {
    welcomeSeen = dialog->windowTitle() == QLatin1String("Orvane: Welcome!");
    QTest::qWaitForWindowExposed(dialog);
    saveScreenshotImage(screen(), "startup-welcome-after-tip");
    EXPECT_EQ(tipWindow() && tipWindow()->isVisible(), false);
    dialog->close();
  });
  window->welcomeScreen().showWhenReady(timer);
  EXPECT_TRUE(welcomeSeen);

  // A start-up tip that comes due while a modal dialog is open waits for it.
  bool tipUnderModal = true;
  OnModal modal([&](QWidget* dialog) {
    tipUnderModal = showStartupTip(0) || (tipWindow() && tipWindow()->isVisible());
    dialog->close();
  });
  showMessageBox(window, nullptr, u"Orvane: Modal", mb::kIconInformation, u"A modal box.", nullptr);
  EXPECT_FALSE(tipUnderModal);
  WelcomeScreen::setFocusForTesting({});
  window->destroyTipWindow();
  settings->TipFlags &= ~EditorSettings::kStartupTips;
  settings->Flags5 &= ~EditorSettings::kStartupTipsShown;
}

TEST_F(StartupWindowsTest, ATaskDialogIsDrawnDownToItsFooter) {
  setMessageBoxPresenter(nullptr);
  MessageBoxRequest request;
  request.flags = 0x9;
  request.setFooterInfo(
      u"It is highly recommended that you make backups of your documents before proceeding with this change, "
      u"which cannot be undone once the documents have been saved.",
      0);
  request.verificationText = new StrStoreW(u"&Do not ask again");
  bool seen = false;
  OnModal box([&](QWidget* dialog) {
    seen = true;
    QTest::qWaitForWindowExposed(dialog);
    QApplication::processEvents();
    // Every label, the footer's last line included, lies wholly inside the dialog.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      if (!label->isVisible()) continue;
      SCOPED_TRACE(label->objectName().toStdString());
      const QRect inDialog(label->mapTo(dialog, QPoint(0, 0)), label->size());
      EXPECT_TRUE(dialog->rect().contains(inDialog));
      if (label->wordWrap() && label->hasHeightForWidth())
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    }
    saveScreenshot(dialog, "task-dialog-whole");
    dialog->close();
  });
  showMessageBox(
      window,
      u"ALL opened documents will now be resaved using the encoding you chose. Each document is written "
      u"again with its own line ends.",
      u"Orvane: Final Confirmation", mb::kIconQuestion | mb::kOkCancel,
      u"(Final Confirmation) Are you sure you want to continue?", &request);
  destroyMessageBoxRequest(&request);
  EXPECT_TRUE(seen);
}

}  // namespace
}  // namespace orvane::test
