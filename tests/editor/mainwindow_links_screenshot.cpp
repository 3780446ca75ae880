// The program with its real factories and the real engine, against the link checker's fixture web
// server on 127.0.0.1: a page whose links answer 200, 404 and a permanent redirect is opened from
// the command line and validated; Check Links on the Links page starts the engine's checker, whose
// "-LinkCheckMessage" reports reach the window through its message channel and the idle pass until
// "completed."; the refreshed list shows each link's state; a right click on a row opens the results
// pop-up menu with the link's items, whose Copy Link puts the address on the clipboard. The Links
// page and the pop-up are saved as screenshots. No message box may appear on the way, and no
// command item or shortcut of the menus occurs twice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "app/editorsettings.h"
#include "app/entry.h"
#include "app/startup.h"
#include "document/document.h"
#include "editor/links/linkcommands.h"
#include "editor/mainwindow.h"
#include "editor/results/resultscommands.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/engine/fixture_server.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

// Runs the event loop (timers, the message channel, the idle passes) until done() or the limit.
template <class Done>
bool spinUntil(Done done, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
  return true;
}

int rowOf(QTreeWidget* list, const QString& address) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(2) == address) return i;
  return -1;
}

// The window with an open pop-up menu over it, as the screen shows them, saved as a screenshot.
std::filesystem::path saveMenuScreenshot(QWidget* window, QMenu* popup, const std::string& name) {
  const QRect windowArea(window->mapToGlobal(QPoint(0, 0)), window->size());
  const QRect area = windowArea.united(popup->geometry());
  QPixmap picture(area.size());
  picture.fill(Qt::white);
  {
    QPainter painter(&picture);
    painter.drawPixmap(windowArea.topLeft() - area.topLeft(), window->grab());
    painter.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
  }
  QLabel shot;
  shot.setPixmap(picture);
  shot.resize(picture.size());
  return saveScreenshot(&shot, name);
}

