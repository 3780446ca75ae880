// The program's start-up in-process with its real factories: the entry builds the application
// object, runs the start-up routine, creates the main window, which loads the real engine library
// from beside this executable, and enters the event loop; a screenshot of the window is saved and
// the loop ended. No message box may appear on the way.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/entry.h"
#include "app/startup.h"
#include "document/editdocument.h"
#include "document/fileinfoclass.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "tests/app/appfakes.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"

namespace orvane::test {
namespace {

TEST(MainWindowSmoke, StartsWithTheRealEngineAndShowsTheWindow) {
  ScopedXdgHome home;
  const std::filesystem::path fixtures = sourceDir() / "tests/editor/fixtures";
  ASSERT_TRUE(std::filesystem::exists(fixtures / "a.html"));
  const std::string program = (std::filesystem::canonical("/proc/self/exe")).string();
  std::string first = (fixtures / "a.html").string(), second = (fixtures / "b.css").string();
  char* argv[] = {const_cast<char*>(program.c_str()), first.data(), second.data(), nullptr};
  int argc = 3;
  OrvaneApplication application(argc, argv);
  installDocumentLayer();
  RecordingPresenter boxes;

  EntryServices services;
  addSettingsFactories(services.factories);
  StartupRoutine startup;
  services.startup = &startup;
  MainWindowFactoryImpl factory;
  services.mainWindow = &factory;

  // Start-up processes events while the window is built; the check waits for the event loop.
  bool checked = false;
  int ticks = 0;
  QTimer check;
  check.setInterval(200);
  QObject::connect(&check, &QTimer::timeout, [&] {
    TQELQEForm* window = mainForm();
    const bool looping = QThread::currentThread()->loopLevel() > 0;
    if (!looping) return;
    if ((!window || !window->isVisible()) && ++ticks < 100) return;
    check.stop();
    if (window) {
      checked = true;
      // The documents of the command line, as the idle pass runs the queue.
      processDeferredCommands();
      EXPECT_EQ(window->LMDTabControl1->count(), 2);
      if (window->LMDTabControl1->count() == 2) {
        fileinfoclass* a = getFileInfoOfTab(window->LMDTabControl1, 0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(window->LMDTabControl1->tabText(0), QStringLiteral("a.html"));
        EXPECT_EQ(window->LMDTabControl1->tabText(1), QStringLiteral("b.css"));
        EXPECT_EQ(window->LMDTabControl1->currentIndex(), 1);
        a->editDocument->insert(0, u"<!-- edited -->\n");
        window->setFileChanged(a);
        window->updateTabCaption(a, nullptr, 0);
      }
      ASSERT_NE(QEL.QELGetInteger3EZ, nullptr);
      EXPECT_NE(QEL.QELGetInteger3EZ(qel::kEngAppWindow), 0);
      EXPECT_TRUE(window->isVisible());
      EXPECT_TRUE(window->LMDTabControl1->isVisible());
      EXPECT_FALSE(window->LMDTabControl2->isVisible());
      EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("1: 1"));
      EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("INS"));
      EXPECT_EQ(window->ResultsPageControl->tabText(0), QStringLiteral("Main"));
      EXPECT_EQ(window->ResultsPageControl->tabText(window->ResultsPageControl->count() - 1), QStringLiteral("Scratch"));
      window->resize(1100, 760);
      EXPECT_FALSE(saveScreenshot(window, "main-window").empty());
    }
    QApplication::quit();
  });
  check.start();
  const int exitCode = runOrvane(argc, argv, services);
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(checked);
  for (const PresentedBox& box : boxes.boxes)
    ADD_FAILURE() << "box: " << QString::fromStdU16String(box.caption).toStdString() << ": "
                  << QString::fromStdU16String(box.content).toStdString();
}

}  // namespace
}  // namespace orvane::test
