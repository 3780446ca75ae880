// The split view after text tools replaced a document four times (its oldest copies freed) and
// another document was closed with Save: both strips show the same open documents and the second
// view the text typed into it; the screenshot is saved.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTabBar>
#include <QTest>

#include <string>

#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/files/savecommands.h"
#include "editor/mainwindow.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

// Tools > Lowercase with the engine answering the one line given.
void runLowercase(StartedWindow<MainWindow>& started, const std::u16string& output) {
  FakeEngine& engine = *started.engine;
  started.app->engineState->editorJobHandle = 9;
  engine.answerOnly("QELGetNewHandle", FakeEngine::kAny, 4);
  engine.answerOnly("QELSetInteger", FakeEngine::kAny, 0);
  engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
  engine.answerOnly("QELSetFlag", FakeEngine::kAny, 0);
  engine.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
  engine.answerOnly("QELRunJob", FakeEngine::kAny, 6);
  engine.answerOnly("QELGetFlag", qel::kFlagsToolOutput, 0);
  engine.answerOnly("QELGetFlag", qel::kFlagsToolStatus, 0);
  engine.answerOnly("QELGetIntegerEZ", 6002, 1);
  engine.answerOnly("QELGetIntegerEZ", 6023, -1);
  engine.forgetAnswers("QELGetString2W", 12000);
  engine.answerText("QELGetString2W", 12000, output);
  started.window->findChild<QAction*>(QStringLiteral("ToolsLowercase"))->trigger();
}

TEST(MainWindowClosingScreenshot, SplitViewAfterToolsAndACloseWithSave) {
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  ScriptedPresenter boxes(100);  // Save
  TempDir dir;
  window->resize(1000, 640);
  window->show();
  appSettings()->Flags2V45 &= ~0x2u;
  if (!(appSettings()->Flags40 & 0x8000)) window->viewCommands().toggleSplitView();
  Document* gone = openFileInNewTab(*window, dir.path() / "closed.html", "<p>closed</p>\n");
  openFileInNewTab(*window, dir.path() / "kept.html", "<p>kept</p>\n");
  Document* page = openFileInNewTab(*window, dir.path() / "page.html", "<P>ONE</P>");
  ASSERT_TRUE(gone && page);
  for (const char16_t* output : {u"<p>one</p>", u"<p>two</p>", u"<p>three</p>", u"<p>four</p>"})
    runLowercase(started, output);
  gone->editDocument->insert(0, u"<!-- saved -->");
  window->saveCommands().closeDocument(window->primaryTabs, gone, 0);
  EXPECT_EQ(readFileBytes(dir.path() / "closed.html"), "<!-- saved --><p>closed</p>\n");
  QTabBar* second = window->secondaryTabs;
  Document* shown = window->currentDocument();
  window->selectTabWithIndex(second, tabIndexOfDocument(second, shown), 0);
  window->secondaryView->setFocus();
  window->secondaryView->setCursorPosition(0, 0);
  QTest::keyClicks(window->secondaryView, QStringLiteral("typed in the second view "));
  EXPECT_EQ(window->secondaryView->editDocument(), shown->editDocument);
  EXPECT_EQ(shown->editDocument->text().rfind(u"typed in the second view ", 0), 0u);
  for (QTabBar* tabs : {static_cast<QTabBar*>(window->primaryTabs), second}) {
    ASSERT_EQ(tabs->count(), 2);
    for (int i = 0; i < tabs->count(); ++i) EXPECT_NE(tabDocument(tabs, i), nullptr);
  }
  QApplication::processEvents();
  EXPECT_FALSE(saveScreenshot(window, "mainwindow_closing_splitview").empty());
}

}  // namespace
}  // namespace orvane::test