// Opens the pop-up menu of a list's row with a right click; the menu now open, or null.
QMenu* rightClick(QTreeWidget* list, QTreeWidgetItem* row) {
  const QRect rect = list->visualItemRect(row);
  QContextMenuEvent event(QContextMenuEvent::Mouse, rect.center(),
                          list->viewport()->mapToGlobal(rect.center()));
  QApplication::sendEvent(list->viewport(), &event);
  QApplication::processEvents();
  return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// What the user does once the window shows its validated page; ends early on a failed assertion.
void exercise(MainWindow* window, FixtureServer& server, const std::string& ok, const std::string& missing,
              const std::string& moved) {
  window->resize(1100, 760);
  // The check is started by the user here, not in the background after the validation.
  appSettings()->Flags2V45 &= ~0x800000u;
  ASSERT_TRUE(spinUntil([&] { return window->currentDocument() != nullptr; }, std::chrono::minutes(5)));
  EXPECT_EQ(window->validate(nullptr, nullptr, -1, 1), 0);
  window->ResultsPageControl->setCurrentWidget(window->LinksSheet);
  QTreeWidget* list = window->LinksListView;
  EXPECT_EQ(list->topLevelItemCount(), 3);
  ASSERT_TRUE(spinUntil([&] { return window->linkCommands().LinksPlayBtn->isEnabled(); }, std::chrono::seconds(10)));

  // Check Links, as the page's toolbar runs it.
  window->linkCommands().LinksPlayBtn->trigger();
  const QString done = QStringLiteral("Checking links... completed.");
  EXPECT_TRUE(
      spinUntil([&] { return window->StatusTextStatusBarLabel->text() == done; }, std::chrono::minutes(5)))
      << window->StatusTextStatusBarLabel->text().toStdString();
  EXPECT_TRUE(window->linkCommands().LinksPlayBtn->isEnabled());
  EXPECT_FALSE(window->linkCommands().LinksStopBtn->isEnabled());
  EXPECT_GE(server.countOf("\"/ok\""), 1);
  // The list shows the checked states once refreshed (the results pop-up's Refresh View).
  window->findChild<QAction*>(QStringLiteral("ResultsListRefresh"))->trigger();
  ASSERT_EQ(list->topLevelItemCount(), 3);
  std::map<std::string, std::string> states;
  for (const std::string& address : {ok, missing, moved}) {
    const int row = rowOf(list, QString::fromStdString(address));
    ASSERT_GE(row, 0) << address;
    states[address] = list->topLevelItem(row)->text(3).toStdString();
  }
  EXPECT_NE(states[ok].find("200"), std::string::npos) << states[ok];
  EXPECT_NE(states[missing].find("404"), std::string::npos) << states[missing];
  EXPECT_FALSE(states[moved].empty());
  const int missingRow = rowOf(list, QString::fromStdString(missing));
  list->setCurrentItem(list->topLevelItem(missingRow));
  list->topLevelItem(missingRow)->setSelected(true);
  QApplication::processEvents();
  EXPECT_EQ(window->AbsoluteLabel->text(), QString::fromStdString(missing));
  EXPECT_FALSE(saveScreenshot(window, "links-page").empty());

  // A right click on the row opens the results pop-up menu with the link's items.
  QMenu* popup = rightClick(list, list->topLevelItem(missingRow));
  ASSERT_EQ(popup, window->ResultsPopupMenu);
  spinUntil([&] { return popup->isVisible(); }, std::chrono::seconds(5));
  QStringList captions;
  for (QAction* item : popup->actions())
    if (item->isVisible() && !item->isSeparator()) captions << item->text();
  EXPECT_EQ(captions.mid(0, 3),
            QStringList({"Open Link in &Editor", "Open Link in &Browser", "Copy Li&nk to Clipboard"}));
  EXPECT_FALSE(saveMenuScreenshot(window, popup, "links-popup").empty());
  QGuiApplication::clipboard()->setText(QStringLiteral("before"));
  QAction* copy = window->findChild<QAction*>(QStringLiteral("ResultsPopupCopyLinkToClipboard"));
  ASSERT_NE(copy, nullptr);
  popup->close();
  copy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(missing));

  // On the Main page the same menu offers the Message Options of the chosen message.
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  QTreeWidget* messages = window->ResultsListView;
  ASSERT_GT(messages->topLevelItemCount(), 0);
  messages->setCurrentItem(messages->topLevelItem(0));
  QMenu* menu = rightClick(messages, messages->topLevelItem(0));
  ASSERT_EQ(menu, window->ResultsPopupMenu);
  EXPECT_TRUE(window->resultsCommands().ResultsPopupMessageOptions->menuAction()->isVisible());
  EXPECT_FALSE(saveMenuScreenshot(window, menu, "results-popup-messages").empty());
  menu->close();

  // No command item or shortcut twice, after the menus were built and opened.
  std::map<QString, int> names;
  std::map<QString, int> shortcuts;
  for (QAction* item : window->findChildren<QAction*>()) {
    if (item->objectName().isEmpty() || item->objectName().startsWith(u"qt_")) continue;
    ++names[item->objectName()];
    for (const QKeySequence& key : item->shortcuts())
      if (!key.isEmpty() && item->shortcutContext() != Qt::WidgetShortcut) ++shortcuts[key.toString()];
  }
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name.toStdString();
  for (const auto& [key, count] : shortcuts) EXPECT_EQ(count, 1) << key.toStdString();
}

TEST(MainWindowLinks, CheckLinksOnAValidatedPageAndThePopupOnARow) {
  ScopedXdgHome home;
  TempDir dir;
  FixtureServer server(dir.path() / "requests.log");
  ASSERT_TRUE(server.running());
  const std::string ok = "http://127.0.0.1:" + std::to_string(server.firstPort()) + "/ok";
  const std::string missing = "http://127.0.0.1:" + std::to_string(server.firstPort()) + "/missing";
  const std::string moved = "http://127.0.0.1:" + std::to_string(server.firstPort()) + "/moved301";
  const std::filesystem::path page = dir.path() / "links.html";
  std::ofstream(page)
      << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<title>Links</title>\n</head>\n<body>\n"
      << "<p><a href=\"" << ok << "\">working</a></p>\n"
      << "<p><a href=\"" << missing << "\">missing</a></p>\n"
      << "<p><a href=\"" << moved << "\">moved</a></p>\n"
      << "<p>A paragraph with <foo>an unknown element</foo>.</p>\n<p "
         "unknownattr=\"yes\">x</p>\n</body>\n</html>\n";
  runRealProgram({page.string()}, [&](MainWindow* window, RecordingPresenter&) {
    exercise(window, server, ok, missing, moved);
  });
}

}  // namespace
}  // namespace orvane::test
