// The Welcome dialog with its five choices and check box over the started main window, and the URL
// dialog its "Validate a URL" opens, both the program's own task dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "editor/mainwindow.h"
#include "editor/welcome/welcomescreen.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

// Grabs the modal dialog in front, then clicks its button whose text contains click (none: closes it).
void grabThenClick(const std::string& name, const QString& click, bool* seen) {
  QTimer::singleShot(400, [name, click, seen] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (!dialog) return;
    *seen = true;
    EXPECT_FALSE(saveScreenshot(dialog, name).empty());
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
      if (!click.isEmpty() && button->text().contains(click)) {
        button->click();
        return;
      }
    dialog->close();
  });
}

TEST(WelcomeScreenshot, TheWelcomeDialogAndTheUrlDialog) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  setMessageBoxPresenter(nullptr);  // the program's own task dialogs
  window->resize(1000, 650);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  bool welcome = false, url = false;
  grabThenClick("welcome_dialog", QStringLiteral("&URL"), &welcome);
  QTimer::singleShot(900, [&] { grabThenClick("welcome_url_dialog", QString(), &url); });
  window->welcomeScreen().showDialog(nullptr);
  EXPECT_TRUE(welcome);
  EXPECT_TRUE(url);
}

}  // namespace
}  // namespace orvane::test
