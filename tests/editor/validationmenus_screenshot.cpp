// The program with its real factories and the real engine: the Validate drop-down lists the engine
// configuration's modes, Alt+F6 and a mode item validate the opened fixture, the mode chosen becomes
// the document's own, and File > New from Template lists templates of the user's folder. The
// drop-downs are saved as screenshots. No message box may appear on the way.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>

#include "app/deferredcommands.h"
#include "app/editorapplication.h"
#include "app/runtimestate.h"
#include "core/stringarraystorew.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/files/filecommands.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/tidy/tidycommands.h"
#include "tests/editor/realprogram.h"
#include "tests/support/keyboardfocus.h"
#include "tests/support/screenshot.h"
#include "tests/support/testsupport.h"
#include "editor/validation/validationcommands.h"

namespace orvane::test {
namespace {

// Opens a menu below a toolbar button, as a click on its arrow does, and lets it draw.
void openBelow(QMenu* menu, QWidget* button, QPoint at = QPoint(-1, -1)) {
  if (at == QPoint(-1, -1)) at = QPoint(0, button->height());
  QTimer::singleShot(0, menu, [menu, button, at] { menu->popup(button->mapToGlobal(at)); });
  QApplication::processEvents();
  QApplication::processEvents();
}

void selectTabAndFocus(MainWindow* window, Document* document) {
  window->windowTabs().selectTab(window->primaryTabs, document, 0);
  window->activeEditView_ = window->primaryView;
}

TEST(ValidationMenus, RealEngineModesValidateAndTemplates) {
  ScopedXdgHome home;
  const std::filesystem::path fixture = sourceDir() / "tests/editor/fixtures/marks.html";
  ASSERT_TRUE(std::filesystem::exists(fixture));
  runRealProgram({fixture.string()}, [&](MainWindow* window, RecordingPresenter&) {
    processDeferredCommands();
    window->resize(1100, 700);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Document* document = tabDocument(window->primaryTabs, 0);
    ASSERT_NE(document, nullptr);
    // The commands act once the idle passes have finished the start-up.
    QElapsedTimer waited;
    waited.start();
    while (!appEngineState()->startupFinished.load() && waited.elapsed() < 300000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(appEngineState()->startupFinished.load());

    // The drop-down under the Validate button: the built-in items, the engine's modes, the commands.
    QAction* validate = window->validationCommands().ValidateBigBtn;
    auto* button = qobject_cast<QToolButton*>(window->mainToolbar->widgetForAction(validate));
    ASSERT_NE(button, nullptr);
    QMenu* menu = window->validationCommands().ValidateBigBtnMenu;
    openBelow(menu, button);
    ASSERT_TRUE(menu->isVisible());
    QStringList captions;
    for (QAction* item : menu->actions()) captions << item->text();
    ASSERT_GE(captions.size(), 8);
    EXPECT_EQ(captions[0], QStringLiteral("Use &Default Validation Mode"));
    EXPECT_EQ(captions[1], QStringLiteral("Full"));
    EXPECT_TRUE(captions.contains(QStringLiteral("&Link check only")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Validate &Current Document\tF6")));
    const int engineModes = captions.indexOf(QStringLiteral("&Link check only")) - 2;
    EXPECT_GE(engineModes, 1) << "the shipped configuration defines modes";
    EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, menu), "validate-drop-down").empty());
    menu->hide();

    // Alt+F6 validates every open document, the current one with them. The key goes to the
    // window's shortcuts once the window system has given the window back its activation from the
    // drop-down just closed.
    ASSERT_TRUE(waitForKeyboardIn(window));
    window->primaryView->setFocus();
    QTest::keyClick(window, Qt::Key_F6, Qt::AltModifier);
    EXPECT_GE(document->resultHandle, 0);
    // "Full" validates the current document in mode 0 and makes it the document's mode.
    const int32_t before = document->resultHandle;
    QAction* full = nullptr;
    for (QAction* item : menu->actions())
      if (item->text() == QStringLiteral("Full")) full = item;
    ASSERT_NE(full, nullptr);
    full->trigger();
    EXPECT_EQ(document->getConfigNumber(), 0);
    EXPECT_GE(document->resultHandle, 0);
    EXPECT_NE(window->StatusTextStatusBarLabel->text(), QString()) << before;
    emit menu->aboutToShow();
    for (QAction* item : menu->actions())
      if (item->isCheckable()) EXPECT_EQ(item->isChecked(), item->text() == QStringLiteral("Full"));
    // The keys of the drop-down belong to the window: Alt+0 puts the document back on the default.
    QTest::keyClick(window, Qt::Key_0, Qt::AltModifier);
    EXPECT_EQ(document->getConfigNumber(), -1);

    // The Pretty Print and Fix button's drop-down lists the engine's profiles; the tool without its
    // dialog, from the Tools menu, changes the document.
    QAction* tidy = window->tidyCommands().TidyBtn;
    auto* tidyButton = qobject_cast<QToolButton*>(window->mainToolbar->widgetForAction(tidy));
    ASSERT_NE(tidyButton, nullptr);
    openBelow(window->tidyCommands().TidyBtnMenu, tidyButton);
    ASSERT_TRUE(window->tidyCommands().TidyBtnMenu->isVisible());
    ASSERT_NE(window->tidyCommands().tidyProfileNames, nullptr);
    EXPECT_GE(window->tidyCommands().tidyProfileNames->inarray, 1u);
    QStringList tidyItems;
    for (QAction* item : window->tidyCommands().TidyBtnMenu->actions()) tidyItems << item->text();
    EXPECT_TRUE(tidyItems.contains(QStringLiteral("Reload Profiles"))) << tidyItems.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, window->tidyCommands().TidyBtnMenu), "tidy-drop-down").empty());
    window->tidyCommands().TidyBtnMenu->hide();
    NewFileTabRequest messy;
    messy.text = u"<!DOCTYPE html>\n<title>t</title>\n<p>one<p>two\n<ul><li>a<li>b</ul>\n";
    messy.documentType = 1;
    static_cast<MainWindow*>(window)->windowTabs().addNewFileTab(&messy);
    ASSERT_NE(messy.newDocument, nullptr);
    selectTabAndFocus(window, messy.newDocument);
    const std::vector<std::u16string> beforeTidy = window->currentDocument()->editDocument->lines();
    emit window->ToolsMenu->aboutToShow();
    ASSERT_TRUE(window->tidyCommands().ToolsTidyNoDialog->isEnabled());
    window->tidyCommands().ToolsTidyNoDialog->trigger();
    EXPECT_NE(window->currentDocument()->editDocument->lines(), beforeTidy)
        << window->StatusTextStatusBarLabel->text().toStdString();
    window->currentDocument()->editDocument->setModified(false);  // nothing to ask about at exit
    openBelow(window->ToolsMenu, window->mainMenu,
              window->mainMenu->actionGeometry(window->ToolsMenu->menuAction()).bottomLeft());
    EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, window->ToolsMenu), "tools-menu").empty());
    window->ToolsMenu->hide();

    // New from Template: the user's templates, the shared ones, Refresh and Quick Help.
    RuntimeState* state = appEngineState();
    const QString folder = QString::fromStdU16String(state->userTemplatesFolder.toU16String());
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char* name : {"HTML5 Page.txt", "Style Sheet.txt", "My Layouts-.txt", "Zebra Table.txt"}) {
      QFile file(folder + QLatin1Char('/') + QLatin1String(name));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("<!DOCTYPE html>\n<title>t</title>\n");
    }
    window->fileCommands().refreshTemplates();
    QMenu* templates = window->findChild<QMenu*>(QStringLiteral("FileNewFromTemplate"));
    auto* newButton = qobject_cast<QToolButton*>(window->fileToolbar->widgetForAction(window->fileCommands().FileNewBtn));
    ASSERT_NE(newButton, nullptr);
    QMenu* dropDown = window->fileCommands().FileNewBtn->menu();
    openBelow(dropDown, newButton);
    ASSERT_TRUE(dropDown->isVisible());
    QStringList names;
    for (QAction* item : templates->actions()) names << item->text();
    EXPECT_EQ(names.mid(0, 5), (QStringList{"Blank Document", "", "HTML5 Page", "", "Style Sheet"}));
    EXPECT_TRUE(names.contains(QStringLiteral("Refresh")));
    EXPECT_FALSE(saveScreenshotImage(windowWithMenu(window, dropDown), "new-from-template").empty());
    dropDown->hide();
    const int tabs = window->primaryTabs->count();
    for (QAction* item : templates->actions())
      if (item->text() == QStringLiteral("Style Sheet")) item->trigger();
    EXPECT_EQ(window->primaryTabs->count(), tabs + 1);
    Document* opened = window->currentDocument();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(opened->hasFilePath);
  }, [](const PresentedBox& box) {
    // Validate All reports what it validated.
    return box.caption.starts_with(u"Orvane: Validate All Results");
  });
}

}  // namespace
}  // namespace orvane::test
