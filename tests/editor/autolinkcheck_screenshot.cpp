// The real program with the automatic link check on validates a big page of many links with F6
// while the user clicks the menu bar: the menu opens while the result is taken in, no link check
// starts while the page still awaits its result, and once the result is in the check runs by
// itself against the link checker's fixture web server, its states shown on the Links page. (A check
// tried while the links were still being taken in checked none of them and was not tried again.)
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editview.h"
#include "document/linkspage.h"
#include "document/validationjob.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/engine/fixture_server.h"
#include "tests/editor/windowsteps.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// A page of at least 256 K characters (validated on a worker thread) with thousands of links, so
// that its links are taken in over several turns of the event loop: each paragraph links to the
// one before it, and two links go to the fixture server, one that answers and one that is missing.
std::string pageOfManyLinks(const std::string& ok, const std::string& missing) {
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>Links</title>\n</head>\n<body>\n";
  page += "<p id=\"s0\"><a href=\"" + ok + "\">working</a> <a href=\"" + missing + "\">missing</a></p>\n";
  for (int i = 1; page.size() < 320 * 1024; ++i)
    page += "<p id=\"s" + std::to_string(i) + "\"><a href=\"#s" + std::to_string(i - 1) + "\">back " +
            std::to_string(i) + "</a></p>\n";
  return page + "</body>\n</html>\n";
}

int rowOf(QTreeWidget* list, const QString& address) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(2) == address) return i;
  return -1;
}

// Runs the event loop until done(), or fails naming what it waited for after `minutes`.
template <class Done>
bool waitFor(Done done, int minutes) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > minutes * 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return true;
}

void exercise(MainWindow* window, const std::string& ok, const std::string& missing) {
  // The tip about lists of over 500 links comes when the check's result fills the Links list, at a
  // moment of the program's own: it is counted here rather than drawn, so that no tip window takes
  // the activation the menu clicks need.
  int linkListTips = 0;
  setLinkTipShowerForTesting([&](const char16_t*, uint32_t*, uint32_t) { return ++linkListTips > 0; });
  struct ShowerReset {
    ~ShowerReset() { setLinkTipShowerForTesting(nullptr); }
  } showerReset;
  window->resize(1100, 760);
  ASSERT_TRUE(waitFor([] { return appEngineState()->startupFinished.load() != 0; }, 5)) << "start-up";
  processDeferredCommands();
  appSettings()->DefaultValidationMode.setString(u"");
  appSettings()->Flags2V45 |= EditorSettings::kAutoLinkCheck;
  Document* page = window->currentDocument();
  ASSERT_NE(page, nullptr);
  EditView* view = window->activeEditView();
  ASSERT_NE(view, nullptr);
  window->activateWindow();
  view->setFocus();
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == window && view->hasFocus(); }, 2))
      << "the window active with the page focused";
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  QLabel* status = window->StatusTextStatusBarLabel;
  auto checking = [&] { return status->text().startsWith(QStringLiteral("Checking links")); };
  ASSERT_TRUE(waitFor([&] { return !checking(); }, 1)) << "no check before F6";

  // The user clicks the first menu and presses F6 behind it, and clicks the menu again each time
  // it has opened, until the page's result is all in.
  QMenuBar* bar = window->mainMenuBar();
  ASSERT_NE(bar, nullptr);
  QAction* title = bar->actions().value(0);
  ASSERT_TRUE(title && title->menu());
  QMenu* menu = title->menu();
  clickMenuTitle(bar, title);
  QTest::keyClick(view, Qt::Key_F6);
  ASSERT_TRUE(validationAwaited(page)) << "F6 started no validation on a worker thread";
  // Within the intake: the page holds its result and still awaits the rest of it.
  auto inIntake = [&] { return page->resultHandle >= 0 && validationAwaited(page); };
  int menusInIntake = 0, idlePassesInIntake = 0;
  bool checkedWhileAwaited = false;
  QElapsedTimer waited;
  waited.start();
  while (!(page->resultHandle >= 0 && !validationAwaited(page))) {
    ASSERT_LT(waited.elapsed(), 10 * 60000) << "the validation's result did not come in";
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (menu->isVisible()) {
      if (inIntake()) ++menusInIntake;
      menu->hide();
      clickMenuTitle(bar, title);
    }
    // An idle pass (which starts the automatic check) between two turns of the intake.
    if (inIntake()) {
      window->idlePass().run();
      ++idlePassesInIntake;
    }
    if (validationAwaited(page) && (checking() || window->linkCommands().LinksStopBtn->isEnabled())) checkedWhileAwaited = true;
  }
  ASSERT_TRUE(waitFor([&] { return menu->isVisible(); }, 5)) << "the last click's menu";
  menu->hide();
  EXPECT_GT(menusInIntake, 0) << "no menu opened while the result was taken in";
  ASSERT_GT(idlePassesInIntake, 0);
  EXPECT_FALSE(checkedWhileAwaited) << "a link check started while the page awaited its result";
  EXPECT_GT(page->getInteger(4), 5000) << "the page's links";

  // Once the result is in, the check starts by itself and ends.
  ASSERT_TRUE(waitFor([&] { return status->text() == QStringLiteral("Checking links... completed."); }, 10))
      << status->text().toStdString();
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  window->findChild<QAction*>(QStringLiteral("ResultsListRefresh"))->trigger();
  // Of more than 500 links the list shows the bad ones: the missing address with its 404, not the
  // one that answered.
  QTreeWidget* list = window->LinksListView;
  const int okRow = rowOf(list, QString::fromStdString(ok));
  const int missingRow = rowOf(list, QString::fromStdString(missing));
  EXPECT_LT(okRow, 0);
  ASSERT_GE(missingRow, 0);
  EXPECT_TRUE(list->topLevelItem(missingRow)->text(3).contains(QStringLiteral("404")))
      << list->topLevelItem(missingRow)->text(3).toStdString();
  EXPECT_TRUE(status->text().startsWith(QStringLiteral("1 bad link, 0 warning links, "))) << status->text().toStdString();
  list->scrollToItem(list->topLevelItem(missingRow));
  list->setCurrentItem(list->topLevelItem(missingRow));
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "autolinkcheck-links-page").empty());
}

TEST(AutomaticLinkCheck, StartsOnceABigPagesResultIsInAndNotWhileItIsAwaited) {
  ScopedXdgHome home;
  TempDir dir;
  FixtureServer server(dir.path() / "requests.log");
  ASSERT_TRUE(server.running());
  const std::string base = "http://127.0.0.1:" + std::to_string(server.firstPort());
  const std::string ok = base + "/ok", missing = base + "/missing";
  const std::filesystem::path page = dir.path() / "links.html";
  std::ofstream(page) << pageOfManyLinks(ok, missing);
  runRealProgram({page.string()}, [&](MainWindow* window, RecordingPresenter&) { exercise(window, ok, missing); });
  EXPECT_GE(server.countOf("\"/ok\""), 1);
  EXPECT_GE(server.countOf("\"/missing\""), 1);
}

}  // namespace
}  // namespace orvane::test
