// The started main window under the virtual X server: the input box of Edit > Selection > Enclose
// Lines > in a Custom Element... answers Escape, and the window's close button, as Cancel (nothing
// enclosed, "Canceled." in the status bar); the box opens with the keyboard in its field, so a
// typed name and Return enclose the lines, and a remembered name is proposed selected; the box is
// saved as a screenshot over the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "app/taskdialog.h"
#include "app/tips.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/modaldialogs.h"
#include "tests/support/screenshot.h"
#include "tests/support/keyboardfocus.h"

namespace orvane::test {
namespace {

TEST(InputBoxScreenshot, CustomElementBoxAnswersEscapeAndCloseAsCancel) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(900, 600);
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Activated));
  NewFileTabRequest request;
  request.codePage = -1;
  request.text = u"one\ntwo";
  ASSERT_EQ(window->windowTabs().addNewFileTab(&request), 0);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  view->setFocus();
  view->selectAll();
  QAction* command = window->findChild<QAction*>(QStringLiteral("EditorPopupEncloseInCustomElement"));
  ASSERT_NE(command, nullptr);

  // Typed as the keyboard types: into whatever has the keyboard once the box is in front.
  auto typeAndReturn = [](QDialog* box, const QString& text) {
    ASSERT_TRUE(waitForKeyboardIn(box, 120000)) << "the box never came in front";
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused, box->findChild<QLineEdit*>(QStringLiteral("input")));
    QTest::keyClicks(focused, text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  };
  struct Case {
    const char* name;
    std::function<void(QDialog*)> answer;
    std::u16string text;
  };
  const Case cases[] = {
      {"escape", [](QDialog* box) { QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape); },
       u"one\ntwo"},
      {"close button", [](QDialog* box) { box->close(); }, u"one\ntwo"},
      {"typed", [&](QDialog* box) { typeAndReturn(box, QStringLiteral("span")); }, u"<span>one</span>\n<span>two</span>"},
      // The remembered name is proposed selected: typing replaces it.
      {"retyped",
       [&](QDialog* box) {
         ASSERT_TRUE(waitForKeyboardIn(box, 120000)) << "the box never came in front";
         auto* field = box->findChild<QLineEdit*>(QStringLiteral("input"));
         ASSERT_NE(field, nullptr);
         EXPECT_EQ(field->text(), QStringLiteral("span"));
         EXPECT_EQ(field->selectedText(), QStringLiteral("span"));
         EXPECT_TRUE(field->hasFocus());
         EXPECT_FALSE(saveScreenshotImage(windowWithDialog(window, box), "custom-element-box").empty());
         typeAndReturn(box, QStringLiteral("em"));
       },
       u"<em>one</em>\n<em>two</em>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.newDocument->editDocument->setText(u"one\ntwo");
    view->setFocus();
    view->selectAll();
    bool answered = false;
    whenDialogOpens(
        QStringLiteral("taskDialog"),
        [&](QDialog* box) {
          answered = true;
          c.answer(box);
          // A box that refused the answer is still up: the test ends it so that it cannot hang.
          if (box->isVisible()) {
            ADD_FAILURE() << "the box stayed open";
            box->done(1000);
          }
        },
        2400);
    command->trigger();
    EXPECT_TRUE(answered);
    EXPECT_EQ(request.newDocument->editDocument->text(), c.text);
    if (c.text == u"one\ntwo") EXPECT_EQ(window->StatusTextStatusBarLabel->text(), QStringLiteral("Canceled."));
  }
  request.newDocument->editDocument->setModified(false);
  window->CloseALLFiles(0x2 | 0x8);
  // A tip the start-up's last stages opened meanwhile goes before the settings it writes to.
  destroyTipWindow();
}

// The tip the browser panel posts when it is first shown comes in front of the window with the
// keyboard: Return, pressed where the focus is, answers it.
TEST(InputBoxScreenshot, TheBrowserTipTakesReturn) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  window->resize(900, 600);
  ASSERT_TRUE(waitForStartUp(*window, StartShow::Active));
  window->activeEditView()->setFocus();
  appSettings()->TipFlags |= 0x40 | 0x100;
  RuntimeState::postCommand(started.app->engineState, u"-IFACETIPFLAGINTEGRATEDBROWSER", 0);
  processDeferredCommands();
  ASSERT_NE(tipWindow(), nullptr);
  TipWindow* tip = tipWindow();
  ASSERT_TRUE(waitForKeyboardIn(tip));
  EXPECT_FALSE(saveScreenshotImage(windowWithDialog(window, tip), "browser-tip").empty());
  QWidget* focused = QApplication::focusWidget();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->window(), tip);
  QTest::keyClick(focused, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([] { return !tipWindow() || !tipWindow()->isVisible(); }, 60000));
  destroyTipWindow();
}

}  // namespace
}  // namespace orvane::test
