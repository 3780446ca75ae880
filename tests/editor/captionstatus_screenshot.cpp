// The started main window under the virtual X server: the caption and the status bar name the
// document in front and its true state after Close All in the split view answered Save then
// Cancel, after the text tools, after a menu closed without a choice, and after the last open
// documents were reopened.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "app/editoroptionsrecord.h"
#include "app/editorsettings.h"
#include "app/enginebinding.h"
#include "app/messagebox.h"
#include "app/runtimestate.h"
#include "document/document.h"
#include "document/editdocument.h"
#include "document/editview.h"
#include "editor/documenttabbar.h"
#include "editor/idletasks.h"
#include "editor/mainwindow.h"
#include "editor/tabs/windowtabs.h"
#include "editor/statusbar/statustext.h"
#include "editor/view/viewcommands.h"
#include "tests/editor/scriptedboxes.h"
#include "tests/editor/startedwindow.h"
#include "tests/support/screenshot.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr int kSave = 100;

class CaptionStatusScreenshot : public StartedWindowSuite<MainWindow> {
 protected:
  static void SetUpTestSuite() {
    StartedWindowSuite<MainWindow>::SetUpTestSuite();
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QElapsedTimer clock;
    clock.start();
    while (window->idleTasks->idlePassCount < 10 && clock.elapsed() < 180000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  void SetUp() override {
    window->CloseALLFiles(0x2 | 0x8);
    window->windowTabs().tabsReady = true;
    WindowTabs::tabSelectionDepth = 0;
    appSettings()->Flags2V45 &= ~0x2u;  // no validation on opening
    boxes.reset();
  }
  void TearDown() override {
    setSplitView(false);
    window->CloseALLFiles(0x2 | 0x8);
  }

  Document* open(const std::string& name, const std::string& bytes) {
    return openFileInNewTab(*window, dir.path() / name, bytes);
  }
  void setSplitView(bool on) {
    if (bool(appSettings()->Flags40 & 0x8000) != on) window->viewCommands().toggleSplitView();
  }
  QAction* action(const char* name) {
    auto* item = window->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(item, nullptr) << name;
    return item;
  }
  // Runs a text tool through its menu item; the engine answers the text given as the tool's
  // changed output.
  void runTool(const char* item, const std::u16string& output) {
    FakeEngine& engine = *started->engine;
    app->engineState->editorJobHandle = 9;
    engine.answerOnly("QELGetNewHandle", FakeEngine::kAny, 4);
    engine.answerOnly("QELSetInteger", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetStringW", FakeEngine::kAny, 0);
    engine.answerOnly("QELSetFlag", FakeEngine::kAny, 0);
    engine.answerOnly("QELFreeHandle", FakeEngine::kAny, 0);
    engine.answerOnly("QELRunJob", FakeEngine::kAny, 6);
    engine.forgetAnswers("QELGetFlag", qel::kFlagsToolOutput);
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // to be applied
    engine.answer("QELGetFlag", qel::kFlagsToolOutput, 0);  // changed
    engine.answerOnly("QELGetFlag", qel::kFlagsToolStatus, 0);
    engine.answerOnly("QELGetIntegerEZ", 6002, 1);
    engine.answerOnly("QELGetIntegerEZ", 6023, -1);
    engine.forgetAnswers("QELGetString2W", 12000);
    engine.answerText("QELGetString2W", 12000, output);
    Document* before = window->currentDocument();
    action(item)->trigger();
    ASSERT_NE(window->currentDocument(), before) << item << " made no new document";
  }
  // The name of the document in front, as its tab shows it without the modified mark.
  static QString frontName() {
    Document* front = window->currentDocument();
    if (!front) return {};
    return QString::fromStdU16String(fs::path(front->filePath.toU16String()).filename().u16string());
  }
  static QString stateShown() { return window->DocModifiedStatusBarLabel->text(); }
  static QString statusShown() { return window->StatusTextStatusBarLabel->text(); }

  TempDir dir;
  ScriptedPresenter boxes{mb::kIdCancel};
};

// Close All over two changed documents in the split view, answered Save for the last and Cancel
// for the first: the caption names the one left, and the status bar says it is changed.
TEST_F(CaptionStatusScreenshot, CloseAllAnsweredSaveThenCancelInTheSplitView) {
  setSplitView(true);
  Document* first = open("first.html", "<p>1</p>");
  Document* second = open("second.html", "<p>2</p>");
  first->editDocument->insert(0, u"a");
  second->editDocument->insert(0, u"b");
  boxes.reset({kSave, mb::kIdCancel});
  EXPECT_EQ(window->CloseALLFiles(0), 1);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  ASSERT_EQ(app->engineState->openDocuments->inarray, 1u);
  ASSERT_EQ(window->currentDocument(), first);
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("first.html"))) << window->windowTitle().toStdString();
  EXPECT_FALSE(window->windowTitle().contains(QStringLiteral("second.html"))) << window->windowTitle().toStdString();
  EXPECT_EQ(stateShown(), QStringLiteral("CHANGED"));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "close-all-save-then-cancel").empty());
}

