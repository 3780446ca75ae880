// The program's start-up in-process with its real factories: the entry builds the application
// object, runs the start-up routine, creates the main window, which loads the real engine library
// from beside this executable, and enters the event loop; a screenshot of the window is saved and
// the loop ended. No message box may appear on the way.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "app/deferredcommands.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/entry.h"
#include "app/runtimestate.h"
#include "app/startup.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "editor/documenttabbar.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "tests/app/appfakes.h"
#include "tests/editor/realprogram.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

// The page of the command line validated by the real engine with the Validate item (F6), in the
// full mode: its two errors and one warning fill the Main page, the tabs and the status bar; then,
// with the engine's search-engine messages on, the Grouped page shows them under their heading.
void validateThePage(MainWindow* window) {
  // The commands act once the idle passes have finished the start-up.
  QElapsedTimer waited;
  waited.start();
  while (!appEngineState()->startupFinished.load() && waited.elapsed() < 300000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(appEngineState()->startupFinished.load());
  Document* page = tabDocument(window->primaryTabs, 0);
  ASSERT_NE(page, nullptr);
  window->windowTabs().selectTab(window->primaryTabs, page, 0);
  ASSERT_EQ(window->currentDocument(), page);
  appSettings()->DefaultValidationMode.setString(u"");
  ASSERT_EQ(window->validationCommands().ValidateMenu->shortcut(), QKeySequence(Qt::Key_F6));
  window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
  window->validationCommands().ValidateMenu->trigger();
  ASSERT_GE(page->resultHandle, 0) << window->StatusTextStatusBarLabel->text().toStdString();
  QTabWidget* pages = window->ResultsPageControl;
  auto tab = [&](QWidget* sheet) { return pages->indexOf(sheet); };
  EXPECT_EQ(pages->tabText(tab(window->ErrorsSheet)), QStringLiteral("Errors (4)"));
  EXPECT_EQ(pages->tabText(tab(window->WarningsSheet)), QStringLiteral("Warnings (0)"));
  EXPECT_EQ(pages->tabBar()->tabData(tab(window->MessagesSheet)).toInt(), 0);
  EXPECT_EQ(pages->tabBar()->tabData(tab(window->ErrorsSheet)).toInt(), 0);
  EXPECT_EQ(pages->tabBar()->tabData(tab(window->WarningsSheet)).toInt(), 4);  // none
  EXPECT_EQ(pages->tabBar()->tabData(tab(window->LineSheet)).toInt(), -1);
  EXPECT_EQ(window->ResultsListView->topLevelItemCount(), 4);
  EXPECT_FALSE(window->ResultsListView->isHidden());
  EXPECT_TRUE(window->StatusTextStatusBarLabel->text().startsWith(QStringLiteral("4 errors, 0 warnings, ")))
      << window->StatusTextStatusBarLabel->text().toStdString();
  EXPECT_FALSE(saveScreenshot(window, "main-window-validated").empty());

  const int32_t configuration = RuntimeState::editorJobHandleOrNew(appEngineState());
  QEL.QELSetFlag(configuration, qel::kFlagsSeoMessages, qel::kSeoMessagesOn, 1);
  pages->setCurrentWidget(window->GroupedSheet);
  window->validationCommands().ValidateMenu->trigger();
  window->refreshResultsForDocument(page, 0, 0);
  QTreeWidget* grouped = window->ResultsTreeViewNew;
  ASSERT_GE(grouped->topLevelItemCount(), 1);
  EXPECT_TRUE(grouped->topLevelItem(0)->text(0).contains(QStringLiteral("<b>SEO</b>")))
      << grouped->topLevelItem(0)->text(0).toStdString();
  EXPECT_GE(grouped->topLevelItem(0)->childCount(), 1);
  EXPECT_FALSE(saveScreenshot(window, "main-window-grouped").empty());
}

TEST(MainWindowSmoke, StartsWithTheRealEngineAndShowsTheWindow) {
  ScopedXdgHome home;
  const std::filesystem::path fixtures = sourceDir() / "tests/editor/fixtures";
  ASSERT_TRUE(std::filesystem::exists(fixtures / "a.html"));
  // The one box allowed: Close All asks before losing the edit of a.html.
  int saveQuestions = 0;
  runRealProgram(
      {(fixtures / "a.html").string(), (fixtures / "b.css").string()},
      [&](MainWindow* window, RecordingPresenter& boxes) {
        // The documents of the command line, as the idle pass runs the queue.
        processDeferredCommands();
        EXPECT_EQ(window->primaryTabs->count(), 2);
        if (window->primaryTabs->count() == 2) {
          Document* a = tabDocument(window->primaryTabs, 0);
          ASSERT_NE(a, nullptr);
          EXPECT_EQ(window->primaryTabs->tabText(0), QStringLiteral("a.html"));
          EXPECT_EQ(window->primaryTabs->tabText(1), QStringLiteral("b.css"));
          EXPECT_EQ(window->primaryTabs->currentIndex(), 1);
          a->editDocument->insert(0, u"<!-- edited -->\n");
          window->windowTabs().setFileChanged(a);
          window->updateTabCaption(a, nullptr, 0);
        }
        ASSERT_NE(QEL.QELGetInteger3EZ, nullptr);
        EXPECT_NE(QEL.QELGetInteger3EZ(qel::kEngAppWindow), 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->primaryTabs->isVisible());
        EXPECT_FALSE(window->secondaryTabs->isVisible());
        EXPECT_EQ(window->DocLocationStatusBarLabel->text(), QStringLiteral("1: 1"));
        EXPECT_EQ(window->EditorStatusBarInsOvrLabel->text(), QStringLiteral("INS"));
        EXPECT_EQ(window->ResultsPageControl->tabText(0), QStringLiteral("Main"));
        EXPECT_EQ(window->ResultsPageControl->tabText(window->ResultsPageControl->count() - 1),
                  QStringLiteral("Scratch"));
        window->resize(1100, 760);
        EXPECT_FALSE(saveScreenshot(window, "main-window").empty());
        validateThePage(window);
        // The edited page is not to be written over: its question is answered "Don't Save".
        boxes.answer = mb::kIdFirstCustom + 1;
        // File > Close All closes the validated page and the other: the results window loses the
        // result with them and reads as before any validation, for the empty document left.
        QAction* closeAll = window->findChild<QAction*>(QStringLiteral("FileCloseAll"));
        ASSERT_NE(closeAll, nullptr);
        window->ResultsPageControl->setCurrentWidget(window->MessagesSheet);
        window->refreshResultsForDocument(nullptr, 0, 0);
        ASSERT_GT(window->ResultsListView->topLevelItemCount(), 0);
        closeAll->trigger();
        // What is left is the new empty document Close All leaves in front.
        ASSERT_EQ(appEngineState()->openDocuments->inarray, 1u);
        ASSERT_NE(window->currentDocument(), nullptr);
        EXPECT_LT(window->currentDocument()->resultHandle, 0);
        QElapsedTimer waited;
        waited.start();
        QTabWidget* pages = window->ResultsPageControl;
        const int errorsTab = pages->indexOf(window->ErrorsSheet);
        while (pages->tabText(errorsTab) != QStringLiteral("Errors") && waited.elapsed() < 300000)
          QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(pages->tabText(errorsTab), QStringLiteral("Errors"));
        EXPECT_EQ(pages->tabText(pages->indexOf(window->WarningsSheet)), QStringLiteral("Warnings"));
        EXPECT_EQ(window->ResultsListView->topLevelItemCount(), 0);
        EXPECT_TRUE(window->MessagesPanel->isVisible());
        EXPECT_TRUE(window->MessagesPanel->text().startsWith(QStringLiteral("You must first validate the document")))
            << window->MessagesPanel->text().toStdString();
        EXPECT_FALSE(saveScreenshot(window, "main-window-all-closed").empty());
      },
      [&](const PresentedBox& box) {
        return box.caption == u"Orvane: Save Changes?" && ++saveQuestions == 1;
      });
  EXPECT_EQ(saveQuestions, 1);
}

}  // namespace
}  // namespace orvane::test