// Each text tool leaves a modified document in the tab: the status bar says so, and the caption
// names the document.
TEST_F(CaptionStatusScreenshot, TextToolsLeaveTheStatusChanged) {
  for (const char* tool : {"ToolsUppercase", "ToolsLowercase", "ToolsTidyNoDialog"}) {
    SCOPED_TRACE(tool);
    window->CloseALLFiles(0x2 | 0x8);
    open("page.html", "<p>Page</p>");
    ASSERT_EQ(stateShown(), QStringLiteral("UNCHANGED"));
    runTool(tool, u"<P>PAGE</P>");
    ASSERT_TRUE(window->currentDocument()->editDocument->modified());
    EXPECT_EQ(stateShown(), QStringLiteral("CHANGED"));
    EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("page.html"))) << window->windowTitle().toStdString();
  }
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "text-tool-changed").empty());
}

// A menu that closes without a choice takes its hint away: the status bar shows again what it
// showed before the menu opened.
TEST_F(CaptionStatusScreenshot, AMenuClosedWithoutAChoiceTakesItsHintAway) {
  open("page.html", "<p>Page</p>");
  // The open's own line holds the status bar a moment: the hold is ended so that the texts show.
  StatusText::resetHoldForTesting();
  window->setStatusBarText(u"Before the menu.", 0);
  ASSERT_EQ(statusShown(), QStringLiteral("Before the menu."));
  QMenuBar* bar = window->menuBar();
  QMenu* menu = window->FileMenu;
  QAction* hovered = nullptr;
  for (QAction* item : menu->actions())
    if (!item->isSeparator() && item->isEnabled() && !item->statusTip().isEmpty()) {
      hovered = item;
      break;
    }
  ASSERT_NE(hovered, nullptr);
  bar->setActiveAction(menu->menuAction());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
  menu->setActiveAction(hovered);
  QCoreApplication::processEvents();
  ASSERT_EQ(statusShown(), hovered->statusTip());
  // Escape closes the menu, a second Escape leaves the menu bar.
  QTest::keyClick(menu, Qt::Key_Escape);
  if (bar->activeAction()) QTest::keyClick(bar, Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, 180000));
  QCoreApplication::processEvents();
  EXPECT_EQ(statusShown(), QStringLiteral("Before the menu."));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "menu-closed-without-a-choice").empty());
}

// A start-up that reopens the three documents of the last session: the first is in front, and
// neither the status bar nor the caption names another one.
TEST(CaptionStatusRestart, ReopenedDocumentsLeaveTheFrontOneNamed) {
  // The window is built, but its first idle pass, which reopens the documents, has not run yet.
  StartedWindow<MainWindow> started;
  MainWindow* window = started.window;
  TempDir dir;
  std::vector<fs::path> paths = {dir.path() / "one.html", dir.path() / "two.html", dir.path() / "three.html"};
  StringArrayStoreW list;
  for (const fs::path& path : paths) {
    writeFileBytes(path, "<p>" + path.stem().string() + "</p>");
    list.addStringEx2(path.u16string().c_str(), StringArrayStoreW::kPtrText, nullptr, StringArrayStoreW::kAddAtEnd);
  }
  ASSERT_TRUE(list.saveToRegistry(started.app->registry, HKEY_CURRENT_USER, IdleTasks::kLastOpenFilesKey, -2, 0));
  appEditorOptions()->Flags40 |= EditorOptionsRecord::kReopenLastDocuments;
  // The first idle pass finishes the start-up, reopening the documents, as in the program.
  started.app->engineState->startupFinished = 0;
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  auto reopened = [&] { return started.app->engineState->openDocuments->inarray == 3u; };
  QElapsedTimer clock;
  clock.start();
  while ((!reopened() || window->idleTasks->idlePassCount < 10) && clock.elapsed() < 180000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  ASSERT_TRUE(reopened()) << "the documents were not reopened";
  Document* front = window->currentDocument();
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(fs::path(front->filePath.toU16String()).filename(), fs::path("one.html"));
  const QString status = window->StatusTextStatusBarLabel->text();
  for (const char* other : {"two.html", "three.html"}) {
    EXPECT_FALSE(status.contains(QLatin1String(other))) << status.toStdString();
    EXPECT_FALSE(window->windowTitle().contains(QLatin1String(other))) << window->windowTitle().toStdString();
  }
  EXPECT_TRUE(window->windowTitle().contains(QStringLiteral("one.html"))) << window->windowTitle().toStdString();
  EXPECT_EQ(window->DocModifiedStatusBarLabel->text(), QStringLiteral("UNCHANGED"));
  EXPECT_FALSE(saveScreenshotImage(window->grab().toImage(), "reopened-documents").empty());
  window->CloseALLFiles(0x2 | 0x8);
}

}  // namespace
}  // namespace orvane::test
